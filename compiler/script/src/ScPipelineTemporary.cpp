// TEMPORARY stand-in for the compilation pipeline, so that qsc and zmasco run
// end to end before the script parser (hooks, CAN messages) and the prelude
// compilation are in place. It checks that the databases can be read, parses
// the command-line constants and the source with the front end (so syntax
// errors are reported as they will be), accepts every hook without a section
// record, and produces the code the grammar emitted. Without the prelude,
// built-in functions and types are unknown. Replace this file with the real
// pipeline.
#include "Input.h"
#include "PCode.h"
#include "Parser.h"
#include "ScMessages.h"
#include "ScPipeline.h"
#include "Symtab.h"
#include "zplat/files.h"

namespace {

// Takes every hook and records nothing.
class TemporaryParser final : public Parser {
  public:
    int generalHook(const char*, const char*) override { return 0; }
    int envvarHook(int, const char*, int, int) override { return envvars_++; }
    int keyHook(const char*, int) override { return 0; }
    int canMessageNameHook(const char*, int, uint32_t, int) override { return 0; }
    int canMessageHook(const char*, const char*, int, uint32_t, uint32_t, int) override {
        return 0;
    }
    int canMessageNameFdHook(const char*, int, uint32_t, int, int) override { return 0; }
    int canMessageFdHook(const char*, const char*, int, uint32_t, uint32_t, int, int) override {
        return 0;
    }
    int canTpHook(const char*) override { return 0; }
    int ioEventHook(int, int, double, int) override { return 0; }

  private:
    int envvars_ = 0;
};

class TemporaryCompilation final : public ScCompilation {
  public:
    explicit TemporaryCompilation(const ScOptions& options) : options_(options) {}

    int loadAndCompile(const std::vector<ScDatabaseEntry>& databases, int verbosity,
                       const std::string& sourcePath, const std::string* constants) override {
        if (sourcePath.empty()) {
            callback_printf("Error: No program file specified\n");
            return -1;
        }
        for (const ScDatabaseEntry& db : databases) {
            if (verbosity >= 1)
                callback_printf("Reading DBC file '%s'.\n", db.fileName.c_str());
            std::string text;
            if (!zplat::readFile(db.fileName, text)) {
                callback_printf("Error: Reading DBC file '%s' failed\n", db.fileName.c_str());
                return -1;
            }
            parser_.addSourceFile(db.fileName.c_str());
        }

        Symtab symtab(options_.debugSymbols);
        parser_.setSymtab(&symtab);
        parser_.setPCode(&pcode_);
        parser_.setOptions(&options_);
        int rc = 0;
        if (constants) {
            InputString input(constants->c_str());
            parser_.setInput(&input);
            rc = parser_.parse();
            parser_.setInput(nullptr);
            if (rc != 0) {
                callback_printf("Bad syntax among command line constants.\n");
                parser_.setSymtab(nullptr);
                return rc;
            }
        }
        if (verbosity >= 1)
            callback_printf("Reading file '%s' ... \n", sourcePath.c_str());
        {
            InputFile input(sourcePath.c_str());
            parser_.setInput(&input);
            rc = parser_.parse();
            parser_.setInput(nullptr);
        }
        parser_.addSourceFile(sourcePath.c_str());
        parser_.setSymtab(nullptr);
        return rc;
    }

    int patchCalls(int firstUserFunction, bool listing) override {
        return pcode_.patchCalls(firstUserFunction, listing);
    }
    std::span<const ScScriptTrigger> sections() const override { return {}; }
    std::span<const uint8_t> code() const override {
        return {pcode_.code(), static_cast<size_t>(pcode_.codeSize())};
    }
    uint32_t dataSize() const override { return static_cast<uint32_t>(pcode_.dataSize()); }
    std::vector<std::string> filesRead() const override { return parser_.sourceFiles(); }

  private:
    const ScOptions& options_;
    PCode pcode_;
    TemporaryParser parser_;
};

} // namespace

std::unique_ptr<ScCompilation> ScCreateCompilation(const ScOptions& options) {
    return std::make_unique<TemporaryCompilation>(options);
}
