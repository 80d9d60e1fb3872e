// TEMPORARY stand-in for the compilation pipeline, so that qsc and zmasco run
// end to end before the script parser, the p-code emitter and the grammar are
// in place. It checks that the databases and the source can be read, records
// them as files read, and produces a program without sections or code: the
// emitter is the real one, left empty. Replace this file with the real pipeline.
#include "PCode.h"
#include "ScMessages.h"
#include "ScPipeline.h"
#include "zplat/files.h"

namespace {

class TemporaryCompilation final : public ScCompilation {
  public:
    int loadAndCompile(const std::vector<ScDatabaseEntry>& databases, int verbosity,
                       const std::string& sourcePath, const std::string* /*constants*/) override {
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
            addFileRead(db.fileName);
        }
        if (verbosity >= 1)
            callback_printf("Reading file '%s' ... \n", sourcePath.c_str());
        std::string source;
        int rc = 0;
        if (!zplat::readFile(sourcePath, source, true)) {
            callback_printf("Error (%s, line %d): %s\n", sourcePath.c_str(), 0,
                            "Unable to open source");
            rc = 1;
        }
        addFileRead(sourcePath);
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
    std::vector<std::string> filesRead() const override { return files_; }

  private:
    void addFileRead(const std::string& name) {
        for (const std::string& f : files_) {
            if (f == name)
                return;
        }
        files_.insert(files_.begin(), name);
    }
    PCode pcode_;
    std::vector<std::string> files_;
};

} // namespace

std::unique_ptr<ScCompilation> ScCreateCompilation(const ScOptions&) {
    return std::make_unique<TemporaryCompilation>();
}
