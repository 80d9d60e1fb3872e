// The middle of a compilation as the command-line driver runs it: one parser
// and one p-code emitter, created together, driven through the databases, the
// prelude, the command-line constants and the source (ScLoadAndCompile), then
// patched, and read by the output stage.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ScOptions.h"
#include "ScScriptTrigger.h"

class ScCompilation {
  public:
    virtual ~ScCompilation() = default;

    // ScLoadAndCompile: reads the databases in table order, compiles the
    // prelude, the constants text (null: none) and the source file. 0, or the
    // nonzero result of the first failing step (after its message).
    virtual int loadAndCompile(const std::vector<ScDatabaseEntry>& databases, int verbosity,
                               const std::string& sourcePath, const std::string* constants) = 0;
    // PCode::patchCalls: turns calls of user functions (numbers from
    // firstUserFunction on) into direct calls. 0, or 1 for an undefined function.
    virtual int patchCalls(int firstUserFunction, bool listing) = 0;

    // What the code image is made of: the parser's section records in creation
    // order, the patched p-code and the emitter's data size.
    virtual std::span<const ScScriptTrigger> sections() const = 0;
    virtual std::span<const uint8_t> code() const = 0;
    virtual uint32_t dataSize() const = 0;
    // The files the compilation read (source, includes, databases), newest
    // first, each once.
    virtual std::vector<std::string> filesRead() const = 0;
};

// Creates the parser and the emitter of one compilation. The stages read their
// flags from options (line numbers, debug symbol tables, file-change report,
// parser trace, include folder); the parser gets options.verbosity for its
// traces only when it is 3 or more.
std::unique_ptr<ScCompilation> ScCreateCompilation(const ScOptions& options);
