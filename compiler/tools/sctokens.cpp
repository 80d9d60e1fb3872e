// sctokens [-g] [-L<directory>] <file>...
// Prints every token of the files as the compiler's lexer produces it, one per
// line: line number, token number, token name or character, and its value.
// Directives are handled as in a compilation (includes are followed).
#include <cstdio>
#include <cstring>

#include "Parser.h"
#include "ScMessages.h"
#include "ScOptions.h"
#include "Symtab.h"

namespace {

// The lexer needs no hooks; a parser that refuses them all will do.
class TokenDumpParser : public Parser {
  public:
    int keyHook(const char*, int) override { return -1; }
    int canMessageNameHook(const char*, int, uint32_t, int) override { return -1; }
    int canMessageHook(const char*, const char*, int, uint32_t, uint32_t, int) override {
        return -1;
    }
    int canMessageNameFdHook(const char*, int, uint32_t, int, int) override { return -1; }
    int canMessageFdHook(const char*, const char*, int, uint32_t, uint32_t, int, int) override {
        return -1;
    }
    int canTpHook(const char*) override { return -1; }
    int ioEventHook(int, int, double, int) override { return -1; }
};

void printText(const std::string& text) {
    std::putchar('"');
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            std::printf("\\%c", c);
        } else if (c < 32 || c >= 127) {
            std::printf("\\x%02X", c);
        } else {
            std::putchar(c);
        }
    }
    std::putchar('"');
}

int dump(const char* path, const ScOptions& options) {
    TokenDumpParser parser;
    Symtab symtab;  // the lexer keeps each token's line there
    parser.setSymtab(&symtab);
    InputFile input(path);
    parser.setInput(&input);
    parser.setOptions(&options);
    if (parser.beginTokens() != 0) {
        std::fprintf(stderr, "sctokens: cannot open '%s'\n", path);
        return 1;
    }
    int failed = 0;
    for (;;) {
        ScValue value;
        int token = parser.nextToken(&value);
        if (token == T_END)
            break;
        int line = symtab.currentLine();
        const char* name = ScTokenName(token);
        if (name) {
            std::printf("%d: %d %s", line, token, name);
        } else {
            std::printf("%d: %d '%c'", line, token, token);
        }
        if (token == T_IDENT || token == T_STRING_CONST || token == T_CHAR_CONST) {
            std::putchar(' ');
            printText(value.text);
        }
        if (token == T_INT_CONST || token == T_CHAR_CONST)
            std::printf(" = %d", value.constant.ival);
        if (token == T_DOUBLE_CONST)
            std::printf(" = %.17g", value.constant.dval);
        std::putchar('\n');
        if (token == T_ERROR) {
            failed = 1;
            break;
        }
    }
    parser.endTokens();
    return failed;
}

} // namespace

int main(int argc, char** argv) {
    ScSetMessageTarget(ScMessageTarget::Stdout);
    ScOptions options;
    int result = 0;
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-g") == 0) {
            options.fileChangeReport = true;
        } else if (std::strncmp(arg, "-L", 2) == 0) {
            options.includeDir = arg + 2;
        } else {
            ++files;
            result |= dump(arg, options);
        }
    }
    if (files == 0) {
        std::fprintf(stderr, "usage: sctokens [-g] [-L<directory>] <file>...\n");
        return 2;
    }
    return result;
}
