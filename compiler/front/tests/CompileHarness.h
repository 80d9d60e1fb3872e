// A whole compilation for the tests of the grammar's actions: a symbol table
// with the CAN frame types, the built-in prelude (optional), then one script,
// with the messages, the symbol dump and the p-code listing to look at.
#pragma once
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "FrontTestSupport.h"
#include "ScPrelude.h"

// The frame types that the compiler defines in code before the prelude.
inline void addCanMessageTypes(Symtab& symtab) {
    auto message = std::make_unique<SymtabEntryStruct>("CanMessage", 0);
    message->addMember(" dummy1", kTypeByte, -1);
    message->addMember(" dummy2", kTypeByte, -1);
    message->addMember("channel", kTypeByte, -1);
    message->addMember("flags", kTypeByte, -1);
    message->addMember(" timestamp_03", kTypeInt, -1);
    message->addMember(" timestamp_4", kTypeByte, -1);
    message->addMember(" timestamp_5", kTypeByte, -1);
    message->addMember("dlc", kTypeByte, -1);
    message->addMember(" dummy3", kTypeByte, -1);
    message->addMember("id", kTypeInt, -1);
    message->addMember("data", kTypeByte, 8);
    symtab.insert(std::move(message));

    auto fd = std::make_unique<SymtabEntryStruct>("CanMessageFd", 0);
    fd->addMember(" dummy1", kTypeByte, -1);
    fd->addMember(" dummy2", kTypeByte, -1);
    fd->addMember("channel", kTypeByte, -1);
    fd->addMember("dlc", kTypeByte, -1);
    fd->addMember("flags", kTypeInt, -1);
    fd->addMember("id", kTypeInt, -1);
    fd->addMember(" timestamp_03", kTypeInt, -1);
    fd->addMember(" timestamp_4", kTypeByte, -1);
    fd->addMember(" timestamp_5", kTypeByte, -1);
    fd->addMember(" dummy3", kTypeByte, -1);
    fd->addMember(" dummy4", kTypeByte, -1);
    fd->addMember("data", kTypeByte, 64);
    symtab.insert(std::move(fd));
}

// Records the environment-variable declarations, and gives message-bound
// struct variables 8 bytes of initial contents (a length word and 0x11223344).
class ActionParser : public RecordingParser {
  public:
    std::vector<std::string> envvars;
    int envvarResult = 0;

    int envvarHook(int typeToken, const char* name, int flag, int size) override {
        envvars.push_back(std::string(name) + ":" + std::to_string(typeToken) + ":" +
                          std::to_string(flag) + ":" + std::to_string(size));
        return envvarResult;
    }
    int externalInit(ScStorageTag) override {
        pcode()->emitWord(4);
        pcode()->emitWord(0x11223344);
        return 0;
    }
};

struct ScriptCompilation {
    Symtab symtab;
    PCode pcode;
    ScOptions options;
    ActionParser parser;
    int preludeResult = 0;
    int scriptStart = 0; // code position where the script's code begins
    std::string preludeMessages;

    // With the prelude, as every real compilation; line instructions off
    // unless asked for, so that listings show the code of the actions only.
    explicit ScriptCompilation(bool prelude = true, bool lineNumbers = false) {
        options.lineNumbers = lineNumbers;
        parser.setSymtab(&symtab);
        parser.setPCode(&pcode);
        parser.setOptions(&options);
        addCanMessageTypes(symtab);
        if (prelude) {
            MessageCapture capture;
            preludeResult = parseText(parser, kPreludeText);
            preludeMessages = capture.str();
            if (auto* flags =
                    dynamic_cast<SymtabEntryVariable*>(symtab.find(" static_initialized", 0)))
                parser.setStaticGuardArea(flags->address + 12, 32);
        }
        pcode.setLastFunctionNumber(205);
        scriptStart = pcode.position();
    }

    // Compiles a script text: the parse result; the messages in `messages`.
    int compile(const std::string& text) {
        MessageCapture capture;
        int result = parseText(parser, text.c_str());
        messages = capture.str();
        return result;
    }

    std::string dump() {
        MessageCapture capture;
        symtab.dump();
        return capture.str();
    }

    // The instructions from a code position on, as the listing prints them
    // but without their positions; line instructions left out.
    std::vector<std::string> code(int from = -1) const {
        if (from < 0)
            from = scriptStart;
        std::vector<std::string> out;
        std::istringstream in(pcode.listing());
        std::string line;
        while (std::getline(in, line)) {
            size_t digit = line.find_first_not_of(' ');
            size_t colon = line.find(": ");
            if (digit == std::string::npos || colon == std::string::npos || digit >= colon ||
                line.find_first_not_of("0123456789", digit) != colon)
                continue;
            int position = std::stoi(line.substr(0, colon));
            std::string text = line.substr(colon + 2);
            if (position < from || text.rfind("OP_LINE", 0) == 0)
                continue;
            out.push_back(text);
        }
        return out;
    }

    std::string messages;
};

// The dump's entry of a name without its running number ("name - print
// form"), with the member lines of a struct type; empty when there is none.
inline std::string dumpEntryOf(const std::string& dump, const std::string& name) {
    std::istringstream in(dump);
    std::string line;
    std::string key = ": " + name + " - ";
    std::string entry;
    bool inEntry = false;
    while (std::getline(in, line)) {
        if (inEntry) {
            if (!line.empty() && line[0] == '\t') {
                entry += "\n" + line;
                continue;
            }
            break;
        }
        size_t at = line.find(key);
        if (at != std::string::npos && at == 3) {
            entry = line.substr(at + 2);
            inEntry = true;
        }
    }
    return entry;
}

using Lines = std::vector<std::string>;

// "<prefix><n>", built by appending: a literal plus a temporary trips a false
// -Wrestrict of the cross compiler.
inline std::string numbered(const char* prefix, int n) {
    std::string s = prefix;
    s += std::to_string(n);
    return s;
}

// The instructions of a function body, from its frame reservation up to (not
// including) its return.
inline Lines bodyOf(const ScriptCompilation& c) {
    Lines code = c.code();
    auto begin = std::find_if(code.begin(), code.end(), [](const std::string& s) {
        return s.rfind("OP_RESERVE_LOC_MEMORY", 0) == 0;
    });
    if (begin == code.end())
        return {};
    auto end = std::find(begin, code.end(), "OP_RETURN");
    return Lines(begin, end);
}

// The code of statements in a function body: the body of
// "<globals> void t(<parameters>) { <declarations> <statements> }" after what
// the declarations alone give. The messages and result go to *c.
inline Lines statementCode(ScriptCompilation& c, const std::string& globals,
                           const std::string& parameters, const std::string& declarations,
                           const std::string& statements) {
    ScriptCompilation bare;
    bare.compile(globals + "\nvoid t(" + parameters + ") { " + declarations + " }");
    Lines prefix = bodyOf(bare);
    c.compile(globals + "\nvoid t(" + parameters + ") { " + declarations + "\n" + statements +
              " }");
    Lines body = bodyOf(c);
    // Past the frame reservation (its size counts the temporaries too).
    size_t common = prefix.empty() ? 0 : 1;
    while (common < prefix.size() && common < body.size() && prefix[common] == body[common])
        ++common;
    return Lines(body.begin() + static_cast<std::ptrdiff_t>(common), body.end());
}

// The text of the instruction at a code position ("" when none starts there).
inline std::string instructionAt(const ScriptCompilation& c, int position) {
    std::istringstream in(c.pcode.listing());
    std::string line;
    while (std::getline(in, line)) {
        size_t digit = line.find_first_not_of(' ');
        size_t colon = line.find(": ");
        if (digit == std::string::npos || colon == std::string::npos || digit >= colon ||
            line.find_first_not_of("0123456789", digit) != colon)
            continue;
        if (std::stoi(line.substr(digit, colon - digit)) == position)
            return line.substr(colon + 2);
    }
    return "";
}
