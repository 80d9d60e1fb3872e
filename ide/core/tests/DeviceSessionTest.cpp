#include <gtest/gtest.h>

#include "FakeChannelLibrary.h"
#include "zide/DeviceSession.h"
#include "zide/Settings.h"
#include "zplat/trace.h"

using namespace zide;

namespace {

class FakeView : public IDeviceView {
  public:
    std::vector<TErrorReport> reports;
    std::vector<TDeviceOutputRow> rows;
    std::string serial;
    int compileResult = 0, compiles = 0, outputPageShown = 0, scrolled = 0;
    std::vector<bool> envvarOnline;
    int slot = 1;
    std::string container = "/w/prog.qxe";
    std::vector<std::string>* log = nullptr;

    void InterfacesChanged() override {}
    void SetStatusSerial(const std::string& t) override { serial = t; }
    void DeviceAccessChanged() override {}
    void ShowErrorReport(const TErrorReport& r) override { reports.push_back(r); }
    void ActivateDeviceOutputPage() override { ++outputPageShown; }
    void EnvvarMarkOnline(bool on) override { envvarOnline.push_back(on); }
    void UpdateOutputButtons() override {}
    int Compile() override {
        ++compiles;
        if (log)
            log->push_back("Compile");
        return compileResult;
    }
    int ProjectSlot() override { return slot; }
    std::string ContainerPath() override { return container; }
    void AddOutputRow(const TDeviceOutputRow& r) override { rows.push_back(r); }
    int OutputRowCount() override { return static_cast<int>(rows.size()); }
    void ScrollOutputToEnd() override { ++scrolled; }
};

class DeviceSessionTest : public ::testing::Test {
  protected:
    DeviceSessionTest() {
        zplat::setDebugOutputSink([this](const char* t) { trace.push_back(t); });
        view.log = &lib.calls;
        lib.channels.resize(2);
        lib.channels[0].serial = 10234;
        lib.channels[1].serial = 20417;
        lib.channels[1].chanOnCard = 1;
        settings.FActiveSlots = {true, false, true, true};
        settings.Fsubscribe_err = true;
        settings.Fmanual_path = "/sdk/doc/ostrel.chm";
    }
    ~DeviceSessionTest() override { zplat::setDebugOutputSink({}); }

    FakeChannelLibrary lib;
    TIdeSettings settings;
    FakeView view;
    TDeviceSession session{lib, settings, view};
    std::vector<std::string> trace;
};

} // namespace

TEST_F(DeviceSessionTest, SelectorListsScriptCapableChannelsOnly) {
    lib.channels.push_back({});
    lib.channels[2].eanLow = 0x00003306; // a logger: no scripts
    lib.channels.push_back({});
    lib.channels[3].eanHigh = 0x12345; // another maker
    lib.channels[1].userName = "Engine bus";
    session.PopulateInterfaceCombo();
    ASSERT_EQ(session.Entries().size(), 2u);
    EXPECT_EQ(session.Entries()[0].caption, "0 - Corvo Duo HS #10234");
    EXPECT_EQ(session.Entries()[1].caption, "1 - Corvo Duo HS #20417, (Engine bus)");
    EXPECT_EQ(session.SelectedIndex(), 0);
    EXPECT_TRUE(session.SelectorEnabled());
    EXPECT_TRUE(session.Fdeviceonline);
    EXPECT_EQ(view.serial, "Serial Number: 10234");
    EXPECT_EQ(settings.Fchannel, 0);
    EXPECT_EQ(session.Fchan_info, "4114"
                                  "365345"
                                  "10234"
                                  "0");
}

TEST_F(DeviceSessionTest, NoScriptCapableChannel) {
    lib.channels[0].eanLow = lib.channels[1].eanLow = 0x00003306;
    session.PopulateInterfaceCombo();
    ASSERT_EQ(session.Entries().size(), 1u);
    EXPECT_EQ(session.Entries()[0].caption, "No channels available");
    EXPECT_EQ(session.Entries()[0].channel, -1);
    EXPECT_EQ(session.SelectedIndex(), -1);
    EXPECT_FALSE(session.SelectorEnabled());
    session.ToggleDeviceAccess();
    EXPECT_FALSE(session.Access().startButton);
    EXPECT_FALSE(session.Access().download);
    EXPECT_EQ(view.serial, "");
    EXPECT_NE(std::find(trace.begin(), trace.end(), "No channels available"), trace.end());
}

TEST_F(DeviceSessionTest, RescanKeepsTheSelectedChannelWhileItIsThere) {
    session.PopulateInterfaceCombo();
    session.SelectInterface(1);
    EXPECT_EQ(settings.Fchannel, 1);
    session.PopulateInterfaceCombo();
    EXPECT_EQ(session.SelectedIndex(), 1);
    EXPECT_EQ(settings.Fchannel, 1);
    lib.channels.pop_back(); // unplugged
    session.PopulateInterfaceCombo();
    EXPECT_EQ(session.SelectedIndex(), 0);
    EXPECT_EQ(settings.Fchannel, 0);
}

TEST_F(DeviceSessionTest, GoingOnlineOpensWithTheProjectSlotAndSubscribes) {
    session.PopulateInterfaceCombo();
    lib.clearCalls();
    session.ToggleOnline();
    EXPECT_TRUE(session.isHwOnline());
    EXPECT_EQ(view.envvarOnline, std::vector<bool>{true});
    std::vector<std::string> expected = {
        "canOpenChannel(0,1)",
        "zmScriptRequestText(0,0,2)",
        "zmScriptRequestText(0,1,1)",
        "zmScriptRequestText(0,2,2)",
        "zmScriptRequestText(0,3,2)",
        "zmScriptRequestText(0,300000FF,2)",
        "zmScriptRequestText(0,200000FF,1)",
    };
    EXPECT_EQ(lib.calls, expected);
    EXPECT_TRUE(session.Access().goOffline);
    EXPECT_FALSE(session.Access().selectorAndRescan);
    EXPECT_TRUE(session.Access().online);

    session.ToggleOnline();
    EXPECT_FALSE(session.isHwOnline());
    EXPECT_EQ(session.OstrelHnd, -1);
    EXPECT_EQ(view.envvarOnline.back(), false);
    EXPECT_TRUE(view.reports.empty());
}

TEST_F(DeviceSessionTest, AFailedOpenIsReported) {
    session.PopulateInterfaceCombo();
    lib.openStatus = -3;
    session.ToggleOnline();
    ASSERT_EQ(view.reports.size(), 1u);
    const TErrorReport& r = view.reports[0];
    EXPECT_EQ(r.ErrorMsg, std::vector<std::string>{"Failed to toggle online mode"});
    EXPECT_EQ(r.FuncName, "canOpenChannel");
    EXPECT_EQ(r.Params, (std::vector<std::string>{"CAN channel 0", "Slot 1"}));
    EXPECT_EQ(r.RetValue, "Error text -3");
    EXPECT_EQ(r.HelpLocation, "/sdk/doc/ostrel.chm");
}

TEST_F(DeviceSessionTest, StartStopsTheSlotBeforeCompilingAndStopsWhenCompilationFails) {
    session.PopulateInterfaceCombo();
    view.compileResult = 2;
    lib.clearCalls();
    session.Start();
    EXPECT_TRUE(session.isHwOnline());
    auto stop = std::find(lib.calls.begin(), lib.calls.end(), "zmScriptStop(0,1,0)");
    auto compile = std::find(lib.calls.begin(), lib.calls.end(), "Compile");
    ASSERT_NE(stop, lib.calls.end());
    EXPECT_LT(stop, compile);
    EXPECT_FALSE(lib.called("zmScriptLoadFile"));
    EXPECT_FALSE(lib.called("zmScriptStart"));
    EXPECT_FALSE(session.Access().startShowsStop);
}

TEST_F(DeviceSessionTest, StartCompilesDownloadsAndRunsThenStopsOnTheSecondPress) {
    session.PopulateInterfaceCombo();
    session.ToggleOnline();
    lib.clearCalls();
    session.Start();
    std::vector<std::string> order;
    for (const std::string& c : lib.calls)
        if (c.rfind("zmScriptRequestText(0,0", 0) != 0 &&
            c.find("RequestText") == std::string::npos)
            order.push_back(c);
    EXPECT_EQ(order, (std::vector<std::string>{"zmScriptStop(0,1,0)", "Compile",
                                               "zmScriptLoadFile(0,1,/w/prog.qxe)",
                                               "zmScriptStart(0,1)"}));
    EXPECT_TRUE(lib.called("zmScriptRequestText(0,300000FF"));
    EXPECT_TRUE(session.FHwScriptRunning);
    EXPECT_TRUE(session.Access().startShowsStop);
    lib.clearCalls();
    session.Start();
    EXPECT_EQ(lib.calls, std::vector<std::string>{"zmScriptStop(0,1,0)"});
    EXPECT_FALSE(session.FHwScriptRunning);
    EXPECT_FALSE(session.Access().startShowsStop);
    EXPECT_TRUE(view.reports.empty());
}

TEST_F(DeviceSessionTest, DownloadReportsByStatus) {
    session.PopulateInterfaceCombo();
    struct Case {
        int32_t status;
        std::vector<std::string> lines;
    } cases[] = {
        {-34, {"Failed to download a program", "Unable to find compiled file to download"}},
        {-4, {"Failed to download a program", "Out of memory"}},
        {-39,
         {"Failed to download a program",
          "Hint: the device might be busy with e.g. running a program",
          "Alternatively the program might be corrupted"}},
        {-1, {"Failed to download a program"}},
    };
    for (const Case& c : cases) {
        view.reports.clear();
        lib.loadStatus = c.status;
        EXPECT_FALSE(session.DownloadProgram());
        ASSERT_EQ(view.reports.size(), 1u);
        EXPECT_EQ(view.reports[0].ErrorMsg, c.lines);
        EXPECT_EQ(view.reports[0].FuncName, "zmScriptLoadFile");
        EXPECT_EQ(view.reports[0].Params,
                  (std::vector<std::string>{"Ostrel Handle", "Slot 1", "/w/prog.qxe"}));
    }
    lib.loadStatus = 0;
    view.outputPageShown = 0;
    EXPECT_TRUE(session.DownloadProgram());
    EXPECT_EQ(view.outputPageShown, 1);
}

TEST_F(DeviceSessionTest, StopReportsOnlyWhenAskedThroughTheMenu) {
    session.PopulateInterfaceCombo();
    session.ToggleOnline();
    lib.stopStatus = -31;
    session.Stop(false);
    EXPECT_TRUE(view.reports.empty());
    session.Stop(true);
    ASSERT_EQ(view.reports.size(), 1u);
    EXPECT_EQ(view.reports[0].Params,
              (std::vector<std::string>{"Ostrel Handle", "Slot 1", "zmSCRIPT_STOP_NORMAL"}));
    EXPECT_EQ(trace.back(), "Program stop failed!");

    lib.startStatus = -31;
    session.Run();
    ASSERT_EQ(view.reports.size(), 2u);
    EXPECT_EQ(view.reports[1].ErrorMsg,
              (std::vector<std::string>{"Failed to start program",
                                        "Hint: the chosen slot might be e.g. running a program"}));
    EXPECT_EQ(view.reports[1].Params, (std::vector<std::string>{"Ostrel Handle", "Slot 1"}));
    EXPECT_FALSE(session.FHwScriptRunning);
}

TEST_F(DeviceSessionTest, KeyEventsOnlyWhileOnlineAndWithAKey) {
    session.PopulateInterfaceCombo();
    session.SendKey("a", 'a', "a");
    EXPECT_FALSE(lib.called("zmScriptSendEvent"));
    session.ToggleOnline();
    session.SendKey("", 0, "");
    EXPECT_FALSE(lib.called("zmScriptSendEvent"));
    session.SendKey("a", 97, "a");
    session.SendKey("b", 98, "b");
    EXPECT_TRUE(lib.called("zmScriptSendEvent(0,1,1,97,0)"));
    EXPECT_TRUE(lib.called("zmScriptSendEvent(0,1,1,98,0)"));
    lib.eventStatus = -31;
    session.SendKey("c", 99, "c");
    ASSERT_EQ(view.reports.size(), 1u);
    EXPECT_EQ(view.reports[0].Params,
              (std::vector<std::string>{"Ostrel Handle", "Slot1", "zmEVENT_TYPE_KEY", "c", "0"}));
}

TEST_F(DeviceSessionTest, UntickingASlotWhileOnlineResendsEveryRequest) {
    settings.FActiveSlots = {true, true, true, true};
    session.PopulateInterfaceCombo();
    session.ToggleOnline();
    lib.clearCalls();
    session.SlotPopupClick(1, false);
    std::vector<std::string> requests;
    for (const std::string& c : lib.calls)
        if (c.rfind("zmScriptRequestText", 0) == 0)
            requests.push_back(c);
    EXPECT_EQ(requests,
              (std::vector<std::string>{"zmScriptRequestText(0,0,2)", "zmScriptRequestText(0,1,1)",
                                        "zmScriptRequestText(0,2,2)", "zmScriptRequestText(0,3,2)",
                                        "zmScriptRequestText(0,300000FF,2)",
                                        "zmScriptRequestText(0,200000FF,1)"}));
}

TEST_F(DeviceSessionTest, ErrorSubscriptionButtonWhileOfflineGoesOnline) {
    session.PopulateInterfaceCombo();
    lib.clearCalls();
    session.ToggleErrorSubscription();
    EXPECT_FALSE(settings.Fsubscribe_err);
    EXPECT_TRUE(session.isHwOnline());
    EXPECT_EQ(lib.calls.front(), "canOpenChannel(0,1)");
    // Going online renewed the requests once, the button's own run again.
    EXPECT_EQ(std::count(lib.calls.begin(), lib.calls.end(), "zmScriptRequestText(0,300000FF,1)"),
              2);
}

TEST_F(DeviceSessionTest, PolledTextsBecomeNumberedRows) {
    session.PopulateInterfaceCombo();
    session.Timer1Timer(); // offline: nothing
    lib.texts = {{2, 1500, "hello"}, {255, 12, "device says"}};
    session.Timer1Timer();
    EXPECT_TRUE(view.rows.empty());
    session.ToggleOnline();
    settings.fautoscroll = true;
    session.Timer1Timer();
    session.Timer1Timer();
    session.Timer1Timer(); // nothing waiting: no row
    ASSERT_EQ(view.rows.size(), 2u);
    EXPECT_EQ(view.rows[0].number, "0");
    EXPECT_EQ(view.rows[0].slot, "2");
    EXPECT_EQ(view.rows[0].time, "    1.5000");
    EXPECT_EQ(view.rows[0].text, "hello");
    EXPECT_EQ(view.rows[1].slot, "System");
    EXPECT_EQ(view.rows[1].time, "    0.0120");
    EXPECT_EQ(view.scrolled, 2); // every tick with more than one row
    session.ClearOutput();
    view.rows.clear();
    lib.texts = {{0, 0, "again"}};
    session.Timer1Timer();
    EXPECT_EQ(view.rows[0].number, "0");
}
