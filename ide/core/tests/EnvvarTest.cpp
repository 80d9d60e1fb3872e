#include <gtest/gtest.h>

#include "FakeChannelLibrary.h"
#include "zide/EnvvarControl.h"
#include "zide/ZmProject.h"

using namespace zide;

namespace {

class FakeEnvvarView : public IEnvvarView {
  public:
    std::vector<std::string> errors, infos;
    int fills = 0;
    bool onlineControls = false, autoRefresh = false;
    std::vector<std::function<void()>> posted;

    void ShowError(const std::string& t) override { errors.push_back(t); }
    void ShowInfo(const std::string& t) override { infos.push_back(t); }
    void FillEnvvarList() override { ++fills; }
    void SetOnlineControls(bool on) override { onlineControls = on; }
    void SetAutoRefreshChecked(bool c) override { autoRefresh = c; }
    void PostToWindow(std::function<void()> task) override { posted.push_back(std::move(task)); }
    void runPosted() {
        auto tasks = std::move(posted);
        posted.clear();
        for (auto& t : tasks)
            t();
    }
};

class EnvvarTest : public ::testing::Test {
  protected:
    EnvvarTest() {
        lib.channels.resize(1);
        lib.envvars["speed"] = {1, 4, 42, 0, ""};
        lib.envvars["ratio"] = {2, 4, 0, 1.5f, ""};
        lib.envvars["label"] = {3, 8, 0, 0, std::string("abc\0\0\0\0\0", 8)};
        lib.envvars["odd"] = {9, 4, 0, 0, ""};
        for (const char* n : {"speed", "ratio", "label", "gone", "odd"})
            project.ProjEnvVar.AddEnvvar(n);
    }
    void goOnline() { handle = lib.canOpenChannel(0, 0); }
    const TEnvVar& rec(const char* name) { return *project.ProjEnvVar.Find(name); }

    FakeChannelLibrary lib;
    TZmProject project;
    int32_t handle = -1;
    FakeEnvvarView view;
};

} // namespace

TEST_F(EnvvarTest, AddingANameThatExistsSaysSoAndChangesNothing) {
    TEnvvarControl c(lib, project, &handle, view);
    EXPECT_FALSE(c.Add("speed"));
    EXPECT_EQ(view.infos, std::vector<std::string>{"Envvar speed is already in the list."});
    EXPECT_FALSE(c.Add(""));
    EXPECT_EQ(project.ProjEnvVar.GetDict().size(), 5u);
    EXPECT_TRUE(c.Add("new"));
    EXPECT_EQ(project.ProjEnvVar.GetDict().back().second.eType, "Unknown");
}

TEST_F(EnvvarTest, RefreshWhileOfflineSetsEveryValueToUnknown) {
    project.ProjEnvVar.Find("speed")->eValue = "12";
    TEnvvarControl c(lib, project, &handle, view);
    EXPECT_FALSE(view.onlineControls);
    c.Refresh();
    EXPECT_EQ(rec("speed").eValue, "Unknown");
    EXPECT_EQ(view.errors,
              std::vector<std::string>{"Could not read any envvar, device is not online."});
}

TEST_F(EnvvarTest, RefreshReadsTypesAndValuesByDeviceType) {
    goOnline();
    TEnvvarControl c(lib, project, &handle, view, ',');
    EXPECT_TRUE(view.onlineControls);
    c.Refresh();
    EXPECT_EQ(rec("speed").eType, "int");
    EXPECT_EQ(rec("speed").eValue, "42");
    EXPECT_EQ(rec("ratio").eType, "float");
    EXPECT_EQ(rec("ratio").eValue, "1,5");
    EXPECT_EQ(rec("label").eType, "char [8]");
    EXPECT_EQ(rec("label").eValue, "abc");
    EXPECT_EQ(rec("gone").eType, "Unknown"); // unchanged
    EXPECT_EQ(rec("gone").eValue, "Unaccessable");
    EXPECT_EQ(rec("odd").eValue, "Unreadable");
    EXPECT_EQ(lib.envvarOpen, 0); // every variable opened was closed
}

TEST_F(EnvvarTest, SettingAnIntegerWithATextThatIsNoNumber) {
    goOnline();
    TEnvvarControl c(lib, project, &handle, view);
    std::string text = "12x";
    c.SetValue("speed", "int", text);
    EXPECT_EQ(view.errors,
              std::vector<std::string>{
                  "Setting envvar of type int failed: '12x' is not a valid integer value."});
    EXPECT_FALSE(lib.called("zmScriptEnvvarSetInt"));
    EXPECT_TRUE(lib.called("zmScriptEnvvarClose(speed)"));
    text = "";
    c.SetValue("speed", "int", text);
    EXPECT_EQ(text, "0");
    EXPECT_TRUE(lib.called("zmScriptEnvvarSetInt(speed,0)"));
    lib.setIntFails = -33;
    text = "5";
    c.SetValue("speed", "int", text);
    EXPECT_EQ(view.errors.back(), "Failed to set speed to 5. Status: -33");
}

TEST_F(EnvvarTest, FloatsAreTakenWithTheUsersDecimalSeparator) {
    goOnline();
    TEnvvarControl c(lib, project, &handle, view, ',');
    std::string text = "1,25";
    c.SetValue("ratio", "float", text);
    EXPECT_FLOAT_EQ(lib.envvars["ratio"].f, 1.25f);
    text = "1.25";
    c.SetValue("ratio", "float", text);
    EXPECT_EQ(view.errors.back(),
              "Setting envvar of type float failed: '1.25' is not a valid floating point value.");
}

TEST_F(EnvvarTest, ArraysAreWrittenInTheirWholeSizeFromOffsetZero) {
    goOnline();
    TEnvvarControl c(lib, project, &handle, view);
    std::string text = "xy";
    c.SetValue("label", "char [8]", text);
    EXPECT_TRUE(lib.called("zmScriptEnvvarSetData(label,0,8)"));
    EXPECT_EQ(lib.envvars["label"].bytes, std::string("xy\0\0\0\0\0\0", 8));
    text = "a much longer text";
    c.SetValue("label", "char [8]", text);
    EXPECT_EQ(lib.envvars["label"].bytes, "a much l");
}

TEST_F(EnvvarTest, UnknownTypesAndUnknownNames) {
    goOnline();
    TEnvvarControl c(lib, project, &handle, view);
    std::string text = "1";
    c.SetValue("odd", "Unknown", text);
    EXPECT_EQ(view.errors,
              (std::vector<std::string>{"Unknown envvar type \"Unknown\". Cannot set value.",
                                        "Failed to set odd to 1. Status: -900"}));
    view.errors.clear();
    c.SetValue("gone", "Unknown", text);
    EXPECT_EQ(view.errors,
              std::vector<std::string>{"zmScriptEnvvarOpenValue(0, \"gone\"...) failed with -32."});
}

TEST_F(EnvvarTest, NotificationRefreshesTheListOnTheWindowThread) {
    goOnline();
    TEnvvarControl c(lib, project, &handle, view);
    c.ToggleAutoRefresh();
    EXPECT_TRUE(c.CallbackEnabled());
    EXPECT_TRUE(view.autoRefresh);
    lib.envvars["speed"].i = 7;
    lib.notify(3); // another event: ignored
    EXPECT_TRUE(view.posted.empty());
    lib.notify(16);
    EXPECT_EQ(rec("speed").eValue, "Unknown"); // not on the library's thread
    view.runPosted();
    EXPECT_EQ(rec("speed").eValue, "7");
    c.ToggleAutoRefresh();
    EXPECT_FALSE(c.CallbackEnabled());
    EXPECT_TRUE(lib.called("zmSetNotifyCallback(0,none,16)"));
}

TEST_F(EnvvarTest, AutoRefreshNeedsTheDeviceOnline) {
    TEnvvarControl c(lib, project, &handle, view);
    c.ToggleAutoRefresh();
    EXPECT_EQ(view.errors, std::vector<std::string>{
                               "Could not register envvar callback, device is not online."});
    EXPECT_FALSE(lib.called("zmSetNotifyCallback"));
}

TEST_F(EnvvarTest, RemovingTheCallbackAfterGoingOfflineFailsAndSaysSo) {
    goOnline();
    int32_t registered = handle;
    {
        TEnvvarControl c(lib, project, &handle, view);
        c.ToggleAutoRefresh();
        lib.canClose(registered);
        handle = -1; // offline; then the window goes with its project
    }
    EXPECT_EQ(view.errors,
              std::vector<std::string>{
                  "Failed to remove callback, zmSetNotifyCallback(-1 ...) resulted in: -10"});
    // The library still holds the callback: a late notification must find
    // nothing to do rather than a window that is gone.
    lib.notify(16);
    EXPECT_TRUE(view.posted.empty());
}

TEST_F(EnvvarTest, ATaskPostedBeforeTheWindowWentDoesNothing) {
    goOnline();
    {
        TEnvvarControl c(lib, project, &handle, view);
        c.ToggleAutoRefresh();
        lib.notify(16);
    }
    lib.envvars["speed"].i = 9;
    view.runPosted();
    EXPECT_EQ(rec("speed").eValue, "Unknown");
}
