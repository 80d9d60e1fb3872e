// Directives, handled inside the lexer wherever a token could begin: #include
// with its search, the single-level conditionals, #error and #warning.
//
// A directive's messages name the directive's own line; the line counter
// moves past the directive's newline only when lexing goes on after it.
#include <cstring>

#include "Parser.h"
#include "ScChars.h"
#include "ScFrontMessages.h"
#include "ScMessages.h"
#include "ScOptions.h"
#include "zplat/env.h"
#include "zplat/registry.h"

namespace {

bool startsWith(const char* p, const char* word) {
    return std::strncmp(p, word, std::strlen(word)) == 0;
}

// The word followed by a blank or the end of the line.
bool isWord(const char* p, const char* word) {
    size_t n = std::strlen(word);
    return std::strncmp(p, word, n) == 0 &&
           (p[n] == '\0' || scIsBlank(static_cast<unsigned char>(p[n])));
}

bool hasTrailingText(const char* p) {
    return *scSkipBlanks(p) != '\0';
}

const char* nameEnd(const char* p) {
    while (scInName(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

constexpr const char* kSdkKey = "SOFTWARE\\ZELMAR AB\\OstrelSDK";

} // namespace

bool Parser::readLine(std::string& line) {
    line.clear();
    for (;;) {
        int c = input_->next();
        if (c == '\n')
            return true;
        if (c == Input::kEnd)
            return false;
        if (line.size() < static_cast<size_t>(kDirectiveLength))
            line.push_back(static_cast<char>(c));
    }
}

int Parser::directive() {
    bool newline = readLine(directive_);
    lineAfterDirective_ = line_ + (newline ? 1 : 0);
    const char* p = scSkipBlanks(directive_.c_str());

    if (startsWith(p, "include"))
        return includeDirective(p + 7);
    if (startsWith(p, "if "))
        return conditionalDirective(Conditional::If, p + 3);
    if (startsWith(p, "ifdef"))
        return conditionalDirective(Conditional::Ifdef, p + 5);
    if (startsWith(p, "ifndef"))
        return conditionalDirective(Conditional::Ifndef, p + 6);
    if (startsWith(p, "if")) {
        error("%s", kMsgIfOperand);
        return T_ERROR;
    }
    if (isWord(p, "else"))
        return elseDirective(p + 4);
    if (isWord(p, "endif"))
        return endifDirective(p + 5);
    if (isWord(p, "error")) {
        error("%s", scSkipBlanks(p + 5));
        return T_ERROR;
    }
    if (isWord(p, "warning")) {
        warning("%s", scSkipBlanks(p + 7));
        line_ = lineAfterDirective_;
        return 0;
    }
    error("%s", kMsgBadDirective);
    return T_ERROR;
}

int Parser::findIncludeDir(std::string& dir) {
    const ScOptions& opts = options();
    if (!opts.includeDir.empty()) {
        dir = opts.includeDir;
        return 1;
    }
    if (auto env = zplat::getEnv("ZELMAR_QDIR"); env && !env->empty()) {
        dir = *env;
        return 1;
    }
    zplat::RegKey key;
    std::string value;
    if (key.open(zplat::RegRoot::LocalMachine, kSdkKey) && key.valueType("") == zplat::kRegSz &&
        key.readString("", value)) {
        if (value.size() > static_cast<size_t>(kMaxPathLength))
            return -1;
        dir = value + "\\qscript";
        return 1;
    }
    return 0;
}

int Parser::includeDirective(const char* rest) {
    const char* p = scSkipBlanks(rest);
    char opening = *p;
    if (opening != '"' && opening != '<') {
        error("%s", kMsgIncludeSyntax);
        return T_ERROR;
    }
    char closing = opening == '"' ? '"' : '>';
    const char* start = p + 1;
    const char* end = std::strrchr(start, closing);
    if (!end) {
        error("%s", kMsgIncludeSyntax);
        return T_ERROR;
    }
    if (hasTrailingText(end + 1)) {
        error("%s", kMsgTrailingText);
        return T_ERROR;
    }
    std::string name(start, end);

    // Quoted names are taken as written, relative to the working folder.
    std::string path = name;
    int pathStatus = 0;
    if (opening == '<') {
        std::string dir;
        int found = findIncludeDir(dir);
        if (found < 0) {
            pathStatus = -2;
        } else if (found > 0) {
            path = dir;
            if (path.back() != '\\')
                path += '\\';
            path += name;
        }
    }
    if (pathStatus == 0 && path.size() > static_cast<size_t>(kMaxPathLength))
        pathStatus = -1;

    int directiveLine = line_;
    if (input_->pushInclude(lineAfterDirective_) != 0) {
        error(kMsgIncludeTooDeep, name.c_str(), kIncludeDepth);
        return T_ERROR;
    }
    if (options().fileChangeReport)
        callback_printf("%d: \"%s\"\n", lineAfterDirective_, name.c_str());
    if (pathStatus != 0) {
        input_->popInclude();
        line_ = directiveLine;
        if (pathStatus == -2) {
            error(kMsgRegistryDirTooLong, kMaxPathLength);
        } else {
            error(kMsgIncludePathTooLong, name.c_str(), kMaxPathLength);
        }
        return T_ERROR;
    }
    line_ = 1;
    input_->setName(path.c_str());
    if (input_->open() != 0) {
        // The message belongs to the includer's directive line.
        input_->popInclude();
        line_ = directiveLine;
        error(kMsgCannotOpenInclude, path.c_str());
        return T_ERROR;
    }
    addSourceFile(path.c_str());
    return 0;
}

int Parser::conditionalDirective(Conditional kind, const char* rest) {
    if (conditionalActive_) {
        error("%s", kMsgNestedIf);
        return T_ERROR;
    }
    const char* p = rest;
    bool condition = false;
    if (kind == Conditional::If) {
        p = scSkipBlanks(p);
        if (scIsDigit(static_cast<unsigned char>(*p))) {
            for (; scIsDigit(static_cast<unsigned char>(*p)); ++p) {
                if (*p != '0')
                    condition = true;
            }
        } else if (scStartsName(static_cast<unsigned char>(*p))) {
            const char* end = nameEnd(p);
            std::string name(p, end);
            p = end;
            int value = constantCondition(name.c_str());
            if (value < 0)
                return T_ERROR;
            condition = value != 0;
        } else {
            error("%s", kMsgIfOperand);
            return T_ERROR;
        }
    } else {
        const char* message = kind == Conditional::Ifdef ? kMsgIfdefOperand : kMsgIfndefOperand;
        if (!scIsBlank(static_cast<unsigned char>(*p))) {
            error("%s", message);
            return T_ERROR;
        }
        p = scSkipBlanks(p);
        if (!scStartsName(static_cast<unsigned char>(*p))) {
            error("%s", message);
            return T_ERROR;
        }
        const char* end = nameEnd(p);
        std::string name(p, end);
        p = end;
        bool exists = lookupAny(name.c_str()) != nullptr;
        condition = kind == Conditional::Ifdef ? exists : !exists;
    }
    if (hasTrailingText(p)) {
        error("%s", kMsgTrailingText);
        return T_ERROR;
    }
    conditionalActive_ = true;
    elseSeen_ = false;
    line_ = lineAfterDirective_;
    return condition ? 0 : skipLines();
}

int Parser::elseDirective(const char* rest) {
    if (elseSeen_) {
        error("%s", kMsgNestedElse);
        return T_ERROR;
    }
    if (!conditionalActive_) {
        error("%s", kMsgElseWithoutIf);
        return T_ERROR;
    }
    if (hasTrailingText(rest)) {
        error("%s", kMsgTrailingText);
        return T_ERROR;
    }
    elseSeen_ = true;
    line_ = lineAfterDirective_;
    return skipLines();
}

int Parser::endifDirective(const char* rest) {
    if (!conditionalActive_) {
        error("%s", kMsgEndifWithoutIf);
        return T_ERROR;
    }
    if (hasTrailingText(rest)) {
        error("%s", kMsgTrailingText);
        return T_ERROR;
    }
    conditionalActive_ = false;
    elseSeen_ = false;
    line_ = lineAfterDirective_;
    return 0;
}

// Skips the lines of a branch not taken. Only directive lines count; comments
// and literals are not looked at.
int Parser::skipLines() {
    for (;;) {
        bool newline = readLine(directive_);
        int after = line_ + (newline ? 1 : 0);
        const char* p = scSkipBlanks(directive_.c_str());
        if (*p == '#') {
            p = scSkipBlanks(p + 1);
            if (startsWith(p, "if")) {
                error("%s", kMsgNestedIf);
                return T_ERROR;
            }
            if (isWord(p, "else")) {
                if (hasTrailingText(p + 4)) {
                    error("%s", kMsgTrailingText);
                    return T_ERROR;
                }
                if (elseSeen_) {
                    error("%s", kMsgNestedElse);
                    return T_ERROR;
                }
                elseSeen_ = true;
                line_ = after;
                return 0;
            }
            if (isWord(p, "endif")) {
                if (hasTrailingText(p + 5)) {
                    error("%s", kMsgTrailingText);
                    return T_ERROR;
                }
                conditionalActive_ = false;
                elseSeen_ = false;
                line_ = after;
                return 0;
            }
            if (!isWord(p, "error") && !isWord(p, "warning")) {
                error("%s", kMsgBadDirective);
                return T_ERROR;
            }
        }
        line_ = after;
        if (!newline) {
            error("%s", kMsgEofInIf);
            return T_ERROR;
        }
    }
}
