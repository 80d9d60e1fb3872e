// The struct types of CAN frames: CanMessage and CanMessageFd, the two
// signal-value types, and one type per message of the databases whose signal
// members reach the frame's data through storage handlers.
#include <memory>
#include <string>
#include <string_view>

#include "CANdbDatabaseList.h"
#include "ScLoadAndCompile.h"
#include "ScMessages.h"
#include "ScParser.h"
#include "ScScriptMessages.h"
#include "Symtab.h"

namespace {

struct FrameMember {
    const char* name;
    int type;
    int arrayCount;
};

// Names beginning with a blank are hidden: scripts cannot name them.
constexpr FrameMember kCanMessage[] = {
    {" dummy1", kTypeByte, -1},      {" dummy2", kTypeByte, -1},
    {"channel", kTypeByte, -1},      {"flags", kTypeByte, -1},
    {" timestamp_03", kTypeInt, -1}, {" timestamp_4", kTypeByte, -1},
    {" timestamp_5", kTypeByte, -1}, {"dlc", kTypeByte, -1},
    {" dummy3", kTypeByte, -1},      {"id", kTypeInt, -1},
    {"data", kTypeByte, 8},
};

constexpr FrameMember kCanMessageFd[] = {
    {" dummy1", kTypeByte, -1},      {" dummy2", kTypeByte, -1},
    {"channel", kTypeByte, -1},      {"dlc", kTypeByte, -1},
    {"flags", kTypeInt, -1},         {"id", kTypeInt, -1},
    {" timestamp_03", kTypeInt, -1}, {" timestamp_4", kTypeByte, -1},
    {" timestamp_5", kTypeByte, -1}, {" dummy3", kTypeByte, -1},
    {" dummy4", kTypeByte, -1},      {"data", kTypeByte, 64},
};

bool isFrameMemberName(std::string_view name) {
    for (const FrameMember& m : kCanMessage) {
        if (name == m.name)
            return true;
    }
    for (const FrameMember& m : kCanMessageFd) {
        if (name == m.name)
            return true;
    }
    return false;
}

SymtabEntryStruct* findStruct(Symtab& symtab, const char* name) {
    SymtabEntry* e = symtab.find(name, 0);
    return e && e->kind() == kSymStruct ? static_cast<SymtabEntryStruct*>(e) : nullptr;
}

std::unique_ptr<SymtabEntryStruct> signalValueType(const char* name, int type) {
    auto value = std::make_unique<SymtabEntryStruct>(name, 0);
    value->addValueMember("Raw", type, 0);
    value->addValueMember("Phys", type, 1);
    return value;
}

ScCanMessageInfo messageInfo(const CANdbMessage& m) {
    ScCanMessageInfo info;
    info.name = m.name() ? m.name() : "";
    info.identifier = m.identifier();
    info.extended = m.extended();
    info.size = m.size();
    info.canFd = m.isCanFd();
    info.bitRateSwitch = m.isBitRateSwitch();
    return info;
}

ScCanSignalInfo signalInfo(const CANdbSignal& s, bool canFd) {
    ScCanSignalInfo info;
    info.name = s.name() ? s.name() : "";
    info.startBit = s.startBit();
    info.length = s.length();
    info.motorola = s.motorola();
    info.valueType = s.valueType();
    info.factor = s.factor();
    info.offset = s.offset();
    info.canFdMessage = canFd;
    return info;
}

bool isFloatSignal(const CANdbSignal& s) {
    return s.valueType() == kCANdbSingle || s.valueType() == kCANdbDouble;
}

} // namespace

void ScAddCanMessageMembers(SymtabEntryStruct& type, bool fd) {
    if (fd) {
        for (const FrameMember& m : kCanMessageFd)
            type.addMember(m.name, m.type, m.arrayCount);
    } else {
        for (const FrameMember& m : kCanMessage)
            type.addMember(m.name, m.type, m.arrayCount);
    }
}

int ScDefineCanMessageTypes(CANdbDatabaseList& databases, Symtab& symtab, ScParser& parser) {
    SymtabEntryStruct* intValue = symtab.insert(signalValueType("structCandbSignalInt", kTypeInt));
    SymtabEntryStruct* floatValue =
        symtab.insert(signalValueType("structCandbSignalFloat", kTypeFloat));

    SymtabEntryStruct* canMessage = findStruct(symtab, "CanMessage");
    if (!canMessage) {
        callback_printf("%s", kMsgCanMessageUndefined);
        return -1;
    }
    SymtabEntryStruct* canMessageFd = findStruct(symtab, "CanMessageFd");
    if (!canMessageFd) {
        callback_printf("%s", kMsgCanMessageFdUndefined);
        return -1;
    }

    for (CANdbMessage* message = databases.firstMessage(); message;
         message = databases.nextMessage()) {
        const CANdbDatabase* db = databases.currentDatabase();
        const bool fd = message->isCanFd();
        const std::string messageName = message->name() ? message->name() : "";
        const std::string prefix = fd ? "CanMessageFd_" : "CanMessage_";
        const char* logic = db ? db->logicName() : nullptr;

        SymtabEntryStruct* unqualified = nullptr;
        bool warned = false; // about signals left out, once per message
        for (int qualified = 0; qualified < 2; ++qualified) {
            if (qualified && (!logic || !*logic))
                break;
            const std::string name =
                qualified ? prefix + logic + "_" + messageName : prefix + messageName;
            if (SymtabEntry* existing = symtab.find(name, 0)) {
                callback_printf(kMsgDuplicateMessage, messageName.c_str());
                callback_printf("%s", kMsgDuplicateMessageHint);
                // The name stands for neither message from now on.
                if (existing->kind() == kSymStruct)
                    static_cast<SymtabEntryStruct*>(existing)->setStorageSize(0);
                continue;
            }

            ScExternalStorageHandlerCAN* handler = parser.addHandler(
                ScExternalStorageHandlerCAN::forMessage(messageInfo(*message), message));
            auto type = std::make_unique<SymtabEntryStruct>(name, 0);
            type->handler = handler;
            type->baseFrameType = fd ? canMessageFd : canMessage;

            for (CANdbSignal* signal = message->signalList().first(); signal;
                 signal = signal->next()) {
                const bool isFloat = isFloatSignal(*signal);
                if (isFloat && signal->length() != 16 && signal->length() != 32 &&
                    signal->length() != 64) {
                    callback_printf("%s", kMsgBadFloatSignal);
                    return -1;
                }
                const char* signalName = signal->name() ? signal->name() : "";
                if (isFrameMemberName(signalName)) {
                    if (!warned)
                        callback_printf(kMsgSignalHidesFrameMember, signalName,
                                        messageName.c_str());
                    continue;
                }
                ScExternalStorageHandlerCAN* sh = parser.addHandler(
                    ScExternalStorageHandlerCAN::forSignal(signalInfo(*signal, fd), signal));
                type->addSignalMember(signalName, isFloat ? floatValue : intValue, sh);
            }
            warned = true;
            ScAddCanMessageMembers(*type, fd);
            SymtabEntryStruct* inserted = symtab.insert(std::move(type));
            if (!qualified) {
                unqualified = inserted;
            } else if (unqualified) {
                inserted->twin = unqualified;
                unqualified->twin = inserted;
            }
        }
    }
    return 0;
}
