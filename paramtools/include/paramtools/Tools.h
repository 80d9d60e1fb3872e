// The three parameter tools: each run performs one action on one card and
// ends with an exit code. The run functions take the arguments after the
// program name and write through streams; the programs' main functions call
// them with the process's streams.
//
//   krovel_a     user data, users and channel names of the record devices
//                (drivers zcany, zcanyr; any driver with -D)
//   krovel_b     the same for the flash devices (zcanl, zcanlr), and the
//                listing and verification of their parameter memory
//   zcanf_param  listing and writing the channel names of zcanf devices
#pragma once
#include <string>
#include <vector>

#include "paramtools/Console.h"

namespace paramtools {

// Exit codes.
enum : int {
    kExitOk = 0,
    kExitRange = -1, // a channel index out of range, a failed commit or end of session
    kExitProgramming = -3,
    kExitVerify = -4,
    kExitUsage = -5,
    kExitDriver = -6,
    kExitPassword = -7,
};

// The build date and time the usage text names ("Mmm dd yyyy", "hh:mm:ss").
struct BuildStamp {
    const char* date;
    const char* time;
};

int runKrovelA(const std::vector<std::string>& args, ToolStreams& streams, BuildStamp built);
int runKrovelB(const std::vector<std::string>& args, ToolStreams& streams, BuildStamp built);
int runZcanfParam(const std::vector<std::string>& args, ToolStreams& streams, BuildStamp built);

} // namespace paramtools
