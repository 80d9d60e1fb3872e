#include "ScLoadAndCompile.h"

#include <cstring>
#include <memory>

#include "CANdbDBC.h"
#include "CANdbDatabaseList.h"
#include "Input.h"
#include "PCode.h"
#include "ScMessages.h"
#include "ScParser.h"
#include "ScPrelude.h"
#include "ScScriptMessages.h"
#include "Symtab.h"
#include "zplat/cformat.h"

namespace {

// Built-in functions are numbered up to this; user functions follow.
constexpr int kLastBuiltin = 205;

// The symbol table and the inputs live for one call only: the parser must
// not keep pointers to them afterwards, whichever way the call ends.
class Attachments {
  public:
    Attachments(ScParser& parser, PCode& pcode, Symtab& symtab) : parser_(parser) {
        parser.setPCode(&pcode);
        parser.setSymtab(&symtab);
    }
    ~Attachments() {
        parser_.setInput(nullptr);
        parser_.setSymtab(nullptr);
    }
    Attachments(const Attachments&) = delete;
    Attachments& operator=(const Attachments&) = delete;

  private:
    ScParser& parser_;
};

int parseInput(ScParser& parser, Input& input) {
    parser.setInput(&input);
    int result = parser.parse();
    parser.setInput(nullptr);
    return result;
}

int readDatabases(ScParser& parser, const std::vector<ScDatabaseEntry>& entries, int verbosity) {
    for (const ScDatabaseEntry& entry : entries) {
        if (verbosity >= 1)
            callback_printf(kMsgReadingDbc, entry.fileName.c_str());
        CANdbDatabaseList& list = parser.createDatabases();
        CANdbDBC reader(entry.fileName.c_str());
        auto database = std::make_unique<CANdbDatabase>();
        int result = reader.read(database.get());
        if (result != 0) {
            callback_printf(kMsgReadingDbcFailed, entry.fileName.c_str());
            return result;
        }
        parser.addSourceFile(entry.fileName.c_str());
        if (entry.hasLogicName)
            database->setLogicName(entry.logicName.c_str());
        database->setFileName(entry.fileName.c_str());
        list.add(database.release());
    }
    return 0;
}

void printAddresses(const ScHiddenAddresses& h) {
    callback_printf("address_global_variable_int    = %08x\n", h.valueInt);
    callback_printf("address_global_variable_float  = %08x\n", h.valueFloat);
    callback_printf("address_global_can_message     = %08x\n", h.message);
    callback_printf("address_global_can_fd_message   = %08x\n", h.messageFd);
    callback_printf("address_global_exception_data  = %08x\n", h.exceptionData);
    callback_printf("address_global_can_tp_message  = %08x\n", h.canTpMessage);
    callback_printf("address_global_action_info     = %08x\n", h.actionInfo);
    callback_printf("address_global_trigger_info    = %08x\n", h.triggerInfo);
}

} // namespace

int lib_init(ScParser& parser, Symtab& symtab) {
    auto canMessage = std::make_unique<SymtabEntryStruct>("CanMessage", 0);
    ScAddCanMessageMembers(*canMessage, false);
    symtab.insert(std::move(canMessage));
    auto canMessageFd = std::make_unique<SymtabEntryStruct>("CanMessageFd", 0);
    ScAddCanMessageMembers(*canMessageFd, true);
    symtab.insert(std::move(canMessageFd));

    InputString prelude(kPreludeText);
    if (parseInput(parser, prelude) != 0) {
        callback_printf("%s", kMsgLibInitFailed);
        return 1;
    }

    auto addressOf = [&](const char* name) {
        SymtabEntry* e = symtab.find(name, 0);
        return e && e->kind() == kSymVariable ? static_cast<SymtabEntryVariable*>(e)->address : -1;
    };
    ScHiddenAddresses h;
    h.valueInt = addressOf(" this_value_i");
    h.valueFloat = addressOf(" this_value_f");
    h.message = addressOf(" this_message");
    h.messageFd = addressOf(" this_message_fd");
    h.canTpMessage = addressOf(" this_can_tp_message");
    h.exceptionData = addressOf(" this_exception_data");
    h.actionInfo = addressOf(" this_action_info");
    h.ioEventInfo = addressOf(" this_io_event_info");
    h.triggerInfo = addressOf(" this_trigger_info");
    int guards = addressOf(" static_initialized");
    if (guards >= 0) {
        // The flag bytes of static declarations: the array's 32 data bytes.
        h.staticArea = guards + 12;
        h.staticAreaSize = 32;
        parser.setStaticGuardArea(h.staticArea, h.staticAreaSize);
    }
    parser.setHidden(h);
    return 0;
}

void ScPrintSectionListing(const ScParser& parser) {
    for (const ScScriptTrigger& t : parser.sections()) {
        const size_t n = t.name.size();
        const std::string pad(n < 12 ? 12 - n : 0, ' ');
        std::string line =
            zplat::cformat("%-12s '%s' %s id=%08x, @%08x, %08x", ScSectionKindName(t.kind),
                           t.name.c_str(), pad.c_str(), t.identifier, t.address, t.extra);
        if ((t.kind == kSectionOnCan || t.kind == kSectionOnCanFd) && !t.arguments.empty()) {
            // The mask, then where the hook listens: d for the default channel,
            // * for all channels, else the channel's number.
            const uint32_t mask = t.arguments[0];
            line += zplat::cformat(", &%08x ", mask);
            if (t.identifier & 0x20000000)
                line += mask < 0x20000000 ? "d" : (mask >> 29) == 1 ? "*" : "-";
            else
                line += zplat::cformat("%d", static_cast<int>(mask >> 29));
            if (t.identifier & 0x80000000)
                line += "x";
            if (t.identifier & 0x40000000)
                line += "r";
        }
        line += "\n";
        callback_printf("%s", line.c_str());
    }
}

int ScLoadAndCompile(ScParser& parser, PCode& pcode, const std::vector<ScDatabaseEntry>& databases,
                     int verbosity, const std::string& sourcePath, const std::string* constants) {
    if (sourcePath.empty()) {
        callback_printf("%s", kMsgNoProgramFile);
        return -1;
    }
    if (int result = readDatabases(parser, databases, verbosity); result != 0)
        return result;

    Symtab symtab(parser.options().debugSymbols);
    Attachments attached(parser, pcode, symtab);

    lib_init(parser, symtab);
    pcode.setLastFunctionNumber(kLastBuiltin);

    if (constants) {
        InputString input(constants->c_str());
        if (int result = parseInput(parser, input); result != 0) {
            callback_printf("%s", kMsgBadConstants);
            return result;
        }
    }
    if (CANdbDatabaseList* list = parser.databases()) {
        if (int result = ScDefineCanMessageTypes(*list, symtab, parser); result != 0)
            return result;
    }

    if (verbosity >= 1)
        callback_printf(kMsgReadingFile, sourcePath.c_str());
    InputFile source(sourcePath.c_str());
    int result = parseInput(parser, source);
    parser.addSourceFile(sourcePath.c_str());
    // An emitter that stopped taking code leaves a program with holes.
    if (result == 0 && pcode.failed())
        result = -1;

    if (verbosity >= 1)
        ScPrintSectionListing(parser);
    if (verbosity >= 2)
        symtab.dump();
    if (result == 0 && verbosity >= 2) {
        pcode.list();
        printAddresses(parser.hidden());
    }
    return result;
}
