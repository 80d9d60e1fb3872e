#include "CANdbDatabase.h"

#include <algorithm>

// The buckets are allocated with the first message; until then every one is empty.
CANdbDatabase::CANdbDatabase() = default;

CANdbDatabase::~CANdbDatabase() {
    clear();
}

void CANdbDatabase::freeIndexChains() {
    if (!index_)
        return;
    for (uint32_t i = 0; i < kIndexSize; ++i) {
        Bucket& b = index_[i];
        for (IndexEntry* e = b.chain; e;) {
            IndexEntry* next = e->next;
            delete e;
            e = next;
        }
        b.chain = nullptr;
        b.first = nullptr;
    }
}

void CANdbDatabase::clear() {
    freeIndexChains();
    logicName_.clear();
    comment_.clear();
    fileName_.clear();
    groups_.deleteAll();
    tables_.deleteAll();
    messageCursor_ = nullptr;
    messages_.deleteAll();
    variables_.deleteAll();
    attributes_.deleteAll();
    nodeCursor_ = nullptr;
    nodes_.deleteAll();
    // Definitions go last: the values freed above refer to them.
    attributeDefs_.deleteAll();
    protocolKind_ = kCANdbPlainCan;
}

void CANdbDatabase::indexMessage(CANdbMessage* message) {
    if (!index_)
        index_.reset(new Bucket[kIndexSize]);
    Bucket& b = index_[message->key() % kIndexSize];
    if (!b.first) {
        b.first = message;
        return;
    }
    // Behind the inline slot: the newest chain entry comes first.
    b.chain = new IndexEntry{message, b.chain};
}

int CANdbDatabase::addMessage(CANdbMessage* message) {
    if (!message)
        return -1;
    indexMessage(message);
    messages_.append(message);
    message->database_ = this;
    return 0;
}

int CANdbDatabase::addNode(CANdbNode* node) {
    if (!node)
        return -1;
    nodes_.append(node);
    node->database_ = this;
    return 0;
}

int CANdbDatabase::addVariable(CANdbVariable* variable) {
    if (!variable)
        return -1;
    variables_.append(variable);
    variable->database_ = this;
    return 0;
}

int CANdbDatabase::addAttributeDef(CANdbAttributeDef* definition) {
    if (!definition)
        return -1;
    attributeDefs_.append(definition);
    return 0;
}

int CANdbDatabase::addMessageGroup(CANdbMessageGroup* group) {
    if (!group)
        return -1;
    groups_.append(group);
    return 0;
}

int CANdbDatabase::addValueTable(CANdbValueTable* table) {
    if (!table)
        return -1;
    tables_.append(table);
    return 0;
}

CANdbMessage* CANdbDatabase::firstMessage() {
    messageCursor_ = messages_.first();
    return messageCursor_;
}

CANdbMessage* CANdbDatabase::nextMessage() {
    if (messageCursor_)
        messageCursor_ = messageCursor_->next();
    return messageCursor_;
}

CANdbNode* CANdbDatabase::firstNode() {
    nodeCursor_ = nodes_.first();
    return nodeCursor_;
}

CANdbNode* CANdbDatabase::nextNode() {
    if (nodeCursor_)
        nodeCursor_ = nodeCursor_->next();
    return nodeCursor_;
}

CANdbMessage* CANdbDatabase::findMessage(const char* name) const {
    return name ? findMessage(std::string_view(name)) : nullptr;
}

CANdbMessage* CANdbDatabase::findMessage(std::string_view name) const {
    for (CANdbMessage* m = messages_.first(); m; m = m->next())
        if (m->name_.equals(name))
            return m;
    return nullptr;
}

CANdbMessage* CANdbDatabase::findMessageById(uint32_t key) const {
    if (!index_)
        return nullptr;
    const Bucket& b = index_[key % kIndexSize];
    if (b.first && b.first->key() == key)
        return b.first;
    for (const IndexEntry* e = b.chain; e; e = e->next)
        if (e->message->key() == key)
            return e->message;
    return nullptr;
}

CANdbNode* CANdbDatabase::findNode(const char* name) const {
    return name ? findNode(std::string_view(name)) : nullptr;
}

CANdbNode* CANdbDatabase::findNode(std::string_view name) const {
    for (CANdbNode* n = nodes_.first(); n; n = n->next())
        if (n->name_.equals(name))
            return n;
    return nullptr;
}

CANdbVariable* CANdbDatabase::findVariable(const char* name) const {
    return name ? findVariable(std::string_view(name)) : nullptr;
}

CANdbVariable* CANdbDatabase::findVariable(std::string_view name) const {
    for (CANdbVariable* v = variables_.first(); v; v = v->next())
        if (v->name_.equals(name))
            return v;
    return nullptr;
}

CANdbAttributeDef* CANdbDatabase::findAttributeDef(const char* name) const {
    return name ? findAttributeDef(std::string_view(name)) : nullptr;
}

CANdbAttributeDef* CANdbDatabase::findAttributeDef(std::string_view name) const {
    for (CANdbAttributeDef* d = attributeDefs_.first(); d; d = d->next())
        if (d->nameText().equals(name))
            return d;
    return nullptr;
}

CANdbMessageGroup* CANdbDatabase::findMessageGroup(const char* name) const {
    if (!name)
        return nullptr;
    for (CANdbMessageGroup* g = groups_.first(); g; g = g->next())
        if (g->name_.equals(name))
            return g;
    return nullptr;
}

CANdbValueTable* CANdbDatabase::findValueTable(const char* text) const {
    if (!text)
        return nullptr;
    for (CANdbValueTable* t = tables_.first(); t; t = t->next())
        if (t->text_.equals(text))
            return t;
    return nullptr;
}

CANdbMessage* CANdbDatabase::findMessageForFrame(uint32_t frame) const {
    for (CANdbMessage* m = messages_.first(); m; m = m->next()) {
        uint32_t k = m->key();
        if (k == 0xC0000000u)
            continue; // the pseudo-message of unassigned signals
        uint32_t mask = m->idMask();
        bool match = false;
        if (m->protocolKind() == kCANdbJ1939Pgn)
            match = ((frame & kCANdbExtendedFlag) | ((mask >> 8) & (frame >> 8) & 0x7FFFFF)) == k;
        else if (m->protocolKind() == kCANdbJ1939Id)
            match = (mask & k) == (frame & mask);
        if (match)
            return m;
    }
    return nullptr;
}

bool CANdbDatabase::containsMessage(const CANdbMessage* message) const {
    return message && messages_.contains(message);
}

void CANdbDatabase::detectProtocol() {
    protocolKind_ = kCANdbPlainCan;
    const CANdbAttributeValue* pgn = CANdbAttributeValue::find(attributes_, "J1939PGN");
    if (pgn && pgn->valueType() == kCANdbAttrInt) {
        if (pgn->intValue() == 1)
            protocolKind_ = kCANdbJ1939Pgn;
    } else if (const CANdbAttributeDef* def = findAttributeDef("J1939PGN")) {
        if (def->valueType() == kCANdbAttrInt && def->intDefault() == 1)
            protocolKind_ = kCANdbJ1939Pgn;
    }
    if (protocolKind_ == kCANdbJ1939Pgn)
        return;

    const char* protocol = nullptr;
    const CANdbAttributeValue* type = CANdbAttributeValue::find(attributes_, "ProtocolType");
    if (type && type->valueType() == kCANdbAttrString) {
        protocol = type->stringValue();
    } else if (const CANdbAttributeDef* def = findAttributeDef("ProtocolType")) {
        if (def->valueType() == kCANdbAttrString)
            protocol = def->stringDefault();
    }
    if (protocol && std::string_view(protocol) == "J1939")
        protocolKind_ = kCANdbJ1939Id;
}

std::string CANdbDatabase::logicNameFromFile(const char* fileName) {
    if (!fileName)
        return "unkown";
    std::string_view name(fileName);
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    name = name.substr(0, name.find('.'));
    return std::string(name.substr(0, 100));
}
