#include <gtest/gtest.h>

#include "TempFolder.h"
#include "zide/FileAssociations.h"
#include "zide/MruFiles.h"
#include "zide/Settings.h"
#include "zplat/registry.h"

using namespace zide;
using zplat::RegKey;
using zplat::RegRoot;

namespace {

void setDefault(RegRoot root, const char* path, const std::string& value) {
    RegKey k;
    ASSERT_TRUE(k.create(root, path));
    ASSERT_TRUE(k.writeString("", value));
}

// Every value a saved session leaves, as numbers and texts.
void writeFullSettings() {
    RegKey k;
    ASSERT_TRUE(k.create(RegRoot::CurrentUser, kSettingsKey));
    for (const char* n : {"qdbg_subscribe_debug", "qdbg_subscribe_error", "qdbg_autoscroll"})
        k.writeDword(n, 0);
    k.writeDword("qdbg_autocomplete", 1);
    k.writeDword("qdbg_defchan", 3);
    k.writeDword("qdbg_chan_ean_hi", 0x59321);
    k.writeDword("qdbg_chan_ean_lo", 0x1012);
    k.writeDword("qdbg_chan_sn", 10234);
    k.writeDword("qdbg_chan_on_card", 1);
    k.writeString("qdbg_defsavepath", "/save");
    k.writeString("qdbg_compilerpath", "/c/qsc");
    k.writeString("qdbg_manualpath", "/c/ostrel.chm");
    k.writeString("qdbg_sigmaporpath", "/c/sigmap");
    k.writeDword("qdbg_width", 900);
    k.writeDword("qdbg_height", 700);
    k.writeDword("qdbg_pp_width", 250);
    k.writeDword("qdbg_wndstate", 2);
    for (int i = 0; i < 4; ++i)
        k.writeDword("qdbg_slotactive_" + std::to_string(i), i == 2);
    k.writeString("qdbg_recentproject0", "/p/a.qprj");
    k.writeString("qdbg_recentproject1", "/p/b.qprj");
}

} // namespace

TEST(Settings, FirstStartCreatesTheKeyAndTurnsSubscriptionsAndSlotsOn) {
    TempRegistry reg;
    setDefault(RegRoot::LocalMachine, kSdkKey, "/sdk");
    setDefault(RegRoot::LocalMachine, kDatabaseEditorKey, "/sgm/");
    TIdeSettings s;
    EXPECT_FALSE(LoadSettings(s, nullptr));
    RegKey k;
    EXPECT_TRUE(k.open(RegRoot::CurrentUser, kSettingsKey));
    EXPECT_TRUE(s.Fsubscribe_debug);
    EXPECT_TRUE(s.Fsubscribe_err);
    EXPECT_TRUE(s.fautoscroll);
    EXPECT_FALSE(s.Fautocomplete);
    EXPECT_EQ(s.FActiveSlots, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_EQ(s.Fwidth, 0u);
    EXPECT_EQ(s.Fcompiler_path, JoinPath("/sdk", kCompilerRelPath));
    EXPECT_EQ(s.Fmanual_path, JoinPath("/sdk", kManualRelPath));
    EXPECT_EQ(s.FDozovaze_path, std::string("/sgm/") + kDatabaseEditorProgram);
}

TEST(Settings, SdkFolderFallsBackToTheUserKeyOnlyWhenTheMachineKeyIsMissing) {
    TempRegistry reg;
    EXPECT_EQ(GetSdkFolder(), "");
    setDefault(RegRoot::CurrentUser, kSdkKey, "/user/sdk");
    EXPECT_EQ(GetSdkFolder(), "/user/sdk");
    RegKey empty;
    ASSERT_TRUE(empty.create(RegRoot::LocalMachine, kSdkKey));
    EXPECT_EQ(GetSdkFolder(), "");
    EXPECT_EQ(GetDatabaseEditorFolder(), "");
}

TEST(Settings, SavedSettingsReadBack) {
    TempRegistry reg;
    writeFullSettings();
    std::vector<std::string> menu;
    TMRUFiles mru([&](const std::vector<std::string>& m) { menu = m; }, {});
    TIdeSettings s;
    ASSERT_TRUE(LoadSettings(s, &mru));
    EXPECT_FALSE(s.Fsubscribe_debug);
    EXPECT_TRUE(s.Fautocomplete);
    EXPECT_EQ(s.Fchannel, 3);
    EXPECT_EQ(s.FEanlo, 0x1012u);
    EXPECT_EQ(s.Fdefpath, "/save");
    EXPECT_EQ(s.Fcompiler_path, "/c/qsc");
    EXPECT_EQ(s.FDozovaze_path, "/c/sigmap");
    EXPECT_EQ(s.Fheight, 700u);
    EXPECT_EQ(s.Fstate, 2u);
    EXPECT_EQ(s.FActiveSlots, (std::array<bool, 4>{false, false, true, false}));
    EXPECT_EQ(menu, (std::vector<std::string>{"/p/a.qprj", "/p/b.qprj"}));

    // Written back and read again: the same.
    s.Fwidth = 1234;
    SaveSettings(s, &mru);
    TIdeSettings t;
    ASSERT_TRUE(LoadSettings(t, nullptr));
    EXPECT_EQ(t.Fwidth, 1234u);
    EXPECT_EQ(t.Fmanual_path, "/c/ostrel.chm");
    EXPECT_EQ(t.FActiveSlots, s.FActiveSlots);
    RegKey k;
    ASSERT_TRUE(k.open(RegRoot::CurrentUser, kSettingsKey));
    std::string recent;
    EXPECT_TRUE(k.readString("qdbg_recentproject4", recent));
    EXPECT_EQ(recent, "");
}

TEST(Settings, AMissingNumberEndsTheReadingThere) {
    TempRegistry reg;
    setDefault(RegRoot::LocalMachine, kSdkKey, "/sdk");
    writeFullSettings();
    {
        RegKey k;
        ASSERT_TRUE(k.open(RegRoot::CurrentUser, kSettingsKey, true));
        k.deleteValue("qdbg_defchan");
    }
    std::vector<std::string> menu = {"untouched"};
    TMRUFiles mru([&](const std::vector<std::string>& m) { menu = m; }, {});
    TIdeSettings s;
    EXPECT_FALSE(LoadSettings(s, &mru));
    EXPECT_TRUE(s.Fautocomplete); // read before the gap
    EXPECT_EQ(s.FEanlo, 0u);      // after it: not read
    EXPECT_EQ(s.Fwidth, 0u);
    EXPECT_EQ(s.Fcompiler_path, JoinPath("/sdk", kCompilerRelPath));
    EXPECT_TRUE(s.Fsubscribe_debug); // the fall-back turns these on whatever was read
    EXPECT_TRUE(s.fautoscroll);
    EXPECT_EQ(s.FActiveSlots, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_EQ(menu, (std::vector<std::string>{"untouched"})); // recent projects not read
}

TEST(Settings, AMistypedFlagEndsTheReadingToo) {
    TempRegistry reg;
    writeFullSettings();
    {
        RegKey k;
        ASSERT_TRUE(k.open(RegRoot::CurrentUser, kSettingsKey, true));
        k.writeString("qdbg_width", "900");
    }
    TIdeSettings s;
    EXPECT_FALSE(LoadSettings(s, nullptr));
    EXPECT_EQ(s.Fcompiler_path, "/c/qsc"); // before the mistyped value
    EXPECT_EQ(s.Fheight, 0u);
}

TEST(RecentProjects, NewestFirstFiveAtMostNoDuplicates) {
    std::vector<std::string> menu;
    std::string opened;
    TMRUFiles mru([&](const std::vector<std::string>& m) { menu = m; },
                  [&](const std::string& f) { opened = f; });
    for (const char* f : {"a", "b", "c", "d", "e", "f"})
        mru.AddFile(f);
    EXPECT_EQ(menu, (std::vector<std::string>{"f", "e", "d", "c", "b"}));
    mru.AddFile("c");
    EXPECT_EQ(menu, (std::vector<std::string>{"c", "f", "e", "d", "b"}));
    mru.AddFile("C"); // exact comparison: another entry
    EXPECT_EQ(menu.front(), "C");
    EXPECT_EQ(menu.size(), 5u);
    mru.AddFile("");
    EXPECT_EQ(menu.front(), "C");
    mru.MruClick("e");
    EXPECT_EQ(opened, "e");
}

TEST(RecentProjects, TheMenuEndsAtTheFirstEmptyEntry) {
    TempRegistry reg;
    {
        RegKey k;
        ASSERT_TRUE(k.create(RegRoot::CurrentUser, kSettingsKey));
        k.writeString("qdbg_recentproject0", "/a");
        k.writeString("qdbg_recentproject2", "/c");
        k.writeDword("qdbg_recentproject3", 5); // unreadable as text: empty
    }
    std::vector<std::string> menu;
    TMRUFiles mru([&](const std::vector<std::string>& m) { menu = m; }, {});
    RegKey k;
    ASSERT_TRUE(k.open(RegRoot::CurrentUser, kSettingsKey));
    mru.ReadRecentFilesFromRegistry(k);
    EXPECT_EQ(menu, (std::vector<std::string>{"/a"}));
    EXPECT_EQ(mru.FileList()[2], "/c");
    EXPECT_EQ(mru.FileList()[3], "");
}

TEST(FileAssociations, OnlyMissingTypesAreClaimedButTheOpenCommandIsAlwaysWritten) {
    TempRegistry reg;
    setDefault(RegRoot::CurrentUser, "Software\\Classes\\.q", "OtherEditor");
    RegisterFileAssociations("/opt/vyr/ZmIDE", true, true, false);
    auto defaultOf = [](const char* path) {
        RegKey k;
        std::string v = "<missing>";
        if (k.open(RegRoot::CurrentUser, path))
            k.readString("", v);
        return v;
    };
    EXPECT_EQ(defaultOf("Software\\Classes\\.q"), "OtherEditor");
    EXPECT_EQ(defaultOf("Software\\Classes\\.qprj"), "VyrIDE");
    EXPECT_EQ(defaultOf("Software\\Classes\\.qxe"), "<missing>");
    EXPECT_EQ(defaultOf("Software\\Classes\\VyrIDE\\Shell\\Open"), "&Open");
    EXPECT_EQ(defaultOf("Software\\Classes\\VyrIDE\\Shell\\Open\\Command"),
              "\"/opt/vyr/ZmIDE\" \"%1\"");
}
