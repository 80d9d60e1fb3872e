#include "Parser.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "ScFrontMessages.h"
#include "ScMessages.h"
#include "ScOptions.h"

namespace {

// What a missing name prints as, on every platform: a string input (the
// prelude, the command-line constants) has none.
constexpr const char* kNoName = "(null)";

const ScOptions& defaultOptions() {
    static const ScOptions options;
    return options;
}

} // namespace

Parser::Parser() = default;

Parser::~Parser() = default;

const ScOptions& Parser::options() const {
    return options_ ? *options_ : defaultOptions();
}

// ---- Messages

void Parser::report(bool isError, const char* format, va_list args) {
    char text[kMessageLength + 1];
    text[0] = '\0';
    if (format && std::vsnprintf(text, sizeof text, format, args) < 0)
        text[0] = '\0';
    const char* name = input_ ? input_->getName() : nullptr;
    if (isError) {
        callback_printf("Error (%s, line %d): %s\n", name ? name : kNoName, line_, text);
    } else {
        callback_printf("Warning (%s, line %d): %s\n", name ? name : kNoName, line_, text);
    }
}

int Parser::error(const char* format, ...) {
    ++errorCount_;
    va_list args;
    va_start(args, format);
    report(true, format, args);
    va_end(args);
    return 0;
}

int Parser::warning(const char* format, ...) {
    ++warningCount_;
    va_list args;
    va_start(args, format);
    report(false, format, args);
    va_end(args);
    return 0;
}

// ---- Base behaviour of the seams that ScParser fills in

int Parser::eshPLoad(int, ScStorageTag&) {
    return 0;
}

int Parser::eshCLoad(int type, ScStorageTag) {
    return type;
}

int Parser::eshStore(int&, int, ScStorageTag&) {
    return 0;
}

int Parser::externalInit(ScStorageTag) {
    return 0;
}

void Parser::ungetChar(int c) {
    if (input_)
        input_->ungetChar(c);
}

int Parser::generalHook(const char* hookText, const char*) {
    std::printf("hook_detected: %s\n", hookText ? hookText : kNoName);
    return -1;
}

int Parser::envvarHook(int typeToken, const char* name, int flag, int size) {
    std::printf("EnvVar: name=%s, type=%d, extern=%d, size=%d\n", name ? name : kNoName, typeToken,
                static_cast<unsigned char>(flag), size);
    return envvarCount_++;
}

// ---- Compilation

bool Parser::enterInternalMode() {
    if (internalMode_ == 0) {
        internalMode_ = 1;
        return true;
    }
    internalMode_ = 2;
    error("%s", kMsgPragmaInternalNotAllowed);
    return false;
}

int Parser::beginTokens() {
    if (!keywords_.built())
        keywords_.build();
    conditionalActive_ = false;
    elseSeen_ = false;
    line_ = 1;
    if (!input_)
        return -1;
    if (input_->open() != 0)
        return -1;
    return 0;
}

void Parser::endTokens() {
    if (input_)
        input_->close();
    keywords_.release();
}

int Parser::parse() {
    if (!keywords_.built())
        keywords_.build();
    if (!symtab_ || !pcode_ || !input_) {
        keywords_.release();
        return -1;
    }
    if (beginTokens() != 0) {
        error("%s", kMsgUnableToOpenSource);
        keywords_.release();
        return -1;
    }
    actionFailed_ = false;
    actionResult_ = 0;
    resetActionState();
    int result;
    try {
        result = runGrammar();
    } catch (const std::bad_alloc&) {
        error("%s", kMsgMemoryExhausted);
        result = 2;
    }
    endTokens();
    // No value of the grammar outlives its parse.
    texts_.clear();
    // Only the text that starts with __pragma_internal is internal, however its parse ended.
    if (internalMode_ == 1)
        internalMode_ = 2;
    return result;
}

void Parser::addSourceFile(const char* name) {
    if (!name)
        return;
    if (std::find(sourceFiles_.begin(), sourceFiles_.end(), name) != sourceFiles_.end())
        return;
    sourceFiles_.insert(sourceFiles_.begin(), name);
}
