// Finding the install folder, building the program path and the shell
// requests, and the two launch flows with their message boxes.
#include <gtest/gtest.h>

#include <string>

#include "ConfigLauncher.h"
#include "LaunchCapture.h"
#include "RegistrySandbox.h"
#include "zplat/lasterror.h"
#include "zplat/paths.h"

namespace launchers {
namespace {

using test::LaunchCapture;
using test::RegistrySandbox;

// Paths in the tables are written with Windows separators.
std::string native(std::string_view path) {
    return zplat::toNativeSeparators(path);
}

struct FolderCase {
    const char* what;
    uint32_t type;
    std::string data; // the value's raw bytes
    std::string folder;
};

TEST(InstallFolder, IsTheValuesTextWhateverItsType) {
    const FolderCase cases[] = {
        {"string", zplat::kRegSz, std::string("C:\\Zelmar\\Driver\0", 17), "C:\\Zelmar\\Driver"},
        {"string with trailing backslash", zplat::kRegSz, std::string("C:\\Zelmar\\\0", 11),
         "C:\\Zelmar\\"},
        {"empty string", zplat::kRegSz, std::string("\0", 1), ""},
        {"string without terminator", zplat::kRegSz, "D:\\Drv", "D:\\Drv"},
        {"expandable string, not expanded", zplat::kRegExpandSz,
         std::string("%ProgramFiles%\\Zelmar\0", 22), "%ProgramFiles%\\Zelmar"},
        {"binary up to its first zero", zplat::kRegBinary, std::string("E:\\x\0junk", 9), "E:\\x"},
        {"number as its bytes", zplat::kRegDword, std::string("C:\0\0", 4), "C:"},
        {"1023 characters and terminator", zplat::kRegSz,
         std::string(1023, 'a') + std::string(1, '\0'), std::string(1023, 'a')},
        {"1024 bytes without terminator", zplat::kRegBinary, std::string(1024, 'b'),
         std::string(1024, 'b')},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.what);
        RegistrySandbox registry;
        registry.setInstallDir(c.type, c.data);
        std::string folder = "stale";
        ASSERT_TRUE(readInstallFolder(registry.installFolderKey(), folder));
        EXPECT_EQ(folder, c.folder);
    }
}

TEST(InstallFolder, CannotBeReadWithoutKeyOrValueOrWhenLongerThanTheBuffer) {
    RegistrySandbox registry;
    std::string folder = "stale";
    EXPECT_FALSE(readInstallFolder(registry.installFolderKey(), folder));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorFileNotFound);
    EXPECT_EQ(folder, "");

    registry.createInstallFolderKey();
    {
        // Another value of the key is not the folder.
        zplat::RegKey key;
        ASSERT_TRUE(
            key.open(registry.installFolderKey().root, registry.installFolderKey().path, true));
        ASSERT_TRUE(key.writeDword("CpcglueEnumMode", 1));
    }
    EXPECT_FALSE(readInstallFolder(registry.installFolderKey(), folder));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorFileNotFound);

    registry.setInstallDir(zplat::kRegSz, std::string(1024, 'c') + std::string(1, '\0'));
    EXPECT_FALSE(readInstallFolder(registry.installFolderKey(), folder));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorMoreData);
    EXPECT_EQ(folder, "");
}

TEST(ProgramPath, JoinsTheFolderWithOneSeparator) {
    struct Case {
        const char* folder;
        bool wow64;
        const char* path;
    } cases[] = {
        {"C:\\Zelmar", false, "C:\\Zelmar\\devconf.exe"},
        {"C:\\Zelmar\\", false, "C:\\Zelmar\\devconf.exe"},
        {"C:\\Zelmar", true, "C:\\Zelmar\\32\\devconf.exe"},
        {"C:\\Zelmar\\", true, "C:\\Zelmar\\32\\devconf.exe"},
        {"", false, "\\devconf.exe"},
        {"C:\\Program Files (x86)\\Zelmar AB", false,
         "C:\\Program Files (x86)\\Zelmar AB\\devconf.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(configurationProgramPath(native(c.folder), c.wow64), native(c.path));
    }
#if defined(_WIN32)
    // Windows takes either separator.
    EXPECT_EQ(configurationProgramPath("C:/Zelmar/", false), "C:/Zelmar/devconf.exe");
#endif
}

// How the registry is set up before a launch.
enum class Registry { NoKey, NoValue, Folder };

struct PanelCase {
    const char* what;
    Registry setup;
    intptr_t shellResult;
    bool started;
    bool box;
};

TEST(PanelLaunch, StartsTheProgramOrShowsTheOneErrorBox) {
    const PanelCase cases[] = {
        {"no key", Registry::NoKey, 42, false, true},
        {"no value", Registry::NoValue, 42, false, true},
        {"started", Registry::Folder, 42, true, false},
        {"shell result 33", Registry::Folder, 33, true, false},
        {"shell result 32", Registry::Folder, 32, true, true},
        {"file not found", Registry::Folder, 2, true, true},
        {"no association", Registry::Folder, 31, true, true},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.what);
        RegistrySandbox registry;
        if (c.setup == Registry::NoValue)
            registry.createInstallFolderKey();
        if (c.setup == Registry::Folder)
            registry.setInstallDirString(native("C:\\Zelmar\\Driver"));
        LaunchCapture capture(c.shellResult);

        EXPECT_EQ(launchFromControlPanel(registry.installFolderKey()), 0);

        if (c.started) {
            ShellRequest expected{"open", native("C:\\Zelmar\\Driver\\devconf.exe"), "",
                                  native("C:\\Zelmar\\Driver"), 1};
            EXPECT_EQ(capture.starts, std::vector<ShellRequest>{expected});
        } else {
            EXPECT_TRUE(capture.starts.empty());
        }
        if (c.box) {
            ASSERT_EQ(capture.boxes.size(), 1u);
            EXPECT_EQ(capture.boxes[0].owner, nullptr);
            EXPECT_EQ(capture.boxes[0].text, "The configuration program could not be started. "
                                             "Try to reinstall the driver.");
            EXPECT_EQ(capture.boxes[0].caption, "Error");
            EXPECT_EQ(capture.boxes[0].style, 0x10u);
        } else {
            EXPECT_TRUE(capture.boxes.empty());
        }
    }
}

TEST(CompatibilityLaunch, PassesTheCommandLineOnUnchanged) {
    const char* const commandLines[] = {
        "",
        "3",
        "-device \"3\"",
        "\"C:\\My Files\\setup.ini\" /s",
        "a  \t b",
        "& del x | \"unbalanced",
    };
    for (const char* line : commandLines) {
        SCOPED_TRACE(line);
        RegistrySandbox registry;
        registry.setInstallDirString(native("C:\\Zelmar"));
        LaunchCapture capture;
        EXPECT_EQ(launchCompatibility(line, false, registry.installFolderKey()), 0);
        ShellRequest expected{"open", native("C:\\Zelmar\\devconf.exe"), line, native("C:\\Zelmar"),
                              1};
        EXPECT_EQ(capture.starts, std::vector<ShellRequest>{expected});
        EXPECT_TRUE(capture.boxes.empty());
    }
}

TEST(CompatibilityLaunch, Wow64ProcessStartsTheProgramInThe32Subfolder) {
    RegistrySandbox registry;
    registry.setInstallDirString(native("C:\\Zelmar\\"));
    LaunchCapture capture;
    EXPECT_EQ(launchCompatibility("-x", true, registry.installFolderKey()), 0);
    // The working folder is the install folder itself, not the "32" subfolder.
    ShellRequest expected{"open", native("C:\\Zelmar\\32\\devconf.exe"), "-x",
                          native("C:\\Zelmar\\"), 1};
    EXPECT_EQ(capture.starts, std::vector<ShellRequest>{expected});
}

TEST(CompatibilityLaunch, FailureNamesThePathBuiltSoFar) {
    struct Case {
        const char* what;
        Registry setup;
        bool wow64;
        const char* path;
    } cases[] = {
        {"no key", Registry::NoKey, false, ""},
        {"no value", Registry::NoValue, true, ""},
        {"start failed", Registry::Folder, false, "C:\\Zelmar\\devconf.exe"},
        {"start failed, WOW64", Registry::Folder, true, "C:\\Zelmar\\32\\devconf.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegistrySandbox registry;
        if (c.setup == Registry::NoValue)
            registry.createInstallFolderKey();
        if (c.setup == Registry::Folder)
            registry.setInstallDirString(native("C:\\Zelmar"));
        LaunchCapture capture(2);

        EXPECT_EQ(launchCompatibility("-d 1", c.wow64, registry.installFolderKey()), 0);

        EXPECT_EQ(capture.starts.size(), c.setup == Registry::Folder ? 1u : 0u);
        ASSERT_EQ(capture.boxes.size(), 1u);
        EXPECT_EQ(capture.boxes[0].owner, nullptr);
        EXPECT_EQ(capture.boxes[0].text, "The configuration program '" + native(c.path) +
                                             "' could not be started.\n"
                                             "Try to reinstall the driver package.");
        EXPECT_EQ(capture.boxes[0].caption, "Error");
        EXPECT_EQ(capture.boxes[0].style, 0x10u);
    }
}

TEST(CompatibilityLaunch, MessageKeepsPercentSignsOfThePath) {
    EXPECT_EQ(compatibilityLaunchFailedText("C:\\100%s\\devconf.exe"),
              "The configuration program 'C:\\100%s\\devconf.exe' could not be started.\n"
              "Try to reinstall the driver package.");
}

} // namespace
} // namespace launchers
