// The CAN message hooks: resolving a hook text to a message of the databases
// (or to identifiers, wildcards and error frames), and the section record with
// its identifier and mask words.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "CANdbDatabaseList.h"
#include "PCode.h"
#include "ScParser.h"
#include "ScScriptMessages.h"
#include "ScTokens.h"
#include "Symtab.h"

namespace {

// Identifier words that stand for more than one frame.
constexpr uint32_t kAnyMessage = 0x1FFF0000;
constexpr uint32_t kBoxedMessage = 0x1FFE0000;
constexpr uint32_t kErrorFrames = 0x1FFD0000;

constexpr uint32_t kExtendedBit = 0x80000000;
constexpr uint32_t kRemoteBit = 0x40000000;
// In the identifier word: no single channel is selected.
constexpr uint32_t kNoChannelBit = 0x20000000;
constexpr uint32_t kMaskBits = 0x1FFFFFFF;
constexpr uint32_t kChannelShift = 29;

constexpr uint32_t kMaxStandard = 0x7FF;
constexpr uint32_t kMaxExtended = 0x1FFFFFFF;
constexpr uint32_t kNoMask = 0xFFFFFFFF;

// A string constant naming another one is followed at most this often, so
// that constants naming each other cannot hold the compiler in a loop.
constexpr int kMaxConstantSteps = 16;

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Three characters or more, and a prefix (in any case) of "error frame" or "errorframe".
bool meansErrorFrames(std::string_view text) {
    if (text.size() < 3)
        return false;
    for (std::string_view full :
         {std::string_view("error frame"), std::string_view("errorframe")}) {
        if (text.size() > full.size())
            continue;
        bool prefix = true;
        for (size_t i = 0; i < text.size() && prefix; ++i)
            prefix = lower(text[i]) == full[i];
        if (prefix)
            return true;
    }
    return false;
}

enum class IdText { Invalid, Ok, OutOfRange };

// "[blanks] [0x] digits [blanks] [flags]" with the flags r (remote) and x
// (extended), each at most once.
IdText parseIdentifierText(std::string_view text, uint32_t& word) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool hex = false;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // The number's low 32 bits, and whether it has more.
    uint32_t value = 0;
    uint64_t whole = 0;
    size_t digits = 0;
    for (; i < text.size(); ++i, ++digits) {
        char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && lower(c) >= 'a' && lower(c) <= 'f')
            d = lower(c) - 'a' + 10;
        else
            break;
        const uint32_t base = hex ? 16 : 10;
        value = value * base + static_cast<uint32_t>(d);
        whole = std::min<uint64_t>(whole * base + static_cast<uint64_t>(d), 1ull << 40);
    }
    if (digits == 0)
        return IdText::Invalid;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool remote = false, extended = false;
    for (; i < text.size(); ++i) {
        char c = lower(text[i]);
        bool& flag = c == 'r' ? remote : c == 'x' ? extended : remote;
        if ((c != 'r' && c != 'x') || flag)
            return IdText::Invalid;
        flag = true;
    }
    word = value;
    if (whole > (extended ? kMaxExtended : kMaxStandard))
        return IdText::OutOfRange;
    if (extended)
        word |= kExtendedBit;
    if (remote)
        word |= kRemoteBit;
    return IdText::Ok;
}

// The J1939 mask of a message's identifier word: the parameter group, with
// the PDU-specific byte for PDU2 formats (PF 0xF0 and up).
uint32_t j1939Mask(uint32_t identifierWord) {
    return ((identifierWord >> 16) & 0xFF) < 0xF0 ? 0x81FF0000 : 0x81FFFF00;
}

} // namespace

int ScParser::canMessageNameHook(const char* hookText, int channel, uint32_t mask,
                                 int filterToken) {
    return canNameHook(hookText, channel, mask, filterToken, false, 0);
}

int ScParser::canMessageNameFdHook(const char* hookText, int channel, uint32_t mask,
                                   int filterToken, int fd) {
    return canNameHook(hookText, channel, mask, filterToken, true, fd);
}

int ScParser::canNameHook(const char* hookText, int channel, uint32_t mask, int filterToken,
                          bool fdHook, int fd) {
    const std::string prefix = fd ? "CanMessageFd_" : "CanMessage_";
    std::string text = hookText ? hookText : "";
    std::string typeName;
    uint32_t identifier = 0;

    for (int steps = 0;; ++steps) {
        CANdbMessage* message = databases_ ? databases_->findMessage(text.c_str()) : nullptr;
        if (message) {
            typeName = prefix + message->name();
        } else if (symtab() && symtab()->find(prefix + text, 0)) {
            // A qualified name: a database's logic name, "_" and a message of it.
            for (CANdbDatabase* db = databases_ ? databases_->firstDatabase() : nullptr;
                 db && !message; db = databases_->nextDatabase()) {
                const char* logic = db->logicName();
                if (!logic || !*logic)
                    continue;
                size_t n = std::strlen(logic);
                if (text.size() > n && text.compare(0, n, logic) == 0 && text[n] == '_')
                    message = db->findMessage(std::string_view(text).substr(n + 1));
            }
            if (!message) {
                error(kMsgQualifiedMessageMissing, text.c_str());
                return -1;
            }
            typeName = prefix + text;
        }
        if (message) {
            identifier = message->identifier() | (message->extended() ? kExtendedBit : 0);
            if (message->usesIdMask()) {
                if (mask != kNoMask) {
                    error("%s", kMsgJ1939ExplicitMask);
                    return -1;
                }
                // Classic and FD hooks alike: the database holds 29-bit
                // identifiers, whose PDU format selects the mask.
                mask = j1939Mask(identifier);
            }
            break;
        }

        typeName = fd ? "CanMessageFd" : "CanMessage";
        if (text == "*") {
            identifier = kAnyMessage;
            break;
        }
        if (text == "[*]") {
            identifier = kBoxedMessage;
            break;
        }
        if (meansErrorFrames(text)) {
            if (fd) {
                error("%s", kMsgErrorFramesNeedCan);
                return -1;
            }
            identifier = kErrorFrames;
            break;
        }
        IdText parsed = parseIdentifierText(text, identifier);
        if (parsed == IdText::OutOfRange) {
            error(kMsgHookCanIdRange, identifier);
            return -1;
        }
        if (parsed == IdText::Ok)
            break;

        // Not a hook text itself: perhaps the name of a string constant holding one.
        SymtabEntry* e = lookupAny(text.c_str());
        if (e && e->kind() == kSymConst &&
            static_cast<SymtabEntryConst*>(e)->valueType == kTypeString &&
            steps < kMaxConstantSteps) {
            text = static_cast<SymtabEntryConst*>(e)->stringValue;
            continue;
        }
        if (e && !(e->kind() == kSymConst &&
                   static_cast<SymtabEntryConst*>(e)->valueType == kTypeString)) {
            error(kMsgHookIllegalType, text.c_str());
            return -1;
        }
        error(kMsgNotCanHook, text.c_str());
        return -1;
    }

    const char* given = hookText ? hookText : "";
    if (fdHook)
        return canMessageFdHook(given, typeName.c_str(), channel, identifier, mask, filterToken,
                                fd);
    return canMessageHook(given, typeName.c_str(), channel, identifier, mask, filterToken);
}

int ScParser::canMessageHook(const char* hookText, const char* typeName, int channel,
                             uint32_t identifier, uint32_t mask, int filterToken) {
    return canHook(hookText, typeName, channel, identifier, mask, filterToken, false);
}

int ScParser::canMessageFdHook(const char* hookText, const char* typeName, int channel,
                               uint32_t identifier, uint32_t mask, int filterToken, int fd) {
    return canHook(hookText, typeName, channel, identifier, mask, filterToken, fd != 0);
}

int ScParser::canHook(const char* hookText, const char* typeName, int channel, uint32_t identifier,
                      uint32_t mask, int filterToken, bool fdHook) {
    const char* text = hookText ? hookText : "";
    SymtabEntry* e = symtab() ? symtab()->find(typeName, 0) : nullptr;
    if (!e) {
        error(fdHook ? kMsgCanFdTypeMissing : kMsgCanTypeMissing, text);
        return -1;
    }
    if (e->kind() != kSymStruct) {
        error(kMsgTypeNotStruct, typeName);
        return -1;
    }
    const int address = fdHook ? hidden_.messageFd : hidden_.message;
    declareThis(kTypeStruct, static_cast<SymtabEntryStruct*>(e), address, false);

    // The mask word: identifier mask in bits 0 to 28, channel in 29 to 31.
    // Bits 29 to 31 of a J1939 mask (its extended-frame bit, which the
    // identifier word carries in bit 31 anyway) give way to the channel.
    uint32_t maskWord = mask & kMaskBits;
    if (channel == -1) {
        identifier |= kNoChannelBit;
    } else if (channel == -2) {
        identifier |= kNoChannelBit;
        maskWord |= 1u << kChannelShift;
    } else if (channel >= 0 && channel <= 7) {
        identifier &= ~kNoChannelBit;
        maskWord |= static_cast<uint32_t>(channel) << kChannelShift;
    } else {
        error(kMsgHookChannelRange, channel);
        return -1;
    }
    const bool pre = filterToken == T_PREFILTER;
    const int kind = fdHook ? (pre ? kSectionOnCanFdPre : kSectionOnCanFd)
                            : (pre ? kSectionOnCanPre : kSectionOnCan);
    ScScriptTrigger& t = addSection(kind, text, identifier, static_cast<uint32_t>(address));
    t.addArgument(maskWord);
    return 0;
}
