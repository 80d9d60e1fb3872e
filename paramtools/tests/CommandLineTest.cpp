// The three tools' command lines, messages and exit codes, run in this
// process over the simulated machine (so that standard output and standard
// error are told apart and the pauses are not waited for).
#include <gtest/gtest.h>

#include "ParamTestSupport.h"
#include "zplat/env.h"
#include "zsim/paramstore.h"

namespace {

using paramtest::contains;
using paramtest::runTool;
using paramtest::Tool;

const char kBannerA[] = "\nZelmar Vexa Flash Programming Utility\n"
                        "-----------------------------------------------------------------------\n";
const char kBannerB[] = "\nZelmar Brisl Flash Programming Utility\n"
                        "-----------------------------------------------------------------------\n";

std::string krovelUsage(bool withR, int nameBytes) {
    std::string s = "Usage: \n"
                    "  krovel -[flagX] -[flagX] ...\n"
                    "  Flags: \n"
                    "  -Cn          |  Card number n.\n"
                    "  -data=XXXX   |  XXXX is a 16-character hexadecimal string.\n"
                    "  -v           |  Verbose mode.\n"
                    "  -s           |  Silent mode.\n"
                    "  -pwdX!xxxxxx |  xxxxxx is a six character password for OEM user X\n";
    if (withR)
        s += "  -R           |  Use zcanyr as driver.\n";
    s += "  -channel=n   |  Channel index n to set name for.\n"
         "  -name=\"Abcd\" |  Sets the channel name (UTF-8 max " +
         std::to_string(nameBytes) +
         " bytes).\n"
         "  -erase_name  |  Erase channel name for channel index n.\n"
         "  -erase_data  |  Erase data.\n"
         "  \n"
         "Notes:\n"
         "  * The order of the flags doesn't matter.\n"
         "  * Only one of -data, -name, -erase_name or -erase_data is allowed in the same\n"
         "    command line.\n"
         "This program was built on Jan  1 2024 12:00:00.\n";
    return s;
}

class CommandLine : public paramtest::ParamToolTest {};

TEST_F(CommandLine, UsageTexts) {
    auto a = runTool(Tool::KrovelA, {});
    EXPECT_EQ(a.code, -5);
    EXPECT_EQ(a.out, kBannerA + krovelUsage(true, 28) + "Command line error (-5)\n");
    auto b = runTool(Tool::KrovelB, {"/?"});
    EXPECT_EQ(b.code, -5);
    EXPECT_EQ(b.out, kBannerB + krovelUsage(false, 24));
    auto z = runTool(Tool::ZcanfParam, {});
    EXPECT_EQ(z.code, -5);
    EXPECT_EQ(z.out, "Usage: \n"
                     "  zcanf_param -[flagX] -[flagX] ...\n"
                     "  Flags: \n"
                     "  -Cn          |  Card number n.\n"
                     "  -v           |  Verbose mode.\n"
                     "  -channel=n   |  Channel index n to set name for\n"
                     "  -name=\"Abcd\" |  Sets the channel name (UTF-8 max 24 bytes)\n"
                     "  -list        | Lists all parameters\n"
                     "Notes:\n"
                     "  * The order of the flags doesn't matter.\n"
                     "This program was built on Jan  1 2024 12:00:00.\n");
}

TEST_F(CommandLine, KrovelAChecksItsArgumentsBeforeAnyRequest) {
    const std::string data = "-data=0011223344556677";
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message; // in standard output
    } cases[] = {
        {{"-C0", data, "-channel=1", "-name=Two"}, -5, "Usage: \n"},
        {{"-erase_data", "-erase_name"}, -5, "Usage: \n"},
        {{"-v"}, -5, "Usage: \n"},
        {{data}, -7, "Invalid password error (-7)\n"},
        {{"-data=abcdefabcdefabcd"}, -7, "Invalid password error (-7)\n"},
        {{"-data=0011223344556G77"},
         -5,
         "User data must be exactly 16 hexadecimal characters (upper case).\n"
         "This doesn't work: 0011223344556G77\n\n"},
        {{"-data=001122334455667"}, -5, "This doesn't work: 001122334455667\n"},
        {{"-data=00112233445566778"}, -5, "This doesn't work: 00112233445566778\n"},
        {{"-pwd150!abcdefg", "-erase_data"}, -5, "Invalid flag: -pwd150!abcdefg\n"},
        {{"-rdimx", "-erase_data"}, -5, "Invalid flag: -rdimx\n"},
        {{"-name=Gearbox"},
         -1,
         "Channel index must be set and cannot be larger than 8! E.g. -channel=3\n"
         "Parse error (-1)\n"},
        {{"-channel=9", "-name=Gearbox"}, -1, "E.g. -channel=3\n"},
        {{"-channel=-1", "-name=Gearbox"}, -5, "Channel index cannot be less than zero\n"},
        {{"-pwd150!abcdef", "-channel=1", "-name=Gearbox"}, -7, "Invalid password error (-7)\n"},
        {{"-adduser160!abcdef", "-channel=1", "-name=Gearbox"}, -7, "Invalid password error"},
    };
    for (const Case& c : cases) {
        clearLog();
        auto r = runTool(Tool::KrovelA, c.args);
        EXPECT_EQ(r.code, c.code) << c.args[0] << "\n" << r.all;
        EXPECT_TRUE(contains(r.out, c.message)) << c.args[0] << "\n" << r.all;
        EXPECT_TRUE(requests("zcany0", 0x80022414u).empty()) << c.args[0];
        EXPECT_TRUE(r.err.empty());
    }
}

TEST_F(CommandLine, KrovelAWritesChannelEightAndUserData) {
    auto r = runTool(Tool::KrovelA, {"-v", "-channel=8", "-name=Rear axle"});
    EXPECT_EQ(r.code, 0) << r.all;
    EXPECT_EQ(r.out, std::string(kBannerA) +
                         "channel_name: 'Rear axle' [ 52 65 61 72 20 61 78 6C 65 00 00 00 00 00 00 "
                         "00 00 00 00 00 00 00 00 00 00 00 00 00 ]\n"
                         "set_channel_name (18): 52 65 61 72 20 61 78 6C 65 00 00 00 00 00 \n"
                         "set_channel_name (19): 00 00 00 00 00 00 00 00 00 00 00 00 00 00 \n");
    zsim::ParamArea area(paramMemory("zcany0"));
    ASSERT_TRUE(area.find(18, 199));
    EXPECT_EQ(area.find(18, 199)->data, std::string("Rear axle\0\0\0\0\0", 14));

    addUser("zcany0", 150, "s3cret");
    r = runTool(Tool::KrovelA, {"-debug", "-pwd150!s3cret", "-data=0102030405060708"});
    EXPECT_EQ(r.code, 0) << r.all;
    EXPECT_TRUE(contains(r.out, "\n-- OK --\nOK\n")) << r.out;
    EXPECT_FALSE(contains(r.all, "s3cret")) << "the password is never printed";
    EXPECT_EQ(zsim::ParamArea(paramMemory("zcany0")).find(1, 150)->data,
              std::string("\1\2\3\4\5\6\7\x08", 8));

    r = runTool(Tool::KrovelA, {"-pwd150!s3cret", "-erase_data"});
    EXPECT_EQ(r.code, 0) << r.all;
    EXPECT_FALSE(zsim::ParamArea(paramMemory("zcany0")).find(1, 150));
}

TEST_F(CommandLine, KrovelAReportsEachFailure) {
    addUser("zcany0", 150, "s3cret");
    // A user outside 100 to 200 has no user data of its own.
    addUser("zcany0", 99, "low-99");
    auto r = runTool(Tool::KrovelA, {"-pwd99!low-99", "-data=0102030405060708"});
    EXPECT_EQ(r.code, -3);
    EXPECT_TRUE(contains(r.out, "Setting user's own data FAILED!\n\n-- ERROR -3 -- \n"
                                "Programming error (-3)\n"))
        << r.out;
    // A wrong password shows in the write.
    r = runTool(Tool::KrovelA, {"-pwd150!wrong!", "-erase_data"});
    EXPECT_EQ(r.code, -3);
    EXPECT_TRUE(contains(r.out, "Error: Download failed (len=0x0, ok=0x1, status=0x4)\n"
                                "Erasing user's own data FAILED!\n"))
        << r.out;
    // With -read the session is not opened, so the commit fails.
    r = runTool(Tool::KrovelA, {"-read", "-pwd150!s3cret", "-adduser160!newone", "-erase_data"});
    EXPECT_EQ(r.code, -3) << r.out;
    // Users are made under the password's user and kept once committed.
    r = runTool(Tool::KrovelA, {"-pwd150!s3cret", "-adduser160!newone", "-erase_data"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(*zsim::paramUserPassword(zsim::ParamArea(paramMemory("zcany0")), 160), "newone");
    // No such card: five tries half a second apart, the message on standard error.
    r = runTool(Tool::KrovelA, {"-C5", "-channel=0", "-name=x"});
    EXPECT_EQ(r.code, -6);
    EXPECT_EQ(r.err, "\nFailed to open zcany device number 5 exclusive\n");
    EXPECT_EQ(r.sleeps, std::vector<uint32_t>(5, 500));
    EXPECT_TRUE(contains(r.out, "Driver communication error (-6)\n"));
}

TEST_F(CommandLine, KrovelBStopsProgrammingOnEveryPathAfterTheOpen) {
    auto r = runTool(Tool::KrovelB, {"-pwd150!abcdef", "-channel=1", "-name=Gearbox"});
    EXPECT_EQ(r.code, -7);
    EXPECT_EQ(r.out, std::string(kBannerB) + "Wrong or missing password; FAILED\n");
    auto commands = requests("zcanl0", 0x80022404u);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().in.substr(4, 4), std::string("\x03\0\0\0", 4));

    r = runTool(Tool::KrovelB, {"-channel=9", "-erase_name"});
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.out,
              std::string(kBannerB) +
                  "Channel index must be set and cannot be larger than 8! E.g. -channel=3\n");

    r = runTool(Tool::KrovelB, {"-R", "-C2", "-channel=1", "-name=x"});
    EXPECT_EQ(r.code, -6);
    EXPECT_EQ(r.out, std::string(kBannerB) + "......ERROR: Could not open handle to device\n");
    EXPECT_EQ(r.sleeps, std::vector<uint32_t>(6, 1000));
}

TEST_F(CommandLine, KrovelBVerifiesAfterTheActionAndStopsAtABadCrc) {
    auto r = runTool(Tool::KrovelB, {"-verify", "-channel=0", "-name=Engine"});
    EXPECT_EQ(r.code, 0) << r.all;
    EXPECT_EQ(r.sleeps, std::vector<uint32_t>{5000});
    EXPECT_TRUE(contains(r.out, "Lenght\tType\tOem Id\tCRC\n0x0e\t0x7b\t0x00c7\t")) << r.out;
    EXPECT_TRUE(contains(r.out, "\tcrc ok\n----------------------------------------------------\n"
                                "[Info: params=11 erased=0 counter=122 highwater=0x00]\n\n"
                                "\n-- OK --\n"))
        << r.out;

    // One stored byte of the serial number changes under its CRC.
    std::string memory = paramMemory("zcanl0");
    auto serial = zsim::ParamArea(memory.substr(0, 0x2000)).find(124, 1);
    ASSERT_TRUE(serial);
    memory[serial->offset + 4] ^= 0x01;
    setParamMemory("zcanl0", memory);
    r = runTool(Tool::KrovelB, {"-verify", "-superspeedy", "-channel=0", "-name=Engine"});
    EXPECT_EQ(r.code, -4);
    EXPECT_TRUE(r.sleeps.empty());
    EXPECT_TRUE(contains(r.out, "0x0a\t0x7c\t0x0001\t"));
    EXPECT_TRUE(contains(r.out, "\tERROR, CRC FAILED\n")) << r.out;
    EXPECT_FALSE(contains(r.out, "-- OK --"));
}

TEST_F(CommandLine, ZcanfParamNeedsACardAndItsInformation) {
    auto r = runTool(Tool::ZcanfParam, {"-list"});
    EXPECT_EQ(r.code, -6);
    EXPECT_EQ(r.err, "\nFailed to open zcanf device index -11 exclusive\n");
    EXPECT_EQ(r.out, "");

    zsim::Faults faults;
    faults.requests.push_back({"zcanf0", "0x80002810", 0, -1});
    ASSERT_TRUE(machine().setFaults(faults));
    r = runTool(Tool::ZcanfParam, {"-C0", "-list"});
    EXPECT_EQ(r.code, -6);
    EXPECT_EQ(r.err, "Cannot get ean.\n");
    ASSERT_TRUE(machine().setFaults({}));

    r = runTool(Tool::ZcanfParam, {"-C0", "-x", "-list"});
    EXPECT_EQ(r.code, -5);
    EXPECT_TRUE(contains(r.out, "Invalid flag: -x\nUsage: \n"));

    r = runTool(Tool::ZcanfParam, {"-C0", "-name=No channel"});
    EXPECT_EQ(r.code, -1);
    EXPECT_TRUE(contains(r.out, "Serial Number:\t0020417\n"
                                "Channel index must be set and cannot be larger than 8!"))
        << r.out;
}

TEST_F(CommandLine, ZcanfParamListsOnlyWithTheRightPassword) {
    auto r = runTool(Tool::ZcanfParam, {"-C0", "-channel=0", "-name=Body"});
    ASSERT_EQ(r.code, 0) << r.all;
    r = runTool(Tool::ZcanfParam, {"-C0", "-list"});
    EXPECT_EQ(r.out, "EAN:\t\t000214-9\nSerial Number:\t0020417\n"
                     "list(  2): 42 6f 64 79 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                     "00 00 00 00 \n\n-- OK --\n");
    ASSERT_TRUE(zplat::setEnv("ZELMAR_ZCANF_PARAM_NAME_PASSWORD", "guess1"));
    r = runTool(Tool::ZcanfParam, {"-C0", "-list"});
    zplat::unsetEnv("ZELMAR_ZCANF_PARAM_NAME_PASSWORD");
    EXPECT_EQ(r.out, "EAN:\t\t000214-9\nSerial Number:\t0020417\n\n-- OK --\n");
}

} // namespace
