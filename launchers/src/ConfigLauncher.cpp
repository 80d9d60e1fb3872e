#include "ConfigLauncher.h"

#include "zplat/lasterror.h"
#include "zplat/paths.h"
#include "zplat/process.h"
#include "zplat/ui.h"

namespace launchers {

bool readInstallFolder(const RegLocation& where, std::string& folder) {
    folder.clear();
    zplat::RegKey key;
    if (!key.open(where.root, where.path))
        return false;
    uint32_t type = 0;
    std::string data;
    if (!key.readValue(kInstallDirValue, type, data))
        return false;
    // The driver package writes a string; the folder is taken from the bytes
    // of any type, as the registry hands them out.
    if (data.size() > kInstallDirBufferSize) {
        zplat::setLastError(zplat::kErrorMoreData);
        return false;
    }
    folder.assign(data, 0, data.find('\0'));
    return true;
}

std::string appendPathPart(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || !zplat::isSeparator(path.back()))
        path += zplat::nativeSeparator();
    path.append(name);
    return path;
}

std::string configurationProgramPath(std::string_view installFolder, bool inWow64Subfolder) {
    if (inWow64Subfolder)
        return appendPathPart(appendPathPart(installFolder, kWow64Subfolder), kProgramFileName);
    return appendPathPart(installFolder, kProgramFileName);
}

ShellRequest panelLaunchRequest(std::string_view installFolder) {
    ShellRequest r;
    r.verb = "open";
    r.file = configurationProgramPath(installFolder, false);
    r.directory = std::string(installFolder);
    r.show = kShowNormal;
    return r;
}

ShellRequest compatibilityLaunchRequest(std::string_view installFolder, bool wow64,
                                        std::string_view parameters) {
    ShellRequest r;
    r.verb = "open";
    r.file = configurationProgramPath(installFolder, wow64);
    r.parameters = std::string(parameters);
    r.directory = std::string(installFolder);
    r.show = kShowNormal;
    return r;
}

bool startThroughShell(const ShellRequest& request) {
    return zplat::shellExecute(request.verb, request.file, request.parameters, request.directory,
                               request.show) > 32;
}

int32_t launchFromControlPanel(const RegLocation& where) {
    std::string folder;
    if (!readInstallFolder(where, folder) || !startThroughShell(panelLaunchRequest(folder)))
        zplat::messageBox(nullptr, kPanelLaunchFailedText, kErrorCaption, zplat::kMbIconError);
    return 0;
}

std::string compatibilityLaunchFailedText(std::string_view path) {
    std::string text = "The configuration program '";
    text.append(path).append("' could not be started.\nTry to reinstall the driver package.");
    return text;
}

bool is_wow64() {
    return zplat::isWow64Process();
}

int launchCompatibility(std::string_view parameters, bool wow64, const RegLocation& where) {
    std::string folder;
    std::string path;
    if (readInstallFolder(where, folder)) {
        ShellRequest request = compatibilityLaunchRequest(folder, wow64, parameters);
        path = request.file;
        if (startThroughShell(request))
            return 0;
    }
    zplat::messageBox(nullptr, compatibilityLaunchFailedText(path), kErrorCaption,
                      zplat::kMbIconError);
    return 0;
}

} // namespace launchers
