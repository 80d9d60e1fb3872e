// The control tool, run as its users run it.
#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "zplat/device.h"
#include "zplat/files.h"
#include "zplat/paths.h"

namespace {

using simtest::runProgram;
using simtest::SimTest;

class Tool : public SimTest {
  protected:
    std::string zsim(const std::vector<std::string>& args, uint32_t expectedCode = 0) {
        uint32_t code = 99;
        std::string out = runProgram("zsim", args, &code);
        EXPECT_EQ(code, expectedCode) << out;
        return out;
    }
    static bool has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};

TEST_F(Tool, UsageAndUnknownCommands) {
    EXPECT_TRUE(has(zsim({}, 2), "Usage: zsim [--dir DIR] COMMAND"));
    EXPECT_TRUE(has(zsim({"--help"}), "fault request DEVICE KEY"));
    EXPECT_TRUE(has(zsim({"juggle"}, 2), "zsim: unknown command juggle"));
    EXPECT_TRUE(has(zsim({"frame", "0"}, 2), "frame needs BUS ID [DATA]"));
    EXPECT_TRUE(has(zsim({"show", "nothing"}, 1), "zsim: no device nothing"));
}

TEST_F(Tool, SetupAndShowDescribeTheMachine) {
    std::string setup = zsim({"setup", "--reset"});
    EXPECT_TRUE(has(setup, ": 7 devices, 2 buses")) << setup;
    std::string show = zsim({"show", "zcany0"});
    EXPECT_TRUE(has(show, "Device zcany0: Zelmar Corvo Duo (hardware type 40)")) << show;
    EXPECT_TRUE(has(show, "serial 10234, EAN 59-32100-00101-2, firmware 4.2.118")) << show;
    EXPECT_TRUE(has(show, "channel b: library channel 1, bus 1, 500000 bit/s")) << show;
    EXPECT_TRUE(has(show, "slot 3: empty")) << show;
    EXPECT_FALSE(has(show, "zcanf0"));
    std::string all = zsim({"show"});
    EXPECT_TRUE(has(all, "Device virtual0: Virtual CAN")) << all;
    EXPECT_TRUE(has(all, "Faults: none")) << all;
    EXPECT_TRUE(has(zsim({"hardware"}), "[device zcany1]\ndriver = zcany\ncard = 1\n"));
}

TEST_F(Tool, SetupTakesAHardwareFileAndRefusesABadOne) {
    std::string dir = simtest::machineDirectory();
    std::string small = zplat::joinPath(dir, "small.txt");
    ASSERT_TRUE(zplat::writeFile(small, "[device solo]\ndriver = zcanl\ncard = 3\nchannels = 1\n"
                                        "product = Solo\n"));
    std::string bad = zplat::joinPath(dir, "bad.txt");
    ASSERT_TRUE(zplat::writeFile(bad, "[device solo]\nchannels = 1\nwings = 2\n"));
    EXPECT_TRUE(has(zsim({"setup", "--hardware", bad}, 1), "line 3: unknown key wings"));
    EXPECT_TRUE(has(zsim({"setup", "--hardware", small}), ": 1 devices, 1 buses"));
    EXPECT_TRUE(has(zsim({"show"}), "paths \\\\.\\zcanl3.info"));
    // Another folder is another machine.
    std::string other = zplat::joinPath(dir, "other");
    EXPECT_TRUE(has(zsim({"--dir", other, "setup"}), "Machine in "));
    EXPECT_TRUE(has(zsim({"--dir", other, "show"}), "Device zcany0"));
}

TEST_F(Tool, EnvironmentVariablesAreDefinedSetAndRemoved) {
    zsim({"envvar", "define", "zcany0", "Speed", "int"});
    zsim({"envvar", "define", "zcany0", "Ratio", "float"});
    zsim({"envvar", "define", "zcany0", "Label", "bytes", "4"});
    zsim({"envvar", "set", "zcany0", "Speed", "-42"});
    zsim({"envvar", "set", "zcany0", "Ratio", "0.25"});
    zsim({"envvar", "set", "zcany0", "Label", "[1,2,255]"});
    EXPECT_EQ(zsim({"envvar", "get", "zcany0", "Speed"}), "-42\n");
    EXPECT_EQ(zsim({"envvar", "get", "zcany0", "Ratio"}), "0.25\n");
    EXPECT_EQ(zsim({"envvar", "get", "zcany0", "Label"}), "[01 02 FF 00]\n");
    zsim({"envvar", "set", "zcany0", "Label", "ab"});
    EXPECT_EQ(zsim({"envvar", "get", "zcany0", "Label"}), "[61 62 00 00]\n");
    struct Bad {
        std::vector<std::string> args;
        const char* error;
    } bad[] = {
        {{"envvar", "set", "zcany0", "Speed", "12x"}, "bad value for int Speed"},
        {{"envvar", "set", "zcany0", "Label", "[1,256]"}, "bad value for bytes Label"},
        {{"envvar", "set", "zcany0", "Label", "abcde"}, "bad value for bytes Label"},
        {{"envvar", "define", "zcany0", "Speed", "int"}, "Speed is defined already"},
        {{"envvar", "define", "zcany0", "9lives", "int"}, "bad name 9lives"},
        {{"envvar", "define", "zcany0", "Big", "bytes", "5000"}, "bytes need a size"},
        {{"envvar", "get", "zcany0", "Nothing"}, "zcany0 has no variable Nothing"},
        {{"envvar", "list", "zcany1"}, "zcany1 runs no scripts"},
    };
    for (const Bad& b : bad)
        EXPECT_TRUE(has(zsim(b.args, 1), b.error)) << b.error;
    zsim({"envvar", "remove", "zcany0", "Ratio"});
    EXPECT_EQ(zsim({"envvar", "list", "zcany0"}), "Speed int 4 -42\nLabel bytes 4 [61 62 00 00]\n");
}

TEST_F(Tool, FaultsAreSetListedAndCleared) {
    zsim({"fault", "busoff", "zcany0", "b"});
    zsim({"fault", "missing", "zcanf0"});
    zsim({"fault", "request", "zcany1", "0x80022428", "31", "--count", "2"});
    zsim({"fault", "request", "zcany0", "zmScriptStart"});
    EXPECT_EQ(zsim({"fault", "list"}),
              "busoff zcany0 b\nmissing zcanf0\nrequest zcany1 0x80022428 31 2\n"
              "request zcany0 zmScriptStart 0 -1\n");
    EXPECT_TRUE(machine().busOff(deviceIndex("zcany0"), 1));
    EXPECT_TRUE(has(zsim({"show", "zcanf0"}), "MISSING"));
    zsim({"fault", "clear", "busoff", "zcany0", "b"});
    zsim({"fault", "clear", "request", "zcany1", "0x80022428"});
    EXPECT_EQ(zsim({"fault", "list"}), "missing zcanf0\nrequest zcany0 zmScriptStart 0 -1\n");
    zsim({"fault", "clear"});
    EXPECT_EQ(zsim({"fault", "list"}), "");
    EXPECT_TRUE(has(zsim({"fault", "busoff", "zcany0", "c"}, 2), "needs DEVICE LETTER"));
    EXPECT_TRUE(has(zsim({"fault", "sneeze", "zcany0"}, 2), "unknown fault sneeze"));
}

TEST_F(Tool, TheLogShowsRequestsNewestLastWithTheirBytes) {
    zplat::DeviceHandle h =
        zplat::openDevice("\\\\.\\zcanf0.info", zplat::kDeviceRead | zplat::kDeviceWrite, 3);
    ASSERT_NE(h, zplat::kInvalidDevice);
    std::string record(128, '\0');
    uint32_t n = 0;
    ASSERT_TRUE(zplat::deviceIoControl(h, 0x80002810, record.data(), 128, record.data(), 128, &n));
    zplat::closeDevice(h);
    std::string log = zsim({"log", "--tail", "2"});
    std::string lines[2];
    size_t eol = log.find('\n');
    lines[0] = log.substr(0, eol);
    lines[1] = log.substr(eol + 1);
    EXPECT_TRUE(has(lines[0], "zcanf0 ioctl 0x80002810 \\\\.\\zcanf0.info in[128]=0000")) << log;
    EXPECT_TRUE(has(lines[0], " out[128]=4921000021930500") && has(lines[0], " -> ok 128")) << log;
    EXPECT_TRUE(has(lines[1], "zcanf0 close close \\\\.\\zcanf0.info -> ok\n")) << log;
    zsim({"log", "--clear"});
    EXPECT_EQ(zsim({"log"}), "");
}

TEST_F(Tool, FramesAndTextsNeedARealBusAndSlot) {
    EXPECT_TRUE(has(zsim({"frame", "5", "0x1"}, 1), "no bus 5"));
    EXPECT_TRUE(has(zsim({"frame", "0", "0x800"}, 1), "bad identifier 0x800"));
    EXPECT_TRUE(has(zsim({"frame", "0", "0x800", "--ext", "112233445566778899"}, 1), "bad data"));
    EXPECT_TRUE(has(zsim({"frame", "zcany0:c", "1"}, 1), "no channel zcany0:c"));
    EXPECT_TRUE(has(zsim({"text", "zcany0", "4", "hi"}, 1), "bad slot 4"));
    EXPECT_TRUE(has(zsim({"text", "virtual0", "0", "hi"}, 1), "virtual0 runs no scripts"));
    zsim({"text", "zcany0", "system", "booted", "--debug"});
    // The frame stays on the bus while this process keeps the machine open.
    zsim({"frame", "zcany0:b", "0x1ABCDEF", "0102", "--ext"});
    std::string frames = zsim({"frames", "1", "--count", "1"});
    EXPECT_TRUE(has(frames, " 0x1ABCDEF ext [2] 01 02 (zsim)\n")) << frames;
}

} // namespace
