// The DBC writer: the database as DBC text, built in memory and written whole, so
// that a failed write never leaves a half-written file in place of a good one.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "CANdbDBC.h"
#include "zplat/files.h"

namespace {

constexpr const char kHeader[] =
    "VERSION \"HIPBNYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY/4/%%%/4/'%**4YYY///\"\n"
    "\n\nNS_ : \n"
    "\tNS_DESC_\n\tCM_\n\tBA_DEF_\n\tBA_\n\tVAL_\n\tCAT_DEF_\n\tCAT_\n\tFILTER\n"
    "\tBA_DEF_DEF_\n\tEV_DATA_\n\tENVVAR_DATA_\n\tSGTYPE_\n\tSGTYPE_VAL_\n\tBA_DEF_SGTYPE_\n"
    "\tBA_SGTYPE_\n\tSIG_TYPE_REF_\n\tVAL_TABLE_\n\tSIG_GROUP_\n\tSIG_VALTYPE_\n"
    "\tSIGTYPE_VALTYPE_\n\tBO_TX_BU_\n\tBA_DEF_REL_\n\tBA_REL_\n\tBA_DEF_DEF_REL_\n"
    "\tBU_SG_REL_\n\tBU_EV_REL_\n\tBU_BO_REL_\n\tSG_MUL_VAL_\n"
    "\n"
    "BS_:\n\n";

// The position of the most significant bit of a big-endian signal in DBC numbering,
// from the position of its least significant bit (the reader's inverse).
int64_t mirror(int64_t x) {
    int64_t byte = x >= 0 ? x / 8 : -((-x + 7) / 8);
    return 8 * byte + 7 - (x - 8 * byte);
}

const char* textOr(const char* text, const char* fallback) {
    return text ? text : fallback;
}

// The access word of a variable that has none stored, from its access and type.
std::string accessWord(const CANdbVariable& v) {
    int32_t access = v.access() >= 1 && v.access() <= 4 ? v.access() - 1 : 0;
    return "DUMMY_NODE_VECTOR" + std::string(v.type() == kCANdbVarData ? "800" : "") +
           std::to_string(access);
}

// Does the text read back as exactly this value? Texts without fraction or
// exponent reach a double through a 64-bit integer in the reader, which for the
// digits "%g" writes rounds as the decimal text itself does.
bool readsBack(const char* first, const char* last, double value) {
    double back = 0;
    auto r = std::from_chars(first, last, back, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == last && std::memcmp(&back, &value, sizeof back) == 0;
}

// Values of definitions of unknown type are left out with their definitions, which
// the reader would refuse.
bool writable(const CANdbAttributeValue& v) {
    return v.definition() && v.definition()->valueType() != kCANdbAttrUnknown &&
           v.valueType() != kCANdbAttrUnknown;
}

} // namespace

// "%.11lg" in the "C" locale, with more digits only where eleven do not read back
// as the same value.
std::string CANdbDBC::formatNumber(double value) {
    if (std::isnan(value))
        return "nan"; // DBC text has no form that reads as NaN
    if (std::isinf(value))
        return value > 0 ? "1e+999" : "-1e+999";
    if (value == 0 && std::signbit(value))
        return "-0.0";
    char buffer[64];
    for (int precision = 11;; ++precision) {
        auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                               precision);
        if (precision >= 17 || readsBack(buffer, r.ptr, value))
            return std::string(buffer, r.ptr);
    }
}

void CANdbDBC::writeNumber(double value) {
    out_ += formatNumber(value);
}

// A quoted text. A backslash is doubled, so that the reader's escapes give back
// every text as it was; line feeds stay as they are.
void CANdbDBC::writeString(const char* text) {
    out_ += '"';
    if (text) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
            switch (*p) {
            case '\n':
                out_ += '\n';
                break;
            case '\t':
                out_ += "\\t";
                break;
            case '\r':
                out_ += "\\r";
                break;
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            default:
                if (*p < 0x20) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\x%02x", *p);
                    out_ += esc;
                } else {
                    out_ += static_cast<char>(*p);
                }
            }
        }
    }
    out_ += '"';
}

void CANdbDBC::writeUnsigned(uint32_t value) {
    out_ += std::to_string(value);
}

void CANdbDBC::writeInteger(int32_t value) {
    out_ += std::to_string(value);
}

void CANdbDBC::writeAttributeValue(const CANdbAttributeValue& v) {
    switch (v.valueType()) {
    case kCANdbAttrFloat:
        writeNumber(v.floatValue());
        break;
    case kCANdbAttrString:
        writeString(v.stringValue());
        break;
    case kCANdbAttrInt:
    case kCANdbAttrHex:
    case kCANdbAttrEnum:
        writeInteger(v.intValue());
        break;
    default:
        break;
    }
}

void CANdbDBC::writeAttributeValues(const CANdbAttributeList& list, const std::string& owner) {
    for (const CANdbAttributeValue* v = list.first(); v; v = v->next()) {
        if (!writable(*v))
            continue;
        out_ += "BA_ ";
        writeString(v->definition()->name());
        out_ += owner;
        writeAttributeValue(*v);
        out_ += ";\n";
    }
}

int CANdbDBC::write(CANdbDatabase* database) {
    database_ = database;
    if (!fileName() || !database)
        return -1;
    out_.clear();
    int result = buildText(*database);
    std::string text;
#if defined(_WIN32)
    // A text-mode file: line feeds become CR LF.
    text.reserve(out_.size() + out_.size() / 16);
    for (char c : out_) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
#else
    text.swap(out_);
#endif
    out_.clear();
    out_.shrink_to_fit();
    if (!zplat::writeFileAtomic(fileName(), text))
        return -1;
    return result;
}

// The whole text; 1 when a definition of an unknown object kind cut it short.
int CANdbDBC::buildText(const CANdbDatabase& db) {
    out_ += kHeader;

    out_ += "BU_:";
    for (const CANdbNode* n = db.nodes().first(); n; n = n->next()) {
        out_ += ' ';
        out_ += textOr(n->name(), "");
    }
    out_ += "\n\n\n";

    for (const CANdbMessage* m = db.messages().first(); m; m = m->next()) {
        out_ += "BO_ ";
        writeUnsigned(m->key());
        out_ += ' ';
        out_ += textOr(m->name(), "");
        out_ += ": ";
        writeInteger(m->size());
        out_ += ' ';
        out_ += m->sender() && m->sender()->name() ? m->sender()->name() : "Vector__XXX";
        out_ += '\n';
        for (const CANdbSignal* s = m->signalList().first(); s; s = s->next()) {
            out_ += " SG_ ";
            out_ += textOr(s->name(), "");
            if (s->isMultiplexor()) {
                out_ += " M";
            } else if (s->multiplexValue() != -1) {
                out_ += " m";
                writeInteger(s->multiplexValue());
            }
            out_ += " : ";
            if (s->motorola()) {
                writeInteger(static_cast<int32_t>(mirror(mirror(s->startBit()) - s->length() + 1)));
                out_ += '|';
                writeInteger(s->length());
                out_ += "@0";
            } else {
                writeInteger(s->startBit());
                out_ += '|';
                writeInteger(s->length());
                out_ += "@1";
            }
            out_ += s->valueType() == kCANdbUnsigned ? "+" : "-";
            out_ += " (";
            writeNumber(s->factor());
            out_ += ',';
            writeNumber(s->offset());
            out_ += ") [";
            writeNumber(s->minimum());
            out_ += '|';
            writeNumber(s->maximum());
            out_ += "] ";
            writeString(s->unit());
            if (s->receivers().empty()) {
                out_ += " Vector__XXX";
            } else {
                out_ += ' ';
                char separator = ' ';
                for (const CANdbNodeRef* r = s->receivers().first(); r; r = r->next()) {
                    out_ += separator;
                    out_ += r->node ? textOr(r->node->name(), "") : "";
                    separator = ',';
                }
            }
            out_ += '\n';
        }
        if (!m->signalList().empty())
            out_ += '\n';
    }

    for (const CANdbVariable* v = db.variables().first(); v; v = v->next()) {
        out_ += "\nEV_ ";
        out_ += textOr(v->name(), "");
        out_ += ": ";
        if (v->type() == kCANdbVarFloat)
            out_ += '1';
        else if (v->type() >= 0 && v->type() <= 4)
            out_ += '0';
        out_ += " [";
        writeNumber(v->minimum());
        out_ += '|';
        writeNumber(v->maximum());
        out_ += "] ";
        writeString(v->unit());
        out_ += ' ';
        writeNumber(v->initialValue());
        out_ += ' ';
        writeInteger(v->identifier());
        out_ += ' ';
        out_ += v->accessText() ? std::string(v->accessText()) : accessWord(*v);
        if (v->accessNodes().empty()) {
            out_ += "  Vector__XXX";
        } else {
            out_ += ' ';
            char separator = ' ';
            for (const CANdbNodeRef* r = v->accessNodes().first(); r; r = r->next()) {
                out_ += separator;
                out_ += r->node ? textOr(r->node->name(), "") : "";
                separator = ',';
            }
        }
        out_ += ";\n";
    }
    for (const CANdbVariable* v = db.variables().first(); v; v = v->next()) {
        if (!v->hasDataSize())
            continue;
        out_ += "ENVVAR_DATA_ ";
        out_ += textOr(v->name(), "");
        out_ += ": ";
        writeNumber(v->dataSize());
        out_ += ";\n";
    }
    out_ += '\n';

    if (db.comment()) {
        out_ += "CM_ ";
        writeString(db.comment());
        out_ += ";\n";
    }
    for (const CANdbNode* n = db.nodes().first(); n; n = n->next()) {
        if (!n->comment())
            continue;
        out_ += "CM_ BU_ ";
        out_ += textOr(n->name(), "");
        out_ += ' ';
        writeString(n->comment());
        out_ += ";\n";
    }
    for (const CANdbMessage* m = db.messages().first(); m; m = m->next()) {
        if (m->comment()) {
            out_ += "CM_ BO_ ";
            writeUnsigned(m->key());
            out_ += ' ';
            writeString(m->comment());
            out_ += ";\n";
        }
        for (const CANdbSignal* s = m->signalList().first(); s; s = s->next()) {
            if (!s->comment())
                continue;
            out_ += "CM_ SG_ ";
            writeUnsigned(m->key());
            out_ += ' ';
            out_ += textOr(s->name(), "");
            out_ += ' ';
            writeString(s->comment());
            out_ += ";\n";
        }
    }
    for (const CANdbVariable* v = db.variables().first(); v; v = v->next()) {
        if (!v->comment())
            continue;
        out_ += "CM_ EV_ ";
        out_ += textOr(v->name(), "");
        out_ += ' ';
        writeString(v->comment());
        out_ += ";\n";
    }

    for (CANdbAttributeDef* d = db.attributeDefs().first(); d; d = d->next()) {
        if (d->valueType() == kCANdbAttrUnknown)
            continue;
        out_ += "BA_DEF_ ";
        switch (d->objectKind()) {
        case kCANdbObjNetwork:
            break;
        case kCANdbObjMessage:
            out_ += "BO_ ";
            break;
        case kCANdbObjNode:
            out_ += "BU_ ";
            break;
        case kCANdbObjSignal:
            out_ += "SG_ ";
            break;
        case kCANdbObjVariable:
            out_ += "EV_ ";
            break;
        default:
            return 1;
        }
        out_ += ' ';
        writeString(d->name());
        out_ += ' ';
        switch (d->valueType()) {
        case kCANdbAttrInt:
        case kCANdbAttrHex:
            out_ += d->valueType() == kCANdbAttrInt ? "INT " : "HEX ";
            writeInteger(d->intMinimum());
            out_ += ' ';
            writeInteger(d->intMaximum());
            break;
        case kCANdbAttrFloat:
            out_ += "FLOAT ";
            writeNumber(d->floatMinimum());
            out_ += ' ';
            writeNumber(d->floatMaximum());
            break;
        case kCANdbAttrEnum:
            // Every index up to the highest, gaps as "reserved", so that later
            // entries keep their indexes.
            out_ += "ENUM  ";
            for (int32_t i = 0; i <= d->enumMaxIndex(); ++i) {
                if (i > 0)
                    out_ += ',';
                writeString(textOr(d->enumText(i), "reserved"));
            }
            break;
        case kCANdbAttrString:
            out_ += "STRING ";
            break;
        default:
            break;
        }
        out_ += ";\n";
    }

    for (CANdbAttributeDef* d = db.attributeDefs().first(); d; d = d->next()) {
        if (d->valueType() == kCANdbAttrUnknown)
            continue;
        // A string definition without default keeps none, rather than an empty one.
        if (d->valueType() == kCANdbAttrString && !d->stringDefault())
            continue;
        out_ += "BA_DEF_DEF_  ";
        writeString(d->name());
        out_ += ' ';
        switch (d->valueType()) {
        case kCANdbAttrFloat:
            writeNumber(d->floatDefault());
            break;
        case kCANdbAttrEnum:
            writeString(textOr(d->enumText(d->enumDefault()), ""));
            break;
        case kCANdbAttrString:
            writeString(d->stringDefault());
            break;
        default:
            writeInteger(d->intDefault());
            break;
        }
        out_ += ";\n";
    }

    for (const CANdbMessage* m = db.messages().first(); m; m = m->next()) {
        std::string id = std::to_string(m->key());
        writeAttributeValues(m->attributes(), " BO_ " + id + " ");
        for (const CANdbSignal* s = m->signalList().first(); s; s = s->next())
            writeAttributeValues(s->attributes(), " SG_ " + id + " " + textOr(s->name(), "") + " ");
    }
    for (const CANdbNode* n = db.nodes().first(); n; n = n->next())
        writeAttributeValues(n->attributes(), std::string(" BU_ ") + textOr(n->name(), "") + " ");
    for (const CANdbVariable* v = db.variables().first(); v; v = v->next())
        writeAttributeValues(v->attributes(), std::string(" EV_ ") + textOr(v->name(), "") + " ");
    writeAttributeValues(db.attributes(), " ");

    for (const CANdbMessage* m = db.messages().first(); m; m = m->next()) {
        for (const CANdbSignal* s = m->signalList().first(); s; s = s->next()) {
            if (s->valueDescriptions().empty())
                continue;
            out_ += "VAL_ ";
            writeUnsigned(m->key());
            out_ += ' ';
            out_ += textOr(s->name(), "");
            writeValueDescriptions(s->valueDescriptions());
        }
    }
    for (const CANdbVariable* v = db.variables().first(); v; v = v->next()) {
        if (v->valueDescriptions().empty())
            continue;
        out_ += "VAL_ ";
        out_ += textOr(v->name(), "");
        writeValueDescriptions(v->valueDescriptions());
    }

    for (const CANdbMessage* m = db.messages().first(); m; m = m->next()) {
        for (const CANdbSignal* s = m->signalList().first(); s; s = s->next()) {
            if (s->valueType() != kCANdbSingle && s->valueType() != kCANdbDouble)
                continue;
            out_ += "SIG_VALTYPE_ ";
            writeUnsigned(m->key());
            out_ += ' ';
            out_ += textOr(s->name(), "");
            out_ += s->valueType() == kCANdbSingle ? " : 1;\n" : " : 2;\n";
        }
    }
    return 0;
}

void CANdbDBC::writeValueDescriptions(const CANdbValueDescriptionList& list) {
    for (const CANdbValueDescription* d = list.first(); d; d = d->next()) {
        out_ += ' ';
        writeInteger(d->value());
        out_ += ' ';
        writeString(d->text());
    }
    out_ += " ;\n";
}
