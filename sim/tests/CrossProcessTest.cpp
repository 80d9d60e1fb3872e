// One simulated machine shared by separate processes: frames, script slots,
// variables and texts crossing from one process to another, and the device
// paths a process left open when it ended.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "SimTestSupport.h"
#include "ostrel32.h"
#include "zplat/device.h"
#include "zplat/files.h"
#include "zplat/lasterror.h"
#include "zplat/paths.h"
#include "zsim/devicestate.h"

namespace {

using simtest::runProgram;
using simtest::SimTest;

class CrossProcess : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        canInitializeLibrary();
    }
    void TearDown() override { canUnloadLibrary(); }
};

TEST_F(CrossProcess, AFrameFromTheControlToolReachesAReaderHere) {
    canHandle h = canOpenChannel(2, 0);
    ASSERT_EQ(canBusOn(h), canOK);
    uint32_t code = 99;
    std::string out = runProgram("zsim", {"frame", "zcanf0:a", "0x123", "11 22 33"}, &code);
    EXPECT_EQ(code, 0u) << out;
    int32_t id = 0;
    uint8_t data[8] = {};
    uint32_t dlc = 0, flags = 0, time = 0;
    ASSERT_EQ(canReadWait(h, &id, data, &dlc, &flags, &time, 20000), canOK);
    EXPECT_EQ(id, 0x123);
    EXPECT_EQ(dlc, 3u);
    EXPECT_EQ(data[2], 0x33);
    EXPECT_EQ(flags, 0u);
}

TEST_F(CrossProcess, AFrameFromHereReachesAReaderInAnotherProcess) {
    simtest::Child child;
    ASSERT_TRUE(child.start("zsim_testclient", {"open", "6", "buson", "ready", "read", "20000"}));
    ASSERT_TRUE(child.waitFor("ready")) << child.output();
    canHandle h = canOpenChannel(0, 0);
    ASSERT_EQ(canBusOn(h), canOK);
    uint8_t data[2] = {0xCA, 0xFE};
    ASSERT_EQ(canWrite(h, 0x7F0, data, 2, canFRAME_STANDARD), canOK);
    EXPECT_EQ(child.finish(), 0u);
    EXPECT_NE(child.output().find("frame 0x7F0 2 CA FE\nread -> 0"), std::string::npos)
        << child.output();
}

TEST_F(CrossProcess, AScriptLoadedByOneProcessIsStartedByTheNext) {
    std::string qxe = zplat::joinPath(simtest::machineDirectory(), "script.qxe");
    ASSERT_TRUE(zplat::writeFile(qxe, simtest::container(40)));
    EXPECT_NE(runProgram("zsim_testclient", {"open", "0", "load", "1", qxe}).find("load -> 0"),
              std::string::npos);
    std::string second = runProgram("zsim_testclient", {"open", "1", "start", "1", "status", "1"});
    EXPECT_NE(second.find("start -> 0\nslot status 3\n"), std::string::npos) << second;
    canHandle h = canOpenChannel(0, 0);
    uint32_t status = 0;
    ASSERT_EQ(zmScriptStatus(h, 1, &status), canOK);
    EXPECT_EQ(status, 3u);
    ASSERT_EQ(zmScriptStop(h, 1, zmSCRIPT_STOP_NORMAL), canOK);
    std::string third = runProgram("zsim_testclient", {"open", "0", "status", "1"});
    EXPECT_NE(third.find("slot status 1\n"), std::string::npos) << third;
}

struct Notified {
    std::mutex mutex;
    std::condition_variable cv;
    int calls = 0;
    static void ZK_STDCALL callback(canHandle, void* context, uint32_t event) {
        auto* n = static_cast<Notified*>(context);
        std::lock_guard<std::mutex> lock(n->mutex);
        if (event == zmNOTIFY_ENVVAR)
            ++n->calls;
        n->cv.notify_all();
    }
};

TEST_F(CrossProcess, AVariableSetWithTheControlToolIsNotifiedHere) {
    defineEnvvar("zcany0", "Gear", zsim::kEnvvarInt, 4);
    canHandle h = canOpenChannel(0, 0);
    Notified n;
    ASSERT_EQ(zmSetNotifyCallback(h, &Notified::callback, &n, zmNOTIFY_ENVVAR), canOK);
    uint32_t code = 99;
    runProgram("zsim", {"envvar", "set", "zcany0", "Gear", "3"}, &code);
    EXPECT_EQ(code, 0u);
    {
        std::unique_lock<std::mutex> lock(n.mutex);
        EXPECT_TRUE(n.cv.wait_for(lock, std::chrono::seconds(20), [&] { return n.calls > 0; }));
    }
    int64_t gear = zmScriptEnvvarOpen(h, "Gear", nullptr, nullptr);
    int32_t value = 0;
    ASSERT_EQ(zmScriptEnvvarGetInt(gear, &value), canOK);
    EXPECT_EQ(value, 3);
    ASSERT_EQ(zmSetNotifyCallback(h, nullptr, nullptr, zmNOTIFY_ENVVAR), canOK);
}

TEST_F(CrossProcess, ATextFromTheControlToolWaitsUntilFetched) {
    canHandle h = canOpenChannel(2, 0);
    ASSERT_EQ(zmScriptRequestText(h, 3, zmTEXT_SUBSCRIBE), canOK);
    uint32_t code = 99;
    runProgram("zsim", {"text", "zcanf0", "3", "temperature 21 C"}, &code);
    EXPECT_EQ(code, 0u);
    int32_t slot = -1;
    uint32_t time = 0, flags = 0;
    char text[1024];
    ASSERT_EQ(zmScriptGetText(h, &slot, &time, &flags, text, sizeof text), canOK);
    EXPECT_STREQ(text, "temperature 21 C");
    EXPECT_EQ(slot, 3);
}

TEST_F(CrossProcess, APathLeftOpenByAnEndedProcessIsFreeAgain) {
    std::string out = runProgram("zsim_testclient", {"holddevice", "\\\\.\\zcany1.exclusive"});
    EXPECT_NE(out.find("holddevice -> 0"), std::string::npos) << out;
    zplat::DeviceHandle h =
        zplat::openDevice("\\\\.\\zcany1.exclusive", zplat::kDeviceRead | zplat::kDeviceWrite, 0);
    EXPECT_NE(h, zplat::kInvalidDevice) << zplat::getLastError();
    zplat::closeDevice(h);
}

} // namespace
