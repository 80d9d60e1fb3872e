// The real qutil program, as a user runs it: one run per command line against
// the simulated machine, which keeps the device's state from one run to the
// next; scripts compiled by the real qsc.
#include <gtest/gtest.h>

#include <cstring>

#include "QutilTestSupport.h"
#include "RunProgram.h"
#include "zplat/clock.h"
#include "zplat/dynlib.h"
#include "zplat/files.h"
#include "zplat/paths.h"
#include "zplat/process.h"

namespace {

using qutiltest::kCorvo;
using qutiltest::workFile;

std::string commandLine(const std::string& program, const std::vector<std::string>& args) {
    return commandLineOf(programBesideTests(program), args);
}

// A running program whose output is read as it comes.
using Running = RunningProgram;

// The exit code as the system passes it on: all of it on Windows, its low
// byte on POSIX.
uint32_t systemExitCode(uint32_t code) {
#if defined(_WIN32)
    return code;
#else
    return code & 0xFF;
#endif
}

class Program : public qutiltest::QutilTest {
  protected:
    std::string qutil(const std::vector<std::string>& args, uint32_t* code) {
        Running p;
        EXPECT_TRUE(p.start(commandLine("qutil", args)));
        *code = p.finish();
        return p.output();
    }
    // The output of a run that must succeed, from the argument header on.
    std::string qutilOk(const std::vector<std::string>& args) {
        uint32_t code = 99;
        std::string out = qutil(args, &code);
        EXPECT_EQ(code, 0u) << out;
        size_t at = out.find("Parsing arguments...\n");
        EXPECT_NE(at, std::string::npos) << out;
        return at == std::string::npos ? out : out.substr(at + 21);
    }
    // Compiles a q source with qsc; the container's path.
    std::string compile(const std::string& name, const std::string& source) {
        std::string path = workFile(name + ".q");
        EXPECT_TRUE(zplat::writeFile(path, source));
        Running qsc;
        EXPECT_TRUE(qsc.start(commandLine("qsc", {path})));
        EXPECT_EQ(qsc.finish(), 0u) << qsc.output();
        std::string qxe = workFile(name + ".qxe");
        EXPECT_TRUE(zplat::fileExists(qxe)) << qsc.output();
        return qxe;
    }
    std::string slotBytes(uint32_t slot) {
        zsim::Machine::Lock lock(machine());
        std::string bytes;
        zplat::readFile(zsim::DeviceStore(machine(), kCorvo).slotPath(slot), bytes);
        return bytes;
    }
};

const char* const kScript = "variables {\n"
                            "  int count = 0;\n"
                            "}\n"
                            "on start {\n"
                            "  printf(\"started\\n\");\n"
                            "}\n"
                            "on key 'a' {\n"
                            "  count++;\n"
                            "}\n";

TEST_F(Program, AScriptCompiledByQscIsDownloadedInOneRunAndStartedInTheNext) {
    std::string qxe = compile("counter", kScript);
    std::string container;
    ASSERT_TRUE(zplat::readFile(qxe, container));

    EXPECT_EQ(qutilOk({"-slot=1", "-load", qxe, "-status"}), "status = 1\n\n");
    zsim::DeviceState st = deviceState();
    EXPECT_EQ(st.slots[1].status, zsim::SlotStatus::Loaded);
    EXPECT_EQ(st.slots[1].source, "counter.qxe");
    EXPECT_EQ(slotBytes(1), container); // passed on untouched

    EXPECT_EQ(qutilOk({"-slot=1", "-start", "-status"}), "status = 3\n\n");
    EXPECT_EQ(deviceState().slots[1].status, zsim::SlotStatus::Running);

    EXPECT_EQ(qutilOk({"-slot=1", "-stop", "-unload", "-status"}), "status = 0\n\n");
    EXPECT_EQ(deviceState().slots[1].status, zsim::SlotStatus::Empty);

    // The same container from the device's own file store.
    EXPECT_EQ(qutilOk({"-copyto", qxe, "COUNTER.QXE", "-slot=3", "-loadlocal", "COUNTER.QXE",
                       "-start", "-status"}),
              "status = 3\n\n");
    EXPECT_EQ(slotBytes(3), container);
}

TEST_F(Program, EnvironmentVariablesAreReadAndWrittenAcrossRuns) {
    defineEnvvar("Count", zsim::kEnvvarInt, 4);
    defineEnvvar("Level", zsim::kEnvvarFloat, 4);
    defineEnvvar("Data", zsim::kEnvvarBytes, 4);
    EXPECT_EQ(qutilOk({"-evopen", "Count", "-evsetint", "41", "-evopen", "Level", "-evsetfloat",
                       "-0.5", "-evopen", "Data", "-evsetarray", "[1,2,300]", "-evclose"}),
              "\n");
    zsim::DeviceState st = deviceState();
    EXPECT_EQ(st.findEnvvar("Count")->value, (std::vector<uint8_t>{41, 0, 0, 0}));
    EXPECT_EQ(st.findEnvvar("Data")->value, (std::vector<uint8_t>{1, 2, 44, 0}));
    float level = 0;
    std::memcpy(&level, st.findEnvvar("Level")->value.data(), 4);
    EXPECT_EQ(level, -0.5f);

    // The script's side changes them; the next run reads what it left.
    st.findEnvvar("Count")->value = {0x10, 0x27, 0, 0};
    st.findEnvvar("Data")->value = {'a', 'b', 'c', 0};
    saveDeviceState(st);
    EXPECT_EQ(qutilOk({"-evopen", "Count", "-evgetint", "-evopen", "Level", "-evgetfloat",
                       "-evopen", "Data", "-evgetarray", "4"}),
              "envvar value: 10000\n"
              "envvar value: -0.500000\n"
              "Array: [97,98,99,0]\n"
              "\n");
}

TEST_F(Program, FilesAreCopiedToTheDeviceListedCopiedBackAndDeleted) {
    std::string host = workFile("host.bin");
    std::string back = workFile("back.bin");
    std::string bytes(3000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(zplat::writeFile(host, bytes));

    EXPECT_EQ(qutilOk({"-copyto", host, "LOG1.BIN"}), "\n");
    EXPECT_EQ(qutilOk({"-list"}), "\nFound 1 files on SD Card.\n00  LOG1.BIN\n\n");
    EXPECT_EQ(qutilOk({"-copyfrom", "LOG1.BIN", back}), "\n");
    std::string copied;
    ASSERT_TRUE(zplat::readFile(back, copied));
    EXPECT_EQ(copied, bytes);
    EXPECT_EQ(qutilOk({"-delete", "LOG1.BIN", "-list"}), "\nFound 0 files on SD Card.\n\n");
    EXPECT_TRUE(deviceState().files.empty());
}

TEST_F(Program, TheDeviceModeSetInOneRunIsReadInTheNext) {
    EXPECT_EQ(qutilOk({"-setmode", "1"}), "\n");
    EXPECT_EQ(deviceState().mode, 1u);
    EXPECT_EQ(qutilOk({"-getmode"}), "mode value: 1\n\n");
}

TEST_F(Program, TheExitCodeCountsFailedCallsAndTellsWhereARunStopped) {
    struct Case {
        std::vector<std::string> args;
        uint32_t code;
        const char* summary;
    } cases[] = {
        {{}, 1, "  (**) = First found (leftmost) will be used if more than one.\n\n"},
        {{"-verify"}, 0, "  slot: 0\n\n"},
        {{"-start", "-bogus"}, 2, "Error in Ostrel calls (2 times)\n"},
        {{"-start", "-load"},
         493 * 256 + 1,
         "String not found. Too few args!\n"
         "========================================================\n"
         "Error in Ostrel calls (1 time)\n"
         "Failed at line 493 in .\\qutil\n"},
        {{"-channel=99"}, 392 * 256 + 1, "Failed at line 392 in .\\qutil\n"},
        {{"-logfile"}, 823 * 256, "Failed at line 823 in .\\qutil\n"},
    };
    for (const Case& c : cases) {
        uint32_t code = 0;
        std::string out = qutil(c.args, &code);
        EXPECT_EQ(code, systemExitCode(c.code)) << out;
        std::string end = c.summary;
        EXPECT_TRUE(out.size() >= end.size() && out.substr(out.size() - end.size()) == end) << out;
        EXPECT_EQ(out.rfind("\nZelmar q Utility\n", 0), 0u) << out;
    }
}

TEST_F(Program, AListenOfNoSecondsSubscribesAndUnsubscribes) {
    EXPECT_EQ(qutilOk({"-slot=2", "-listen", "0"}), "Will listen to script slot 2.\n"
                                                    "\n--- Start listening for 0 s\n"
                                                    "\n--- Will stop listening to all script slots."
                                                    "\n--- Stopped listening\n"
                                                    "\n");
}

#if !defined(_WIN32)
// POSIX delivers Ctrl+C as SIGINT. The shell prints its process number and
// then becomes qutil, so the test knows where to send it; standard input is a
// file whose bytes are the keys pressed.
class Signalled : public Program {
  protected:
    bool start(const std::string& arguments, const std::string& keys) {
        std::string input = workFile("keys.txt");
        EXPECT_TRUE(zplat::writeFile(input, keys));
        std::string script = "echo $$; exec '" + programBesideTests("qutil") + "' " + arguments +
                             " < '" + input + "'";
        if (!program_.start("sh -c " + zplat::quoteArgument(script)) || !program_.waitFor("\n"))
            return false;
        pid_ = program_.output().substr(0, program_.output().find('\n'));
        return true;
    }
    void interrupt() {
        zplat::Process kill;
        ASSERT_TRUE(kill.start("sh -c " + zplat::quoteArgument("kill -INT " + pid_)));
        EXPECT_EQ(kill.wait(30000), zplat::WaitResult::Signaled);
    }
    Running program_;
    std::string pid_;
};

TEST_F(Signalled, CtrlCEndsAListenAndTheRunGoesOn) {
    std::string qxe = workFile("s.qxe");
    ASSERT_TRUE(zplat::writeFile(qxe, qutiltest::minimalContainer()));
    ASSERT_TRUE(start("-v -load '" + qxe + "' -start -listen -1 -status", "ab"));
    ASSERT_TRUE(program_.waitFor("\n--- Start listening for -1 s\n")) << program_.output();
    ASSERT_TRUE(program_.waitFor("\n--- Sending key 98 'b'\n")) << program_.output();
    machine().postText(kCorvo, 0, zsim::kTextOutput, "script says 50%\n");
    ASSERT_TRUE(program_.waitFor("script says 50%\n")) << program_.output();
    interrupt();
    EXPECT_EQ(program_.finish(), 0u) << program_.output();
    EXPECT_NE(program_.output().find("script says 50%\n[CTRL+C]\n\n--- Listen aborted."
                                     "\n--- Will stop listening to all script slots."
                                     "\n--- Stopped listening\n"
                                     "07: -status\nstatus = 3\n"),
              std::string::npos)
        << program_.output();
    auto sends = calls("zmScriptSendEvent");
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0].args, "slot=0 type=1 number=97 data=0");
    EXPECT_EQ(sends[1].args, "slot=0 type=1 number=98 data=0");
}

TEST_F(Signalled, CtrlCOutsideAListenEndsTheProgram) {
    ASSERT_TRUE(start("-sleep 3600 -verify", ""));
    ASSERT_TRUE(program_.waitFor("Sleep for 3600 s\n")) << program_.output();
    interrupt();
    EXPECT_EQ(program_.finish(), 130u) << "ended by SIGINT";
    EXPECT_EQ(program_.output().find("Current settings"), std::string::npos);
}
#endif

} // namespace
