// The command line that krovel_a and krovel_b share: one action (user data,
// erase user data, channel name, erase channel name), a card, a channel, an
// OEM user with its password and users to add.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "paramtools/Console.h"
#include "paramtools/Tools.h"

namespace paramtools {

enum class KrovelTool { A, B };

struct NewUser {
    uint16_t id = 0;
    std::string password; // 6 characters
};

constexpr size_t kMaxUsers = 500;

struct KrovelOptions {
    std::string driver;
    int card = 0;
    int channel = -1; // unset
    uint16_t oem = 0xFFFF;
    bool passwordGiven = false;
    std::string password; // 6 characters
    std::vector<NewUser> users;
    bool read = false, rdimx = false, verify = false;
    int speed = 0;
    bool setData = false, eraseData = false, setName = false, eraseName = false;
    std::array<uint8_t, 8> data{};
    std::array<uint8_t, 28> name{}; // krovel_b uses the first 24 bytes
};

// The name field: 28 bytes in krovel_a, 24 in krovel_b.
inline size_t nameFieldBytes(KrovelTool tool) {
    return tool == KrovelTool::A ? 28 : 24;
}

void printKrovelUsage(Console& con, KrovelTool tool, BuildStamp built);

// Reads the arguments; prints the usage and gives kExitUsage for a
// command-line error, a help request or not exactly one action; else 0.
int parseKrovelOptions(const std::vector<std::string>& args, KrovelTool tool, Console& con,
                       BuildStamp built, KrovelOptions* options);

// The message for a channel index that is unset or above 8.
void printChannelIndexMessage(Console& con);

} // namespace paramtools
