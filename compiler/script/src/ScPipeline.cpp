// The compilation as the driver runs it: one script parser and one p-code
// emitter, created together and released together.
#include "ScPipeline.h"

#include "PCode.h"
#include "ScLoadAndCompile.h"
#include "ScParser.h"

namespace {

class ScriptCompilation final : public ScCompilation {
  public:
    explicit ScriptCompilation(const ScOptions& options) : options_(options) {
        parser_.setOptions(&options_);
        if (options_.verbosity >= 3)
            parser_.setVerbosity(options_.verbosity);
    }

    int loadAndCompile(const std::vector<ScDatabaseEntry>& databases, int verbosity,
                       const std::string& sourcePath, const std::string* constants) override {
        return ScLoadAndCompile(parser_, pcode_, databases, verbosity, sourcePath, constants);
    }
    int patchCalls(int firstUserFunction, bool listing) override {
        return pcode_.patchCalls(firstUserFunction, listing);
    }
    std::span<const ScScriptTrigger> sections() const override { return parser_.sections(); }
    std::span<const uint8_t> code() const override {
        return {pcode_.code(), static_cast<size_t>(pcode_.codeSize())};
    }
    uint32_t dataSize() const override { return static_cast<uint32_t>(pcode_.dataSize()); }
    std::vector<std::string> filesRead() const override { return parser_.sourceFiles(); }

  private:
    // The stages read the options through the parser for the whole compilation.
    ScOptions options_;
    PCode pcode_;
    ScParser parser_;
};

} // namespace

std::unique_ptr<ScCompilation> ScCreateCompilation(const ScOptions& options) {
    return std::make_unique<ScriptCompilation>(options);
}
