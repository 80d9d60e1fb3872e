// zcanf_param: listing and writing the channel names of zcanf devices.
#include <array>
#include <cstring>

#include "paramtools/OptionScan.h"
#include "paramtools/ParamRecordProtocol.h"
#include "paramtools/Tools.h"

namespace paramtools {

namespace {

constexpr const char* kDefaultNamePassword = "t7k!u4";
constexpr const char* kDriver = "zcanf";
constexpr int kAbsentCard = -11;
constexpr size_t kNameBytes = 24;

void printUsage(Console& con, BuildStamp built) {
    con.print("Usage: \n");
    con.print("  zcanf_param -[flagX] -[flagX] ...\n");
    con.print("  Flags: \n");
    con.print("  -Cn          |  Card number n.\n");
    con.print("  -v           |  Verbose mode.\n");
    con.print("  -channel=n   |  Channel index n to set name for\n");
    con.print("  -name=\"Abcd\" |  Sets the channel name (UTF-8 max %d bytes)\n",
              static_cast<int>(kNameBytes));
    con.print("  -list        | Lists all parameters\n");
    con.print("Notes:\n");
    con.print("  * The order of the flags doesn't matter.\n");
    con.print("This program was built on %s %s.\n", built.date, built.time);
}

struct Options {
    int card = kAbsentCard;
    int channel = -1;
    bool list = false;
    bool setName = false;
    std::array<uint8_t, kNameBytes> name{};
};

int parse(const std::vector<std::string>& args, Console& con, BuildStamp built, Options* o) {
    if (args.empty()) {
        printUsage(con, built);
        return kExitUsage;
    }
    bool error = false;
    for (const std::string& arg : args) {
        std::string text;
        int number = 0;
        if (arg == "-?" || arg == "/?" || arg == "-help" || arg == "/help") {
            printUsage(con, built);
            return kExitUsage;
        } else if (arg == "-v") {
            // Accepted; changes nothing.
        } else if (matchNumberOption(arg, "-C", 10, &number)) {
            o->card = number;
        } else if (arg == "-list") {
            o->list = true;
        } else if (matchNumberOption(arg, "-channel=", 10, &number)) {
            o->channel = number;
        } else if (matchLineOption(arg, "-name=", &text)) {
            o->name.fill(0);
            std::memcpy(o->name.data(), text.data(), std::min(text.size(), kNameBytes - 1));
            o->setName = true;
            con.print("channel_name: '%s' [ ", reinterpret_cast<const char*>(o->name.data()));
            con.hexBytes(o->name.data(), kNameBytes);
            con.print("]\n");
        } else {
            con.print("Invalid flag: %s\n", arg.c_str());
            error = true;
        }
    }
    if (error) {
        printUsage(con, built);
        return kExitUsage;
    }
    return 0;
}

int run(const std::vector<std::string>& args, Console& con, BuildStamp built) {
    Options o;
    if (int r = parse(args, con, built, &o); r != 0)
        return r;

    ParamRecordProtocol rec(con,
                            channelNamePassword(kZcanfParamPasswordVariable, kDefaultNamePassword));
    std::string path = zplat::cformat("\\\\.\\%s%s%d.%s", "", kDriver, o.card, "exclusive");
    DeviceHandle h = openDeviceExclusive(path);
    if (h == kInvalidDevice) {
        con.error("\nFailed to open %s device index %d exclusive\n", kDriver, o.card);
        return kExitDriver;
    }
    struct Closer {
        DeviceHandle h;
        ~Closer() { zplat::closeDevice(h); }
    } closer{h};

    CardInfo card;
    TransceiverInfo transceiver;
    if (!getCardInfo(h, card) || !getTransceiverInfo(h, transceiver)) {
        con.error("Cannot get ean.\n");
        return kExitDriver;
    }
    uint32_t eanLow = le32(&transceiver[kTransceiverEanLow]);
    con.print("EAN:\t\t%02x%02x%02x-%x\n", eanLow >> 20 & 0xFF, eanLow >> 12 & 0xFF,
              eanLow >> 4 & 0xFF, eanLow & 0xF);
    con.print("Serial Number:\t%07d\n", static_cast<int>(le32(&card[kCardSerial])));

    const char* password = rec.channelNamePassword().data();
    if (o.list) {
        if (rec.send_password(h, password, kChannelNameUser) != 0)
            con.print("Failed to list parameters\n");
        else
            rec.list_parameters(h);
    }
    if (!o.setName) {
        con.print("\n-- OK --\n");
        return 0;
    }
    if (o.channel < 0 || o.channel > kMaxChannelIndex) {
        con.print("Channel index must be set and cannot be larger than %d! E.g. -channel=3\n",
                  kMaxChannelIndex);
        return kExitRange;
    }

    if (rec.begin_parameter_session(h) != 0 ||
        rec.send_password(h, password, kChannelNameUser) != 0 ||
        rec.write_channel_name24(h, o.channel, o.name.data()) != 0) {
        con.print("Setting channel name FAILED!\n");
        con.print("\n-- ERROR %d -- \n", kExitProgramming);
        rec.end_parameter_session(h);
        return kExitProgramming;
    }
    if (int r = commitAndEndSession(rec, con, h))
        return r;
    con.print("\n-- OK --\n");
    return 0;
}

} // namespace

int runZcanfParam(const std::vector<std::string>& args, ToolStreams& streams, BuildStamp built) {
    Console con(streams);
    return run(args, con, built);
}

} // namespace paramtools
