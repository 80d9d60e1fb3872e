// The prelude as every compilation sees it: each built-in prototype of the
// table in compiler/script/prelude/tests resolves to its built-in number when
// called with arguments of its parameter types, each constant has its value,
// the hidden variables are where lib_init says, and a script's own overload
// of a built-in name leaves the built-in in place.
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "ScriptTestSupport.h"

#ifndef ZK_PRELUDE_TABLES
#define ZK_PRELUDE_TABLES "."
#endif

namespace {

std::vector<std::vector<std::string>> readTable(const char* name) {
    std::ifstream in(zplat::joinPath(ZK_PRELUDE_TABLES, name));
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');)
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// A call of the prototype with variables of its parameter types: their
// declarations (global ones in `globals`, environment variables in
// `envvars`) and the call's text.
std::string callOf(const std::string& name, const std::string& parameters, std::string& globals,
                   std::string& envvars) {
    std::string args;
    std::istringstream list(parameters);
    int k = 0;
    for (std::string p; std::getline(list, p, ',');) {
        p = trim(p);
        if (p.empty() || p == "void" || p == "...")
            continue;
        bool reference = p.find('&') != std::string::npos;
        bool array = p.find("[]") != std::string::npos;
        std::istringstream words(p);
        std::string type;
        for (std::string w; words >> w;) {
            if (w != "const" && w != "__internal") {
                type = w;
                break;
            }
        }
        if (!type.empty() && type.back() == '&')
            type.pop_back();
        std::string var = std::string(1, 'v').append(std::to_string(k++));
        if (type == "EnvVar")
            envvars += "  int " + var + ";\n";
        else
            globals += "  " + type + " " + var + (array ? "[4]" : "") + ";\n";
        if (!args.empty())
            args += ", ";
        args += (reference ? "&" : "") + var;
    }
    return name + "(" + args + ");";
}

TEST(Prelude, EveryBuiltinResolvesToItsNumber) {
    auto rows = readTable("builtins.tsv");
    ASSERT_EQ(rows.size(), 165u);
    for (const auto& row : rows) {
        ASSERT_GE(row.size(), 3u);
        const std::string& name = row[0];
        const std::string& number = row[1];
        std::string globals, envvars;
        std::string call = callOf(name, row[2], globals, envvars);
        std::string source = std::string("variables {\n").append(globals).append("}\n");
        if (!envvars.empty())
            source += "envvar {\n" + envvars + "}\n";
        source += "on start {\n  " + call + "\n}\n";
        CompileJob job;
        job.source = source;
        job.lineNumbers = false;
        Compiled r = compile(job);
        ASSERT_EQ(r.result, 0) << source << r.messages;
        const ScScriptTrigger* start = r.section(kSectionOnStart, "start");
        ASSERT_NE(start, nullptr);
        std::string hook = r.listingFrom(static_cast<int>(start->address));
        EXPECT_NE(hook.find("OP_CALL " + number + "\n"), std::string::npos)
            << name << "(" << row[2] << ")\n"
            << hook;
    }
}

// The value of a table entry: integers (decimal, hexadecimal, negative,
// parenthesised), ORed integers, floating numbers, or an earlier name.
struct Value {
    bool isFloat = false;
    int64_t i = 0;
    double d = 0;
};

Value valueOf(std::string text, const std::map<std::string, Value>& known) {
    Value v;
    std::istringstream parts(text);
    bool first = true;
    for (std::string part; std::getline(parts, part, '|'); first = false) {
        part = trim(part);
        if (part.front() == '(' && part.back() == ')')
            part = part.substr(1, part.size() - 2);
        Value p;
        if (auto it = known.find(part); it != known.end()) {
            p = it->second;
        } else if (part.find('.') != std::string::npos) {
            p.isFloat = true;
            p.d = std::stod(part);
        } else {
            p.i = std::stoll(part, nullptr, 0);
        }
        if (first)
            v = p;
        else
            v.i |= p.i;
    }
    return v;
}

TEST(Prelude, EveryConstantHasItsValue) {
    ParserFixture f;
    auto rows = readTable("constants.tsv");
    ASSERT_EQ(rows.size(), 170u);
    std::map<std::string, Value> known;
    for (const auto& row : rows) {
        ASSERT_GE(row.size(), 3u);
        Value expected = valueOf(row[1], known);
        known[row[0]] = expected;
        SymtabEntry* e = f.symtab.find(row[0], 0);
        ASSERT_NE(e, nullptr) << row[0];
        ASSERT_EQ(e->kind(), kSymConst) << row[0];
        auto* c = static_cast<SymtabEntryConst*>(e);
        if (row[2] == "float") {
            ASSERT_EQ(c->valueType, kTypeDouble) << row[0];
            EXPECT_DOUBLE_EQ(c->doubleValue, expected.isFloat ? expected.d : expected.i) << row[0];
        } else {
            ASSERT_EQ(c->valueType, kTypeInt) << row[0];
            EXPECT_EQ(c->intValue, static_cast<int32_t>(expected.i)) << row[0];
        }
    }
}

TEST(Prelude, HiddenVariablesAndTheStaticArea) {
    ParserFixture f;
    const ScHiddenAddresses& h = f.parser.hidden();
    auto addressOf = [&](const char* name) {
        auto* v = dynamic_cast<SymtabEntryVariable*>(f.symtab.find(name, 0));
        return v ? v->address : -2;
    };
    EXPECT_EQ(h.valueInt, addressOf(" this_value_i"));
    EXPECT_EQ(h.valueFloat, addressOf(" this_value_f"));
    EXPECT_EQ(h.message, addressOf(" this_message"));
    EXPECT_EQ(h.messageFd, addressOf(" this_message_fd"));
    EXPECT_EQ(h.canTpMessage, addressOf(" this_can_tp_message"));
    EXPECT_EQ(h.exceptionData, addressOf(" this_exception_data"));
    EXPECT_EQ(h.actionInfo, addressOf(" this_action_info"));
    EXPECT_EQ(h.ioEventInfo, addressOf(" this_io_event_info"));
    EXPECT_EQ(h.triggerInfo, addressOf(" this_trigger_info"));
    EXPECT_EQ(h.staticArea, addressOf(" static_initialized") + 12);
    EXPECT_EQ(h.staticAreaSize, 32);
    // No variable of the section lies at data address 0.
    for (int a : {h.valueInt, h.valueFloat, h.message, h.messageFd, h.canTpMessage, h.exceptionData,
                  h.actionInfo, h.ioEventInfo, h.triggerInfo})
        EXPECT_GT(a, 0);
    // Only the prelude's own variables section is there.
    ASSERT_EQ(f.parser.sections().size(), 1u);
    EXPECT_EQ(f.parser.sections()[0].kind, kSectionVariables);
}

TEST(Prelude, HiddenNamesAreOutOfTheScriptsReach) {
    for (const char* source : {"on start { this_message.id = 1; }", "variables { EnvVar e; }"}) {
        Compiled r = compile(source);
        EXPECT_NE(r.result, 0) << source;
    }
}

TEST(Prelude, FrameTypeCallsPickTheirOverload) {
    Compiled r = compile("variables { CanMessage m; CanMessageFd fd; }\n"
                         "on start {\n  canWrite(m);\n  canWrite(2, fd);\n}\n");
    ASSERT_EQ(r.result, 0) << r.messages;
    std::string hook =
        r.listingFrom(static_cast<int>(r.section(kSectionOnStart, "start")->address));
    size_t first = hook.find("OP_CALL 50\n");
    size_t second = hook.find("OP_CALL 171\n");
    ASSERT_NE(first, std::string::npos) << hook;
    ASSERT_NE(second, std::string::npos) << hook;
    EXPECT_LT(first, second);
}

// A script's own overload of a built-in name joins the overload chain: calls
// with the prelude's parameters still reach the built-in (printf is 6, abs 16),
// calls that only the script's overload takes reach it (206, 207).
TEST(Prelude, UserOverloadsOfBuiltins) {
    Compiled r = compile("void printf(int code) { }\n"
                         "float abs(int x) { return x; }\n"
                         "on start {\n  printf(\"hi\\n\");\n  printf(3);\n"
                         "  abs(2.5);\n  abs(3);\n}\n");
    ASSERT_EQ(r.result, 0) << r.messages;
    std::string hook =
        r.listingFrom(static_cast<int>(r.section(kSectionOnStart, "start")->address));
    std::vector<std::string> calls;
    std::istringstream in(hook);
    for (std::string line; std::getline(in, line);) {
        size_t at = line.find("OP_CALL ");
        if (at != std::string::npos)
            calls.push_back(line.substr(at + 8));
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"6", "206", "16", "207"})) << hook;
}

} // namespace
