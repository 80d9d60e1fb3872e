#include "zide/Settings.h"

#include "zide/Global.h"
#include "zide/MruFiles.h"
#include "zplat/paths.h"
#include "zplat/registry.h"

namespace zide {

const char* const kSettingsKey = "SOFTWARE\\ZELMAR AB\\VYR";
const char* const kSdkKey = "SOFTWARE\\ZELMAR AB\\OstrelSDK";
const char* const kDatabaseEditorKey = "SOFTWARE\\ZELMAR AB\\Sigmap3";
#if defined(_WIN32)
const char* const kCompilerRelPath = "bin\\qsc.exe";
const char* const kManualRelPath = "doc\\ostrel.chm";
const char* const kDatabaseEditorProgram = "sigmap.exe";
#else
// The same programs as POSIX names them: native separators, no ".exe".
const char* const kCompilerRelPath = "bin/qsc";
const char* const kManualRelPath = "doc/ostrel.chm";
const char* const kDatabaseEditorProgram = "sigmap";
#endif

namespace {

// Reads the values in order and stops at the first number or flag (or text of
// another type) that cannot be read.
class Reader {
  public:
    explicit Reader(const zplat::RegKey& key) : key_(key) {}
    bool ok() const { return ok_; }

    void flag(const char* name, bool& out) {
        uint32_t v = 0;
        if (number(name, v))
            out = v != 0;
    }
    bool number(const char* name, uint32_t& out) {
        if (!ok_)
            return false;
        uint32_t v = 0;
        if (!key_.readDword(name, v)) {
            ok_ = false;
            return false;
        }
        out = v;
        return true;
    }
    void integer(const char* name, int32_t& out) {
        uint32_t v = 0;
        if (number(name, v))
            out = static_cast<int32_t>(v);
    }
    void text(const char* name, std::string& out) {
        if (!ok_)
            return;
        uint32_t type = key_.valueType(name);
        if (type == zplat::kRegNone) {
            out.clear();
            return;
        }
        if (!key_.readString(name, out))
            ok_ = false;
    }

  private:
    const zplat::RegKey& key_;
    bool ok_ = true;
};

std::string readDefault(zplat::RegRoot root, const char* path, bool* opened) {
    zplat::RegKey key;
    *opened = key.open(root, path, false);
    std::string value;
    if (*opened && !key.readString("", value))
        value.clear();
    return value;
}

} // namespace

bool LoadSettings(TIdeSettings& s, TMRUFiles* recent) {
    zplat::RegKey key;
    bool ok = false;
    if (key.create(zplat::RegRoot::CurrentUser, kSettingsKey)) {
        Reader r(key);
        r.flag("qdbg_subscribe_debug", s.Fsubscribe_debug);
        r.flag("qdbg_subscribe_error", s.Fsubscribe_err);
        r.flag("qdbg_autocomplete", s.Fautocomplete);
        r.flag("qdbg_autoscroll", s.fautoscroll);
        r.integer("qdbg_defchan", s.Fchannel);
        r.number("qdbg_chan_ean_hi", s.FEanhi);
        r.number("qdbg_chan_ean_lo", s.FEanlo);
        r.number("qdbg_chan_sn", s.Fsn);
        r.number("qdbg_chan_on_card", s.Fchanoncard);
        r.text("qdbg_defsavepath", s.Fdefpath);
        r.text("qdbg_compilerpath", s.Fcompiler_path);
        r.text("qdbg_manualpath", s.Fmanual_path);
        r.text("qdbg_sigmaporpath", s.FDozovaze_path);
        r.number("qdbg_width", s.Fwidth);
        r.number("qdbg_height", s.Fheight);
        r.number("qdbg_pp_width", s.FProjPanelWidth);
        r.number("qdbg_wndstate", s.Fstate);
        for (int i = 0; i < 4; ++i)
            r.flag(("qdbg_slotactive_" + IntToStr(i)).c_str(), s.FActiveSlots[size_t(i)]);
        ok = r.ok();
        if (ok && recent)
            recent->ReadRecentFilesFromRegistry(key);
    }
    if (!ok) {
        s.Fsubscribe_debug = true;
        s.Fsubscribe_err = true;
        s.fautoscroll = true;
        s.FActiveSlots = {true, true, true, true};
    }
    ApplyDefaultPaths(s);
    return ok;
}

void SaveSettings(const TIdeSettings& s, TMRUFiles* recent) {
    zplat::RegKey key;
    if (!key.create(zplat::RegRoot::CurrentUser, kSettingsKey))
        return;
    key.writeDword("qdbg_subscribe_debug", s.Fsubscribe_debug ? 1 : 0);
    key.writeDword("qdbg_subscribe_error", s.Fsubscribe_err ? 1 : 0);
    key.writeDword("qdbg_autoscroll", s.fautoscroll ? 1 : 0);
    key.writeDword("qdbg_autocomplete", s.Fautocomplete ? 1 : 0);
    key.writeDword("qdbg_defchan", static_cast<uint32_t>(s.Fchannel));
    key.writeDword("qdbg_chan_ean_hi", s.FEanhi);
    key.writeDword("qdbg_chan_ean_lo", s.FEanlo);
    key.writeDword("qdbg_chan_sn", s.Fsn);
    key.writeDword("qdbg_chan_on_card", s.Fchanoncard);
    key.writeString("qdbg_defsavepath", s.Fdefpath);
    key.writeString("qdbg_compilerpath", s.Fcompiler_path);
    key.writeString("qdbg_sigmaporpath", s.FDozovaze_path);
    key.writeString("qdbg_manualpath", s.Fmanual_path);
    key.writeDword("qdbg_width", s.Fwidth);
    key.writeDword("qdbg_height", s.Fheight);
    key.writeDword("qdbg_pp_width", s.FProjPanelWidth);
    key.writeDword("qdbg_wndstate", s.Fstate);
    for (int i = 0; i < 4; ++i)
        key.writeDword("qdbg_slotactive_" + IntToStr(i), s.FActiveSlots[size_t(i)] ? 1 : 0);
    if (recent)
        recent->WriteRecentFilesFromRegistry(key);
}

void ApplyDefaultPaths(TIdeSettings& s) {
    if (s.Fcompiler_path.empty())
        s.Fcompiler_path = JoinPath(GetSdkFolder(), kCompilerRelPath);
    if (s.Fmanual_path.empty())
        s.Fmanual_path = JoinPath(GetSdkFolder(), kManualRelPath);
    if (s.FDozovaze_path.empty())
        s.FDozovaze_path = JoinPath(GetDatabaseEditorFolder(), kDatabaseEditorProgram);
}

std::string GetSdkFolder() {
    bool opened = false;
    std::string value = readDefault(zplat::RegRoot::LocalMachine, kSdkKey, &opened);
    if (!opened)
        value = readDefault(zplat::RegRoot::CurrentUser, kSdkKey, &opened);
    return value;
}

std::string GetDatabaseEditorFolder() {
    bool opened = false;
    return readDefault(zplat::RegRoot::LocalMachine, kDatabaseEditorKey, &opened);
}

} // namespace zide
