// Helpers of the front-end tests: a message capture, a parser that records
// the hook operations it is asked for, temporary source files.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Input.h"
#include "MessageCapture.h"
#include "PCode.h"
#include "ParseText.h"
#include "Parser.h"
#include "ScMessages.h"
#include "ScOptions.h"
#include "ScratchFolder.h"
#include "Symtab.h"
#include "zplat/files.h"
#include "zplat/paths.h"

// A parser whose hook operations record their calls. With acceptGeneral off,
// the general hooks keep the base class behaviour (refusal).
class RecordingParser : public Parser {
  public:
    std::vector<std::string> calls;
    int result = 0; // what the recorded hooks return
    bool acceptGeneral = true;

    int generalHook(const char* text, const char* argument) override {
        if (!acceptGeneral)
            return Parser::generalHook(text, argument);
        calls.push_back(std::string("general(") + text + "," + (argument ? argument : "null") +
                        ")");
        return result;
    }
    int keyHook(const char* text, int mode) override {
        calls.push_back("key(" + std::string(text) + "," + std::to_string(mode) + ")");
        return result;
    }
    int canMessageNameHook(const char* text, int channel, uint32_t mask, int filter) override {
        calls.push_back("canName(" + std::string(text) + "," + std::to_string(channel) + "," +
                        hex(mask) + "," + std::to_string(filter) + ")");
        return result;
    }
    int canMessageHook(const char* text, const char* type, int channel, uint32_t id, uint32_t mask,
                       int filter) override {
        calls.push_back("can(" + std::string(text) + "," + type + "," + std::to_string(channel) +
                        "," + hex(id) + "," + hex(mask) + "," + std::to_string(filter) + ")");
        return result;
    }
    int canMessageNameFdHook(const char* text, int channel, uint32_t mask, int filter,
                             int fd) override {
        calls.push_back("canNameFd(" + std::string(text) + "," + std::to_string(channel) + "," +
                        hex(mask) + "," + std::to_string(filter) + "," + std::to_string(fd) + ")");
        return result;
    }
    int canMessageFdHook(const char* text, const char* type, int channel, uint32_t id,
                         uint32_t mask, int filter, int fd) override {
        calls.push_back("canFd(" + std::string(text) + "," + type + "," + std::to_string(channel) +
                        "," + hex(id) + "," + hex(mask) + "," + std::to_string(filter) + "," +
                        std::to_string(fd) + ")");
        return result;
    }
    int canTpHook(const char* name) override {
        calls.push_back("canTp(" + std::string(name) + ")");
        return result;
    }
    int ioEventHook(int pin, int event, double value, int given) override {
        char text[80];
        std::snprintf(text, sizeof text, "io(%d,%d,%g,%d)", pin, event, value, given);
        calls.push_back(text);
        return result;
    }

  private:
    static std::string hex(uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "%X", v);
        return text;
    }
};

// One compilation's attachments around a RecordingParser.
struct Compilation {
    Symtab symtab;
    PCode pcode;
    ScOptions options;
    RecordingParser parser;

    Compilation() {
        parser.setSymtab(&symtab);
        parser.setPCode(&pcode);
        parser.setOptions(&options);
    }

    int parseString(const char* text) { return parseText(parser, text); }
    // Declares the names that the tests' script fragments use, so that the
    // errors they show are the ones they are about, not unknown names.
    void declareTestNames() {
        parseString("variables { int x, a, b, c, i; int arr[4]; }\nint f(int p, int q);\n");
    }
    int parseFile(const std::string& path) { return parseFileAt(parser, path); }
};

// A fresh folder for source files, removed afterwards.
class TempFolder : public ScratchFolder {
  public:
    TempFolder() : ScratchFolder("zcfront") {}
};
