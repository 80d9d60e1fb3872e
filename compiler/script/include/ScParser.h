// The script language's parser: the generic front end plus the operations
// through which the grammar's actions register event hooks and reach CAN
// signals. Every hook creates a section record for the code image, declares
// the hook's implicit variable `this` where it has one, and sometimes emits
// code; loads and stores of signal members go through the external-storage
// operations, which turn a member's handler into a signal descriptor word and
// emit the scaling between raw and physical values.
//
// One ScParser serves one compilation: its section records, storage handlers,
// action and declaration numbers and the databases start afresh with it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Parser.h"
#include "ScExternalStorageHandlerCAN.h"
#include "ScScriptTrigger.h"

class CANdbDatabaseList;
class CANdbMessage;
class SymtabEntryStruct;
class SymtabEntryVariable;

// Data addresses of the prelude's hidden hook-argument variables; -1 for one
// the prelude did not declare.
struct ScHiddenAddresses {
    int valueInt = -1;      // " this_value_i"
    int valueFloat = -1;    // " this_value_f"
    int message = -1;       // " this_message"
    int messageFd = -1;     // " this_message_fd"
    int canTpMessage = -1;  // " this_can_tp_message"
    int exceptionData = -1; // " this_exception_data"
    int actionInfo = -1;    // " this_action_info"
    int ioEventInfo = -1;   // " this_io_event_info"
    int triggerInfo = -1;   // " this_trigger_info"
    int staticArea = -1;    // the data of " static_initialized"
    int staticAreaSize = 0;
};

class ScParser : public Parser {
  public:
    static constexpr int kFirstActionNumber = 1000;
    static constexpr int kEnvvarMaxSize = 4096;

    ScParser();
    ~ScParser() override;

    // Hook and signal traces on standard output; the driver sets it only when
    // its verbosity is 3 or more.
    void setVerbosity(int verbosity) { verbosity_ = verbosity; }
    int verbosity() const { return verbosity_; }

    // ---- External storage (CAN signals).
    int eshPLoad(int type, ScStorageTag& tag) override;
    int eshCLoad(int type, ScStorageTag tag) override;
    int eshStore(int& valueType, int targetType, ScStorageTag& tag) override;
    int externalInit(ScStorageTag tag) override;

    // ---- Hooks. Each returns 0 when the hook is accepted and -1 after
    // reporting why not; envvarHook returns the declaration's number.
    int generalHook(const char* hookText, const char* argument) override;
    int envvarHook(int typeToken, const char* name, int flag, int size) override;
    int keyHook(const char* keyText, int mode) override;
    int canMessageNameHook(const char* hookText, int channel, uint32_t mask,
                           int filterToken) override;
    int canMessageHook(const char* hookText, const char* typeName, int channel, uint32_t identifier,
                       uint32_t mask, int filterToken) override;
    int canMessageNameFdHook(const char* hookText, int channel, uint32_t mask, int filterToken,
                             int fd) override;
    int canMessageFdHook(const char* hookText, const char* typeName, int channel,
                         uint32_t identifier, uint32_t mask, int filterToken, int fd) override;
    int canTpHook(const char* name) override;
    int ioEventHook(int pin, int event, double value, int valueGiven) override;

    // ---- What the compilation leaves for the later stages.

    // Section records in creation order.
    const std::vector<ScScriptTrigger>& sections() const { return sections_; }

    // Storage handlers in creation order; the parser owns them.
    ScExternalStorageHandlerCAN* addHandler(std::unique_ptr<ScExternalStorageHandlerCAN> handler);
    ScExternalStorageHandlerCAN* firstHandler() const { return firstHandler_; }
    int handlerCount() const { return static_cast<int>(handlers_.size()); }

    // The databases of -dbase, in command-line order; none before the first.
    CANdbDatabaseList* databases() const { return databases_.get(); }
    CANdbDatabaseList& createDatabases();

    const ScHiddenAddresses& hidden() const { return hidden_; }
    void setHidden(const ScHiddenAddresses& hidden) { hidden_ = hidden; }

    int nextActionNumber() const { return actionNumber_; }
    int envvarDeclarations() const { return envvarNumber_; }

  private:
    ScScriptTrigger& addSection(int kind, std::string name, uint32_t identifier, uint32_t extra);
    // `this` of the hook body (block 1) at a hidden variable's address.
    SymtabEntryVariable* declareThis(int type, SymtabEntryStruct* structType, int address,
                                     bool reference);
    // A struct type of block 0, or none.
    SymtabEntryStruct* findStruct(const char* name) const;
    int actionHook(const char* argument);
    int timerHook(const char* argument);
    int exceptionHook();
    int envvarAccessHook(const char* argument);
    // Resolves a hook text into the message it names and its type name.
    int canNameHook(const char* hookText, int channel, uint32_t mask, int filterToken, bool fdHook,
                    int fd);
    int canHook(const char* hookText, const char* typeName, int channel, uint32_t identifier,
                uint32_t mask, int filterToken, bool fdHook);
    // The handler a tag stands for, or none for a tag that is no handler of
    // this parser (a descriptor word, 0).
    const ScExternalStorageHandlerCAN* handlerOfTag(ScStorageTag tag) const;

    struct EnvvarRecord {
        std::string name;
        int typeClass; // 1 int, 2 float, 3 string, 0 other
        int number;
    };

    int verbosity_ = 0;
    std::unique_ptr<CANdbDatabaseList> databases_;
    std::vector<ScScriptTrigger> sections_;
    std::vector<std::unique_ptr<ScExternalStorageHandlerCAN>> handlers_;
    ScExternalStorageHandlerCAN* firstHandler_ = nullptr;
    std::unordered_set<ScStorageTag> handlerSet_; // the handlers' addresses
    std::vector<EnvvarRecord> envvars_;
    int envvarNumber_ = 0;
    int actionNumber_ = kFirstActionNumber;
    ScHiddenAddresses hidden_;
};
