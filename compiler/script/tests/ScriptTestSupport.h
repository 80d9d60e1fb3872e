// Helpers of the script parser's tests: message and standard-output capture,
// a parser with its attachments and the fixture databases, whole compilations
// through the pipeline, and listings cut down to the code of one section.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CANdbDBC.h"
#include "CANdbDatabaseList.h"
#include "MessageCapture.h"
#include "PCode.h"
#include "ParseText.h"
#include "ScLoadAndCompile.h"
#include "ScMessages.h"
#include "ScOptions.h"
#include "ScParser.h"
#include "ScratchFolder.h"
#include "Symtab.h"
#include "zplat/files.h"
#include "zplat/paths.h"

#ifndef ZK_SCRIPT_TEST_DATA
#define ZK_SCRIPT_TEST_DATA "."
#endif

inline std::string dataPath(const char* name) {
    return zplat::joinPath(ZK_SCRIPT_TEST_DATA, name);
}

// A script parser with emitter and symbol table, the frame types and the
// prelude, as the pipeline sets them up before the source is parsed.
struct ParserFixture {
    ScOptions options;
    PCode pcode;
    Symtab symtab;
    ScParser parser;

    ParserFixture() {
        parser.setOptions(&options);
        parser.setPCode(&pcode);
        parser.setSymtab(&symtab);
        lib_init(parser, symtab);
        pcode.setLastFunctionNumber(205);
    }
    ~ParserFixture() { parser.setSymtab(nullptr); }

    // Reads a fixture database; false when it does not read.
    bool addDatabase(const char* file, const char* logicName = nullptr) {
        auto db = std::make_unique<CANdbDatabase>();
        CANdbDBC reader(dataPath(file).c_str());
        if (reader.read(db.get()) != 0)
            return false;
        if (logicName)
            db->setLogicName(logicName);
        parser.createDatabases().add(db.release());
        return true;
    }
    int defineTypes() { return ScDefineCanMessageTypes(*parser.databases(), symtab, parser); }
    // Parses a text held in memory, as the constants are.
    int parse(const std::string& text) { return parseText(parser, text.c_str()); }
};

// The instructions of a listing text without their positions.
inline std::vector<std::string> instructionsOf(const std::string& listing) {
    std::vector<std::string> out;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(": ");
        if (line.size() > 6 && line[5] == ':')
            out.push_back(line.substr(colon + 2));
        else if (!out.empty() && !line.empty())
            out.back() += "\n" + line; // the pairs of a switch table
    }
    return out;
}

// A whole compilation through ScLoadAndCompile, with what it printed.
struct Compiled {
    int result = 0;
    std::string messages; // through the message sink
    std::string out;      // straight to standard output
    std::vector<ScScriptTrigger> sections;
    std::string listing;
    int codeSize = 0;
    ScHiddenAddresses hidden;

    // The section of that kind and name, or none.
    const ScScriptTrigger* section(int kind, const std::string& name) const {
        for (const ScScriptTrigger& t : sections) {
            if (t.kind == kind && t.name == name)
                return &t;
        }
        return nullptr;
    }
    // The instructions of one section's code: from its address to the next
    // section's (or to the end), without their positions.
    std::vector<std::string> codeOf(const ScScriptTrigger& t) const {
        int to = -1;
        for (const ScScriptTrigger& other : sections) {
            if (other.address > t.address && (to < 0 || static_cast<int>(other.address) < to))
                to = static_cast<int>(other.address);
        }
        return instructionsOf(listingFrom(static_cast<int>(t.address), to));
    }
    // The listing lines from the instruction at `from` to the end, or to the
    // instruction before `to`.
    std::string listingFrom(int from, int to = -1) const {
        std::istringstream in(listing);
        std::string line, out;
        bool inside = false;
        while (std::getline(in, line)) {
            if (line.size() > 6 && line[5] == ':') {
                int at = std::stoi(line.substr(0, 5));
                inside = at >= from && (to < 0 || at < to);
            }
            if (inside)
                out += line + "\n";
        }
        return out;
    }
};

struct CompileJob {
    std::string source;
    std::vector<ScDatabaseEntry> databases;
    int verbosity = 0;
    std::string constants; // empty: none
    bool lineNumbers = true;
    int hookVerbosity = 0;
};

// A fresh folder with the source file in it, removed afterwards.
class SourceFolder : public ScratchFolder {
  public:
    SourceFolder() : ScratchFolder("zcscript") {}
};

inline ScDatabaseEntry database(const char* file, const char* logicName = nullptr) {
    ScDatabaseEntry e;
    e.fileName = dataPath(file);
    if (logicName) {
        e.hasLogicName = true;
        e.logicName = logicName;
    }
    return e;
}

inline Compiled compile(const CompileJob& job) {
    SourceFolder folder;
    std::string path = folder.write("script.q", job.source);
    ScOptions options;
    options.lineNumbers = job.lineNumbers;
    PCode pcode;
    ScParser parser;
    parser.setOptions(&options);
    parser.setVerbosity(job.hookVerbosity);
    Compiled c;
    MessageCapture capture;
    testing::internal::CaptureStdout();
    std::string constants = job.constants;
    c.result = ScLoadAndCompile(parser, pcode, job.databases, job.verbosity, path,
                                job.constants.empty() ? nullptr : &constants);
    c.out = testing::internal::GetCapturedStdout();
    c.messages = capture.str();
    c.sections = parser.sections();
    c.listing = pcode.listing();
    c.codeSize = pcode.codeSize();
    c.hidden = parser.hidden();
    // The source file's path differs from run to run: name it "script.q".
    for (std::string* text : {&c.messages, &c.out}) {
        for (size_t at; (at = text->find(path)) != std::string::npos;)
            text->replace(at, path.size(), "script.q");
    }
    return c;
}

inline Compiled compile(const std::string& source) {
    CompileJob job;
    job.source = source;
    return compile(job);
}
