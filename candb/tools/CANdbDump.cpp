#include "CANdbDump.h"

#include <charconv>
#include <cstdio>

#include "CANdb.h"

namespace {

std::string number(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

// Quoted, with every byte outside printable ASCII shown as \xHH; null shows as -.
std::string quote(const char* text) {
    if (!text)
        return "-";
    std::string out = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p == '"' || *p == '\\') {
            out += '\\';
            out += static_cast<char>(*p);
        } else if (*p < 0x20 || *p >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", *p);
            out += buf;
        } else {
            out += static_cast<char>(*p);
        }
    }
    return out + "\"";
}

std::string nodeName(const CANdbNode* node) {
    return node ? quote(node->name()) : "-";
}

void dumpAttributes(std::string& out, const CANdbAttributeList& list, const char* indent) {
    for (const CANdbAttributeValue* v = list.first(); v; v = v->next()) {
        out += indent;
        out += "attr ";
        out += v->definition() ? quote(v->definition()->name()) : "-";
        out += " type=" + std::to_string(v->valueType()) + " ";
        switch (v->valueType()) {
        case kCANdbAttrFloat:
            out += number(v->floatValue());
            break;
        case kCANdbAttrString:
            out += quote(v->stringValue());
            break;
        default:
            out += std::to_string(v->intValue());
            break;
        }
        out += "\n";
    }
}

void dumpValues(std::string& out, const CANdbValueDescriptionList& list, const char* indent) {
    for (const CANdbValueDescription* d = list.first(); d; d = d->next())
        out += std::string(indent) + "value " + std::to_string(d->value()) + " " +
               quote(d->text()) + "\n";
}

void dumpNodeRefs(std::string& out, const CANdbNodeRefList& list) {
    bool first = true;
    for (const CANdbNodeRef* r = list.first(); r; r = r->next()) {
        if (!first)
            out += ",";
        out += nodeName(r->node);
        first = false;
    }
    if (first)
        out += "-";
}

void dumpSignal(std::string& out, const CANdbSignal& s) {
    out += "  signal " + quote(s.name()) + " start=" + std::to_string(s.startBit()) +
           " length=" + std::to_string(s.length()) + " motorola=" + std::to_string(s.motorola()) +
           " valueType=" + std::to_string(s.valueType()) +
           " storageType=" + std::to_string(s.storageType()) + " factor=" + number(s.factor()) +
           " offset=" + number(s.offset()) + " min=" + number(s.minimum()) +
           " max=" + number(s.maximum()) + " unit=" + quote(s.unit()) +
           " mux=" + std::to_string(s.multiplexValue()) +
           " multiplexor=" + std::to_string(s.isMultiplexor()) +
           " sign=" + (s.signSignal() ? quote(s.signSignal()->name()) : "-") + " receivers=";
    dumpNodeRefs(out, s.receivers());
    out += "\n";
    if (s.comment())
        out += "    comment " + quote(s.comment()) + "\n";
    dumpAttributes(out, s.attributes(), "    ");
    dumpValues(out, s.valueDescriptions(), "    ");
}

} // namespace

std::string CANdbDumpDatabase(const CANdbDatabase& db) {
    std::string out;
    out += "database protocolKind=" + std::to_string(db.protocolKind()) +
           " messages=" + std::to_string(db.messageCount()) +
           " nodes=" + std::to_string(db.nodeCount()) + "\n";
    if (db.logicName())
        out += "logicName " + quote(db.logicName()) + "\n";
    if (db.fileName())
        out += "fileName " + quote(db.fileName()) + "\n";
    if (db.comment())
        out += "comment " + quote(db.comment()) + "\n";

    for (const CANdbNode* n = db.nodes().first(); n; n = n->next()) {
        out += "node " + quote(n->name()) + "\n";
        if (n->comment())
            out += "  comment " + quote(n->comment()) + "\n";
        dumpAttributes(out, n->attributes(), "  ");
    }

    for (const CANdbMessage* m = db.messages().first(); m; m = m->next()) {
        out += "message " + quote(m->name()) + " id=" + hex(m->identifier()) +
               " extended=" + std::to_string(m->extended()) + " size=" + std::to_string(m->size()) +
               " sender=" + nodeName(m->sender()) +
               " protocolKind=" + std::to_string(m->protocolKind()) +
               " idMask=" + hex(m->idMask()) + " signals=" + std::to_string(m->signalCount()) +
               " fd=" + std::to_string(m->isCanFd()) +
               " brs=" + std::to_string(m->isBitRateSwitch()) + "\n";
        if (m->comment())
            out += "  comment " + quote(m->comment()) + "\n";
        dumpAttributes(out, m->attributes(), "  ");
        for (const CANdbSignal* s = m->signalList().first(); s; s = s->next())
            dumpSignal(out, *s);
    }

    for (const CANdbVariable* v = db.variables().first(); v; v = v->next()) {
        out += "variable " + quote(v->name()) + " type=" + std::to_string(v->type()) +
               " access=" + std::to_string(v->access()) + " accessText=" + quote(v->accessText()) +
               " min=" + number(v->minimum()) + " max=" + number(v->maximum()) +
               " initial=" + number(v->initialValue()) + " id=" + std::to_string(v->identifier()) +
               " unit=" + quote(v->unit());
        if (v->hasDataSize())
            out += " dataSize=" + number(v->dataSize());
        out += " nodes=";
        dumpNodeRefs(out, v->accessNodes());
        out += "\n";
        if (v->comment())
            out += "  comment " + quote(v->comment()) + "\n";
        dumpAttributes(out, v->attributes(), "  ");
        dumpValues(out, v->valueDescriptions(), "  ");
    }

    for (CANdbAttributeDef* d = db.attributeDefs().first(); d; d = d->next()) {
        out += "attrdef " + quote(d->name()) + " kind=" + std::to_string(d->objectKind()) +
               " type=" + std::to_string(d->valueType());
        switch (d->valueType()) {
        case kCANdbAttrInt:
        case kCANdbAttrHex:
            out += " range=" + std::to_string(d->intMinimum()) + ".." +
                   std::to_string(d->intMaximum()) + " default=" + std::to_string(d->intDefault());
            break;
        case kCANdbAttrFloat:
            out += " range=" + number(d->floatMinimum()) + ".." + number(d->floatMaximum()) +
                   " default=" + number(d->floatDefault());
            break;
        case kCANdbAttrEnum:
            out += " default=" + std::to_string(d->enumDefault());
            break;
        case kCANdbAttrString:
            out += " default=" + quote(d->stringDefault());
            break;
        default:
            break;
        }
        out += "\n";
        for (int32_t i = 0; i <= d->enumMaxIndex(); ++i)
            if (const char* t = d->enumText(i))
                out += "  enum " + std::to_string(i) + " " + quote(t) + "\n";
    }
    dumpAttributes(out, db.attributes(), "network ");
    return out;
}

std::string CANdbReadOutcome(const char* fileName) {
    CANdbDatabase db;
    CANdbDBC reader(fileName);
    struct Quiet : CANdbMessageLogger {
        void message(int32_t, const char*, const char*) override {}
        void error(int32_t, const char*, const char*) override {}
        void warning(int32_t, const char*, const char*) override { ++warnings; }
        int warnings = 0;
    } quiet;
    reader.setReporter(&quiet);
    if (reader.read(&db) == 0) {
        int32_t signals = 0;
        for (const CANdbMessage* m = db.messages().first(); m; m = m->next())
            signals += m->signalCount();
        std::string out = "read, " + std::to_string(db.messageCount()) + " messages, " +
                          std::to_string(signals) + " signals";
        if (quiet.warnings)
            out += ", " + std::to_string(quiet.warnings) + " warnings";
        return out;
    }
    const char* errors = reader.errorText();
    if (!errors)
        return "refused without error text";
    std::string first(errors);
    first = first.substr(0, first.find('\n'));
    return "refused: " + first;
}
