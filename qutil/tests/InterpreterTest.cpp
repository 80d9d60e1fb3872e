// The commands run in this process against the simulated machine: what each
// prints, what it leaves on the device, how failures are counted and where a
// run stops.
#include <gtest/gtest.h>

#include <regex>

#include "QutilTestSupport.h"
#include "ostrel32.h"
#include "qutil/CommandInterpreter.h"
#include "zplat/files.h"

namespace {

using qutiltest::QutilTest;
using qutiltest::workFile;

std::string errorText(canStatus status) {
    char text[64] = {};
    canGetErrorText(status, text, sizeof text);
    return text;
}

std::string failed(const std::string& name, canStatus status) {
    return name + " failed " + std::to_string(status) + " (" + errorText(status) + ")\n";
}

// What the commands printed: the output between the argument header and the
// closing line feed of the interpreter.
std::string commandOutput(const std::string& out) {
    const std::string head = "Parsing arguments...\n";
    size_t at = out.find(head);
    return at == std::string::npos ? std::string() : out.substr(at + head.size());
}

std::vector<uint8_t> le32(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}

std::string writeContainer(const std::string& name) {
    std::string path = workFile(name);
    EXPECT_TRUE(zplat::writeFile(path, qutiltest::minimalContainer()));
    return path;
}

using Interpreter = QutilTest;

TEST_F(Interpreter, WithoutArgumentsItPrintsTheBannerAndTheUsageAndEndsWithOne) {
    std::string out;
    EXPECT_EQ(run({}, &out), 1);
    EXPECT_EQ(out.rfind("\nZelmar q Utility\n", 0), 0u) << out;
    size_t usage = out.find("Usage:\n");
    ASSERT_NE(usage, std::string::npos);
    std::string text = out.substr(usage);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 45);
    EXPECT_NE(text.find("\n  -listen S       listen for S seconds. -1 = \"forever\"\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n  -evsetarray A   write array A (\"[m1,m2,...,mn]\", m is 0-255), to "
                        "envvar V\n"),
              std::string::npos);
    EXPECT_NE(text.find("  -logfile fname  save output to fname; used with -listen\n\n"
                        "  Commands are executed from left to right\n"),
              std::string::npos);
    const std::string last = "  (**) = First found (leftmost) will be used if more than one.\n\n";
    EXPECT_TRUE(text.size() > last.size() && text.substr(text.size() - last.size()) == last)
        << text;
    EXPECT_TRUE(calls("canOpenChannel").empty());
}

TEST_F(Interpreter, AMissingOrMalformedValueStopsTheRunAtItsCommand) {
    struct Case {
        std::vector<std::string> args;
        int number;
        const char* message;
    } cases[] = {
        {{"-drvmode"}, 437, "Int not found. Too few args!\n"},
        {{"-drvmode", "x", "1"}, 437, "Bad format\n"},
        {{"-drvmode", "1"}, 441, "Int not found. Too few args!\n"},
        {{"-drvmode", "1", "-verify"}, 441, "Bad format\n"}, // a value is the next argument
        {{"-drvmode", "1", "2x"}, 441, "Bad format\n"},
        {{"-loadlocal"}, 483, "String not found. Too few args!\n"},
        {{"-load"}, 493, "String not found. Too few args!\n"},
        {{"-copyto", "a"}, 515, "String not found. Too few args!\n"},
        {{"-copyfrom"}, 527, "String not found. Too few args!\n"},
        {{"-delete"}, 537, "String not found. Too few args!\n"},
        {{"-sendkey", "1.5"}, 566, "Bad format\n"},
        {{"-listen"}, 584, "Int not found. Too few args!\n"},
        {{"-evopen"}, 647, "String not found. Too few args!\n"},
        {{"-evsetint", "0x10"}, 672, "Bad format\n"},
        {{"-evsetfloat"}, 691, "Float not found. Too few args!\n"},
        {{"-evsetfloat", "1,5"}, 691, "Bad format\n"},
        {{"-evsetarray"}, 711, "Array not found. Too few args.\n"},
        {{"-evsetarray", "[1,2"}, 711, "Oops. No ending '\"' found.\n"},
        {{"-evgetarray"}, 724, "Int not found. Too few args!\n"},
        {{"-evgetarray", "1025"}, 724, "Array length out of range: 0 to 1024 bytes.\n"},
        {{"-ioset"}, 749, "Int not found. Too few args!\n"},
        {{"-setmode", ""}, 785, "Bad format\n"},
        {{"-sleep"}, 813, "Int not found. Too few args!\n"},
        {{"-logfile"}, 823, "Error: No logfile specified after '-logfile'\n"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string>& args = c.args;
        std::string out;
        EXPECT_EQ(run(args, &out), c.number * 256) << args[0];
        std::string expected = std::string(c.message) +
                               "========================================================\n"
                               "Failed at line " +
                               std::to_string(c.number) + " in .\\qutil\n";
        EXPECT_EQ(commandOutput(out), expected) << args[0];
    }
    // A stop leaves the channel as it is: nothing after the stop runs.
    EXPECT_TRUE(calls("canClose").empty());
}

TEST_F(Interpreter, AStopKeepsTheFailuresCountedBeforeIt) {
    std::string out;
    EXPECT_EQ(run({"-start", "-sendkey"}, &out), 566 * 256 + 1);
    EXPECT_EQ(commandOutput(out), failed("zmScriptStart", canERR_SCRIPTSTATE) +
                                      "Int not found. Too few args!\n"
                                      "========================================================\n"
                                      "Error in Ostrel calls (1 time)\n"
                                      "Failed at line 566 in .\\qutil\n");
}

TEST_F(Interpreter, ALogFileThatCannotBeOpenedStopsTheRun) {
    std::string out;
    std::string dir = qutiltest::workDirectory();
    EXPECT_EQ(run({"-logfile", dir, "-verify"}, &out), 830 * 256);
    EXPECT_NE(out.find("Error: Could not create file '" + dir + "'\n"), std::string::npos);
    EXPECT_EQ(out.find("Current settings"), std::string::npos);
}

TEST_F(Interpreter, FailedCallsAreReportedAndCountedWhileTheRunGoesOn) {
    std::string out;
    EXPECT_EQ(run({"-start", "-stop", "-evgetint", "-bogus%s", "-verify"}, &out), 4);
    EXPECT_EQ(commandOutput(out), failed("zmScriptStart", canERR_SCRIPTSTATE) +
                                      failed("zmScriptStop", canERR_SCRIPTSTATE) +
                                      failed("zmScriptEnvvarGetInt", canERR_BADHANDLE) +
                                      "envvar value: 0\n"
                                      "Unknown! '-bogus%s'\n"
                                      "Current settings:\n  verbose: 0\n  channel: 0\n  slot: 0\n"
                                      "\n"
                                      "========================================================\n"
                                      "Error in Ostrel calls (4 times)\n");
    EXPECT_EQ(calls("canClose").size(), 1u);
}

TEST_F(Interpreter, InjectedDeviceFaultsAreReportedWithTheLibrarysText) {
    writeContainer("s.qxe");
    injectFault("zmScriptStart");
    injectFault("canClose");
    std::string out;
    EXPECT_EQ(run({"-load", workFile("s.qxe"), "-start"}, &out), 2);
    EXPECT_EQ(commandOutput(out), failed("zmScriptStart", canERR_DRIVER) + "\n" +
                                      failed("canClose", canERR_DRIVER) +
                                      "========================================================\n"
                                      "Error in Ostrel calls (2 times)\n");
}

TEST_F(Interpreter, TheLeftmostChannelArgumentChoosesTheChannel) {
    std::string out;
    EXPECT_EQ(run({"-v", "-channel=1", "-channel=2", "-verify"}, &out), 0);
    EXPECT_NE(out.find("Zelmar Corvo Duo #10234 (channel 1) opened\n\nParsing arguments...\n"
                       "01: -v\nIgnored\n02: -channel=1\nIgnored\n03: -channel=2\nIgnored\n"
                       "04: -verify\nCurrent settings:\n  verbose: 1\n  channel: 1\n"),
              std::string::npos)
        << out;
    auto opens = calls("canOpenChannel");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].target, "channel 1");

    EXPECT_EQ(run({"-channel=1x"}, &out), 1);
    EXPECT_NE(out.find("(channel 0) opened"), std::string::npos);
    EXPECT_NE(out.find("Unknown! '-channel=1x'\n"), std::string::npos);
}

TEST_F(Interpreter, AChannelThatCannotBeOpenedEndsTheRunAtOnce) {
    std::string out;
    EXPECT_EQ(run({"-channel=99", "-verify"}, &out), 392 * 256 + 1);
    EXPECT_NE(out.find(failed("canOpenChannel", canERR_NOSUCHCHANNEL) +
                       "========================================================\n"
                       "Error in Ostrel calls (1 time)\n"
                       "Failed at line 392 in .\\qutil\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Parsing arguments"), std::string::npos);
}

TEST_F(Interpreter, SilentRunsPrintNothingButTheScriptStatus) {
    std::string out;
    EXPECT_EQ(run({"-s", "-list"}, &out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(calls("zmFileGetCount").size(), 1u);

    writeContainer("s.qxe");
    EXPECT_EQ(run({"-load", workFile("s.qxe"), "-s", "-status", "-start", "-status"}, &out), 0);
    EXPECT_EQ(out, "status = 1\nstatus = 3\n");
}

TEST_F(Interpreter, ScriptsAreLoadedStartedStoppedAndUnloadedInTheChosenSlot) {
    std::string path = writeContainer("s.qxe");
    std::string out;
    EXPECT_EQ(run({"-slot=2", "-status", "-load", path, "-status", "-start", "-status"}, &out), 0);
    EXPECT_EQ(commandOutput(out), "status = 0\nstatus = 1\nstatus = 3\n\n");
    zsim::DeviceState st = deviceState();
    EXPECT_EQ(st.slots[2].status, zsim::SlotStatus::Running);
    EXPECT_EQ(st.slots[2].source, "s.qxe");
    EXPECT_EQ(st.slots[0].status, zsim::SlotStatus::Empty);

    EXPECT_EQ(run({"-slot=2", "-stop", "-status", "-forcestop", "-unload", "-status"}, &out), 0);
    EXPECT_EQ(commandOutput(out), "status = 1\nstatus = 0\n\n");
    EXPECT_EQ(deviceState().slots[2].status, zsim::SlotStatus::Empty);

    // A container already on the device's file store.
    {
        zsim::Machine::Lock lock(machine());
        ASSERT_EQ(zsim::DeviceStore(machine(), qutiltest::kCorvo)
                      .putFile("START.QXE", qutiltest::minimalContainer()),
                  zsim::StoreResult::Ok);
    }
    EXPECT_EQ(run({"-slot=3", "-loadlocal", "START.QXE", "-loadlocal", "NONE.QXE"}, &out), 1);
    EXPECT_EQ(commandOutput(out), failed("zmScriptLoadFileOnDevice", canERR_FILENOTFOUND) +
                                      "\n"
                                      "========================================================\n"
                                      "Error in Ostrel calls (1 time)\n");
    EXPECT_EQ(deviceState().slots[3].status, zsim::SlotStatus::Loaded);
}

TEST_F(Interpreter, EnvironmentVariablesAreReadAndWrittenThroughTheLastOpenedHandle) {
    defineEnvvar("Speed", zsim::kEnvvarInt, 4);
    defineEnvvar("Gain", zsim::kEnvvarFloat, 4);
    defineEnvvar("Blob", zsim::kEnvvarBytes, 8, {9, 9, 9, 9, 9, 9, 9, 9});
    std::string out;
    EXPECT_EQ(run({"-evopen", "Speed", "-evsetint", "-5", "-evgetint", "-evopen", "Gain",
                   "-evsetfloat", "2.5", "-evgetfloat", "-evopen", "Blob", "-evsetarray",
                   "[1,2,300]", "-evgetarray", "5", "-evclose"},
                  &out),
              0);
    EXPECT_EQ(commandOutput(out), "envvar value: -5\n"
                                  "envvar value: 2.500000\n"
                                  "Array: [1,2,44,9,9]\n"
                                  "\n");
    zsim::DeviceState st = deviceState();
    EXPECT_EQ(st.findEnvvar("Speed")->value, le32(-5));
    EXPECT_EQ(st.findEnvvar("Blob")->value, (std::vector<uint8_t>{1, 2, 44, 9, 9, 9, 9, 9}));
    float gain = 0;
    std::memcpy(&gain, st.findEnvvar("Gain")->value.data(), 4);
    EXPECT_EQ(gain, 2.5f);

    // A text gives its bytes and a zero; a zero length reads nothing.
    EXPECT_EQ(run({"-evopen", "Blob", "-evsetarray", "abc", "-evgetarray", "0"}, &out), 0);
    EXPECT_EQ(commandOutput(out), "Array: []\n\n");
    EXPECT_EQ(deviceState().findEnvvar("Blob")->value,
              (std::vector<uint8_t>{97, 98, 99, 0, 9, 9, 9, 9}));
}

TEST_F(Interpreter, EnvironmentVariableFailuresAreCounted) {
    defineEnvvar("Speed", zsim::kEnvvarInt, 4);
    std::string out;
    // No such variable; then a float call on an int variable; closing a
    // handle twice.
    EXPECT_EQ(run({"-v", "-evopen", "Nope", "-evopen", "Speed", "-evgetfloat", "-evclose",
                   "-evclose", "-evsetarray", std::string(1024, 'x')},
                  &out),
              711 * 256 + 3);
    EXPECT_NE(out.find("envvar name: Nope, type: 0, size: 0, handle: -32\n" +
                       failed("zmScriptEnvvarOpen", canERR_NOENVVAR)),
              std::string::npos)
        << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("envvar name: Speed, type: 1, size: 4, "
                                                  "handle: [0-9]+\n")))
        << out;
    EXPECT_NE(
        out.find(failed("zmScriptEnvvarGetFloat", canERR_ENVVARTYPE) + "envvar value: 0.000000\n"),
        std::string::npos);
    EXPECT_NE(out.find(failed("zmScriptEnvvarClose", canERR_BADHANDLE)), std::string::npos);
    EXPECT_NE(out.find("Array too long: at most 1024 bytes.\n"), std::string::npos);
}

TEST_F(Interpreter, FilesAreCopiedToAndFromTheDeviceListedAndDeleted) {
    std::string host = workFile("host.bin");
    std::string back = workFile("back.bin");
    std::string bytes("\x01\x02\x00\xff data", 9);
    ASSERT_TRUE(zplat::writeFile(host, bytes));
    std::string out;
    EXPECT_EQ(run({"-copyto", host, "DATA.BIN", "-copyto", host, "B.TXT", "-list", "-copyfrom",
                   "data.bin", back, "-delete", "DATA.BIN", "-list"},
                  &out),
              0);
    EXPECT_EQ(commandOutput(out), "\nFound 2 files on SD Card.\n"
                                  "00  DATA.BIN\n"
                                  "01  B.TXT\n"
                                  "\nFound 1 files on SD Card.\n"
                                  "00  B.TXT\n"
                                  "\n");
    std::string copied;
    ASSERT_TRUE(zplat::readFile(back, copied));
    EXPECT_EQ(copied, bytes);
    EXPECT_EQ(deviceState().files, std::vector<std::string>{"B.TXT"});

    EXPECT_EQ(run({"-copyto", workFile("absent"), "X.BIN", "-copyfrom", "NONE.BIN", back, "-delete",
                   "NONE.BIN"},
                  &out),
              3);
    EXPECT_EQ(commandOutput(out), failed("zmFileCopyToDevice", canERR_FILENOTFOUND) +
                                      failed("zmFileCopyFromDevice", canERR_FILENOTFOUND) +
                                      failed("zmFileDelete", canERR_FILENOTFOUND) + "\n" +
                                      "========================================================\n"
                                      "Error in Ostrel calls (3 times)\n");
}

TEST_F(Interpreter, AFailedFileCountIsCountedAndAFailedNameStillPrintsItsRow) {
    std::string out;
    injectFault("zmFileGetCount", 0, 1);
    EXPECT_EQ(run({"-list"}, &out), 1);
    EXPECT_EQ(commandOutput(out), "\n========================================================\n"
                                  "Error in Ostrel calls (1 time)\n");

    {
        zsim::Machine::Lock lock(machine());
        zsim::DeviceStore store(machine(), qutiltest::kCorvo);
        ASSERT_EQ(store.putFile("A.BIN", "a"), zsim::StoreResult::Ok);
        ASSERT_EQ(store.putFile("B.BIN", "b"), zsim::StoreResult::Ok);
    }
    injectFault("zmFileGetName", 0, 1);
    EXPECT_EQ(run({"-list"}, &out), 1);
    EXPECT_EQ(commandOutput(out), "\nFound 2 files on SD Card.\n" +
                                      failed("zmFileGetName", canERR_DRIVER) +
                                      "00  \n"
                                      "01  B.BIN\n"
                                      "\n"
                                      "========================================================\n"
                                      "Error in Ostrel calls (1 time)\n");
}

TEST_F(Interpreter, DeviceModePortsQueuesAndTimes) {
    std::string out;
    EXPECT_EQ(run({"-setmode", "1", "-getmode", "-ioport=2", "-ioset", "7", "-ioget", "-flush",
                   "-drvmode", "1", "0", "-sleep", "0", "-tstart", "-tstop"},
                  &out),
              0);
    EXPECT_TRUE(std::regex_match(commandOutput(out), std::regex("mode value: 1\n"
                                                                "Setting port 2 to 7\\.\\.\\. "
                                                                "Getting port 2\\.\\.\\. val= 7\n"
                                                                "Flush queues:\n  TX:0\n  RX:0\n"
                                                                "Setting linemode:1, resnet:0\n"
                                                                "Sleep for 0 s\n"
                                                                "Total time: [0-9]+ ms\n"
                                                                "\n")))
        << out;
    zsim::DeviceState st = deviceState();
    EXPECT_EQ(st.mode, 1u);
    EXPECT_EQ(st.ioPorts[2], 7);

    EXPECT_EQ(run({"-setmode", "5", "-ioport=9", "-ioget"}, &out), 2);
    EXPECT_EQ(commandOutput(out), failed("zmDeviceSetMode", canERR_BADARG) + "Getting port 9... " +
                                      failed("canIoCtl(canIOCTL_GET_USER_IOPORT)", canERR_BADARG) +
                                      "val= 0\n\n"
                                      "========================================================\n"
                                      "Error in Ostrel calls (2 times)\n");
}

TEST_F(Interpreter, DevicesListsEveryChannelByName) {
    std::string out;
    EXPECT_EQ(run({"-devices"}, &out), 0);
    EXPECT_EQ(commandOutput(out), "Channel\t Name\n"
                                  "--------------------------------------------------------\n"
                                  "0\t Zelmar Corvo Duo #10234 (channel 0)\n"
                                  "1\t Zelmar Corvo Duo #10234 (channel 1)\n"
                                  "2\t Zelmar Corvo FD Duo #20417 (channel 0)\n"
                                  "3\t Zelmar Corvo FD Duo #20417 (channel 1)\n"
                                  "4\t Zelmar Tallix Logger #30561 (channel 0)\n"
                                  "5\t Zelmar Tallix Logger #30561 (channel 1)\n"
                                  "6\t Virtual CAN (channel 0)\n"
                                  "7\t Virtual CAN (channel 1)\n"
                                  "8\t Zelmar Corvo Solo R #11872 (channel 0)\n"
                                  "9\t Zelmar Brisl Light #40233 (channel 0)\n"
                                  "10\t Zelmar Brisl Light R #40871 (channel 0)\n"
                                  "\n");
}

TEST_F(Interpreter, VeryVerboseRunsEchoEveryCallWithItsArguments) {
    std::string path = writeContainer("s.qxe");
    defineEnvvar("Speed", zsim::kEnvvarInt, 4, le32(12));
    std::string out;
    EXPECT_EQ(
        run({"-v",       "-v",      "-slot=1", "-load",      path,      "-start",   "-sendkey",
             "65",       "-status", "-stop",   "-forcestop", "-unload", "-setmode", "1",
             "-getmode", "-evopen", "Speed",   "-evsetint",  "3",       "-evgetint"},
            &out),
        0);
    const char* echoes[] = {
        "canOpenChannel(0, 32)\n",
        "03: -slot=1\n04: -load\n05: (String) ",
        "zmScriptStart(0, 1)\n",
        "08: (int) 65\nzmScriptSendEvent(0, 1, 1, 65, 0)\n",
        "zmScriptStatus(0, 1, ...)\nstatus = 3\n",
        "zmScriptStop(0, 1, normal)\n",
        "zmScriptStop(0, 1, forced)\n",
        "zmScriptUnload(0, 1)\n",
        "zmDeviceSetMode(1)\n",
        "zmDeviceGetMode(1)\nmode value: 1\n",
        "zmScriptEnvvarOpen(0, 5, 1, 4) -> ",
        "zmScriptEnvvarGetInt(",
        "canClose(0)\ncanUnloadLibrary()\n",
    };
    for (const char* e : echoes)
        EXPECT_NE(out.find(e), std::string::npos) << e << "\n--- in ---\n" << out;
    EXPECT_NE(out.find("zmScriptLoadFile(0, 1, " + path + ")\n"), std::string::npos);
    EXPECT_TRUE(std::regex_search(out, std::regex("zmScriptEnvvarSetInt\\([0-9]+, 3\\)\n")));
    EXPECT_TRUE(std::regex_search(out, std::regex("zmScriptEnvvarGetInt\\([0-9]+, 3\\)\n")));

    // One -v shows the arguments but none of the echoes.
    EXPECT_EQ(run({"-v", "-status"}, &out), 0);
    EXPECT_NE(out.find("02: -status\nstatus = 0\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("canOpenChannel("), std::string::npos);
}

TEST_F(Interpreter, HelpArgumentsAreIgnoredInTheRunAndShowTheUsageAfterIt) {
    std::string out;
    EXPECT_EQ(run({"-h", "-verify"}, &out), 0);
    size_t settings = out.find("Current settings:");
    ASSERT_NE(settings, std::string::npos);
    EXPECT_NE(out.find("\nUsage:\n", settings), std::string::npos);
    EXPECT_EQ(out.find("Ignored"), std::string::npos);
}

TEST_F(Interpreter, TheLogFileGetsEveryShownLineUpToTheEndOfTheNextListen) {
    std::string log = workFile("log.txt");
    ASSERT_TRUE(zplat::writeFile(log, "earlier\n"));
    std::string out;
    EXPECT_EQ(run({"-logfile", log, "-verify", "-status", "-listen", "0", "-verify"}, &out), 0);
    std::string text;
    ASSERT_TRUE(zplat::readFile(log, text));
    EXPECT_EQ(text, "earlier\n"
                    "--- Logging to file '" +
                        log +
                        "'\n"
                        "Current settings:\n  verbose: 0\n  channel: 0\n  slot: 0\n"
                        "Will listen to script slot 0.\n"
                        "\n--- Start listening for 0 s\n"
                        "\n--- Will stop listening to all script slots."
                        "\n--- Stopped listening\n");
    // The status line went to standard output only.
    EXPECT_NE(out.find("status = 0\n"), std::string::npos);

    // A second -logfile replaces the first.
    std::string other = workFile("back.bin");
    EXPECT_EQ(run({"-logfile", log, "-logfile", other, "-verify"}, &out), 0);
    std::string before = text;
    ASSERT_TRUE(zplat::readFile(log, text));
    EXPECT_EQ(text, before + "--- Logging to file '" + log + "'\n");
    std::string second;
    ASSERT_TRUE(zplat::readFile(other, second));
    EXPECT_EQ(second.rfind("--- Logging to file '" + other + "'\nCurrent settings:\n", 0), 0u);
}

} // namespace
