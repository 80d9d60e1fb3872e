// Parser::nextToken and its scanners: blanks, comments, identifiers and
// keywords, numbers, character and string literals, operators.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "Parser.h"
#include "ScChars.h"
#include "ScFrontMessages.h"
#include "ScMessages.h"
#include "ScOptions.h"
#include "ScTypeCode.h"
#include "Symtab.h"

namespace {

// Blanks, control characters and every byte from 0x80 up: skipped between tokens.
inline bool skippedBetweenTokens(int c) {
    return static_cast<signed char>(c) <= 32;
}

// The bytes that go on a name, looked up in one step on the fast path.
constexpr std::array<bool, 256> kInNameTable = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<size_t>(c)] = scInName(c);
    return table;
}();

// Operator characters that never start a longer token (no doubled or
// "=" form, no comment, literal or directive): each is a token of its own.
constexpr std::array<bool, 256> kLoneOperatorTable = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : std::string_view("(){}[];,:?~"))
        table[c] = true;
    return table;
}();

// What the first byte of a token makes of it on nextToken's first look.
enum TokenStart : unsigned char {
    kOtherStart,   // comments, directives, literals, dots, other bytes
    kLoneOperator, // a token of one byte that never starts a longer one
    kNameStart,
    kDigit,
    kOperator, // one byte, or a doubled or "=" form (comments excepted)
};

constexpr std::array<TokenStart, 256> kTokenStartTable = [] {
    std::array<TokenStart, 256> table{};
    for (int c = 0; c < 256; ++c) {
        if (kLoneOperatorTable[static_cast<size_t>(c)])
            table[static_cast<size_t>(c)] = kLoneOperator;
        else if (scIsLetter(c) || c == '_')
            table[static_cast<size_t>(c)] = kNameStart;
        else if (scIsDigit(c))
            table[static_cast<size_t>(c)] = kDigit;
    }
    for (unsigned char c : std::string_view("=+-*/%&|^!<>"))
        table[c] = kOperator;
    return table;
}();

// The longer tokens an operator byte starts: doubled ("&&"), doubled with
// "=" ("<<="), with "=" ("&="); 0 where there is none.
struct OperatorForms {
    int doubled = 0;
    int doubledAssign = 0;
    int assign = 0;
};

constexpr std::array<OperatorForms, 256> kOperatorForms = [] {
    std::array<OperatorForms, 256> table{};
    table['&'] = {T_LOGICAL_AND, 0, T_AND_ASSIGN};
    table['|'] = {T_LOGICAL_OR, 0, T_OR_ASSIGN};
    table['+'] = {T_INC, 0, T_ADD_ASSIGN};
    table['-'] = {T_DEC, 0, T_SUB_ASSIGN};
    table['<'] = {T_LSHIFT, T_LSHIFT_ASSIGN, T_LE};
    table['>'] = {T_RSHIFT, T_RSHIFT_ASSIGN, T_GE};
    table['!'] = {0, 0, T_NE};
    table['='] = {0, 0, T_EQ};
    table['*'] = {0, 0, T_MUL_ASSIGN};
    table['/'] = {0, 0, T_DIV_ASSIGN};
    table['%'] = {0, 0, T_MOD_ASSIGN};
    table['^'] = {0, 0, T_XOR_ASSIGN};
    return table;
}();

} // namespace

// Stamps the symbol table with the line of the token being read.
void Parser::storeTokenPosition() {
    if (symtab_)
        symtab_->setCurrentPosition(line_, 0);
}

int Parser::nextToken(ScValue* value) {
    value->text = ScText();
    value->constant = ScConstValue{};
    Input* in = input_;
    if (!in)
        return T_END;
    // The first look: blanks, then the tokens most lines are made of, taken
    // whole from the buffer when they end inside it. Everything else goes
    // to the full loop, which starts on the first byte after the blanks.
    const unsigned char* p = in->cursor();
    const unsigned char* limit = in->limit();
    int lines = 0;
    while (p < limit && skippedBetweenTokens(*p)) {
        if (*p++ != '\n')
            continue;
        ++lines;
        // The indentation of the next line, eight bytes at a time.
        if constexpr (std::endian::native == std::endian::little) {
            while (limit - p >= 8) {
                uint64_t word;
                std::memcpy(&word, p, 8);
                uint64_t other = word ^ 0x2020202020202020u;
                if (other != 0) {
                    p += std::countr_zero(other) / 8;
                    break;
                }
                p += 8;
            }
        }
    }
    line_ += lines;
    in->advanceTo(p);
    if (p < limit) {
        int first = *p;
        const unsigned char* q = p + 1;
        switch (kTokenStartTable[static_cast<size_t>(first)]) {
        case kLoneOperator:
            in->advanceTo(q);
            storeTokenPosition();
            return first;
        case kNameStart:
            while (q < limit && kInNameTable[*q])
                ++q;
            if (q < limit) {
                in->advanceTo(q);
                storeTokenPosition();
                std::string_view name(reinterpret_cast<const char*>(p), static_cast<size_t>(q - p));
                // Every call here is the last thing done, so that this
                // function needs no frame of its own.
                if (keywords_.rulesOut(static_cast<unsigned char>(first), name.size()))
                    return plainName(name, value);
                return nameToken(name, value);
            }
            break;
        case kDigit:
            while (q < limit && scIsDigit(*q))
                ++q;
            // A dot, an exponent or a hexadecimal prefix needs the full scanner.
            if (q < limit && *q != '.' && *q != 'e' && *q != 'E' && *q != 'x' && *q != 'X') {
                in->advanceTo(q);
                storeTokenPosition();
                return decimalToken(
                    std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(q - p)),
                    value);
            }
            break;
        case kOperator:
            // Two more bytes decide every operator: "<<=" is the longest.
            if (limit - q >= 2) {
                int d = *q;
                if (first == '/' && (d == '*' || d == '/'))
                    break; // a comment
                storeTokenPosition();
                const OperatorForms& forms = kOperatorForms[static_cast<size_t>(first)];
                if (d == first && forms.doubled != 0) {
                    if (forms.doubledAssign != 0 && q[1] == '=') {
                        in->advanceTo(q + 2);
                        return forms.doubledAssign;
                    }
                    in->advanceTo(q + 1);
                    return forms.doubled;
                }
                if (d == '=' && forms.assign != 0) {
                    in->advanceTo(q + 1);
                    return forms.assign;
                }
                in->advanceTo(q);
                return first;
            }
            break;
        default:
            break;
        }
    }
    return scanToken(value, false);
}

[[gnu::noinline]] int Parser::scanToken(ScValue* value, bool internalName) {
    // internalName, set by __internal: the next identifier, after blanks and
    // newlines only, gets a blank in front of its text.
    Input* in = input_;
    // nextToken has taken what its first look can; everything here goes
    // character by character.
    for (;;) {
        int c = in->next();
        if (c == '\n') {
            ++line_;
            continue;
        }
        if (c == Input::kEnd) {
            internalName = false;
            line_ = in->popInclude();
            if (line_ < 0)
                return T_END;
            if (options().fileChangeReport) {
                const char* name = in->getName();
                callback_printf("%d: \"%s\"\n", line_, name ? name : "(null)");
            }
            continue;
        }
        if (skippedBetweenTokens(c))
            continue;
        if (c == '/') {
            int d = in->peek();
            if (d == '*') {
                in->next();
                internalName = false;
                for (;;) {
                    c = in->next();
                    if (c == Input::kEnd) {
                        error("%s", kMsgEofInComment);
                        return T_ERROR;
                    }
                    if (c == '\n') {
                        ++line_;
                    } else if (c == '*' && in->peek() == '/') {
                        in->next();
                        break;
                    }
                }
                continue;
            }
            if (d == '/') {
                internalName = false;
                in->takeRun([](int ch) { return ch != '\n'; });
                while ((c = in->peek()) != '\n' && c != Input::kEnd)
                    in->next();
                if (c == '\n') {
                    in->next();
                    ++line_;
                }
                continue;
            }
        } else if (c == '#') {
            int result = directive();
            if (result != 0)
                return result;
            internalName = false;
            continue;
        }

        storeTokenPosition();

        if (scStartsName(c)) {
            bool marker = false;
            int token = scanIdentifier(c, value, internalName, &marker);
            if (!marker)
                return token;
            internalName = true;
            continue;
        }
        if (scIsDigit(c))
            return scanNumber(c, value);
        if (c == '.') {
            int d = in->peek();
            if (d == '.') {
                in->next();
                if (in->peek() == '.') {
                    in->next();
                    return T_VARARG;
                }
                return T_RANGE;
            }
            if (scIsDigit(d))
                return scanNumber('.', value);
            return '.';
        }
        if (c == '"')
            return scanString(value);
        if (c == '\'')
            return scanCharConst(c, value);

        // Operators of two and three characters; the character after one of
        // a single character is left for the next token.
        int d = in->peek();
        if (d == c) {
            switch (c) {
            case '&':
                in->next();
                return T_LOGICAL_AND;
            case '|':
                in->next();
                return T_LOGICAL_OR;
            case '+':
                in->next();
                return T_INC;
            case '-':
                in->next();
                return T_DEC;
            case '<':
            case '>':
                in->next();
                if (in->peek() == '=') {
                    in->next();
                    return c == '<' ? T_LSHIFT_ASSIGN : T_RSHIFT_ASSIGN;
                }
                return c == '<' ? T_LSHIFT : T_RSHIFT;
            default:
                break;
            }
        }
        if (d == '=') {
            int token = 0;
            switch (c) {
            case '>':
                token = T_GE;
                break;
            case '<':
                token = T_LE;
                break;
            case '!':
                token = T_NE;
                break;
            case '=':
                token = T_EQ;
                break;
            case '+':
                token = T_ADD_ASSIGN;
                break;
            case '*':
                token = T_MUL_ASSIGN;
                break;
            case '-':
                token = T_SUB_ASSIGN;
                break;
            case '/':
                token = T_DIV_ASSIGN;
                break;
            case '%':
                token = T_MOD_ASSIGN;
                break;
            case '&':
                token = T_AND_ASSIGN;
                break;
            case '|':
                token = T_OR_ASSIGN;
                break;
            case '^':
                token = T_XOR_ASSIGN;
                break;
            default:
                break;
            }
            if (token != 0) {
                in->next();
                return token;
            }
        }
        return c;
    }
}

int Parser::scanIdentifier(int first, ScValue* value, bool internalName, bool* marker) {
    std::string& text = name_;
    text.clear();
    if (internalName)
        text.push_back(' ');
    text.push_back(static_cast<char>(first));
    bool tooLong = false;
    auto store = [&](std::string_view part) {
        size_t room =
            static_cast<size_t>(kMaxNameLength) - std::min(text.size(), size_t{kMaxNameLength});
        if (part.size() > room)
            tooLong = true;
        text.append(part.substr(0, room));
    };
    Input* in = input_;
    for (;;) {
        store(in->takeRun([](int ch) { return scInName(ch); }));
        int c = in->peek();
        if (!scInName(c))
            break;
        char ch = static_cast<char>(in->next());
        store(std::string_view(&ch, 1));
    }
    if (tooLong) {
        error("%s", kMsgIdentifierTooLong);
        return T_ERROR;
    }
    return identifierToken(text, value, marker);
}

int Parser::identifierToken(std::string_view name, ScValue* value, bool* marker) {
    if (name.size() > static_cast<size_t>(kMaxNameLength)) {
        error("%s", kMsgIdentifierTooLong);
        return T_ERROR;
    }
    int token = keywords_.lookup(name);
    if (token == ScKeywordTable::kInternalMarker) {
        *marker = true;
        return 0;
    }
    if (token > 0)
        return token;
    value->text = texts_.keep(name);
    return T_IDENT;
}

[[gnu::noinline]] int Parser::nameToken(std::string_view name, ScValue* value) {
    bool marker = false;
    int token = identifierToken(name, value, &marker);
    if (!marker)
        return token;
    return scanToken(value, true);
}

[[gnu::noinline]] int Parser::plainName(std::string_view name, ScValue* value) {
    if (!texts_.fits(name.size()))
        return plainNameInNewBlock(name, value);
    value->text = texts_.keepFitting(name);
    return T_IDENT;
}

[[gnu::noinline]] int Parser::plainNameInNewBlock(std::string_view name, ScValue* value) {
    texts_.makeRoom(name.size());
    return plainName(name, value);
}

[[gnu::noinline]] int Parser::decimalToken(std::string_view digits, ScValue* value) {
    if (digits.size() > static_cast<size_t>(kMaxNumberLength)) {
        error("%s", kMsgNumberTooLong);
        return T_ERROR;
    }
    // The bit pattern of the value, as for hexadecimal literals; values
    // beyond 32 bits are refused rather than cut.
    uint64_t v = 0;
    for (char ch : digits) {
        v = v * 10 + static_cast<uint64_t>(ch - '0');
        if (v > 0xFFFFFFFFu) {
            error("%s", kMsgIntegerTooLarge);
            return T_ERROR;
        }
    }
    value->constant.ival = static_cast<int32_t>(static_cast<uint32_t>(v));
    value->constant.type = kTypeInt;
    return T_INT_CONST;
}

int Parser::scanNumber(int first, ScValue* value) {
    Input* in = input_;
    std::string& text = number_;
    text.clear();
    bool tooLong = false;
    auto store = [&](int ch) {
        if (text.size() < static_cast<size_t>(kMaxNumberLength)) {
            text.push_back(static_cast<char>(ch));
        } else {
            tooLong = true;
        }
    };
    auto digits = [&](int ch) {
        while (scIsDigit(ch)) {
            store(ch);
            for (char run : in->takeRun([](int r) { return scIsDigit(r); }))
                store(run);
            ch = in->next();
        }
        return ch;
    };
    auto decimal = [&]() {
        if (tooLong) {
            error("%s", kMsgNumberTooLong);
            return static_cast<int>(T_ERROR);
        }
        return decimalToken(text, value);
    };

    bool floating = false;
    int c;
    if (first == '.') {
        store('.');
        floating = true;
        c = digits(in->next());
    } else {
        c = digits(first);
        if (c == '.') {
            int d = in->next();
            if (d == '.') {
                // 1..5 is a range: both dots belong to it.
                in->ungetChar(d);
                in->ungetChar(c);
                return decimal();
            }
            store('.');
            floating = true;
            c = digits(d);
        } else if (c == 'x' || c == 'X') {
            int d = in->next();
            if (!scIsHexDigit(d)) {
                // 0xg is 0 followed by the identifier xg.
                in->ungetChar(d);
                in->ungetChar(c);
                return decimal();
            }
            if (text != "0")
                return T_ERROR;
            store(c);
            uint32_t v = 0;
            int significant = 0;
            while (scIsHexDigit(d)) {
                store(d);
                if (significant > 0 || d != '0')
                    ++significant;
                v = (v << 4) | static_cast<uint32_t>(scHexValue(d));
                d = in->next();
            }
            in->ungetChar(d);
            if (tooLong) {
                error("%s", kMsgNumberTooLong);
                return T_ERROR;
            }
            if (significant > 8) {
                error("%s", kMsgIntegerTooLarge);
                return T_ERROR;
            }
            value->constant.ival = static_cast<int32_t>(v);
            value->constant.type = kTypeInt;
            return T_INT_CONST;
        }
    }
    if (c == 'e' || c == 'E') {
        store(c);
        c = in->next();
        if (c == '+' || c == '-') {
            store(c);
            c = in->next();
        }
        if (!scIsDigit(c)) {
            in->ungetChar(c);
            return T_ERROR;
        }
        c = digits(c);
        floating = true;
    }
    in->ungetChar(c);
    if (!floating)
        return decimal();
    if (tooLong) {
        error("%s", kMsgNumberTooLong);
        return T_ERROR;
    }
    double d = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (ec == std::errc::result_out_of_range) {
        // As strtod: too small gives 0, too large gives infinity.
        size_t e = text.find_first_of("eE");
        d = (e != std::string::npos && e + 1 < text.size() && text[e + 1] == '-') ? 0.0 : HUGE_VAL;
    }
    (void)end;
    value->constant.dval = d;
    value->constant.type = kTypeDouble;
    return T_DOUBLE_CONST;
}

int Parser::readEscape(int* character) {
    Input* in = input_;
    int c = in->next();
    switch (c) {
    case '"':
        *character = 34;
        return 0;
    case '\'':
        *character = 39;
        return 0;
    case '\\':
        *character = 92;
        return 0;
    case 'n':
        *character = 10;
        return 0;
    case 'r':
        *character = 13;
        return 0;
    case 't':
        *character = 9;
        return 0;
    case '0': {
        int v = 0;
        int n = 0;
        int d = 0;
        while (n < 3 && scIsOctal(d = in->next())) {
            v = v * 8 + (d - '0');
            ++n;
        }
        if (n < 3)
            in->ungetChar(d);
        if (v >= 256) {
            error("%s", kMsgBadOctalEscape);
            return T_ERROR;
        }
        *character = v;
        return 0;
    }
    case 'x': {
        int d = in->next();
        if (!scIsHexDigit(d)) {
            error("%s", kMsgBadHexEscape);
            return T_ERROR;
        }
        int v = scHexValue(d);
        d = in->next();
        if (scIsHexDigit(d)) {
            v = v * 16 + scHexValue(d);
        } else {
            in->ungetChar(d);
        }
        *character = v;
        return 0;
    }
    default:
        error("%s", kMsgBadEscape);
        return T_ERROR;
    }
}

int Parser::scanCharConst(int quote, ScValue* value) {
    std::string& text = literal_;
    text.clear();
    int count = 0;
    for (;;) {
        int c = input_->next();
        if (c == quote)
            break;
        // Without its closing quote the constant runs to the end of the input.
        if (c == Input::kEnd || count >= kMaxCharConstLength) {
            error("%s", kMsgCharacterConstantTooLong);
            text.clear();
            return T_ERROR;
        }
        if (c == '\\' && readEscape(&c) != 0) {
            text.clear();
            return T_ERROR;
        }
        if (count == 0)
            text.push_back(static_cast<char>(c));
        ++count;
    }
    if (count > 1) {
        error("%s", kMsgCharacterConstantTooLong);
        text.clear();
        return T_ERROR;
    }
    if (!text.empty() && text[0] == '\0')
        text.clear();
    value->constant.ival = text.empty() ? 0 : static_cast<signed char>(text[0]);
    value->constant.type = kTypeChar;
    value->text = texts_.keep(text);
    return T_CHAR_CONST;
}

int Parser::scanString(ScValue* value) {
    Input* in = input_;
    std::string& text = literal_;
    text.clear();
    for (;;) {
        for (;;) {
            int c = in->next();
            if (c == '"')
                break;
            // Without its closing quote the literal runs to the end of the input.
            if (c == Input::kEnd) {
                error("%s", kMsgStringConstantTooLong);
                text.clear();
                return T_ERROR;
            }
            if (c == '\\' && readEscape(&c) != 0) {
                text.clear();
                return T_ERROR;
            }
            if (text.size() >= static_cast<size_t>(kMaxLiteralLength)) {
                error("%s", kMsgStringConstantTooLong);
                text.clear();
                return T_ERROR;
            }
            text.push_back(static_cast<char>(c));
        }
        // Adjacent literals, with only blanks and newlines between them, join.
        int c;
        for (;;) {
            c = in->next();
            if (c == '\n') {
                ++line_;
                continue;
            }
            if (c != Input::kEnd && skippedBetweenTokens(c))
                continue;
            break;
        }
        if (c != '"') {
            in->ungetChar(c);
            break;
        }
    }
    // The literal's text ends at its first NUL, as every user of it reads it.
    size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    value->text = texts_.keep(text);
    return T_STRING_CONST;
}
