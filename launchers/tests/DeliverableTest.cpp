// devconf_cpl loaded by its file name and called through its exports, as the
// Control Panel and the installer call it; zcanconf_shell run as a program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "ControlPanel.h"
#include "LaunchCapture.h"
#include "RegistrySandbox.h"
#include "zplat/api.h"
#include "zplat/clock.h"
#include "zplat/dynlib.h"
#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/lasterror.h"
#include "zplat/paths.h"

namespace launchers {
namespace {

using test::LaunchCapture;
using test::RegistrySandbox;

using CPlAppletFn = int32_t(ZK_STDCALL*)(void*, uint32_t, intptr_t, intptr_t);
using XpSetupFn = int32_t(ZK_STDCALL*)(void*, void*, char*, int);

class Applet : public ::testing::Test {
  protected:
    void SetUp() override {
        library_ = zplat::loadLibrary(zplat::joinPath(zplat::programDirectory(), DEVCONF_CPL_FILE));
        ASSERT_NE(library_, nullptr) << "last error " << zplat::getLastError();
        cplApplet_ = reinterpret_cast<CPlAppletFn>(zplat::findSymbol(library_, "CPlApplet"));
        xpSetup_ = reinterpret_cast<XpSetupFn>(zplat::findSymbol(library_, "XpSetup"));
        ASSERT_NE(cplApplet_, nullptr);
        ASSERT_NE(xpSetup_, nullptr);
    }
    void TearDown() override {
        if (library_)
            zplat::freeLibrary(library_);
    }
    void* library_ = nullptr;
    CPlAppletFn cplApplet_ = nullptr;
    XpSetupFn xpSetup_ = nullptr;
};

TEST_F(Applet, AnswersTheControlPanelsMessages) {
    // The host's order: initialise, count, ask (the new way first), then stop and exit.
    EXPECT_EQ(cplApplet_(nullptr, kCplInit, 0, 0), 1);
    EXPECT_EQ(cplApplet_(nullptr, kCplGetCount, 0, 0), 1);

    NewCplInfo newInfo;
    std::memset(&newInfo, 0x5C, sizeof newInfo);
    NewCplInfo untouched = newInfo;
    EXPECT_EQ(cplApplet_(nullptr, kCplNewInquire, 0, reinterpret_cast<intptr_t>(&newInfo)), 0);
    EXPECT_EQ(std::memcmp(&newInfo, &untouched, sizeof newInfo), 0);

    CplInfo info;
    std::memset(&info, 0xAA, sizeof info);
    EXPECT_EQ(cplApplet_(nullptr, kCplInquire, 0, reinterpret_cast<intptr_t>(&info)), 0);
    const unsigned char expected[16] = {1, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&info, expected, sizeof expected), 0);

    EXPECT_EQ(cplApplet_(nullptr, kCplSelect, 0, 0), 1);
    EXPECT_EQ(cplApplet_(nullptr, 0, 0, 0), 1);
    EXPECT_EQ(cplApplet_(nullptr, 9, 0, 0), 1);
    EXPECT_EQ(cplApplet_(nullptr, kCplStop, 0, 0), 1);
    EXPECT_EQ(cplApplet_(nullptr, kCplExit, 0, 0), 0);
}

#if !defined(_WIN32)
// On Linux the library shares the platform layer with this program, so the
// registry file and the start and message-box hooks reach it. (On Windows the
// applet would use the real registry key of the machine and show a real box.)

TEST_F(Applet, DoubleClickReadsTheInstallFolderFromTheRegistry) {
    RegistrySandbox registry;
    {
        LaunchCapture capture;
        EXPECT_EQ(cplApplet_(nullptr, kCplDblClk, 0, 0), 0);
        EXPECT_TRUE(capture.starts.empty());
        ASSERT_EQ(capture.boxes.size(), 1u);
        EXPECT_EQ(capture.boxes[0].text,
                  "The configuration program could not be started. Try to reinstall the driver.");
    }
    registry.setInstallDirString("/opt/zelmar/driver");
    {
        LaunchCapture capture;
        EXPECT_EQ(cplApplet_(nullptr, kCplDblClk, 0, 0), 0);
        ShellRequest expected{"open", "/opt/zelmar/driver/devconf.exe", "", "/opt/zelmar/driver",
                              1};
        EXPECT_EQ(capture.starts, std::vector<ShellRequest>{expected});
        EXPECT_TRUE(capture.boxes.empty());
    }
}

TEST_F(Applet, XpSetupFilesTheAppletUnderItsCategory) {
    RegistrySandbox registry;
    char commandLine[] = "";
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(xpSetup_(nullptr, nullptr, commandLine, 1), 0);
        zplat::RegKey key;
        ASSERT_TRUE(key.open(zplat::RegRoot::LocalMachine,
                             "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\"
                             "Extended Properties\\{305CA226-D286-468e-B848-2B2E8E697B74} 2"));
        EXPECT_EQ(key.valueNames(), std::vector<std::string>{"%SystemRoot%\\system32\\zelmar.cpl"});
        uint32_t number = 0;
        ASSERT_TRUE(key.readDword("%SystemRoot%\\system32\\zelmar.cpl", number));
        EXPECT_EQ(number, 2u);
    }
}

// Runs zcanconf_shell with the given argument words (already quoted for the
// shell) and returns its exit code; standard error goes to errFile.
int runShellLauncher(const std::string& args, const std::string& errFile) {
    std::string command =
        std::string("'") + ZCANCONF_SHELL_PATH + "' " + args + " 2>'" + errFile + "'";
    int status = std::system(command.c_str());
    return (status & 0x7F) == 0 ? (status >> 8) & 0xFF : -1;
}

TEST(ShellLauncher, ShowsTheErrorAndExitsWith0WithoutTheInstallFolder) {
    RegistrySandbox registry;
    std::string err = zplat::joinPath(registry.scratch(), "stderr.txt");
    EXPECT_EQ(runShellLauncher("-device 3", err), 0);
    std::string text;
    ASSERT_TRUE(zplat::readFile(err, text));
    EXPECT_EQ(text, "Error: The configuration program '' could not be started.\n"
                    "Try to reinstall the driver package.\n");
}

// The launcher does not wait for the program it starts: the test waits for
// the probe's report, which appears whole.
bool waitForReport(const std::string& path, std::string& content) {
    for (int i = 0; i < 6000; ++i) {
        if (zplat::fileExists(path))
            return zplat::readFile(path, content);
        zplat::sleepMilliseconds(5);
    }
    return false;
}

TEST(ShellLauncher, StartsTheProgramWithTheSameArgumentsAndNoShell) {
    RegistrySandbox registry;
    const std::string folder = zplat::joinPath(registry.scratch(), "Zelmar Driver");
    ASSERT_TRUE(zplat::makeDirectory(folder));
    std::filesystem::copy_file(LAUNCHER_PROBE_PATH, zplat::joinPath(folder, "devconf.exe"));
    registry.setInstallDirString(folder);
    const std::string report = zplat::joinPath(registry.scratch(), "report.txt");
    zplat::setEnv("ZLAUNCH_PROBE_OUT", report);

    const std::string err = zplat::joinPath(registry.scratch(), "stderr.txt");
    EXPECT_EQ(runShellLauncher("-device 3 'two words' '' 'say \"hi\"' 'back\\' "
                               "'$(touch injected)' ';' 'x; touch injected' '&' '|'",
                               err),
              0);
    zplat::unsetEnv("ZLAUNCH_PROBE_OUT");
    // A failed start shows its box at once; then there is nothing to wait for.
    std::string errText;
    ASSERT_TRUE(zplat::readFile(err, errText));
    ASSERT_EQ(errText, "");

    std::string text;
    ASSERT_TRUE(waitForReport(report, text));
    EXPECT_EQ(text, "cwd " + folder +
                        "\n"
                        "arg -device\narg 3\narg two words\narg \narg say \"hi\"\narg back\\\n"
                        "arg $(touch injected)\narg ;\narg x; touch injected\narg &\narg |\n");

    EXPECT_FALSE(zplat::fileExists(zplat::joinPath(folder, "injected")));
}
#endif

} // namespace
} // namespace launchers
