// Removing and detaching records, index maintenance, qualified names, frame-order
// bit positions and the other operations for clients that edit a database.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "CANdbDatabase.h"
#include "CANdbDatabaseList.h"
#include "CANdbTextOps.h"

namespace {

int32_t floorDiv8(int32_t x) {
    return x >= 0 ? x / 8 : -((-(x + 1)) / 8) - 1;
}
int32_t floorMod8(int32_t x) {
    return x - 8 * floorDiv8(x);
}

// The position mirrored between byte numbering from the first and from the last
// byte of a message of size bytes; its own inverse.
int32_t mirrorBytes(int32_t size, int32_t position) {
    return floorMod8(position) + (size - 1 - floorDiv8(position)) * 8;
}

bool putQualified(char* buffer, size_t size, std::initializer_list<const char*> parts) {
    if (buffer && size)
        buffer[0] = 0;
    if (!buffer)
        return false;
    std::string text;
    for (const char* p : parts) {
        if (!p)
            return false;
        if (!text.empty())
            text += '.';
        text += p;
    }
    if (text.size() + 1 > size)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// atoi without the locale: optional blanks and sign, then decimal digits.
int32_t decimalValue(const char* text) {
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    int64_t v = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        v = v * 10 + (*text - '0');
        if (v > (int64_t(1) << 32))
            v = int64_t(1) << 32;
    }
    v = negative ? -v : v;
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

void addText(CANdbAllocationRanges& ranges, const CANdbText& text) {
    size_t size;
    if (const void* block = text.heapBlock(&size))
        ranges.add(block, size);
}

} // namespace

// ---------------------------------------------------------------------------
// Signals

CANdbSignal::CANdbSignal(const CANdbSignal& other) {
    assign(other);
}

int CANdbSignal::removeValueDescriptions(int32_t value) {
    while (valueCursor_ && valueCursor_->value() == value)
        valueCursor_ = valueCursor_->next();
    valueDescriptions_.removeIf(
        [value](const CANdbValueDescription* d) { return d->value() == value; });
    return 0;
}

int CANdbSignal::removeValueDescription(CANdbValueDescription* entry) {
    if (!entry || !valueDescriptions_.contains(entry))
        return -1;
    if (valueCursor_ == entry)
        valueCursor_ = entry->next();
    valueDescriptions_.unlink(entry);
    delete entry;
    return 0;
}

std::unique_ptr<CANdbNodeRef> CANdbSignal::removeReceiver(const CANdbNode* node) {
    for (CANdbNodeRef* r = receivers_.first(); r; r = r->next()) {
        if (r->node != node)
            continue;
        receivers_.unlink(r);
        return std::unique_ptr<CANdbNodeRef>(r);
    }
    return nullptr;
}

bool CANdbSignal::hasReceiver(const CANdbNode* node) const {
    if (!node)
        return false;
    for (const CANdbNodeRef* r = receivers_.first(); r; r = r->next())
        if (r->node == node)
            return true;
    return false;
}

void CANdbSignal::removeCallbacks() {
    callbacks_.deleteAll();
}

int32_t CANdbSignal::valueOf(const char* text) const {
    if (!text)
        return 0;
    for (const CANdbValueDescription* d = valueDescriptions_.first(); d; d = d->next())
        if (d->text() && std::strcmp(d->text(), text) == 0)
            return d->value();
    return decimalValue(text);
}

int32_t CANdbSignal::frameStartBit(int32_t size) const {
    return motorola_ ? mirrorBytes(size, startBit_) : startBit_;
}

void CANdbSignal::setFrameStartBit(int32_t size, int32_t position) {
    startBit_ = motorola_ ? mirrorBytes(size, position) : position;
}

bool CANdbSignal::exceedsSize(int32_t bytes) const {
    int64_t start = frameStartBit(bytes);
    return start < 0 || start + length_ > int64_t(bytes) * 8;
}

void CANdbSignal::assign(const CANdbSignal& other) {
    if (&other == this)
        return;
    name_.clear();
    comment_.clear();
    unit_.clear();
    valueCursor_ = nullptr;
    valueDescriptions_.deleteAll();
    receivers_.deleteAll();

    name_.set(other.name());
    comment_.set(other.comment());
    unit_.set(other.unit());
    minimum_ = other.minimum_;
    maximum_ = other.maximum_;
    offset_ = other.offset_;
    factor_ = other.factor_;
    startBit_ = other.startBit_;
    length_ = other.length_;
    multiplexValue_ = other.multiplexValue_;
    setValueType(other.valueType_);
    motorola_ = other.motorola_;
    for (const CANdbValueDescription* d = other.valueDescriptions_.first(); d; d = d->next())
        addValueDescription(d->value(), d->text());
    for (const CANdbNodeRef* r = other.receivers_.first(); r; r = r->next())
        addReceiver(r->node);
}

bool CANdbSignal::qualifiedName(char* buffer, size_t size) const {
    const CANdbDatabase* db = message_ ? message_->database() : nullptr;
    return putQualified(
        buffer, size,
        {db ? db->logicName() : nullptr, message_ ? message_->name() : nullptr, name()});
}

// ---------------------------------------------------------------------------
// Messages and variables

int CANdbMessage::detachSignal(CANdbSignal* signal) {
    if (!signal || !signals_.contains(signal))
        return -1;
    if (signalCursor_ == signal)
        signalCursor_ = signal->next();
    for (CANdbSignal* s = signals_.first(); s; s = s->next())
        if (s->signSignal() == signal)
            s->setSignSignal(nullptr);
    signals_.unlink(signal);
    signal->message_ = nullptr;
    signal->setSignSignal(nullptr);
    return 0;
}

int CANdbMessage::removeSignal(CANdbSignal* signal) {
    if (detachSignal(signal) != 0)
        return -1;
    delete signal;
    return 0;
}

bool CANdbMessage::qualifiedName(char* buffer, size_t size) const {
    return putQualified(buffer, size, {database_ ? database_->logicName() : nullptr, name()});
}

bool CANdbVariable::qualifiedName(char* buffer, size_t size) const {
    return putQualified(buffer, size, {database_ ? database_->logicName() : nullptr, name()});
}

void CANdbVariable::removeAccessNode(const CANdbNode* node) {
    accessNodes_.removeIf([node](const CANdbNodeRef* r) { return r->node == node; });
}

// ---------------------------------------------------------------------------
// Groups and tables

CANdbMessageGroup::Entry* CANdbMessageGroup::findEntry(const CANdbMessage* message) const {
    for (Entry* e = entries_.first(); e; e = e->next())
        if (e->message == message)
            return e;
    return nullptr;
}

int CANdbMessageGroup::removeMessage(const CANdbMessage* message) {
    return entries_.removeIf([message](const Entry* e) { return e->message == message; });
}

CANdbValueTable::Range* CANdbValueTable::findRange(int32_t first) const {
    for (Range* r = ranges_.first(); r; r = r->next())
        if (r->first == first)
            return r;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Databases

void CANdbDatabase::unindexMessage(CANdbMessage* message) {
    if (!index_)
        return;
    // Normally in the bucket of its key; after an identifier change without
    // rebuildIndex it may sit in any bucket.
    uint32_t home = message->key() % kIndexSize;
    for (uint32_t n = 0; n <= kIndexSize; ++n) {
        Bucket& b = index_[n == 0 ? home : n - 1];
        if (b.first == message) {
            b.first = nullptr;
            return;
        }
        for (IndexEntry** link = &b.chain; *link; link = &(*link)->next) {
            if ((*link)->message != message)
                continue;
            IndexEntry* e = *link;
            *link = e->next;
            delete e;
            return;
        }
    }
}

int CANdbDatabase::unlinkMessage(CANdbMessage* message) {
    if (!message || !messages_.contains(message))
        return -1;
    message->database_ = nullptr;
    unindexMessage(message);
    for (CANdbMessageGroup* g = groups_.first(); g; g = g->next())
        g->removeMessage(message);
    if (messageCursor_ == message)
        messageCursor_ = message->next();
    messages_.unlink(message);
    return 0;
}

int CANdbDatabase::removeMessage(CANdbMessage* message) {
    if (unlinkMessage(message) != 0)
        return -1;
    delete message;
    return 0;
}

int CANdbDatabase::detachMessage(CANdbMessage* message) {
    return unlinkMessage(message);
}

int CANdbDatabase::detachNode(CANdbNode* node) {
    if (!node || !nodes_.contains(node))
        return -1;
    for (CANdbMessage* m = messages_.first(); m; m = m->next()) {
        if (m->sender() == node)
            m->setSender(nullptr);
        for (CANdbSignal* s = m->signalList().first(); s; s = s->next())
            while (s->removeReceiver(node)) {
            }
    }
    for (CANdbVariable* v = variables_.first(); v; v = v->next())
        v->removeAccessNode(node);
    if (nodeCursor_ == node)
        nodeCursor_ = node->next();
    nodes_.unlink(node);
    node->database_ = nullptr;
    return 0;
}

int CANdbDatabase::removeAttributeDef(CANdbAttributeDef* definition) {
    if (!definition || !attributeDefs_.contains(definition))
        return -1;
    auto of = [definition](const CANdbAttributeValue* v) { return v->definition() == definition; };
    attributes_.removeIf(of);
    for (CANdbNode* n = nodes_.first(); n; n = n->next())
        n->attributes().removeIf(of);
    for (CANdbMessage* m = messages_.first(); m; m = m->next()) {
        m->attributes().removeIf(of);
        for (CANdbSignal* s = m->signalList().first(); s; s = s->next())
            s->attributes().removeIf(of);
    }
    for (CANdbVariable* v = variables_.first(); v; v = v->next())
        v->attributes().removeIf(of);
    attributeDefs_.unlink(definition);
    delete definition;
    return 0;
}

void CANdbDatabase::clearIndex() {
    freeIndexChains();
}

void CANdbDatabase::rebuildIndex() {
    clearIndex();
    for (CANdbMessage* m = messages_.first(); m; m = m->next())
        indexMessage(m);
}

void CANdbDatabase::collectAllocationRanges(CANdbAllocationRanges& ranges) const {
    ranges.add(this, sizeof *this);
    addText(ranges, logicName_);
    addText(ranges, comment_);
    addText(ranges, fileName_);
    if (index_) {
        ranges.add(index_.get(), kIndexSize * sizeof(Bucket));
        for (uint32_t i = 0; i < kIndexSize; ++i)
            for (const IndexEntry* e = index_[i].chain; e; e = e->next)
                ranges.add(e, sizeof *e);
    }
    for (const CANdbMessage* m = messages_.first(); m; m = m->next()) {
        ranges.add(m, sizeof *m);
        addText(ranges, m->name_);
        addText(ranges, m->comment_);
        for (const CANdbSignal* s = m->signalList().first(); s; s = s->next()) {
            ranges.add(s, sizeof *s);
            addText(ranges, s->name_);
            addText(ranges, s->comment_);
            addText(ranges, s->unit_);
            for (const CANdbValueDescription* d = s->valueDescriptions().first(); d;
                 d = d->next()) {
                ranges.add(d, sizeof *d);
                addText(ranges, d->text_);
            }
            for (const CANdbCallback* c = s->callbacks().first(); c; c = c->next())
                ranges.add(c, sizeof *c);
            for (const CANdbNodeRef* r = s->receivers().first(); r; r = r->next())
                ranges.add(r, sizeof *r);
        }
    }
}

void CANdbAllocationRanges::add(const void* start, size_t size) {
    uintptr_t s = reinterpret_cast<uintptr_t>(start);
    uintptr_t e = s + size;
    Range* prev = nullptr;
    for (Range* r = first_; r; prev = r, r = r->next) {
        if (s <= r->end + 256 && e + 256 >= r->start) {
            if (s < r->start)
                r->start = s;
            if (e > r->end)
                r->end = e;
            return;
        }
        if (r->start > s)
            break;
    }
    auto* n = new Range{s, e, prev ? prev->next : first_};
    if (prev)
        prev->next = n;
    else
        first_ = n;
    if (!n->next)
        last_ = n;
    ++count_;
}

void CANdbAllocationRanges::mergeNeighbours() {
    for (Range* r = first_; r && r->next;) {
        Range* n = r->next;
        if (n->start < r->end + 256) {
            if (n->end > r->end)
                r->end = n->end;
            r->next = n->next;
            if (last_ == n)
                last_ = r;
            delete n;
            --count_;
        } else {
            r = n;
        }
    }
}

void CANdbAllocationRanges::clear() {
    for (Range* r = first_; r;) {
        Range* n = r->next;
        delete r;
        r = n;
    }
    first_ = last_ = nullptr;
    count_ = 0;
}

// ---------------------------------------------------------------------------
// Database lists

bool CANdbDatabaseList::detachDatabase(CANdbDatabase* database) {
    if (!database || !databases_.contains(database))
        return false;
    if (messageCursor_ == database)
        messageCursor_ = database->next();
    if (nodeCursor_ == database)
        nodeCursor_ = database->next();
    databases_.unlink(database);
    return true;
}

bool CANdbDatabaseList::removeDatabase(CANdbDatabase* database) {
    if (!detachDatabase(database))
        return false;
    delete database;
    return true;
}

// ---------------------------------------------------------------------------
// Texts

const char* CANdbTextPreview(const char* text, size_t size, char* buffer) {
    if (!text || !buffer || size < 4)
        return nullptr;
    while (*text == '\t' || *text == '\n' || *text == '\r' || *text == ' ')
        ++text;
    size_t n = 0;
    while (n < size - 1 && text[n] && text[n] != '\n')
        ++n;
    if (text[n] != 0) {
        // The text goes on: make room for "...".
        if (n > size - 4)
            n = size - 4;
        std::memcpy(buffer, text, n);
        std::memcpy(buffer + n, "...", 4);
    } else {
        std::memcpy(buffer, text, n);
        buffer[n] = 0;
    }
    return buffer;
}

void CANdbAppendText(CANdbText& field, const char* text) {
    if (!text)
        return;
    std::string joined(field.view());
    joined += text;
    field.set(std::string_view(joined));
}

size_t CANdbCopyText(CANdbText& field, char* buffer, size_t* size) {
    if (!field.isSet())
        field.set("");
    size_t length = field.length();
    if (!buffer || !size)
        return length + 1;
    if (*size == 0 || *size - 1 < length) {
        if (*size > 0) {
            std::memcpy(buffer, field.get(), *size - 1);
            buffer[*size - 1] = 0;
        }
        *size = length + 1;
        return length + 1;
    }
    std::memcpy(buffer, field.get(), length + 1);
    return 0;
}
