// Starting the maker's configuration program, devconf, from the install folder
// that the driver package records in the registry. Shared by the Control Panel
// applet and the zcanconf_shell launcher; each shows its own message box when
// the start fails and reports nothing else to its caller.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zplat/registry.h"

namespace launchers {

// A registry key. The launchers use the two below; tests point them elsewhere.
struct RegLocation {
    zplat::RegRoot root;
    std::string_view path;
};

// Where the driver package records its install folder (value "InstallDir").
inline constexpr RegLocation kInstallFolderKey{zplat::RegRoot::LocalMachine,
                                               "Software\\ZELMAR AB\\OSTREL32"};
inline constexpr char kInstallDirValue[] = "InstallDir";
// The size of the buffer the value is read into: longer values cannot be read.
inline constexpr size_t kInstallDirBufferSize = 1024;

inline constexpr char kProgramFileName[] = "devconf.exe";
// The subfolder with the 32-bit build of the program, for 32-bit processes on 64-bit Windows.
inline constexpr char kWow64Subfolder[] = "32";

inline constexpr int kShowNormal = 1; // SW_SHOWNORMAL

inline constexpr char kErrorCaption[] = "Error";
inline constexpr char kPanelLaunchFailedText[] =
    "The configuration program could not be started. Try to reinstall the driver.";

// Reads the install folder: the value's bytes up to the first zero byte,
// whatever the value's registry type. False, with the last error set, when the
// key cannot be opened for reading or the value is missing or holds more than
// kInstallDirBufferSize bytes (kErrorMoreData).
bool readInstallFolder(const RegLocation& where, std::string& folder);

// folder + separator + name; no second separator when folder already ends in one.
std::string appendPathPart(std::string_view folder, std::string_view name);

// The program in the install folder, or in its "32" subfolder.
std::string configurationProgramPath(std::string_view installFolder, bool inWow64Subfolder);

// One start of a program through the shell.
struct ShellRequest {
    std::string verb;
    std::string file;
    std::string parameters;
    std::string directory;
    int show = kShowNormal;

    bool operator==(const ShellRequest&) const = default;
};

// The Control Panel item's start: no parameters, the install folder as working folder.
ShellRequest panelLaunchRequest(std::string_view installFolder);
// The compatibility launcher's start: the caller's parameters passed on as they
// are, the program from the "32" subfolder for a 32-bit process on 64-bit
// Windows, always the install folder itself as working folder.
ShellRequest compatibilityLaunchRequest(std::string_view installFolder, bool wow64,
                                        std::string_view parameters);

// Hands the request to the shell; true when the shell's result is above 32.
// The started program is not waited for.
bool startThroughShell(const ShellRequest& request);

// The double-click of the Control Panel item: reads the install folder, starts
// the program, and shows kPanelLaunchFailedText when either fails. Returns 0
// in every case.
int32_t launchFromControlPanel(const RegLocation& where = kInstallFolderKey);

// The message of the compatibility launcher when the start fails; path is the
// path built so far (empty when the install folder could not be read).
std::string compatibilityLaunchFailedText(std::string_view path);

// Whether this is a 32-bit process on 64-bit Windows; no when the system cannot tell.
bool is_wow64();

// What zcanconf_shell does: reads the install folder, starts the program with
// the given parameters, and shows compatibilityLaunchFailedText when either
// fails. Returns the exit code, always 0.
int launchCompatibility(std::string_view parameters, bool wow64,
                        const RegLocation& where = kInstallFolderKey);

} // namespace launchers
