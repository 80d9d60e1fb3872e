// One section record of the code image: a parameter or variables section, or
// an event hook with its identifier, code or data address, extra word and
// argument words. The script parser collects them in source order; the image
// writer and the section listing read them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum ScSectionKind : int {
    kSectionCode = 1,
    kSectionParam = 3,
    kSectionVariables = 4,
    kSectionOnInit = 5,
    kSectionOnStart = 6,
    kSectionOnTimer = 7,
    kSectionOnStop = 8,
    kSectionOnAction = 9,
    kSectionOnKey = 10,
    kSectionOnEnvvar = 11,
    kSectionOnCan = 12,
    kSectionOnSignal = 13,
    kSectionOnUdp = 14,
    kSectionOnCanTp = 15,
    kSectionOnException = 16,
    kSectionSignal = 20,
    kSectionEnvvar = 21,
    kSectionOnCanPre = 22,
    kSectionOnTrigger = 23,
    kSectionOnCanFd = 24,
    kSectionOnCanFdPre = 25,
    kSectionOnIoEvent = 26,
};

struct ScScriptTrigger {
    static constexpr int kMaxArguments = 20;

    std::string name;
    int kind = 0;
    uint32_t identifier = 0;
    uint32_t address = 0;
    uint32_t extra = 0;
    std::vector<uint32_t> arguments;  // at most kMaxArguments; more are cut

    void addArgument(uint32_t word) {
        if (arguments.size() < kMaxArguments) arguments.push_back(word);
    }
};

// The listing name of a section kind ("ON_START"), or "UNDEF" for kinds without one.
const char* ScSectionKindName(int kind);
