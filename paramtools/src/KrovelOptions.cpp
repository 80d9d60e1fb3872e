#include "KrovelOptions.h"

#include <cstring>

#include "paramtools/OptionScan.h"
#include "paramtools/ParamRecordProtocol.h"

namespace paramtools {

void printKrovelUsage(Console& con, KrovelTool tool, BuildStamp built) {
    con.print("Usage: \n");
    con.print("  krovel -[flagX] -[flagX] ...\n");
    con.print("  Flags: \n");
    con.print("  -Cn          |  Card number n.\n");
    con.print("  -data=XXXX   |  XXXX is a 16-character hexadecimal string.\n");
    con.print("  -v           |  Verbose mode.\n");
    con.print("  -s           |  Silent mode.\n");
    con.print("  -pwdX!xxxxxx |  xxxxxx is a six character password for OEM user X\n");
    if (tool == KrovelTool::A)
        con.print("  -R           |  Use zcanyr as driver.\n");
    con.print("  -channel=n   |  Channel index n to set name for.\n");
    con.print("  -name=\"Abcd\" |  Sets the channel name (UTF-8 max %d bytes).\n",
              static_cast<int>(nameFieldBytes(tool)));
    con.print("  -erase_name  |  Erase channel name for channel index n.\n");
    con.print("  -erase_data  |  Erase data.\n");
    con.print("  \n");
    con.print("Notes:\n");
    con.print("  * The order of the flags doesn't matter.\n");
    con.print("  * Only one of -data, -name, -erase_name or -erase_data is allowed in the same\n");
    con.print("    command line.\n");
    con.print("This program was built on %s %s.\n", built.date, built.time);
}

void printChannelIndexMessage(Console& con) {
    con.print("Channel index must be set and cannot be larger than %d! E.g. -channel=3\n",
              kMaxChannelIndex);
}

int parseKrovelOptions(const std::vector<std::string>& args, KrovelTool tool, Console& con,
                       BuildStamp built, KrovelOptions* o) {
    const bool a = tool == KrovelTool::A;
    o->driver = a ? "zcany" : "zcanl";
    bool error = false;
    if (args.empty()) {
        printKrovelUsage(con, tool, built);
        return kExitUsage;
    }
    for (const std::string& arg : args) {
        std::string text;
        int number = 0;
        uint16_t id = 0;
        if (arg == "-v") {
            ++con.verbosity;
        } else if (arg == "-s") {
            con.verbosity = 0;
        } else if (arg == "-debug") {
            con.debugOn = true;
        } else if (arg == "-read") {
            o->read = true;
        } else if (!a && arg == "-rdimx") {
            o->rdimx = true;
        } else if (arg == "-verify") {
            o->verify = true;
        } else if (matchNumberOption(arg, "-C", 10, &number)) {
            o->card = number;
        } else if (matchLineOption(arg, "-name=", &text)) {
            size_t field = nameFieldBytes(tool);
            o->name.fill(0);
            std::memcpy(o->name.data(), text.data(), std::min(text.size(), field - 1));
            o->setName = true;
            if (con.verbosity >= 1) {
                con.print("channel_name: '%s' [ ", reinterpret_cast<const char*>(o->name.data()));
                con.hexBytes(o->name.data(), field);
                con.print("]\n");
            }
        } else if (arg == "-erase_name") {
            o->eraseName = true;
        } else if (matchNumberOption(arg, "-channel=", 0, &number)) {
            if (number < 0) {
                con.print("Channel index cannot be less than zero\n");
                error = true;
            } else {
                o->channel = number;
            }
        } else if (a && matchWordOption(arg, "-D", &text)) {
            o->driver = text;
        } else if (arg == "-R") {
            o->driver = a ? "zcanyr" : "zcanlr";
        } else if (matchWordOption(arg, "-data=", &text)) {
            if (parseUserData(text, o->data.data())) {
                o->setData = true;
            } else {
                con.print("User data must be exactly 16 hexadecimal characters (upper case).\n"
                          "This doesn't work: %s\n\n",
                          text.c_str());
                error = true;
            }
        } else if (arg == "-erase_data") {
            o->eraseData = true;
        } else if (matchUserOption(arg, "-adduser", &id, &text)) {
            if (o->users.size() < kMaxUsers) {
                o->users.push_back({id, text});
                if (o->users.size() == kMaxUsers)
                    con.print("ERROR: Only possible to create %d users at the time\n",
                              static_cast<int>(kMaxUsers));
            }
        } else if (matchUserOption(arg, "-pwd", &id, &text)) {
            o->oem = id;
            o->password = text;
            o->passwordGiven = true;
        } else if (arg == "-?" || arg == "/?" || arg == "-help" || arg == "/help") {
            printKrovelUsage(con, tool, built);
            return kExitUsage;
        } else if (arg == "-speedy") {
            o->speed = 1;
        } else if (arg == "-superspeedy") {
            o->speed = 2;
        } else {
            con.print("Invalid flag: %s\n", arg.c_str());
            error = true;
        }
    }
    int actions = o->setData + o->eraseData + o->setName + o->eraseName;
    if (error || actions != 1) {
        printKrovelUsage(con, tool, built);
        return kExitUsage;
    }
    return 0;
}

} // namespace paramtools
