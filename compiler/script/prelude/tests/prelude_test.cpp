// Checks the embedded prelude against the tables in this folder, so that a
// wrong number, a lost overload, a misspelt constant or a misplaced __internal
// shows up before the compiler itself parses the text. The scanner below reads
// only the few constructs the prelude uses and insists on their exact shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ScPrelude.h"
#include "zplat/files.h"

namespace {

using Tokens = std::vector<std::string>;

struct Token {
    std::string text;
    int line = 0;
};

bool isIdentStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isIdentChar(char c) {
    return isIdentStart(c) || (c >= '0' && c <= '9');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Every word the lexer turns into a keyword or reserved token; none of them can
// be the name of anything. " double" and " init" are the rows reached only
// through __internal.
const std::set<std::string>& keywords() {
    static const std::set<std::string> words = [] {
        std::string_view list =
            "float int char byte string void typedef struct for while do if else return break "
            "switch case default continue const variables on signal start startup stop input "
            "output extern envvar static __pragma_internal sizeof Timer key CanMessage "
            "CanMessageFd CanTpMessage stopped action exception prefilter postfilter IoEvent "
            "auto enum goto long register short signed union unsigned volatile and bool catch "
            "class delete export false namespace new not or private protected public throw true "
            "try using xor va_list va_start va_arg va_end thread mutex semaphore monitor";
        std::set<std::string> out = {" double", " init"};
        for (size_t pos = 0; pos < list.size();) {
            size_t end = std::min(list.find(' ', pos), list.size());
            out.emplace(list.substr(pos, end - pos));
            pos = end + 1;
        }
        return out;
    }();
    return words;
}

// Splits q text into tokens. A name written after __internal gets a leading
// blank, as the compiler's lexer gives it; only blanks and newlines may stand
// in between.
std::vector<Token> tokenize(std::string_view text, std::string& error) {
    std::vector<Token> out;
    int line = 1;
    bool internal = false;
    size_t i = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(line) + ": " + what;
        return std::vector<Token>{};
    };
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\n') {
            line += c == '\n';
            ++i;
            continue;
        }
        if (internal && !isIdentStart(c))
            return fail("__internal not followed by a name");
        if (c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (text.substr(i, 2) == "//") {
            while (i < text.size() && text[i] != '\n')
                ++i;
            continue;
        }
        if (text.substr(i, 2) == "/*") {
            size_t end = text.find("*/", i + 2);
            if (end == std::string_view::npos)
                return fail("unterminated comment");
            line += static_cast<int>(std::count(text.begin() + i, text.begin() + end, '\n'));
            i = end + 2;
            continue;
        }
        size_t start = i;
        if (isIdentStart(c)) {
            while (i < text.size() && isIdentChar(text[i]))
                ++i;
            std::string word(text.substr(start, i - start));
            if (word == "__internal") {
                if (internal)
                    return fail("__internal twice");
                internal = true;
                continue;
            }
            // The marker would turn the keyword into a plain name (" int").
            if (internal && keywords().count(word))
                return fail("__internal in front of the keyword " + word);
            out.push_back({internal ? " " + word : word, line});
            internal = false;
            continue;
        }
        if (isDigit(c)) {
            while (i < text.size() && (isIdentChar(text[i]) || text[i] == '.'))
                ++i;
        } else if (text.substr(i, 3) == "...") {
            i += 3;
        } else if (c == '"' || c == '\'') {
            return fail("unexpected literal");
        } else {
            ++i;
        }
        out.push_back({std::string(text.substr(start, i - start)), line});
    }
    if (internal)
        return fail("__internal at the end");
    return out;
}

// Tokens of a table cell, written as the source writes it.
Tokens cellTokens(std::string_view cell) {
    std::string error;
    Tokens out;
    for (const Token& t : tokenize(cell, error))
        out.push_back(t.text);
    EXPECT_EQ(error, "") << cell;
    return out;
}

std::string join(const Tokens& tokens) {
    std::string out;
    for (const std::string& t : tokens)
        out += (out.empty() ? "" : " ") + t;
    return out;
}

std::vector<std::vector<std::string>> readTable(const char* path) {
    std::string text;
    EXPECT_TRUE(zplat::readFile(path, text, true)) << path;
    std::vector<std::vector<std::string>> rows;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells;
        size_t cell = 0;
        for (;;) {
            size_t tab = line.find('\t', cell);
            cells.emplace_back(line.substr(cell, tab == std::string_view::npos ? tab : tab - cell));
            if (tab == std::string_view::npos)
                break;
            cell = tab + 1;
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

bool isName(const std::string& t) {
    size_t first = t.size() > 1 && t[0] == ' ' ? 1 : 0;
    if (first >= t.size() || !isIdentStart(t[first]))
        return false;
    for (size_t k = first; k < t.size(); ++k)
        if (!isIdentChar(t[k]))
            return false;
    return !keywords().count(t);
}

bool isBaseType(const std::string& t) {
    return t == "int" || t == "float" || t == "char" || t == "byte";
}

// The struct types a predefined_type keyword or a type name can denote.
bool isStructTypeWord(const std::string& t) {
    return t == "CanMessage" || t == "CanMessageFd" || t == "CanTpMessage" || t == "Timer" ||
           t == "IoEvent" || isName(t);
}

struct Prototype {
    std::string result, name;
    std::vector<Tokens> params;
    int number = 0;
    int item = 0; // position among the top-level items
};

struct Constant {
    std::string name, type;
    Tokens value;
    int group = 0;
};

struct Member {
    std::string type, name, count;
    Tokens def;
};

struct StructType {
    std::string name;
    int destructor = -1;
    bool inVariables = false;
    std::vector<Member> members;
    int item = 0;
};

struct Variable {
    std::string type, name, count;
    Tokens init;
    bool inVariables = false;
    int item = 0;
};

struct Model {
    std::vector<Prototype> prototypes;
    std::vector<Constant> constants;
    std::vector<StructType> structs;
    std::vector<Variable> variables;
    int sections = 0;
    int items = 0;
    int lastItemBeforeSection = -1;
};

// Reads the token stream as the prelude's constructs: const groups, typedef
// structs, prototypes with a built-in number, global variables and one
// variables section. Anything else is an error.
class Scanner {
  public:
    explicit Scanner(std::vector<Token> tokens) : t_(std::move(tokens)) {}

    bool run(Model& m, std::string& error) {
        m_ = &m;
        if (!(take("__pragma_internal") && take(";")))
            return fail(error, "the text must start with __pragma_internal;");
        while (ok_ && pos_ < t_.size())
            item(false);
        return ok_ || fail(error, why_);
    }

  private:
    const std::string& peek(size_t ahead = 0) const {
        static const std::string end = "<end>";
        return pos_ + ahead < t_.size() ? t_[pos_ + ahead].text : end;
    }
    bool take(const char* text) {
        if (ok_ && peek() == text) {
            ++pos_;
            return true;
        }
        return false;
    }
    void expect(const char* text) {
        if (!take(text))
            bad(std::string("expected '") + text + "'");
    }
    std::string name() {
        if (!ok_ || !isName(peek())) {
            bad("expected a name");
            return {};
        }
        return t_[pos_++].text;
    }
    int number() {
        const std::string& n = peek();
        if (!ok_ || n.empty() || !std::all_of(n.begin(), n.end(), isDigit)) {
            bad("expected a decimal number");
            return 0;
        }
        ++pos_;
        return std::stoi(n);
    }
    std::string type() {
        if (isBaseType(peek()) || isStructTypeWord(peek()))
            return t_[pos_++].text;
        bad("expected a type");
        return {};
    }
    // Tokens up to a ',' or one of the stop tokens at bracket depth 0.
    Tokens expression(const char* stop) {
        Tokens out;
        int depth = 0;
        while (ok_ && pos_ < t_.size()) {
            const std::string& tok = peek();
            if (depth == 0 && (tok == "," || tok == stop))
                break;
            depth += (tok == "(" || tok == "{") - (tok == ")" || tok == "}");
            out.push_back(t_[pos_++].text);
        }
        if (out.empty())
            bad("expected a value");
        return out;
    }
    void bad(const std::string& what) {
        if (!ok_)
            return;
        ok_ = false;
        int line = pos_ < t_.size() ? t_[pos_].line : (t_.empty() ? 0 : t_.back().line);
        why_ = "line " + std::to_string(line) + ": " + what + " at '" + peek() + "'";
    }
    bool fail(std::string& error, const std::string& what) {
        error = what;
        return false;
    }

    void item(bool inSection) {
        int index = m_->items++;
        if (take("const")) {
            constants();
        } else if (take("typedef")) {
            structType(inSection, index);
        } else if (!inSection && take("variables")) {
            ++m_->sections;
            m_->lastItemBeforeSection = index - 1;
            expect("{");
            while (ok_ && !take("}"))
                item(true);
        } else if (!inSection && take("void")) {
            prototype("void", index);
        } else {
            std::string t = type();
            if (!inSection && peek(1) == "(")
                prototype(t, index);
            else
                variable(t, inSection, index);
        }
    }

    void constants() {
        std::string t = peek();
        if (t != "int" && t != "float")
            return bad("expected int or float");
        ++pos_;
        ++group_;
        do {
            Constant c{name(), t, {}, group_};
            expect("=");
            c.value = expression(";");
            m_->constants.push_back(std::move(c));
        } while (take(","));
        expect(";");
    }

    void structType(bool inSection, int index) {
        expect("struct");
        expect("{");
        StructType s;
        s.inVariables = inSection;
        s.item = index;
        while (ok_ && !take("}")) {
            Member mem;
            mem.type = type();
            mem.name = name();
            if (take("[")) {
                mem.count = std::to_string(number());
                expect("]");
            } else if (take("=")) {
                mem.def = expression(";");
            }
            expect(";");
            s.members.push_back(std::move(mem));
        }
        if (peek() == "Timer" || peek() == "CanTpMessage" || peek() == "IoEvent")
            s.name = t_[pos_++].text;
        else
            s.name = name();
        if (take(":")) {
            expect("(");
            s.destructor = number();
            expect(")");
        }
        expect(";");
        m_->structs.push_back(std::move(s));
    }

    // result name ( parameters ) : ( number ) ;
    void prototype(const std::string& result, int index) {
        Prototype p;
        p.result = result;
        p.name = name();
        p.item = index;
        expect("(");
        if (take("void")) {
            p.params.push_back({"void"});
        } else if (peek() != ")") {
            do {
                p.params.push_back(parameter());
            } while (ok_ && p.params.back().back() != "..." && take(","));
        }
        expect(")");
        expect(":");
        expect("(");
        p.number = number();
        expect(")");
        expect(";");
        m_->prototypes.push_back(std::move(p));
    }

    // [const] type [&] name [[]] | ...
    Tokens parameter() {
        if (take("..."))
            return {"..."};
        Tokens out;
        bool isConst = take("const");
        if (isConst)
            out.push_back("const");
        std::string t = type();
        out.push_back(t);
        bool ref = take("&");
        if (ref)
            out.push_back("&");
        out.push_back(name());
        bool array = take("[");
        if (array) {
            expect("]");
            out.insert(out.end(), {"[", "]"});
        }
        bool isStruct = !isBaseType(t);
        if (isConst && !isStruct && !array)
            bad("only structs and arrays can be const parameters");
        if (ref && (isStruct || array))
            bad("structs and arrays are passed by reference without &");
        return out;
    }

    void variable(const std::string& t, bool inSection, int index) {
        Variable v;
        v.type = t;
        v.name = name();
        v.inVariables = inSection;
        v.item = index;
        if (take("[")) {
            v.count = std::to_string(number());
            expect("]");
        }
        if (take("="))
            v.init = expression(";");
        expect(";");
        m_->variables.push_back(std::move(v));
    }

    std::vector<Token> t_;
    size_t pos_ = 0;
    bool ok_ = true;
    std::string why_;
    int group_ = 0;
    Model* m_ = nullptr;
};

std::string_view preludeText() {
    return std::string_view(kPreludeText, kPreludeLength);
}

TEST(PreludeEmbedding, HoldsTheSourceFileByteForByte) {
    std::string source;
    ASSERT_TRUE(zplat::readFile("../prelude.q", source));
    source.erase(std::remove(source.begin(), source.end(), '\r'), source.end());
    EXPECT_EQ(preludeText(), source);
    EXPECT_EQ(kPreludeText[kPreludeLength], '\0');
    EXPECT_EQ(std::strlen(kPreludeText), kPreludeLength) << "NUL inside the text";
}

TEST(PreludeEmbedding, IsPlainAscii) {
    // The lexer skips bytes above 0x7F and takes 0xFF as the end of the input,
    // so a stray byte could silently cut the prelude short.
    for (size_t i = 0; i < kPreludeLength; ++i) {
        unsigned char c = static_cast<unsigned char>(kPreludeText[i]);
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c) << " at " << i;
    }
}

TEST(PreludeScanner, RejectsMisplacedMarkersAndBadShapes) {
    struct Case {
        const char* text;
        const char* error; // part of the expected message
    } cases[] = {
        // A marker in front of the type hides the type's keyword, not the name.
        {"__pragma_internal; typedef struct { __internal int x; } S;", "keyword int"},
        {"__pragma_internal; int f(int a) : (1)", "expected ';'"},
        {"__pragma_internal; int f(int a);", "expected ':'"},
        {"__pragma_internal; int f(const int a) : (1);", "const parameters"},
        {"__pragma_internal; int f(int signal) : (1);", "expected a name"},
        {"int f(int a) : (1);", "start with __pragma_internal"},
        {"__pragma_internal; int __internal /* c */ x;", "not followed by a name"},
    };
    for (const Case& c : cases) {
        std::string error;
        std::vector<Token> tokens = tokenize(c.text, error);
        Model m;
        if (error.empty())
            Scanner(tokens).run(m, error);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
    }
}

class Prelude : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::vector<Token> tokens = tokenize(preludeText(), error_);
        if (error_.empty())
            Scanner(std::move(tokens)).run(model_, error_);
    }
    void SetUp() override { ASSERT_EQ(error_, "") << "the prelude does not scan"; }

    static const StructType* findStruct(const std::string& name) {
        for (const StructType& s : model_.structs)
            if (s.name == name)
                return &s;
        return nullptr;
    }

    static inline Model model_;
    static inline std::string error_;
};

TEST_F(Prelude, DeclaresEveryTablePrototypeOnce) {
    auto rows = readTable("builtins.tsv");
    ASSERT_EQ(rows.size(), 165u);
    EXPECT_EQ(model_.prototypes.size(), rows.size());
    std::map<std::string, std::vector<int>> tableOrder, textOrder;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 4u);
        Tokens params = cellTokens(row[2]);
        int found = 0;
        for (const Prototype& p : model_.prototypes) {
            Tokens flat;
            for (const Tokens& param : p.params) {
                if (!flat.empty())
                    flat.push_back(",");
                flat.insert(flat.end(), param.begin(), param.end());
            }
            if (p.name == row[0] && p.number == std::stoi(row[1]) && p.result == row[3] &&
                flat == params)
                ++found;
        }
        EXPECT_EQ(found, 1) << row[3] << " " << row[0] << "(" << row[2] << ") : (" << row[1] << ")";
        tableOrder[row[0]].push_back(std::stoi(row[1]));
    }
    // Overloads with equal parameter counts are chained in declaration order,
    // which decides ties when a call is resolved: keep the table's order.
    for (const Prototype& p : model_.prototypes)
        textOrder[p.name].push_back(p.number);
    EXPECT_EQ(textOrder, tableOrder);
}

TEST_F(Prelude, UsesNumbersOneTo205WithTheKnownGaps) {
    const std::set<int> gaps = {8,   9,   17,  18,  19,  37,  38,  39,  42,  46,  72,
                                73,  74,  75,  76,  77,  78,  79,  86,  87,  90,  91,
                                92,  93,  94,  118, 119, 121, 124, 126, 127, 128, 133,
                                134, 148, 149, 157, 165, 166, 167, 168, 169};
    std::map<int, std::vector<std::string>> byNumber;
    for (const Prototype& p : model_.prototypes)
        byNumber[p.number].push_back(p.name);
    for (int n = 1; n <= 205; ++n) {
        size_t expected = gaps.count(n) ? 0 : n == 202 ? 3 : 1;
        EXPECT_EQ(byNumber[n].size(), expected) << "built-in number " << n;
    }
    EXPECT_EQ(byNumber.rbegin()->first, 205);
    EXPECT_EQ(byNumber[202], std::vector<std::string>(3, "zmIoGetModulePins"));
}

TEST_F(Prelude, DefinesTheTableConstantsInOrderAndGroups) {
    auto rows = readTable("constants.tsv");
    ASSERT_EQ(rows.size(), model_.constants.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Constant& c = model_.constants[i];
        ASSERT_EQ(rows[i].size(), 4u);
        EXPECT_EQ(c.name, rows[i][0]) << "constant " << i;
        EXPECT_EQ(join(c.value), join(cellTokens(rows[i][1]))) << c.name;
        EXPECT_EQ(c.type, rows[i][2]) << c.name;
        EXPECT_EQ(c.group, std::stoi(rows[i][3])) << c.name;
    }
}

TEST_F(Prelude, DefinesTheTableStructTypes) {
    auto rows = readTable("structs.tsv");
    size_t row = 0;
    for (const StructType& s : model_.structs) {
        for (const Member& mem : s.members) {
            ASSERT_LT(row, rows.size()) << "extra member " << s.name << "." << mem.name;
            const auto& r = rows[row++];
            ASSERT_EQ(r.size(), 7u);
            std::string where = s.name + "." + mem.name;
            EXPECT_EQ(s.name, join(cellTokens(r[0]))) << where;
            EXPECT_EQ(s.destructor, r[1].empty() ? -1 : std::stoi(r[1])) << where;
            EXPECT_EQ(s.inVariables, r[2] == "variables") << where;
            EXPECT_EQ(mem.type, r[3]) << where;
            EXPECT_EQ(mem.name, join(cellTokens(r[4]))) << where;
            EXPECT_EQ(join(mem.def), r[5]) << where;
            EXPECT_EQ(mem.count, r[6]) << where;
        }
    }
    EXPECT_EQ(row, rows.size()) << "members missing from the text";
}

TEST_F(Prelude, DestructorNumbersNameAReleaseFunctionOfTheType) {
    int withDestructor = 0;
    for (const StructType& s : model_.structs) {
        if (s.destructor < 0)
            continue;
        ++withDestructor;
        int found = 0;
        for (const Prototype& p : model_.prototypes)
            if (p.number == s.destructor && p.params.size() == 1 && p.params[0].size() == 2 &&
                p.params[0][0] == s.name)
                ++found;
        EXPECT_EQ(found, 1) << s.name << " : (" << s.destructor << ")";
    }
    EXPECT_EQ(withDestructor, 6);
}

TEST_F(Prelude, DeclaresEveryStructTypeBeforeItsFirstUse) {
    auto check = [](const std::string& type, int item, const std::string& where) {
        if (isBaseType(type) || type == "CanMessage" || type == "CanMessageFd")
            return; // CanMessage and CanMessageFd are built before the text is read
        const StructType* s = findStruct(type);
        EXPECT_TRUE(s != nullptr && s->item < item) << type << " used by " << where;
    };
    for (const Prototype& p : model_.prototypes) {
        for (const Tokens& param : p.params) {
            const std::string& type = param[0] == "const" ? param[1] : param[0];
            if (type != "void" && type != "...")
                check(type, p.item, p.name);
        }
    }
    for (const StructType& s : model_.structs)
        for (const Member& mem : s.members)
            check(mem.type, s.item, s.name);
    for (const Variable& v : model_.variables)
        check(v.type, v.item, v.name);
}

TEST_F(Prelude, EndsWithTheOffsetVariableAndTheHookArgumentSection) {
    EXPECT_EQ(model_.sections, 1);
    ASSERT_FALSE(model_.variables.empty());
    // The only global outside the section, declared right before it, so that
    // no hook-argument variable lies at data address 0.
    const Variable& dummy = model_.variables.front();
    EXPECT_EQ(dummy.type + " " + dummy.name, "int a_dummy_variable_in_order_to_have_an_offset");
    EXPECT_FALSE(dummy.inVariables);
    EXPECT_EQ(dummy.item, model_.lastItemBeforeSection);
    for (const Prototype& p : model_.prototypes)
        EXPECT_LT(p.item, dummy.item) << p.name;

    auto rows = readTable("variables.tsv");
    ASSERT_EQ(model_.variables.size(), rows.size() + 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Variable& v = model_.variables[i + 1];
        ASSERT_EQ(rows[i].size(), 4u);
        EXPECT_TRUE(v.inVariables) << v.name;
        EXPECT_EQ(v.type, join(cellTokens(rows[i][0]))) << v.name;
        EXPECT_EQ(v.name, join(cellTokens(rows[i][1]))) << "variable " << i;
        EXPECT_EQ(v.count, rows[i][2]) << v.name;
        EXPECT_EQ(join(v.init), join(cellTokens(rows[i][3]))) << v.name;
        // A struct type of the section stands just before its variable.
        const StructType* s = findStruct(v.type);
        if (s && s->inVariables) {
            EXPECT_EQ(s->item + 1, v.item) << v.type;
        }
    }
}

} // namespace
