// The environment's per-user settings in the registry (HKEY_CURRENT_USER,
// "SOFTWARE\ZELMAR AB\VYR", value names "qdbg_..."), and the folders of the
// SDK and of the database editor that the default paths come from.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace zide {

class TMRUFiles;

extern const char* const kSettingsKey;       // "SOFTWARE\ZELMAR AB\VYR"
extern const char* const kSdkKey;            // "SOFTWARE\ZELMAR AB\OstrelSDK"
extern const char* const kDatabaseEditorKey; // "SOFTWARE\ZELMAR AB\Sigmap3"

// The compiler, database editor and SDK help file below their folders.
extern const char* const kCompilerRelPath;       // "bin\qsc.exe"
extern const char* const kManualRelPath;         // "doc\ostrel.chm"
extern const char* const kDatabaseEditorProgram; // "sigmap.exe"

struct TIdeSettings {
    bool Fsubscribe_debug = false;
    bool Fsubscribe_err = false;
    bool Fautocomplete = false;
    bool fautoscroll = false;
    int32_t Fchannel = 0;
    uint32_t FEanhi = 0;
    uint32_t FEanlo = 0;
    uint32_t Fsn = 0;
    uint32_t Fchanoncard = 0;
    std::string Fdefpath;
    std::string Fcompiler_path;
    std::string Fmanual_path;
    std::string FDozovaze_path;
    uint32_t Fwidth = 0;
    uint32_t Fheight = 0;
    uint32_t FProjPanelWidth = 0;
    uint32_t Fstate = 0; // 0 normal, 1 minimised, 2 maximised
    std::array<bool, 4> FActiveSlots{};
};

// Reads the settings in their fixed order, creating the key when missing. A
// missing or mistyped number or flag ends the reading there (the recent
// projects after it are not read) and turns both subscriptions, autoscroll
// and all four slots on. Then empty program paths get their defaults.
// False when the reading ended early.
bool LoadSettings(TIdeSettings& settings, TMRUFiles* recent);
// Writes every setting; the window state is given by the caller.
void SaveSettings(const TIdeSettings& settings, TMRUFiles* recent);
// The empty compiler, help and database-editor paths from the SDK and editor folders.
void ApplyDefaultPaths(TIdeSettings& settings);

// The default value of the SDK key under HKEY_LOCAL_MACHINE, or under
// HKEY_CURRENT_USER when it cannot be opened there; "" when neither has it.
std::string GetSdkFolder();
// The default value of the database editor's key under HKEY_LOCAL_MACHINE.
std::string GetDatabaseEditorFolder();

} // namespace zide
