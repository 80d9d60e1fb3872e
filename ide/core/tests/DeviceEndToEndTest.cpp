// The device session and the environment-variable logic over the channel
// library as the program links it (the simulator's stand-in), on the
// simulated machine's default devices.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "QxeBuilder.h"
#include "TempFolder.h"
#include "ostrel32.h"
#include "zide/DeviceSession.h"
#include "zide/EnvvarControl.h"
#include "zide/Ostrel32Library.h"
#include "zide/Settings.h"
#include "zide/ZmProject.h"
#include "zsim/devicestate.h"
#include "zsim/machine.h"

using namespace zide;

namespace {

class SimFolder : public ::testing::Environment {
  public:
    void SetUp() override {
        zplat::makeDirectories(folder.file("locks"));
        zplat::setEnv("ZELMAR_LOCK_DIR", folder.file("locks"));
        zplat::setEnv("ZELMAR_SIM_DIR", folder.file("machine"));
    }
    TempFolder folder;
};
const auto* const gSim = ::testing::AddGlobalTestEnvironment(new SimFolder);

class View : public IDeviceView {
  public:
    std::vector<TErrorReport> reports;
    std::vector<TDeviceOutputRow> rows;
    std::string container;
    int slot = 2;
    void InterfacesChanged() override {}
    void SetStatusSerial(const std::string&) override {}
    void DeviceAccessChanged() override {}
    void ShowErrorReport(const TErrorReport& r) override { reports.push_back(r); }
    void ActivateDeviceOutputPage() override {}
    void EnvvarMarkOnline(bool) override {}
    void UpdateOutputButtons() override {}
    int Compile() override { return 0; }
    int ProjectSlot() override { return slot; }
    std::string ContainerPath() override { return container; }
    void AddOutputRow(const TDeviceOutputRow& r) override { rows.push_back(r); }
    int OutputRowCount() override { return int(rows.size()); }
    void ScrollOutputToEnd() override {}
};

class EnvView : public IEnvvarView {
  public:
    std::vector<std::string> errors;
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::function<void()>> posted;
    void ShowError(const std::string& t) override { errors.push_back(t); }
    void ShowInfo(const std::string& t) override { errors.push_back(t); }
    void FillEnvvarList() override {}
    void SetOnlineControls(bool) override {}
    void SetAutoRefreshChecked(bool) override {}
    void PostToWindow(std::function<void()> task) override {
        std::lock_guard<std::mutex> lock(m);
        posted.push_back(std::move(task));
        cv.notify_all();
    }
    // Waits for the notification thread's hand-over and runs it here.
    bool runPosted() {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(20), [this] { return !posted.empty(); }))
            return false;
        auto tasks = std::move(posted);
        posted.clear();
        lock.unlock();
        for (auto& t : tasks)
            t();
        return true;
    }
};

class DeviceEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(zsim::Machine::current().setup("", true, &error)) << error;
        settings.FActiveSlots = {true, true, true, true};
        settings.Fsubscribe_err = true;
    }
    size_t device(const char* name) {
        return size_t(zsim::Machine::current().hardware().deviceIndex(name));
    }

    std::unique_ptr<IChannelLibrary> lib = CreateOstrel32Library();
    TIdeSettings settings;
    View view;
    TDeviceSession session{*lib, settings, view};
    TempFolder dir;
};

} // namespace

TEST_F(DeviceEndToEnd, SelectorOffersTheChannelsOfScriptCapableDevicesOnly) {
    session.PopulateInterfaceCombo();
    ASSERT_EQ(session.Entries().size(), 4u); // two devices with two channels; no logger
    EXPECT_NE(session.Entries()[0].caption.find(" #10234, (Engine bus)"), std::string::npos)
        << session.Entries()[0].caption;
    EXPECT_EQ(session.Entries()[1].caption.rfind("1 - ", 0), 0u);
    EXPECT_NE(session.Entries()[2].caption.find(" #20417"), std::string::npos);
}

TEST_F(DeviceEndToEnd, DownloadRunPollAndStopInTheProjectSlot) {
    view.container =
        dir.write("prog.qxe", QxeBuilder().version().key().data(5, "code").end().bytes);
    session.PopulateInterfaceCombo();
    session.Start();
    ASSERT_TRUE(view.reports.empty())
        << view.reports[0].ErrorMsg[0] << " " << view.reports[0].RetValue;
    EXPECT_TRUE(session.FHwScriptRunning);
    {
        zsim::Machine::Lock lock(zsim::Machine::current());
        zsim::DeviceStore store(zsim::Machine::current(), device("zcany0"));
        EXPECT_EQ(store.load().slots[2].status, zsim::SlotStatus::Running);
    }
    zsim::Machine::current().postText(device("zcany0"), 2, zsim::kTextOutput, "hello");
    zsim::Machine::current().postText(device("zcany0"), 255, zsim::kTextError, "device error");
    session.Timer1Timer();
    session.Timer1Timer();
    ASSERT_EQ(view.rows.size(), 2u);
    EXPECT_EQ(view.rows[0].slot, "2");
    EXPECT_EQ(view.rows[0].text, "hello");
    EXPECT_EQ(view.rows[1].slot, "System");
    session.Start(); // the second press stops
    EXPECT_FALSE(session.FHwScriptRunning);
    zsim::Machine::Lock lock(zsim::Machine::current());
    zsim::DeviceStore store(zsim::Machine::current(), device("zcany0"));
    EXPECT_NE(store.load().slots[2].status, zsim::SlotStatus::Running);
}

TEST_F(DeviceEndToEnd, AMissingContainerIsReportedAsNotFound) {
    view.container = dir.file("none.qxe");
    session.PopulateInterfaceCombo();
    EXPECT_FALSE(session.DownloadProgram());
    ASSERT_EQ(view.reports.size(), 1u);
    EXPECT_EQ(view.reports[0].ErrorMsg.back(), "Unable to find compiled file to download");
}

TEST_F(DeviceEndToEnd, EnvironmentVariablesAreReadWrittenAndFollowedWhenTheyChange) {
    {
        zsim::Machine::Lock lock(zsim::Machine::current());
        zsim::DeviceStore store(zsim::Machine::current(), device("zcany0"));
        zsim::DeviceState st = store.load();
        st.envvars.push_back({"speed", zsim::kEnvvarInt, 4, {42, 0, 0, 0}});
        st.envvars.push_back({"label", zsim::kEnvvarBytes, 8, std::vector<uint8_t>(8, 0)});
        ASSERT_TRUE(store.save(st));
    }
    session.PopulateInterfaceCombo();
    ASSERT_TRUE(session.SetOnline());
    TZmProject project;
    for (const char* n : {"speed", "label", "nothere"})
        project.ProjEnvVar.AddEnvvar(n);
    EnvView envView;
    TEnvvarControl control(*lib, project, &session.OstrelHnd, envView);
    control.Refresh();
    EXPECT_EQ(project.ProjEnvVar.Find("speed")->eValue, "42");
    EXPECT_EQ(project.ProjEnvVar.Find("label")->eType, "char [8]");
    EXPECT_EQ(project.ProjEnvVar.Find("nothere")->eValue, "Unaccessable");
    std::string text = "abc";
    control.SetValue("label", "char [8]", text);
    EXPECT_EQ(project.ProjEnvVar.Find("label")->eValue, "abc");
    EXPECT_TRUE(envView.errors.empty()) << envView.errors[0];

    control.ToggleAutoRefresh();
    ASSERT_TRUE(control.CallbackEnabled()) << envView.errors[0];
    // Another client changes the variable; the notification refreshes the list.
    canHandle other = canOpenChannel(1, 0);
    ASSERT_GE(other, 0);
    int32_t type = 0, size = 0;
    int64_t var = zmScriptEnvvarOpen(other, "speed", &type, &size);
    ASSERT_GE(var, 0);
    ASSERT_EQ(zmScriptEnvvarSetInt(var, 7), 0);
    zmScriptEnvvarClose(var);
    canClose(other);
    ASSERT_TRUE(envView.runPosted());
    EXPECT_EQ(project.ProjEnvVar.Find("speed")->eValue, "7");
    control.ToggleAutoRefresh();
    EXPECT_FALSE(control.CallbackEnabled());
}
