#include "CANdbMessage.h"

#include "CANdbDatabase.h"
#include "CANdbMessageData.h"

namespace {
CANdbMessage::DestroyHook gDestroyHook = nullptr;

// J1939 mask of a 29-bit identifier: the destination address (PDU specific) takes
// part in the comparison only for PDU format 240 and above.
uint32_t j1939IdMask(uint32_t identifier) {
    return ((identifier >> 16) & 0xFF) < 240 ? 0x83FF0000u : 0x83FFFF00u;
}
} // namespace

CANdbMessage::~CANdbMessage() {
    if (gDestroyHook)
        gDestroyHook(this);
    // The linked client object learns that its message is gone.
    if (CANdbDefaultMessageData* linked = messageData_) {
        messageData_ = nullptr;
        linked->message_ = nullptr;
        linked->messageChanged();
    }
}

void CANdbMessage::setDestroyHook(DestroyHook hook) {
    gDestroyHook = hook;
}

int CANdbMessage::addSignal(CANdbSignal* signal) {
    if (!signal)
        return -1;
    signal->message_ = this;
    signals_.append(signal);
    return 0;
}

CANdbSignal* CANdbMessage::firstSignal() {
    signalCursor_ = signals_.first();
    return signalCursor_;
}

CANdbSignal* CANdbMessage::nextSignal() {
    if (signalCursor_)
        signalCursor_ = signalCursor_->next();
    return signalCursor_;
}

CANdbSignal* CANdbMessage::findSignal(const char* name) const {
    if (!name)
        return nullptr;
    return findSignal(std::string_view(name));
}

CANdbSignal* CANdbMessage::findSignal(std::string_view name) const {
    for (CANdbSignal* s = signals_.first(); s; s = s->next())
        if (s->name_.equals(name))
            return s;
    return nullptr;
}

CANdbSignal* CANdbMessage::findMultiplexor() const {
    for (CANdbSignal* s = signals_.first(); s; s = s->next())
        if (s->isMultiplexor())
            return s;
    return nullptr;
}

// The ENUM value of a message attribute, or the ENUM default of its definition when
// the message has no value of that name.
int32_t CANdbMessage::enumAttribute(const char* name, bool* found) const {
    *found = false;
    if (const CANdbAttributeValue* v = CANdbAttributeValue::find(attributes_, name)) {
        if (v->valueType() != kCANdbAttrEnum)
            return 0;
        *found = true;
        return v->intValue();
    }
    const CANdbAttributeDef* def = database_ ? database_->findAttributeDef(name) : nullptr;
    if (!def || def->valueType() != kCANdbAttrEnum)
        return 0;
    *found = true;
    return def->enumDefault();
}

bool CANdbMessage::isCanFd() const {
    bool found;
    int32_t format = enumAttribute("VFrameFormat", &found);
    return found && (format == 14 || format == 15);
}

bool CANdbMessage::isBitRateSwitch() const {
    bool found;
    int32_t brs = enumAttribute("CANFD_BRS", &found);
    return found && brs == 1;
}

void CANdbMessage::finishSignals() {
    for (CANdbSignal* s = signals_.first(); s; s = s->next()) {
        const CANdbAttributeValue* v =
            CANdbAttributeValue::find(s->attributes(), "VorzeichenSignal");
        if (!v)
            v = CANdbAttributeValue::find(s->attributes(), "SignSignal");
        CANdbSignal* sign = nullptr;
        if (v && v->valueType() == kCANdbAttrString && v->stringValue())
            sign = findSignal(v->stringValue());
        s->setSignSignal(sign);
        if (sign && s->valueType() == kCANdbUnsigned) {
            s->setValueType(kCANdbSigned);
            if (s->minimum() == 0.0)
                s->setMinimum(-s->maximum());
        }
    }

    protocolKind_ = kCANdbPlainCan;
    if (!database_)
        return;
    if (database_->protocolKind() == kCANdbJ1939Pgn) {
        protocolKind_ = kCANdbJ1939Pgn;
        idMask_ = ((identifier_ >> 8) & 0xFF) < 240 ? 0x83FF0000u : 0x83FFFF00u;
        return;
    }
    const CANdbAttributeDef* def = database_->findAttributeDef("VFrameFormat");
    if (def && def->valueType() == kCANdbAttrEnum) {
        bool j1939 = false;
        const CANdbAttributeValue* v = CANdbAttributeValue::find(attributes_, "VFrameFormat");
        if (v && v->valueType() == kCANdbAttrEnum) {
            if (v->intValue() == 3)
                j1939 = true;
            else if (v->intValue() == 2 || v->intValue() == 15)
                extended_ = 1;
        } else if (def->enumDefault() == 3) {
            j1939 = true;
        }
        if (j1939) {
            idMask_ = j1939IdMask(identifier_);
            extended_ = 1;
            protocolKind_ = kCANdbJ1939Id;
        }
        return;
    }
    if (database_->protocolKind() == kCANdbJ1939Id && extended_) {
        idMask_ = j1939IdMask(identifier_);
        protocolKind_ = kCANdbJ1939Id;
    }
}
