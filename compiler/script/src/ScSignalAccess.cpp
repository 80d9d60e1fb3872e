// Loads and stores of CAN signals through the members of the per-message
// types, and the initial contents of variables of those types.
#include <cmath>
#include <cstdint>

#include "PCode.h"
#include "ScParser.h"
#include "ScScriptMessages.h"
#include "ScTrace.h"
#include "ScTypeCode.h"

namespace {

bool isIntLike(int type) {
    return type == kTypeInt || type == kTypeChar || type == kTypeByte;
}

// Can the scale take the integer path? Whole numbers that an integer operand
// holds; anything else (fractions, huge or non-finite values) needs floats.
bool isWholeInt(double x) {
    return std::isfinite(x) && x == std::floor(x) && x >= INT32_MIN && x <= INT32_MAX;
}

void emitIntConst(PCode& code, double value) {
    code.emitOpcode(OP_I_LD_CONST);
    code.emitIntOperand(static_cast<int32_t>(value));
}

void emitFloatConst(PCode& code, double value) {
    code.emitOpcode(OP_F_LD_CONST);
    code.emitFloatOperand(value);
}

// A signal with a scale: physical = raw * factor + offset.
bool isScaled(const ScCanSignalInfo& s) {
    return s.factor != 1.0 || s.offset != 0.0;
}

} // namespace

uint32_t ScExternalStorageHandlerCAN::descriptor() const {
    if (!isSignal_)
        return 0;
    return (static_cast<uint32_t>(signal_.startBit) & 0xFFFF) |
           ((static_cast<uint32_t>(signal_.length) & 0xFF) << 16) |
           (signal_.motorola ? 1u << 24 : 0) | (signal_.valueType == 1 ? 1u << 25 : 0) |
           (signal_.canFdMessage ? 1u << 26 : 0);
}

std::unique_ptr<ScExternalStorageHandlerCAN>
ScExternalStorageHandlerCAN::forMessage(ScCanMessageInfo info, const CANdbMessage* message) {
    std::unique_ptr<ScExternalStorageHandlerCAN> h(new ScExternalStorageHandlerCAN);
    h->message_ = std::move(info);
    h->dbMessage_ = message;
    return h;
}

std::unique_ptr<ScExternalStorageHandlerCAN>
ScExternalStorageHandlerCAN::forSignal(ScCanSignalInfo info, const CANdbSignal* signal) {
    std::unique_ptr<ScExternalStorageHandlerCAN> h(new ScExternalStorageHandlerCAN);
    h->isSignal_ = true;
    h->signal_ = std::move(info);
    h->dbSignal_ = signal;
    return h;
}

int ScParser::eshPLoad(int type, ScStorageTag& tag) {
    const ScExternalStorageHandlerCAN* h = handlerOfTag(tag);
    if (!h)
        return 0;
    const bool physical = ScStorageTagIsPhysical(tag);
    if (!h->isSignal()) {
        if (verbosity_)
            ScTrace(kTracePLoadMessage, h->message().name.c_str(), type);
        return 0;
    }
    const ScCanSignalInfo& s = h->signal();
    if (verbosity_)
        ScTrace(kTracePLoadSignal, s.name.c_str(), physical ? 1 : 0, s.startBit, s.length, type);
    tag = h->descriptor();
    return 0;
}

int ScParser::eshCLoad(int type, ScStorageTag tag) {
    const ScExternalStorageHandlerCAN* h = handlerOfTag(tag);
    if (!h)
        return type;
    if (!h->isSignal()) {
        if (verbosity_)
            ScTrace(kTraceCLoadMessage, h->message().name.c_str(), type);
        return type;
    }
    const ScCanSignalInfo& s = h->signal();
    const bool physical = ScStorageTagIsPhysical(tag);
    if (verbosity_)
        ScTrace(kTraceCLoadSignal, s.name.c_str(), physical ? 1 : 0, s.factor, s.offset, type);
    if (!physical || !isScaled(s) || !pcode())
        return type;
    PCode& code = *pcode();
    if (type == kTypeFloat || !isWholeInt(s.factor) || !isWholeInt(s.offset)) {
        if (isIntLike(type))
            code.emitOpcode(OP_I_TO_F);
        if (s.factor != 1.0) {
            emitFloatConst(code, s.factor);
            code.emitOpcode(OP_F_MUL);
        }
        if (s.offset != 0.0) {
            emitFloatConst(code, s.offset);
            code.emitOpcode(OP_F_ADD);
        }
        return kTypeFloat;
    }
    if (s.factor != 1.0) {
        emitIntConst(code, s.factor);
        code.emitOpcode(OP_I_MUL);
    }
    if (s.offset != 0.0) {
        emitIntConst(code, s.offset);
        code.emitOpcode(OP_I_ADD);
    }
    return kTypeInt;
}

int ScParser::eshStore(int& valueType, int targetType, ScStorageTag& tag) {
    const ScExternalStorageHandlerCAN* h = handlerOfTag(tag);
    if (!h)
        return 0;
    const int before = valueType;
    if (!h->isSignal()) {
        if (verbosity_)
            ScTrace(kTraceStoreMessage, h->message().name.c_str(), before, valueType);
        return 0;
    }
    const ScCanSignalInfo& s = h->signal();
    const bool physical = ScStorageTagIsPhysical(tag);
    if (physical && isScaled(s) && pcode()) {
        PCode& code = *pcode();
        // raw = (physical - offset) / factor; a factor of 0 has no inverse, so
        // the value is stored as it stands after the offset.
        if (s.factor == 0.0)
            warning(kMsgSignalFactorZero, s.name.c_str());
        if (valueType == kTypeFloat || targetType == kTypeFloat || !isWholeInt(s.factor) ||
            !isWholeInt(s.offset)) {
            if (isIntLike(valueType))
                code.emitOpcode(OP_I_TO_F);
            valueType = kTypeFloat;
            if (s.offset != 0.0) {
                emitFloatConst(code, s.offset);
                code.emitOpcode(OP_F_SUB);
            }
            if (s.factor != 1.0 && s.factor != 0.0) {
                emitFloatConst(code, s.factor);
                code.emitOpcode(OP_F_DIV);
            }
        } else {
            if (s.offset != 0.0) {
                emitIntConst(code, s.offset);
                code.emitOpcode(OP_I_SUB);
            }
            if (s.factor != 1.0 && s.factor != 0.0) {
                emitIntConst(code, s.factor);
                code.emitOpcode(OP_I_DIV);
            }
        }
    }
    if (verbosity_)
        ScTrace(kTraceStoreSignal, s.name.c_str(), physical ? 1 : 0, s.startBit, s.length, before,
                valueType);
    tag = h->descriptor();
    return 0;
}

int ScParser::externalInit(ScStorageTag tag) {
    const ScExternalStorageHandlerCAN* h = handlerOfTag(tag);
    if (!h || h->isSignal() || !pcode())
        return 0;
    const ScCanMessageInfo& m = h->message();
    if (verbosity_)
        ScTrace("External Init: tag=0x%08x, id=0x%08x%s%s%s\n", static_cast<uint32_t>(tag),
                m.identifier, m.extended ? " (extended)" : "", m.canFd ? " (fdf)" : "",
                m.bitRateSwitch ? " (brs)" : "");
    PCode& code = *pcode();
    const uint32_t size = static_cast<uint32_t>(m.size) & 0xFF;
    if (m.canFd) {
        // A CanMessageFd: dlc in the top byte of the first word, the flags,
        // the identifier, and the rest zero.
        code.emitWord(96);
        code.emitWord(size << 24);
        code.emitWord((m.bitRateSwitch ? 0x30000u : 0x10000u) | (m.extended ? 0x20u : 0));
        code.emitWord(m.identifier);
        for (int i = 0; i < 21; ++i)
            code.emitWord(0);
    } else {
        // A CanMessage: flags in the top byte of the first word, dlc in bits
        // 16 to 23 of the third, the identifier, and the rest zero.
        code.emitWord(36);
        code.emitWord(m.extended ? 0x20u << 24 : 0);
        code.emitWord(0);
        code.emitWord(size << 16);
        code.emitWord(m.identifier);
        for (int i = 0; i < 5; ++i)
            code.emitWord(0);
    }
    return 0;
}
