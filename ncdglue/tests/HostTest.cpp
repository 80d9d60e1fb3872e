// A host application's view of ncdglue: the library loaded by name, its
// functions looked up by their exported names, ports and a measurement on the
// simulated machine's buses, meeting clients of the channel library in this
// process and in another one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FindExport.h"
#include "NcdTestSupport.h"
#include "ncdglue.h"
#include "ostrel32.h"
#include "zplat/dynlib.h"
#include "zplat/sync.h"

namespace {

using namespace ncd;
using ncdtest::kDuoA;
using ncdtest::kFdA;

// The functions as the application resolves them.
struct Api {
    decltype(&::ncdOpenDriver) openDriver;
    decltype(&::ncdGetChannelMask) channelMask;
    decltype(&::ncdGetDriverConfig) driverConfig;
    decltype(&::ncdOpenPort) openPort;
    decltype(&::ncdClosePort) closePort;
    decltype(&::ncdSetChannelBitrate) bitrate;
    decltype(&::ncdActivateChannel) activate;
    decltype(&::ncdSetNotification) notification;
    decltype(&::ncdTransmit) transmit;
    decltype(&::ncdReceive1) receive1;
    decltype(&::ncdReceive) receive;
    decltype(&::ncdGetReceiveQueueLevel) level;
    decltype(&::ncdGetState) state;
    decltype(&::ncdGetErrorString) errorString;
    decltype(&::ncdGetEventString) eventString;
    decltype(&::ncdGetChannelStatus) channelStatus;
    decltype(&::CANDRVGetModuleParameters) moduleParameters;
    decltype(&::ncdSetApplConfig) setApplConfig;
    decltype(&::dvDriverType) dvDriverType;
    decltype(&::dvGetVersion) dvGetVersion;
    decltype(&::dvMeasureInit) dvMeasureInit;
    decltype(&::dvMeasureStart) dvMeasureStart;
    decltype(&::dvGetEvent) dvGetEvent;
    decltype(&::dvPassEventHandle) dvPassEventHandle;
    decltype(&::dvPutCommand) dvPutCommand;
    decltype(&::dvError) dvError;
    decltype(&::dvShutDown) dvShutDown;
};

void* gLibrary = nullptr;

template <class F> void resolve(F& fn, const char* name) {
    findExport(gLibrary, fn, name);
}

class Host : public ncdtest::NcdSimTest {
  protected:
    void SetUp() override {
        NcdSimTest::SetUp();
        // The library keeps its state for the process's life: loaded once.
        if (!gLibrary)
            gLibrary = zplat::loadLibrary("ncdglue");
        ASSERT_NE(gLibrary, nullptr);
        resolve(api_.openDriver, "ncdOpenDriver");
        resolve(api_.channelMask, "ncdGetChannelMask");
        resolve(api_.driverConfig, "ncdGetDriverConfig");
        resolve(api_.openPort, "ncdOpenPort");
        resolve(api_.closePort, "ncdClosePort");
        resolve(api_.bitrate, "ncdSetChannelBitrate");
        resolve(api_.activate, "ncdActivateChannel");
        resolve(api_.notification, "ncdSetNotification");
        resolve(api_.transmit, "ncdTransmit");
        resolve(api_.receive1, "ncdReceive1");
        resolve(api_.receive, "ncdReceive");
        resolve(api_.level, "ncdGetReceiveQueueLevel");
        resolve(api_.state, "ncdGetState");
        resolve(api_.errorString, "ncdGetErrorString");
        resolve(api_.eventString, "ncdGetEventString");
#if defined(_WIN32)
        resolve(api_.channelStatus, "_ncdGetChannelStatus@8");
#else
        resolve(api_.channelStatus, "ncdGetChannelStatus");
#endif
        resolve(api_.moduleParameters, "CANDRVGetModuleParameters");
        resolve(api_.setApplConfig, "ncdSetApplConfig");
        resolve(api_.dvDriverType, "dvDriverType");
        resolve(api_.dvGetVersion, "dvGetVersion");
        resolve(api_.dvMeasureInit, "dvMeasureInit");
        resolve(api_.dvMeasureStart, "dvMeasureStart");
        resolve(api_.dvGetEvent, "dvGetEvent");
        resolve(api_.dvPassEventHandle, "dvPassEventHandle");
        resolve(api_.dvPutCommand, "dvPutCommand");
        resolve(api_.dvError, "dvError");
        resolve(api_.dvShutDown, "dvShutDown");
        ASSERT_EQ(api_.openDriver(), VSUCCESS);
        ASSERT_TRUE(event_.create(false, false));
        canInitializeLibrary();
    }
    void TearDown() override {
        for (int port : ports_)
            api_.closePort(port);
        if (channel_ >= 0)
            canClose(channel_);
        canUnloadLibrary();
        NcdSimTest::TearDown();
    }

    // A port on one channel, at 500 kbit/s, active, with the notification event.
    int openActive(uint32_t mask) {
        int port = -1;
        uint32_t granted = 0;
        EXPECT_EQ(api_.openPort(&port, const_cast<char*>("hosttest"), mask, mask, &granted, 64),
                  VSUCCESS);
        EXPECT_EQ(granted, mask);
        ports_.push_back(port);
        EXPECT_EQ(api_.bitrate(port, mask, 500000), VSUCCESS);
        void* handle = reinterpret_cast<void*>(static_cast<uintptr_t>(event_.handleValue()));
        EXPECT_EQ(api_.notification(port, &handle, 1), VSUCCESS);
        EXPECT_EQ(api_.activate(port, mask), VSUCCESS);
        return port;
    }
    // Waits for the next event of a port.
    bool next(int port, NcdEvent* out) {
        for (int tries = 0; tries < 2; ++tries) {
            NcdEvent* e = nullptr;
            if (api_.receive1(port, &e) == VSUCCESS) {
                *out = *e;
                return true;
            }
            if (event_.wait(10000) != zplat::WaitResult::Signaled)
                return false;
        }
        return false;
    }
    static NcdEvent message(uint32_t id, std::vector<uint8_t> data) {
        NcdEvent e{};
        e.tag = V_TRANSMIT_MSG;
        e.tagData.msg.id = id;
        e.tagData.msg.flags = MSGFLAG_TX;
        e.tagData.msg.dlc = static_cast<uint8_t>(data.size());
        std::memcpy(e.tagData.msg.data, data.data(), data.size());
        return e;
    }

    Api api_{};
    zplat::Event event_;
    std::vector<int> ports_;
    canHandle channel_ = -1;
};

TEST_F(Host, EveryExportIsFoundUnderItsNames) {
#if defined(_WIN32)
    // Both names lead to one body; two are decorated only, one plain only.
    EXPECT_EQ(zplat::findSymbol(gLibrary, "ncdOpenPort"),
              zplat::findSymbol(gLibrary, "_ncdOpenPort@24"));
    EXPECT_EQ(zplat::findSymbol(gLibrary, "dvextGetEvent"),
              zplat::findSymbol(gLibrary, "_dvextGetEvent@4"));
    EXPECT_EQ(zplat::findSymbol(gLibrary, "ncdGetPortInfo"), nullptr);
    EXPECT_NE(zplat::findSymbol(gLibrary, "_ncdGetPortInfo@8"), nullptr);
    EXPECT_EQ(zplat::findSymbol(gLibrary, "_CANDRVGetModuleParameters@20"), nullptr);
#endif
    char file[512] = {};
    char date[16] = {};
    EXPECT_EQ(api_.moduleParameters(file, sizeof file, date, sizeof date, 310), 1);
    EXPECT_STREQ(date, "Mar 30 2023");
    std::string name = file;
    std::string expected = zplat::libraryFileName("ncdglue");
    ASSERT_GE(name.size(), expected.size());
    EXPECT_EQ(name.substr(name.size() - expected.size()), expected);
    EXPECT_STREQ(api_.errorString(0x10076), "VERR_INVALID_PORT");
}

TEST_F(Host, APortMeetsAChannelLibraryClientOnTheSameBus) {
    uint32_t mask = api_.channelMask(48, 0, 0);
    ASSERT_EQ(mask, 1u << kFdA);
    int port = openActive(mask);

    channel_ = canOpenChannel(0, 0x20); // zcany0 channel a, on bus 0 as well
    ASSERT_GE(channel_, 0);
    ASSERT_EQ(canBusOn(channel_), canOK);
    uint8_t data[3] = {0x11, 0x22, 0x33};
    ASSERT_EQ(canWrite(channel_, 0x123, data, 3, canFRAME_STANDARD), canOK);
    NcdEvent e;
    ASSERT_TRUE(next(port, &e));
    EXPECT_EQ(e.tag, V_RECEIVE_MSG);
    EXPECT_EQ(uint32_t{e.tagData.msg.id}, 0x123u);
    EXPECT_EQ(e.tagData.msg.dlc, 3);
    EXPECT_EQ(e.tagData.msg.data[2], 0x33);
    EXPECT_EQ(e.chanIndex, kFdA);
    EXPECT_EQ(std::string(api_.eventString(&e)).substr(0, 6), "RX_MSG");

    NcdEvent out = message(0x80000456, {0xAA, 0xBB});
    ASSERT_EQ(api_.transmit(port, mask, &out), VSUCCESS);
    int32_t id = 0;
    uint8_t got[8] = {};
    uint32_t dlc = 0, flags = 0, time = 0;
    ASSERT_EQ(canReadWait(channel_, &id, got, &dlc, &flags, &time, 10000), canOK);
    EXPECT_EQ(id, 0x456);
    EXPECT_EQ(dlc, 2u);
    EXPECT_TRUE(flags & canFRAME_EXTENDED);
    EXPECT_EQ(got[1], 0xBB);
    // The sender's confirmation.
    ASSERT_TRUE(next(port, &e));
    EXPECT_EQ(e.tagData.msg.flags, MSGFLAG_TX);
}

TEST_F(Host, FramesCrossProcessesBothWays) {
    uint32_t mask = api_.channelMask(40, 0, 0);
    ASSERT_EQ(mask, 1u << kDuoA);
    int port = openActive(mask);

    // A client in another process sends on bus 0 (channel library channel 2: zcanf0 a).
    std::string out =
        simtest::runProgram("zsim_testclient", {"open", "2", "buson", "write", "0x321", "0102"});
    NcdEvent e;
    ASSERT_TRUE(next(port, &e)) << out;
    EXPECT_EQ(uint32_t{e.tagData.msg.id}, 0x321u);
    EXPECT_EQ(e.tagData.msg.data[1], 0x02);

    simtest::Child reader;
    ASSERT_TRUE(reader.start("zsim_testclient", {"open", "2", "buson", "ready", "read", "10000"}));
    ASSERT_TRUE(reader.waitFor("ready")) << reader.output();
    NcdEvent msg = message(0x222, {0x5A});
    ASSERT_EQ(api_.transmit(port, mask, &msg), VSUCCESS);
    ASSERT_TRUE(reader.waitFor("frame 0x222 1 5A")) << reader.output();
    EXPECT_EQ(reader.finish(), 0u);
}

TEST_F(Host, ErrorsComeBackAsStatuses) {
    int port = -1;
    uint32_t granted = 0;
    EXPECT_EQ(api_.openPort(&port, const_cast<char*>("x"), 0, 0, &granted, 64), VERROR);
    NcdEvent* e = reinterpret_cast<NcdEvent*>(1);
    EXPECT_EQ(api_.receive1(31, &e), VERROR);
    int count = 1;
    NcdEvent events[1];
    EXPECT_EQ(api_.receive(31, 0, nullptr, &count, events), VERR_NOT_IMPLEMENTED);
    EXPECT_EQ(api_.transmit(63, 1, events), VERR_INVALID_PORT);
    int level = 0;
    EXPECT_EQ(api_.level(63, &level), VSUCCESS);
    EXPECT_EQ(level, -1);

    // A device that is unplugged while its port is open (one no other test
    // uses: the library keeps a channel list it built less than a second ago).
    uint32_t mask = 1u << ncdtest::kLoggerA;
    port = openActive(mask);
    zsim::Faults f;
    f.missing.insert("zcany1");
    ASSERT_TRUE(machine().setFaults(f));
    NcdEvent msg = message(0x1, {1});
    EXPECT_EQ(api_.transmit(port, mask, &msg), VERROR);
    NcdChannelStatus status{};
    status.size = sizeof status;
    EXPECT_EQ(api_.channelStatus(ncdtest::kLoggerA, &status), VERROR);
    EXPECT_EQ(api_.state(port), VERR_INVALID_CHAN_INDEX);
}

TEST_F(Host, AMeasurementThroughTheDvApi) {
    ASSERT_EQ(api_.setApplConfig(const_cast<char*>("CANalyzer"), 0, 40, 0, 0), VSUCCESS);
    ASSERT_EQ(api_.setApplConfig(const_cast<char*>("CANalyzer"), 1, 48, 0, 0), VSUCCESS);
    ASSERT_EQ(api_.dvDriverType(), 17);
    uint8_t version[20] = {};
    version[8] = 1; // CANalyzer
    ASSERT_EQ(api_.dvGetVersion(version), 1);
    version[2] = version[3] = 0; // no timer
    uint8_t params[52] = {};
    params[1] = 0x03; // form 1000
    params[0] = 0xE8;
    params[13] = 0x1C;
    params[14] = 1;
    params[20] = 2;
    ASSERT_EQ(api_.dvMeasureInit(params, params, version), 1) << api_.dvError();
    ASSERT_EQ(api_.dvPassEventHandle(
                  reinterpret_cast<void*>(static_cast<uintptr_t>(event_.handleValue()))),
              1);
    ASSERT_EQ(api_.dvMeasureStart(), 1) << api_.dvError();
    uint8_t ev[40] = {};
    while (api_.dvGetEvent(ev) == 1) {
    }
    channel_ = canOpenChannel(0, 0x20);
    ASSERT_EQ(canBusOn(channel_), canOK);
    uint8_t data[1] = {0x42};
    ASSERT_EQ(canWrite(channel_, 0x42, data, 1, canFRAME_STANDARD), canOK);
    // Both measurement channels sit on bus 0 (as the writer's own channel does).
    bool seen = false;
    for (int tries = 0; tries < 3 && !seen; ++tries) {
        while (api_.dvGetEvent(ev) == 1) {
            uint32_t id;
            std::memcpy(&id, ev + 12, 4);
            seen = seen || (ev[0] == 0 && id == 0x42 && ev[22] == 0x42);
        }
        if (!seen) {
            ASSERT_EQ(event_.wait(10000), zplat::WaitResult::Signaled);
        }
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(api_.dvShutDown(), 1);
}

} // namespace
