// The hook operations of the script parser, except the CAN message hooks
// (ScCanHooks.cpp), and the ownership of its records and handlers.
#include "ScParser.h"

#include <bit>
#include <cstring>

#include "CANdbDatabaseList.h"
#include "PCode.h"
#include "ScCrypto.h"
#include "ScKeyCode.h"
#include "ScScriptMessages.h"
#include "ScTokens.h"
#include "ScTrace.h"
#include "Symtab.h"
#include "zplat/cformat.h"

namespace {

// The hook texts of generalHook. Each upper-case letter of the expected text
// also matches its lower-case form in the given one.
bool hookIs(const char* given, const char* expected) {
    size_t i = 0;
    for (; expected[i]; ++i) {
        char e = expected[i];
        char g = given[i];
        if (g == e)
            continue;
        if (e >= 'A' && e <= 'Z' && g == e - 'A' + 'a')
            continue;
        return false;
    }
    return given[i] == '\0';
}

const char* ioEventName(int event) {
    switch (event) {
    case 2:
        return "zmIO_EVENT_CONFIG_CHANGED";
    case 3:
        return "zmIO_EVENT_VALUE_CHANGED";
    case 4:
        return "zmIO_EVENT_VALUE_ABOVE";
    case 5:
        return "zmIO_EVENT_VALUE_BELOW";
    case 6:
        return "zmIO_EVENT_RISING_EDGE";
    case 7:
        return "zmIO_EVENT_FALLING_EDGE";
    default:
        return "UNKNOWN EVENT";
    }
}

// Array header in front of the elements of every array.
constexpr int kArrayHeader = 12;

} // namespace

ScParser::ScParser() = default;

ScParser::~ScParser() = default;

CANdbDatabaseList& ScParser::createDatabases() {
    if (!databases_)
        databases_ = std::make_unique<CANdbDatabaseList>();
    return *databases_;
}

ScExternalStorageHandlerCAN*
ScParser::addHandler(std::unique_ptr<ScExternalStorageHandlerCAN> handler) {
    ScExternalStorageHandlerCAN* h = handler.get();
    h->setNumber(static_cast<unsigned>(handlers_.size() + 1));
    if (handlers_.empty())
        firstHandler_ = h;
    else
        handlers_.back()->next = h;
    handlers_.push_back(std::move(handler));
    handlerSet_.insert(ScStorageTagOf(h));
    return h;
}

const ScExternalStorageHandlerCAN* ScParser::handlerOfTag(ScStorageTag tag) const {
    // Only a tag that holds one of this parser's handlers is followed.
    const ScStorageTag address = tag & ~static_cast<ScStorageTag>(1);
    if (!handlerSet_.count(address))
        return nullptr;
    return static_cast<const ScExternalStorageHandlerCAN*>(ScStorageTagHandler(address));
}

ScScriptTrigger& ScParser::addSection(int kind, std::string name, uint32_t identifier,
                                      uint32_t extra) {
    ScScriptTrigger& t = sections_.emplace_back();
    t.kind = kind;
    t.name = std::move(name);
    t.identifier = identifier;
    t.address = static_cast<uint32_t>(pcode() ? pcode()->position() : 0);
    t.extra = extra;
    return t;
}

SymtabEntryStruct* ScParser::findStruct(const char* name) const {
    if (!symtab())
        return nullptr;
    SymtabEntry* e = symtab()->find(name, 0);
    return e && e->kind() == kSymStruct ? static_cast<SymtabEntryStruct*>(e) : nullptr;
}

SymtabEntryVariable* ScParser::declareThis(int type, SymtabEntryStruct* structType, int address,
                                           bool reference) {
    if (!symtab())
        return nullptr;
    auto entry = std::make_unique<SymtabEntryVariable>("this", 1);
    entry->type = type;
    entry->structType = structType;
    entry->address = address;
    entry->reference = reference;
    return symtab()->insert(std::move(entry));
}

// ---- generalHook

int ScParser::generalHook(const char* hookText, const char* argument) {
    const char* text = hookText ? hookText : "";
    const char* arg = argument ? argument : "";
    if (hookIs(text, "on action"))
        return actionHook(arg);
    if (hookIs(text, "on envvar"))
        return envvarAccessHook(arg);
    if (hookIs(text, "on exception"))
        return exceptionHook();
    if (hookIs(text, "on timer"))
        return timerHook(arg);

    struct Plain {
        const char* text;
        int kind;
        const char* name;
        const char* trace;
    };
    static const Plain plain[] = {
        {"on start", kSectionOnStart, "start", "Hook: START, addr=%d\n"},
        {"on init", kSectionOnInit, "init", "Hook: INIT, addr=%d\n"},
        {" variables", kSectionVariables, "variables", "Hook: VARIABLES, addr=%d\n"},
        {"on stop", kSectionOnStop, "stop", "Hook: STOP, addr=%d\n"},
    };
    for (const Plain& p : plain) {
        if (hookIs(text, p.text)) {
            ScScriptTrigger& t = addSection(p.kind, p.name, 0, 0);
            if (verbosity_ > 1)
                ScTrace(p.trace, static_cast<int>(t.address));
            return 0;
        }
    }
    if (hookIs(text, " envvar"))
        return 0;
    ScTrace(kTraceUnknownHook, text, arg, -1);
    return -1;
}

int ScParser::actionHook(const char* argument) {
    if (!*argument) {
        error("%s", kMsgActionNeedsString);
        return -1;
    }
    struct Logged {
        const char* action;
        uint32_t identifier;
        int ScHiddenAddresses::*address;
        const char* structName;
        const char* missing;
    };
    static const Logged logged[] = {
        {"CMD_LOG_ACTION", 138, &ScHiddenAddresses::actionInfo, " ActionInfoData",
         kMsgActionInfoNotStruct},
        {"CMD_LOG_TRIG", 107, &ScHiddenAddresses::triggerInfo, " TriggerInfoData",
         kMsgTriggerInfoNotStruct},
    };
    for (const Logged& l : logged) {
        if (std::strcmp(argument, l.action) != 0)
            continue;
        int address = hidden_.*l.address;
        addSection(kSectionOnTrigger, argument, l.identifier, static_cast<uint32_t>(address));
        SymtabEntryStruct* type = findStruct(l.structName);
        if (!type) {
            error("%s", l.missing);
            return -1;
        }
        declareThis(kTypeStruct, type, address, false);
        return 0;
    }
    addSection(kSectionOnAction, argument, static_cast<uint32_t>(actionNumber_++),
               static_cast<uint32_t>(hidden_.valueInt));
    declareThis(kTypeInt, nullptr, hidden_.valueInt, false);
    return 0;
}

int ScParser::envvarAccessHook(const char* argument) {
    SymtabEntry* e = symtab() ? symtab()->find(argument, 0) : nullptr;
    if (!e) {
        error(kMsgEnvVarNotFound, argument);
        return -1;
    }
    addSection(kSectionOnEnvvar, e->name(), nameIdentifier(e->name().c_str()), 0);
    return 0;
}

int ScParser::exceptionHook() {
    int address = hidden_.exceptionData;
    addSection(kSectionOnException, "exception", static_cast<uint32_t>(address),
               static_cast<uint32_t>(address));
    SymtabEntry* e = symtab() ? symtab()->find("ExceptionData", 0) : nullptr;
    if (!e) {
        error("%s", kMsgExceptionDataNotFound);
        return -1;
    }
    if (e->kind() != kSymStruct) {
        error("%s", kMsgExceptionDataNotStruct);
        return -1;
    }
    // The event data is the device's: the hook reads it only.
    if (SymtabEntryVariable* self =
            declareThis(kTypeStruct, static_cast<SymtabEntryStruct*>(e), address, false))
        self->flag = 1;
    return 0;
}

int ScParser::timerHook(const char* argument) {
    if (verbosity_ > 1)
        ScTrace(kTraceTimer, argument);
    const uint32_t extra = static_cast<uint32_t>(hidden_.valueInt);
    SymtabEntry* e = symtab() ? symtab()->find(argument, 0) : nullptr;
    if (e) {
        if (e->kind() != kSymVariable) {
            error(kMsgTimerNotVariable, argument);
            return -1;
        }
        SymtabEntryStruct* timer = findStruct("Timer");
        if (!timer) {
            error("%s", kMsgTimerStructUndefined);
            return -1;
        }
        auto* v = static_cast<SymtabEntryVariable*>(e);
        if (v->type != kTypeStruct || v->structType != timer) {
            error(kMsgNotTimerType, argument);
            return -1;
        }
        if (v->isArray()) {
            // One record per element; the array header precedes the elements.
            for (int i = 0; i < v->arrayCount; ++i) {
                uint32_t address =
                    static_cast<uint32_t>(v->address + kArrayHeader + i * v->elementSize());
                addSection(kSectionOnTimer, argument, address, extra);
            }
        } else {
            addSection(kSectionOnTimer, argument, static_cast<uint32_t>(v->address), extra);
        }
    } else {
        addSection(kSectionOnTimer, argument, 0, extra);
    }
    SymtabEntry* t = symtab() ? symtab()->find("Timer", 0) : nullptr;
    if (!t) {
        error("%s", kMsgTimerNotFound);
        return -1;
    }
    if (t->kind() != kSymStruct) {
        error("%s", kMsgTimerNotStruct);
        return -1;
    }
    declareThis(kTypeStruct, static_cast<SymtabEntryStruct*>(t), hidden_.valueInt, true);
    return 0;
}

// ---- envvarHook

int ScParser::envvarHook(int typeToken, const char* name, int /*flag*/, int size) {
    if (verbosity_ > 1)
        ScTrace(kTraceEnvvar, typeToken, name, size);
    if (size > kEnvvarMaxSize) {
        error(kMsgEnvVarTooLarge, name, size, kEnvvarMaxSize);
        return -1;
    }
    const int typeClass = typeToken == T_INT     ? 1
                          : typeToken == T_FLOAT ? 2
                          : typeToken == T_CHAR  ? 3
                                                 : 0;
    int number = -1;
    for (const EnvvarRecord& r : envvars_) {
        if (r.name != name)
            continue;
        if (r.typeClass != typeClass) {
            error(kMsgEnvVarOtherType, name);
            return -1;
        }
        number = r.number;
        break;
    }
    if (number < 0) {
        number = envvarNumber_++;
        addSection(kSectionEnvvar, name, static_cast<uint32_t>(number), 0);
        envvars_.push_back({name, typeClass, number});
    }

    SymtabEntryStruct* type = findStruct(" EnvVar");
    if (!type) {
        error("%s", kMsgEnvVarStructMissing);
        return -1;
    }
    // A global of type " EnvVar" under the variable's name.
    SymtabEntryVariable* variable = declareVariable(name, kTypeStruct, type, -1, false, false);
    if (!variable)
        return -1;
    PCode& code = *pcode();

    const uint32_t hash = nameIdentifier(name);
    if (verbosity_ > 1)
        ScTrace(kTraceHash, name, hash);

    const uint32_t typeWord = typeToken == T_INT     ? 4
                              : typeToken == T_FLOAT ? 3
                              : typeToken == T_CHAR  ? 9
                                                     : 0;
    code.emitOpcode(OP_S_LD_CONST_GLB);
    code.emitIntOperand(variable->address);
    code.emitWord(32);
    const uint32_t words[8] = {hash,    0, 0, 0, 0, 0, static_cast<uint32_t>(variable->address),
                               typeWord};
    int textWord = -1;
    for (int i = 0; i < 8; ++i) {
        int at = code.emitWord(words[i]);
        if (i == 5)
            textWord = at;
    }
    if (typeToken == T_CHAR) {
        // The text lives in a hidden char array of the declared size.
        SymtabEntryVariable* text = declareVariable(std::string(" EnvVar_str_") + name, kTypeChar,
                                                    nullptr, size, false, false);
        if (!text)
            return -1;
        code.patchWord(static_cast<uint32_t>(text->address), textWord);
    }
    const int dataSize = typeToken == T_CHAR ? size : 4;
    code.emitOpcode(OP_I_LD_CONST);
    code.emitIntOperand(0);
    code.emitOpcode(OP_A_LD_GLB);
    code.emitIntOperand(variable->address);
    code.emitOpcode(OP_I_LD_CONST);
    code.emitIntOperand(0);
    code.emitOpcode(OP_I_LD_CONST);
    code.emitIntOperand(dataSize);
    code.emitOpcode(OP_CALL);
    code.emitIntOperand(72);
    code.emitOpcode(OP_DROPN);
    code.emitBytes(5, 1);
    code.emitOpcode(OP_END_PROG);
    return number;
}

// ---- keyHook

int ScParser::keyHook(const char* keyText, int mode) {
    const char* text = keyText ? keyText : "";
    int code = 0;
    if (mode == '*' && std::strcmp(text, "any key") == 0) {
        code = 0xFFFF;
    } else if (mode == '*' && std::strcmp(text, "boxed key") == 0) {
        code = 0xFFFE;
    } else {
        ScKeyCodeResult key = ScParseKeyCode(text);
        switch (key.status) {
        case ScKeyCodeStatus::MissingPlus:
            error("%s", kMsgKeyMissingPlus);
            return -1;
        case ScKeyCodeStatus::Empty:
            error(kMsgBadKeyCode, text);
            return -1;
        case ScKeyCodeStatus::Invalid:
            error(kMsgInvalidKeyCode, text);
            return -1;
        case ScKeyCodeStatus::Ok:
            code = key.code;
            break;
        }
    }
    addSection(kSectionOnKey, text, static_cast<uint32_t>(code),
               static_cast<uint32_t>(hidden_.valueInt));
    declareThis(kTypeInt, nullptr, hidden_.valueInt, false);
    return 0;
}

// ---- canTpHook

int ScParser::canTpHook(const char* name) {
    const int address = hidden_.canTpMessage;
    addSection(kSectionOnCanTp, name ? name : "", static_cast<uint32_t>(address),
               static_cast<uint32_t>(address));
    SymtabEntry* e = symtab() ? symtab()->find("CanTpMessage", 0) : nullptr;
    if (!e) {
        error("%s", kMsgCanTpNotFound);
        return -1;
    }
    if (e->kind() != kSymStruct) {
        error("%s", kMsgCanTpNotStruct);
        return -1;
    }
    declareThis(kTypeStruct, static_cast<SymtabEntryStruct*>(e), address, false);
    return 0;
}

// ---- ioEventHook

int ScParser::ioEventHook(int pin, int event, double value, int valueGiven) {
    if (pin < 0 && event != 2) {
        error(kMsgIoNegativePin, ioEventName(event));
        return -1;
    }
    const int identifier = event == 2 ? -1 : pin;
    if (event > 0 && (event < 2 || event > 7)) {
        error(kMsgIoUnknownEvent, pin);
        return -1;
    }
    if ((event == 4 || event == 5) && !valueGiven) {
        error(kMsgIoNeedsValue, pin, ioEventName(event));
        return -1;
    }
    if (event != 4 && event != 5 && valueGiven) {
        error(kMsgIoNoValues, pin, ioEventName(event));
        return -1;
    }
    char name[32];
    zplat::csnprintf(name, sizeof name, "io_pin_%03d", pin);
    ScScriptTrigger& t = addSection(kSectionOnIoEvent, name, static_cast<uint32_t>(identifier),
                                    static_cast<uint32_t>(hidden_.ioEventInfo));
    t.addArgument(static_cast<uint32_t>(event));
    t.addArgument(std::bit_cast<uint32_t>(static_cast<float>(value)));
    if (SymtabEntryStruct* type = findStruct("IoEvent"))
        declareThis(kTypeStruct, type, hidden_.ioEventInfo, false);
    return 0;
}
