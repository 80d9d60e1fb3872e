// The channel library as its callers use it, against the simulated machine.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "SimTestSupport.h"
#include "ostrel32.h"
#include "zplat/clock.h"
#include "zplat/files.h"
#include "zplat/paths.h"
#include "zplat/sync.h"
#include "zsim/devicestate.h"

namespace {

using simtest::SimTest;

// Library channels of the default machine.
constexpr int32_t kClassicA = 0, kClassicB = 1, kFdA = 2, kLoggerA = 4, kVirtualA = 6;

class Ostrel : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        canInitializeLibrary();
    }
    void TearDown() override { EXPECT_EQ(canUnloadLibrary(), canOK); }

    canHandle onBus(int32_t channel) {
        canHandle h = canOpenChannel(channel, 0x20);
        EXPECT_GE(h, 0);
        EXPECT_EQ(canBusOn(h), canOK);
        return h;
    }
    std::string file(const std::string& name, const std::string& bytes) {
        std::string path = zplat::joinPath(simtest::machineDirectory(), name);
        EXPECT_TRUE(zplat::writeFile(path, bytes));
        return path;
    }
    void setFaults(const zsim::Faults& f) { ASSERT_TRUE(machine().setFaults(f)); }
};

struct Received {
    int32_t id = 0;
    uint8_t data[8] = {};
    uint32_t dlc = 0, flags = 0, time = 0;
    canStatus status = canERR_NOMSG;
};

Received readFrame(canHandle h, uint32_t timeoutMs = 0) {
    Received r;
    r.status = canReadWait(h, &r.id, r.data, &r.dlc, &r.flags, &r.time, timeoutMs);
    return r;
}

TEST_F(Ostrel, ListsTheChannelsOfTheAttachedDevices) {
    int32_t count = 0;
    ASSERT_EQ(canGetNumberOfChannels(&count), canOK);
    EXPECT_EQ(count, 11);

    uint32_t word = 0;
    uint64_t serial = ~0ull;
    uint32_t ean[2] = {};
    uint16_t firmware[4] = {};
    char text[80];
    EXPECT_EQ(canGetChannelData(kClassicB, canITEM_HW_TYPE, &word, 4), canOK);
    EXPECT_EQ(word, 40u);
    EXPECT_EQ(canGetChannelData(kClassicB, canITEM_CHANNEL_ON_CARD, &word, 4), canOK);
    EXPECT_EQ(word, 1u);
    EXPECT_EQ(canGetChannelData(kClassicB, canITEM_SERIAL, &word, 4), canOK);
    EXPECT_EQ(word, 10234u);
    EXPECT_EQ(canGetChannelData(kFdA, canITEM_SERIAL, &serial, 8), canOK);
    EXPECT_EQ(serial, 20417u);
    EXPECT_EQ(canGetChannelData(kClassicA, canITEM_EAN, ean, 8), canOK);
    EXPECT_EQ(ean[0], 0x00001012u);
    EXPECT_EQ(ean[1], 0x00059321u);
    EXPECT_EQ(canGetChannelData(kClassicA, canITEM_FIRMWARE, firmware, 8), canOK);
    EXPECT_EQ(firmware[0], 4);
    EXPECT_EQ(firmware[1], 2);
    EXPECT_EQ(firmware[2], 118);
    EXPECT_EQ(canGetChannelData(kClassicB, canITEM_NAME, text, 80), canOK);
    EXPECT_STREQ(text, "Zelmar Corvo Duo #10234 (channel 1)");
    EXPECT_EQ(canGetChannelData(kLoggerA, canITEM_DESCRIPTION, text, 80), canOK);
    EXPECT_STREQ(text, "Zelmar Tallix Logger");
    EXPECT_EQ(canGetChannelData(kClassicA, canITEM_USER_NAME, text, 80), canOK);
    EXPECT_STREQ(text, "Engine bus");
    EXPECT_EQ(canGetChannelData(kClassicB, canITEM_USER_NAME, text, 80), canOK);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(canGetChannelData(kVirtualA, canITEM_HW_TYPE, &word, 4), canOK);
    EXPECT_EQ(word, 1u);

    EXPECT_EQ(canGetChannelData(11, canITEM_HW_TYPE, &word, 4), canERR_NOSUCHCHANNEL);
    EXPECT_EQ(canGetChannelData(-1, canITEM_HW_TYPE, &word, 4), canERR_NOSUCHCHANNEL);
    EXPECT_EQ(canGetChannelData(0, 99, text, 80), canERR_BADARG);
    EXPECT_EQ(canGetChannelData(0, canITEM_NAME, text, 10), canERR_BADARG);
    EXPECT_EQ(canGetChannelData(0, canITEM_EAN, ean, 4), canERR_BADARG);
    EXPECT_EQ(canGetChannelData(0, canITEM_HW_TYPE, nullptr, 4), canERR_BADARG);
    EXPECT_EQ(canGetNumberOfChannels(nullptr), canERR_BADARG);
}

TEST_F(Ostrel, NothingWorksBeforeTheLibraryIsInitialised) {
    ASSERT_EQ(canUnloadLibrary(), canOK);
    int32_t count = 0;
    EXPECT_EQ(canGetNumberOfChannels(&count), canERR_NOLIBRARY);
    EXPECT_EQ(canOpenChannel(0, 0), canERR_NOLIBRARY);
    uint32_t word = 0;
    EXPECT_EQ(canGetChannelData(0, canITEM_HW_TYPE, &word, 4), canERR_NOLIBRARY);
    canInitializeLibrary();
    EXPECT_GE(canOpenChannel(0, 0), 0);
}

TEST_F(Ostrel, EveryStatusHasAText) {
    char text[64];
    for (canStatus s : {canOK,
                        canERR_BADARG,
                        canERR_NOMSG,
                        canERR_NOSUCHCHANNEL,
                        canERR_OUTOFMEMORY,
                        canERR_DEVICEGONE,
                        canERR_BUSOFF,
                        canERR_TIMEOUT,
                        canERR_NOLIBRARY,
                        canERR_BADHANDLE,
                        canERR_NOTONBUS,
                        canERR_BADIOCTL,
                        canERR_SILENT,
                        canERR_DRIVER,
                        canERR_NOHANDLES,
                        canERR_NOTSUPPORTED,
                        canERR_SCRIPTSTATE,
                        canERR_NOENVVAR,
                        canERR_ENVVARTYPE,
                        canERR_FILENOTFOUND,
                        canERR_DEVICEFULL,
                        canERR_HOSTFILE,
                        canERR_SCRIPTBUSY}) {
        ASSERT_EQ(canGetErrorText(s, text, sizeof text), canOK);
        EXPECT_GT(std::strlen(text), 5u) << s;
        EXPECT_NE(std::string(text), "Unknown error (" + std::to_string(s) + ")");
    }
    ASSERT_EQ(canGetErrorText(-99, text, sizeof text), canOK);
    EXPECT_STREQ(text, "Unknown error (-99)");
    ASSERT_EQ(canGetErrorText(canERR_TIMEOUT, text, 4), canOK);
    EXPECT_STREQ(text, "Tim");
    EXPECT_EQ(canGetErrorText(canOK, nullptr, 10), canERR_BADARG);
}

TEST_F(Ostrel, TwoHandlesOnOneBusExchangeFrames) {
    canHandle a = onBus(kClassicA);
    canHandle fd = onBus(kFdA);         // the same bus, another device
    canHandle virt = onBus(kVirtualA);  // and a virtual channel
    canHandle other = onBus(kClassicB); // bus 1
    uint8_t data[3] = {0xDE, 0xAD, 0x01};
    ASSERT_EQ(canWrite(a, 0x123, data, 3, canFRAME_STANDARD), canOK);
    ASSERT_EQ(canWrite(fd, 0x1ABCDEF, data, 2, canFRAME_EXTENDED), canOK);
    ASSERT_EQ(canWrite(fd, 0x7FF, nullptr, 4, canFRAME_STANDARD | canFRAME_REMOTE), canOK);

    Received r = readFrame(virt);
    ASSERT_EQ(r.status, canOK);
    EXPECT_EQ(r.id, 0x123);
    EXPECT_EQ(r.dlc, 3u);
    EXPECT_EQ(r.flags, 0u);
    EXPECT_EQ(0, std::memcmp(r.data, data, 3));
    r = readFrame(virt);
    EXPECT_EQ(r.id, 0x1ABCDEF);
    EXPECT_EQ(r.flags, uint32_t(canFRAME_EXTENDED));
    r = readFrame(virt);
    EXPECT_EQ(r.id, 0x7FF);
    EXPECT_EQ(r.dlc, 4u);
    EXPECT_EQ(r.flags, uint32_t(canFRAME_REMOTE));
    EXPECT_EQ(readFrame(virt).status, canERR_NOMSG);

    r = readFrame(fd); // a sender does not hear itself, but hears the others
    EXPECT_EQ(r.id, 0x123);
    EXPECT_EQ(readFrame(fd).status, canERR_NOMSG);
    EXPECT_EQ(readFrame(a).id, 0x1ABCDEF);
    EXPECT_EQ(readFrame(other).status, canERR_NOMSG);

    // Echo: the sender gets its own frame back, marked as sent.
    uint32_t on = 1;
    ASSERT_EQ(canIoCtl(a, canIOCTL_ECHO_SENT, &on, 4), canOK);
    ASSERT_EQ(canFlushReceiveQueue(a), canOK);
    ASSERT_EQ(canWrite(a, 0x55, data, 1, canFRAME_STANDARD), canOK);
    r = readFrame(a);
    EXPECT_EQ(r.id, 0x55);
    EXPECT_EQ(r.flags, uint32_t(canFRAME_TXACK));
}

TEST_F(Ostrel, HandlesOnOneChannelHearEachOther) {
    canHandle first = onBus(kClassicA);
    canHandle second = onBus(kClassicA);
    ASSERT_NE(first, second);
    uint8_t b = 7;
    ASSERT_EQ(canWrite(first, 0x10, &b, 1, 0), canOK);
    Received r = readFrame(second);
    EXPECT_EQ(r.status, canOK);
    EXPECT_EQ(r.data[0], 7);
}

TEST_F(Ostrel, ControllersAtOtherBitRatesHearNothing) {
    canHandle a = onBus(kClassicA);
    canHandle b = onBus(kFdA);
    ASSERT_EQ(canSetBusParams(a, canBITRATE_250K, 0, 0, 0, 0, 0), canOK);
    ASSERT_EQ(canWrite(a, 0x1, nullptr, 0, 0), canOK);
    EXPECT_EQ(readFrame(b).status, canERR_NOMSG);
    // 0x01/0x1C is 250 kbit/s with an 8 MHz clock.
    ASSERT_EQ(canSetBusParamsC200(b, 0x01, 0x1C), canOK);
    ASSERT_EQ(canWrite(a, 0x2, nullptr, 0, 0), canOK);
    EXPECT_EQ(readFrame(b).id, 0x2);
    ASSERT_EQ(canSetBusParams(b, 250000, 13, 2, 1, 1, 0), canOK);

    for (int32_t bad : {-10, 0, 4000, 2000000})
        EXPECT_EQ(canSetBusParams(a, bad, 13, 2, 1, 1, 0), canERR_BADARG) << bad;
    EXPECT_EQ(canSetBusParams(a, 500000, 0, 2, 1, 1, 0), canERR_BADARG);
    EXPECT_EQ(canSetBusParamsC200(a, 0x00, 0x00), canERR_BADARG); // 3 quanta a bit
}

TEST_F(Ostrel, WritesAreCheckedLikeAControllerWould) {
    canHandle h = canOpenChannel(kClassicA, 0);
    ASSERT_GE(h, 0);
    uint8_t d[8] = {};
    EXPECT_EQ(canWrite(h, 1, d, 1, 0), canERR_NOTONBUS);
    ASSERT_EQ(canBusOn(h), canOK);
    struct Case {
        int32_t id;
        uint32_t dlc, flags;
        canStatus status;
    } cases[] = {
        {0x7FF, 8, canFRAME_STANDARD, canOK},
        {0x800, 0, canFRAME_STANDARD, canERR_BADARG},
        {0x1FFFFFFF, 0, canFRAME_EXTENDED, canOK},
        {0x20000000, 0, canFRAME_EXTENDED, canERR_BADARG},
        {1, 9, 0, canERR_BADARG},
        {1, 0, canFRAME_STANDARD | canFRAME_EXTENDED, canERR_BADARG},
        {1, 0, canFRAME_ERROR, canERR_BADARG},
        {1, 0, 0x1000, canERR_BADARG},
        {-1, 0, 0, canERR_BADARG},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canWrite(h, c.id, d, c.dlc, c.flags), c.status) << c.id << " " << c.flags;
    EXPECT_EQ(canWrite(h, 1, nullptr, 2, 0), canERR_BADARG);

    ASSERT_EQ(canSetBusOutputControl(h, canOUTPUT_SILENT), canOK);
    EXPECT_EQ(canWrite(h, 1, d, 1, 0), canERR_SILENT);
    ASSERT_EQ(canSetBusOutputControl(h, canOUTPUT_NORMAL), canOK);
    EXPECT_EQ(canSetBusOutputControl(h, 2), canERR_BADARG);
    EXPECT_EQ(canWrite(h, 1, d, 1, 0), canOK);
}

TEST_F(Ostrel, ABusOffChannelNeitherSendsNorHears) {
    canHandle h = onBus(kClassicA);
    canHandle peer = onBus(kFdA);
    zsim::Faults f;
    f.busOff.emplace("zcany0", 0);
    setFaults(f);
    uint32_t flags = 0;
    ASSERT_EQ(canReadStatus(h, &flags), canOK);
    EXPECT_EQ(flags & canSTATUS_BUS_OFF, uint32_t(canSTATUS_BUS_OFF));
    uint32_t tx = 0, rx = 9, overruns = 9;
    ASSERT_EQ(canReadErrorCounters(h, &tx, &rx, &overruns), canOK);
    EXPECT_EQ(tx, 256u);
    EXPECT_EQ(rx, 0u);
    uint8_t d = 1;
    EXPECT_EQ(canWrite(h, 1, &d, 1, 0), canERR_BUSOFF);
    EXPECT_EQ(canWriteWait(h, 1, &d, 1, 0, 20), canERR_TIMEOUT);
    EXPECT_EQ(canWriteSync(h, 10), canERR_TIMEOUT);
    ASSERT_EQ(canWrite(peer, 2, &d, 1, 0), canOK);
    EXPECT_EQ(readFrame(h).status, canERR_NOMSG);

    setFaults({});
    ASSERT_EQ(canReadStatus(h, &flags), canOK);
    EXPECT_EQ(flags, uint32_t(canSTATUS_ON_BUS));
    EXPECT_EQ(canWriteWait(h, 3, &d, 1, 0, 20), canOK);
    EXPECT_EQ(canWriteSync(h, 10), canOK);
    ASSERT_EQ(canWrite(peer, 4, &d, 1, 0), canOK);
    ASSERT_EQ(canReadStatus(h, &flags), canOK);
    EXPECT_EQ(flags, uint32_t(canSTATUS_ON_BUS | canSTATUS_RX_PENDING));
    EXPECT_EQ(readFrame(h).id, 4);
}

TEST_F(Ostrel, AWaitingReadTakesAFrameThatArrivesDuringTheWait) {
    canHandle reader = onBus(kClassicA);
    canHandle writer = onBus(kFdA);
    EXPECT_EQ(readFrame(reader, 10).status, canERR_NOMSG);
    std::thread t([&] {
        // Written once the reader waits: the wait has no deadline to race with.
        zplat::sleepMilliseconds(20);
        uint8_t d = 9;
        EXPECT_EQ(canWrite(writer, 0x321, &d, 1, 0), canOK);
    });
    Received r = readFrame(reader, 20000);
    t.join();
    EXPECT_EQ(r.status, canOK);
    EXPECT_EQ(r.id, 0x321);
}

TEST_F(Ostrel, FrameTimesAreTheDeviceClockInMilliseconds) {
    canHandle a = onBus(kClassicA);
    canHandle b = onBus(kFdA);
    uint32_t scale = 0;
    ASSERT_EQ(canIoCtl(b, canIOCTL_TIME_SCALE, &scale, 4), canOK);
    EXPECT_EQ(scale, 1000u);
    uint32_t before = canReadTimer(a);
    ASSERT_EQ(canWrite(a, 1, nullptr, 0, 0), canOK);
    uint32_t after = canReadTimer(a);
    Received r = readFrame(b);
    ASSERT_EQ(r.status, canOK);
    EXPECT_GE(r.time, before);
    EXPECT_LE(r.time, after);
    EXPECT_EQ(canReadTimer(99), static_cast<uint32_t>(canERR_BADHANDLE));
}

TEST_F(Ostrel, AReaderThatFallsBehindSeesAnOverrun) {
    canHandle slow = onBus(kClassicA);
    canHandle writer = onBus(kFdA);
    for (int i = 0; i < 1100; ++i)
        ASSERT_EQ(canWrite(writer, i & 0x7FF, nullptr, 0, 0), canOK);
    Received r = readFrame(slow);
    ASSERT_EQ(r.status, canOK);
    EXPECT_EQ(r.flags, uint32_t(canFRAME_SW_OVERRUN));
    EXPECT_EQ(r.id, 1100 - 1024);
    EXPECT_EQ(readFrame(slow).flags, 0u);
    uint32_t overruns = 0;
    ASSERT_EQ(canReadErrorCounters(slow, nullptr, nullptr, &overruns), canOK);
    EXPECT_EQ(overruns, 1100u - 1024u);
}

TEST_F(Ostrel, TheReceiveEventIsAnEventOfThisProcess) {
    canHandle h = onBus(kClassicA);
    uint32_t event = 0, again = 0;
    ASSERT_EQ(canIoCtl(h, canIOCTL_RECEIVE_EVENT, &event, 4), canOK);
    ASSERT_EQ(canIoCtl(h, canIOCTL_RECEIVE_EVENT, &again, 4), canOK);
    EXPECT_NE(event, 0u);
    EXPECT_EQ(event, again);
    EXPECT_TRUE(zplat::Event::setByHandle(event));
}

TEST_F(Ostrel, IoControlsCheckFunctionsAndSizes) {
    canHandle h = canOpenChannel(kClassicA, 0);
    uint32_t word = 0;
    uint32_t two[2] = {};
    int32_t port[2] = {2, 77};
    EXPECT_EQ(canIoCtl(h, 99, &word, 4), canERR_BADIOCTL);
    EXPECT_EQ(canIoCtl(h, canIOCTL_TIME_SCALE, two, 8), canERR_BADARG);
    EXPECT_EQ(canIoCtl(h, canIOCTL_TIME_SCALE, nullptr, 4), canERR_BADARG);
    word = 2;
    EXPECT_EQ(canIoCtl(h, canIOCTL_ECHO_SENT, &word, 4), canERR_BADARG);
    ASSERT_EQ(canIoCtl(h, canIOCTL_SET_USER_IOPORT, port, 8), canOK);
    port[1] = 0;
    ASSERT_EQ(canIoCtl(h, canIOCTL_GET_USER_IOPORT, port, 8), canOK);
    EXPECT_EQ(port[1], 77);
    // The port's value is the device's: another handle, on the other channel, reads it too.
    canHandle other = canOpenChannel(kClassicB, 0);
    int32_t read[2] = {2, 0};
    ASSERT_EQ(canIoCtl(other, canIOCTL_GET_USER_IOPORT, read, 8), canOK);
    EXPECT_EQ(read[1], 77);
    int32_t outside[2] = {4, 0};
    EXPECT_EQ(canIoCtl(h, canIOCTL_GET_USER_IOPORT, outside, 8), canERR_BADARG);
    EXPECT_EQ(canIoCtl(h, canIOCTL_GET_USER_IOPORT, outside, 4), canERR_BADARG);
    canHandle logger = canOpenChannel(kLoggerA, 0);
    EXPECT_EQ(canIoCtl(logger, canIOCTL_GET_USER_IOPORT, read, 8), canERR_NOTSUPPORTED);
}

TEST_F(Ostrel, ABadHandleIsRefusedByEveryFunction) {
    const canHandle bad = 99;
    const int64_t badEnvvar = (int64_t(5) << 32) | 1;
    uint32_t word = 0;
    int32_t value = 0, slot = 0;
    float f = 0;
    char text[64];
    std::vector<std::pair<const char*, std::function<canStatus()>>> calls = {
        {"canClose", [&] { return canClose(bad); }},
        {"canSetBusParams", [&] { return canSetBusParams(bad, -1, 0, 0, 0, 0, 0); }},
        {"canSetBusParamsC200", [&] { return canSetBusParamsC200(bad, 0, 0x14); }},
        {"canBusOn", [&] { return canBusOn(bad); }},
        {"canBusOff", [&] { return canBusOff(bad); }},
        {"canResetBus", [&] { return canResetBus(bad); }},
        {"canSetBusOutputControl", [&] { return canSetBusOutputControl(bad, 4); }},
        {"canSetDriverMode", [&] { return canSetDriverMode(bad, 0, 0); }},
        {"canReadStatus", [&] { return canReadStatus(bad, &word); }},
        {"canReadErrorCounters", [&] { return canReadErrorCounters(bad, &word, &word, &word); }},
        {"canIoCtl", [&] { return canIoCtl(bad, canIOCTL_TIME_SCALE, &word, 4); }},
        {"canRead", [&] { return canRead(bad, &value, text, &word, &word, &word); }},
        {"canReadWait", [&] { return canReadWait(bad, &value, text, &word, &word, &word, 5); }},
        {"canWrite", [&] { return canWrite(bad, 1, text, 1, 0); }},
        {"canWriteWait", [&] { return canWriteWait(bad, 1, text, 1, 0, 5); }},
        {"canWriteSync", [&] { return canWriteSync(bad, 5); }},
        {"canFlushTransmitQueue", [&] { return canFlushTransmitQueue(bad); }},
        {"canFlushReceiveQueue", [&] { return canFlushReceiveQueue(bad); }},
        {"zmScriptLoadFile", [&] { return zmScriptLoadFile(bad, 0, "x.qxe"); }},
        {"zmScriptLoadFileOnDevice", [&] { return zmScriptLoadFileOnDevice(bad, 0, "X.QXE"); }},
        {"zmScriptStart", [&] { return zmScriptStart(bad, 0); }},
        {"zmScriptStop", [&] { return zmScriptStop(bad, 0, 0); }},
        {"zmScriptUnload", [&] { return zmScriptUnload(bad, 0); }},
        {"zmScriptStatus", [&] { return zmScriptStatus(bad, 0, &word); }},
        {"zmScriptSendEvent", [&] { return zmScriptSendEvent(bad, 0, 1, 65, 0); }},
        {"zmScriptRequestText", [&] { return zmScriptRequestText(bad, 0, 2); }},
        {"zmScriptGetText", [&] { return zmScriptGetText(bad, &slot, &word, &word, text, 64); }},
        {"zmScriptEnvvarOpen",
         [&] { return static_cast<canStatus>(zmScriptEnvvarOpen(bad, "x", &value, &value)); }},
        {"zmScriptEnvvarClose", [&] { return zmScriptEnvvarClose(badEnvvar); }},
        {"zmScriptEnvvarGetInt", [&] { return zmScriptEnvvarGetInt(badEnvvar, &value); }},
        {"zmScriptEnvvarSetInt", [&] { return zmScriptEnvvarSetInt(badEnvvar, 1); }},
        {"zmScriptEnvvarGetFloat", [&] { return zmScriptEnvvarGetFloat(badEnvvar, &f); }},
        {"zmScriptEnvvarSetFloat", [&] { return zmScriptEnvvarSetFloat(badEnvvar, 1); }},
        {"zmScriptEnvvarGetData", [&] { return zmScriptEnvvarGetData(badEnvvar, text, 0, 1); }},
        {"zmScriptEnvvarSetData", [&] { return zmScriptEnvvarSetData(badEnvvar, text, 0, 1); }},
        {"zmFileCopyToDevice", [&] { return zmFileCopyToDevice(bad, "a", "A"); }},
        {"zmFileCopyFromDevice", [&] { return zmFileCopyFromDevice(bad, "A", "a"); }},
        {"zmFileDelete", [&] { return zmFileDelete(bad, "A"); }},
        {"zmFileGetCount", [&] { return zmFileGetCount(bad, &value); }},
        {"zmFileGetName", [&] { return zmFileGetName(bad, 0, text, 64); }},
        {"zmDeviceSetMode", [&] { return zmDeviceSetMode(bad, 0); }},
        {"zmDeviceGetMode", [&] { return zmDeviceGetMode(bad, &value); }},
        {"zmSetNotifyCallback", [&] { return zmSetNotifyCallback(bad, nullptr, nullptr, 16); }},
        {"zmAnnounceIdentity", [&] { return zmAnnounceIdentity(bad, &word, 4); }},
    };
    for (auto& [name, call] : calls)
        EXPECT_EQ(call(), canERR_BADHANDLE) << name;
    EXPECT_EQ(canOpenChannel(11, 0), canERR_NOSUCHCHANNEL);
}

TEST_F(Ostrel, AScriptSlotGoesThroughLoadStartStopAndUnload) {
    canHandle h = canOpenChannel(kClassicA, 0x20);
    std::string good = file("good.qxe", simtest::container());
    std::string bad = simtest::container();
    bad[8] = 0; // no magic number
    std::string corrupt = file("corrupt.qxe", bad);
    std::string truncated = file("short.qxe", simtest::container().substr(0, 60));
    std::string huge = file("huge.qxe", simtest::container(131072));
    std::string missing = zplat::joinPath(simtest::machineDirectory(), "missing.qxe");
    auto status = [&](int32_t slot) {
        uint32_t s = 0xFF;
        EXPECT_EQ(zmScriptStatus(h, slot, &s), canOK);
        return s;
    };
    const uint32_t loaded = zmSCRIPT_STATUS_LOADED;
    const uint32_t running = zmSCRIPT_STATUS_LOADED | zmSCRIPT_STATUS_RUNNING;
    struct Step {
        const char* what;
        std::function<canStatus()> call;
        canStatus status;
        uint32_t slotStatus;
    } steps[] = {
        {"start an empty slot", [&] { return zmScriptStart(h, 1); }, canERR_SCRIPTSTATE, 0},
        {"load a missing file", [&] { return zmScriptLoadFile(h, 1, missing.c_str()); },
         canERR_FILENOTFOUND, 0},
        {"load a file without magic", [&] { return zmScriptLoadFile(h, 1, corrupt.c_str()); },
         canERR_SCRIPTBUSY, 0},
        {"load a cut file", [&] { return zmScriptLoadFile(h, 1, truncated.c_str()); },
         canERR_SCRIPTBUSY, 0},
        {"load a file too big", [&] { return zmScriptLoadFile(h, 1, huge.c_str()); },
         canERR_OUTOFMEMORY, 0},
        {"load", [&] { return zmScriptLoadFile(h, 1, good.c_str()); }, canOK, loaded},
        {"stop a stopped script", [&] { return zmScriptStop(h, 1, zmSCRIPT_STOP_NORMAL); },
         canERR_SCRIPTSTATE, loaded},
        {"send a key to a stopped script", [&] { return zmScriptSendEvent(h, 1, 1, 65, 0); },
         canERR_SCRIPTSTATE, loaded},
        {"start", [&] { return zmScriptStart(h, 1); }, canOK, running},
        {"start again", [&] { return zmScriptStart(h, 1); }, canERR_SCRIPTBUSY, running},
        {"load while running", [&] { return zmScriptLoadFile(h, 1, good.c_str()); },
         canERR_SCRIPTBUSY, running},
        {"unload while running", [&] { return zmScriptUnload(h, 1); }, canERR_SCRIPTBUSY, running},
        {"send a key", [&] { return zmScriptSendEvent(h, 1, zmEVENT_TYPE_KEY, 'a', 0); }, canOK,
         running},
        {"send another event type", [&] { return zmScriptSendEvent(h, 1, 2, 'a', 0); },
         canERR_BADARG, running},
        {"stop with a bad mode", [&] { return zmScriptStop(h, 1, 3); }, canERR_BADARG, running},
        {"stop", [&] { return zmScriptStop(h, 1, zmSCRIPT_STOP_NORMAL); }, canOK, loaded},
        {"force a stopped script to stop", [&] { return zmScriptStop(h, 1, zmSCRIPT_STOP_FORCED); },
         canOK, loaded},
        {"start and force a stop",
         [&] {
             EXPECT_EQ(zmScriptStart(h, 1), canOK);
             return zmScriptStop(h, 1, zmSCRIPT_STOP_FORCED);
         },
         canOK, loaded},
        {"unload", [&] { return zmScriptUnload(h, 1); }, canOK, 0},
        {"unload an empty slot", [&] { return zmScriptUnload(h, 1); }, canOK, 0},
        {"force an empty slot to stop", [&] { return zmScriptStop(h, 1, zmSCRIPT_STOP_FORCED); },
         canERR_SCRIPTSTATE, 0},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.call(), s.status) << s.what;
        EXPECT_EQ(status(1), s.slotStatus) << s.what;
    }
    EXPECT_EQ(status(0), 0u);
    EXPECT_EQ(zmScriptStart(h, 4), canERR_BADARG);
    EXPECT_EQ(zmScriptStart(h, -1), canERR_BADARG);
    EXPECT_EQ(zmScriptStatus(h, 0, nullptr), canERR_BADARG);
    canHandle logger = canOpenChannel(kLoggerA, 0);
    EXPECT_EQ(zmScriptLoadFile(logger, 0, good.c_str()), canERR_NOTSUPPORTED);
}

TEST_F(Ostrel, AScriptLoadsFromADeviceFileAndLastsInTheDeviceFolder) {
    canHandle h = canOpenChannel(kFdA, 0);
    std::string good = file("prog.qxe", simtest::container(100));
    ASSERT_EQ(zmFileCopyToDevice(h, good.c_str(), "PROG.QXE"), canOK);
    EXPECT_EQ(zmScriptLoadFileOnDevice(h, 0, "NONE.QXE"), canERR_FILENOTFOUND);
    ASSERT_EQ(zmScriptLoadFileOnDevice(h, 0, "prog.qxe"), canOK);
    ASSERT_EQ(zmScriptStart(h, 0), canOK);
    zsim::Machine::Lock lock(machine());
    zsim::DeviceStore store(machine(), deviceIndex("zcanf0"));
    zsim::DeviceState st = store.load();
    EXPECT_EQ(st.slots[0].status, zsim::SlotStatus::Running);
    EXPECT_EQ(st.slots[0].source, "prog.qxe");
    std::string stored;
    ASSERT_TRUE(zplat::readFile(store.slotPath(0), stored));
    EXPECT_EQ(stored, simtest::container(100));
}

TEST_F(Ostrel, TextsReachTheHandlesThatSubscribedToThem) {
    canHandle h = canOpenChannel(kClassicA, 0);
    zsim::Machine& m = machine();
    size_t dev = deviceIndex("zcany0");
    int32_t slot = -1;
    uint32_t time = 0, flags = 9;
    char text[1024];
    auto next = [&] { return zmScriptGetText(h, &slot, &time, &flags, text, sizeof text); };

    m.postText(dev, 0, zsim::kTextOutput, "before subscribing");
    ASSERT_EQ(zmScriptRequestText(h, 0, zmTEXT_SUBSCRIBE), canOK);
    EXPECT_EQ(next(), canERR_NOMSG);
    m.postText(dev, 1, zsim::kTextOutput, "slot 1");
    m.postText(dev, 0, zsim::kTextOutput, "slot 0 says 100% %s");
    m.postText(dev, 0, zsim::kTextError, "an error");
    ASSERT_EQ(next(), canOK);
    EXPECT_STREQ(text, "slot 0 says 100% %s");
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(next(), canERR_NOMSG);

    ASSERT_EQ(zmScriptRequestText(h, zmTEXT_ERRORS, zmTEXT_SUBSCRIBE), canOK);
    ASSERT_EQ(zmScriptRequestText(h, zmTEXT_ALL_SLOTS, zmTEXT_SUBSCRIBE), canOK);
    m.postText(dev, 3, zsim::kTextError, "error of slot 3");
    m.postText(dev, 255, zsim::kTextOutput, "from the device");
    m.postText(dev, 2, zsim::kTextDebug, "debug");
    ASSERT_EQ(next(), canOK);
    EXPECT_STREQ(text, "error of slot 3");
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(flags, uint32_t(zmTEXT_FLAG_ERROR));
    ASSERT_EQ(next(), canOK);
    EXPECT_STREQ(text, "from the device");
    EXPECT_EQ(slot, 255);
    EXPECT_EQ(next(), canERR_NOMSG);

    ASSERT_EQ(zmScriptRequestText(h, zmTEXT_DEBUG, zmTEXT_SUBSCRIBE), canOK);
    ASSERT_EQ(zmScriptRequestText(h, 0, zmTEXT_UNSUBSCRIBE), canOK);
    ASSERT_EQ(zmScriptRequestText(h, zmTEXT_ALL_SLOTS, zmTEXT_UNSUBSCRIBE), canOK);
    m.postText(dev, 0, zsim::kTextOutput, "nobody listens");
    m.postText(dev, 1, zsim::kTextDebug, "debug of slot 1");
    ASSERT_EQ(next(), canOK);
    EXPECT_STREQ(text, "debug of slot 1");
    EXPECT_EQ(flags, uint32_t(zmTEXT_FLAG_DEBUG));
    EXPECT_EQ(next(), canERR_NOMSG);

    // A text longer than the buffer is cut; the buffer always ends in a zero.
    m.postText(dev, 1, zsim::kTextDebug, "0123456789");
    char small[5];
    ASSERT_EQ(zmScriptGetText(h, &slot, &time, &flags, small, sizeof small), canOK);
    EXPECT_STREQ(small, "0123");

    EXPECT_EQ(zmScriptRequestText(h, 4, zmTEXT_SUBSCRIBE), canERR_BADARG);
    EXPECT_EQ(zmScriptRequestText(h, 0x100000FF, zmTEXT_SUBSCRIBE), canERR_BADARG);
    EXPECT_EQ(zmScriptRequestText(h, 0, 3), canERR_BADARG);
    EXPECT_EQ(zmScriptGetText(h, &slot, &time, &flags, nullptr, 10), canERR_BADARG);
    canHandle virt = canOpenChannel(kVirtualA, 0);
    EXPECT_EQ(zmScriptRequestText(virt, 0, zmTEXT_SUBSCRIBE), canERR_NOTSUPPORTED);
}

TEST_F(Ostrel, EnvironmentVariablesAreReadAndWrittenByType) {
    defineEnvvar("zcany0", "Speed", zsim::kEnvvarInt, 4);
    defineEnvvar("zcany0", "Ratio", zsim::kEnvvarFloat, 4);
    defineEnvvar("zcany0", "Label", zsim::kEnvvarBytes, 8);
    canHandle h = canOpenChannel(kClassicA, 0);
    int32_t type = 0, size = 0;
    int64_t speed = zmScriptEnvvarOpen(h, "Speed", &type, &size);
    ASSERT_GT(speed, 0);
    EXPECT_EQ(type, zmENVVAR_TYPE_INT);
    EXPECT_EQ(size, 4);
    int64_t ratio = zmScriptEnvvarOpen(h, "Ratio", &type, &size);
    EXPECT_EQ(type, zmENVVAR_TYPE_FLOAT);
    int64_t label = zmScriptEnvvarOpen(h, "Label", &type, &size);
    EXPECT_EQ(type, zmENVVAR_TYPE_BYTES);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(zmScriptEnvvarOpen(h, "speed", &type, &size), canERR_NOENVVAR); // names keep case
    EXPECT_EQ(zmScriptEnvvarOpen(h, nullptr, &type, &size), canERR_BADARG);

    int32_t i = 0;
    float f = 0;
    uint8_t bytes[8] = {};
    ASSERT_EQ(zmScriptEnvvarSetInt(speed, -1234), canOK);
    ASSERT_EQ(zmScriptEnvvarGetInt(speed, &i), canOK);
    EXPECT_EQ(i, -1234);
    ASSERT_EQ(zmScriptEnvvarSetFloat(ratio, 1.5f), canOK);
    ASSERT_EQ(zmScriptEnvvarGetFloat(ratio, &f), canOK);
    EXPECT_EQ(f, 1.5f);
    ASSERT_EQ(zmScriptEnvvarSetData(label, "abc", 2, 3), canOK);
    ASSERT_EQ(zmScriptEnvvarGetData(label, bytes, 0, 8), canOK);
    EXPECT_EQ(0, std::memcmp(bytes, "\0\0abc\0\0\0", 8));

    EXPECT_EQ(zmScriptEnvvarGetFloat(speed, &f), canERR_ENVVARTYPE);
    EXPECT_EQ(zmScriptEnvvarSetInt(ratio, 1), canERR_ENVVARTYPE);
    EXPECT_EQ(zmScriptEnvvarGetData(speed, bytes, 0, 4), canERR_ENVVARTYPE);
    EXPECT_EQ(zmScriptEnvvarGetData(label, bytes, 6, 3), canERR_BADARG);
    EXPECT_EQ(zmScriptEnvvarSetData(label, bytes, -1, 2), canERR_BADARG);
    EXPECT_EQ(zmScriptEnvvarGetInt(speed, nullptr), canERR_BADARG);

    // The value lasts in the device: a new handle reads it.
    ASSERT_EQ(zmScriptEnvvarClose(speed), canOK);
    EXPECT_EQ(zmScriptEnvvarGetInt(speed, &i), canERR_BADHANDLE);
    EXPECT_EQ(zmScriptEnvvarClose(speed), canERR_BADHANDLE);
    canHandle again = canOpenChannel(kClassicB, 0);
    int64_t speed2 = zmScriptEnvvarOpen(again, "Speed", nullptr, nullptr);
    ASSERT_EQ(zmScriptEnvvarGetInt(speed2, &i), canOK);
    EXPECT_EQ(i, -1234);
    // Closing the channel closes its variables.
    ASSERT_EQ(canClose(again), canOK);
    EXPECT_EQ(zmScriptEnvvarGetInt(speed2, &i), canERR_BADHANDLE);
    canHandle virt = canOpenChannel(kVirtualA, 0);
    EXPECT_EQ(zmScriptEnvvarOpen(virt, "Speed", &type, &size), canERR_NOTSUPPORTED);
}

// Collects notification calls.
struct Notes {
    std::mutex mutex;
    std::condition_variable cv;
    int calls = 0;
    canHandle handle = -1;
    uint32_t event = 0;
    std::thread::id thread;

    bool waitFor(int n) {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(20), [&] { return calls >= n; });
    }
    static void ZK_STDCALL callback(canHandle h, void* context, uint32_t event) {
        auto* notes = static_cast<Notes*>(context);
        std::lock_guard<std::mutex> lock(notes->mutex);
        ++notes->calls;
        notes->handle = h;
        notes->event = event;
        notes->thread = std::this_thread::get_id();
        notes->cv.notify_all();
    }
};

TEST_F(Ostrel, AChangedVariableIsNotifiedOnTheLibrarysThread) {
    defineEnvvar("zcany0", "Speed", zsim::kEnvvarInt, 4);
    canHandle watcher = canOpenChannel(kClassicA, 0);
    canHandle writer = canOpenChannel(kClassicB, 0);
    Notes notes;
    EXPECT_EQ(zmSetNotifyCallback(watcher, &Notes::callback, &notes, 8), canERR_BADARG);
    ASSERT_EQ(zmSetNotifyCallback(watcher, &Notes::callback, &notes, zmNOTIFY_ENVVAR), canOK);
    int64_t speed = zmScriptEnvvarOpen(writer, "Speed", nullptr, nullptr);
    ASSERT_EQ(zmScriptEnvvarSetInt(speed, 5), canOK);
    ASSERT_TRUE(notes.waitFor(1));
    {
        std::lock_guard<std::mutex> lock(notes.mutex);
        EXPECT_EQ(notes.handle, watcher);
        EXPECT_EQ(notes.event, uint32_t(zmNOTIFY_ENVVAR));
        EXPECT_NE(notes.thread, std::this_thread::get_id());
    }
    // A change made by a script (here: the control tool's way) is notified as well.
    {
        zsim::Machine::Lock lock(machine());
        zsim::DeviceStore store(machine(), deviceIndex("zcany0"));
        zsim::DeviceState st = store.load();
        st.envvars[0].value = {9, 0, 0, 0};
        ASSERT_TRUE(store.save(st));
    }
    machine().noteEnvvarChange(deviceIndex("zcany0"));
    ASSERT_TRUE(notes.waitFor(2));

    ASSERT_EQ(zmSetNotifyCallback(watcher, nullptr, nullptr, zmNOTIFY_ENVVAR), canOK);
    int before;
    {
        std::lock_guard<std::mutex> lock(notes.mutex);
        before = notes.calls;
    }
    ASSERT_EQ(zmScriptEnvvarSetInt(speed, 6), canOK);
    // Once removed, the callback never runs again: a later callback on another
    // handle sees the change, and the removed one has not been called.
    Notes other;
    ASSERT_EQ(zmSetNotifyCallback(writer, &Notes::callback, &other, zmNOTIFY_ENVVAR), canOK);
    ASSERT_EQ(zmScriptEnvvarSetInt(speed, 7), canOK);
    ASSERT_TRUE(other.waitFor(1));
    std::lock_guard<std::mutex> lock(notes.mutex);
    EXPECT_EQ(notes.calls, before);
}

// A callback that reads the variable and removes itself.
struct SelfRemoving {
    canHandle handle = -1;
    int64_t envvar = 0;
    std::atomic<int32_t> seen{-1};
    std::atomic<canStatus> removed{1};

    static void ZK_STDCALL callback(canHandle, void* context, uint32_t) {
        auto* c = static_cast<SelfRemoving*>(context);
        int32_t v = 0;
        if (zmScriptEnvvarGetInt(c->envvar, &v) == canOK)
            c->seen = v;
        c->removed = zmSetNotifyCallback(c->handle, nullptr, nullptr, zmNOTIFY_ENVVAR);
    }
};

TEST_F(Ostrel, ACallbackMayUseTheLibraryAndRemoveItself) {
    defineEnvvar("zcanf0", "Count", zsim::kEnvvarInt, 4);
    SelfRemoving ctx;
    ctx.handle = canOpenChannel(kFdA, 0);
    ctx.envvar = zmScriptEnvvarOpen(ctx.handle, "Count", nullptr, nullptr);
    ASSERT_EQ(zmSetNotifyCallback(ctx.handle, &SelfRemoving::callback, &ctx, zmNOTIFY_ENVVAR),
              canOK);
    ASSERT_EQ(zmScriptEnvvarSetInt(ctx.envvar, 42), canOK);
    ASSERT_TRUE(machine().waitUntil([&] { return ctx.removed.load() != 1; }, 20000));
    EXPECT_EQ(ctx.seen.load(), 42);
    EXPECT_EQ(ctx.removed.load(), canOK);
}

// A callback that closes its own channel.
struct SelfClosing {
    canHandle handle = -1;
    std::atomic<canStatus> closed{1};

    static void ZK_STDCALL callback(canHandle h, void* context, uint32_t) {
        auto* c = static_cast<SelfClosing*>(context);
        c->closed = canClose(h);
    }
};

TEST_F(Ostrel, ACallbackMayCloseItsOwnChannel) {
    defineEnvvar("zcanf0", "Count", zsim::kEnvvarInt, 4);
    SelfClosing ctx;
    ctx.handle = canOpenChannel(kFdA, 0);
    ASSERT_EQ(zmSetNotifyCallback(ctx.handle, &SelfClosing::callback, &ctx, zmNOTIFY_ENVVAR),
              canOK);
    canHandle writer = canOpenChannel(kFdA + 1, 0);
    int64_t count = zmScriptEnvvarOpen(writer, "Count", nullptr, nullptr);
    ASSERT_EQ(zmScriptEnvvarSetInt(count, 1), canOK);
    ASSERT_TRUE(machine().waitUntil([&] { return ctx.closed.load() != 1; }, 20000));
    EXPECT_EQ(ctx.closed.load(), canOK);
    EXPECT_EQ(canBusOn(ctx.handle), canERR_BADHANDLE);
    // The library goes on working: another change reaches nobody, and closes are clean.
    ASSERT_EQ(zmScriptEnvvarSetInt(count, 2), canOK);
    EXPECT_EQ(canClose(writer), canOK);
}

TEST_F(Ostrel, DeviceFilesAreCopiedListedAndDeleted) {
    canHandle h = canOpenChannel(kClassicA, 0);
    std::string host = file("log.txt", "hello device");
    int32_t count = -1;
    char name[64];
    ASSERT_EQ(zmFileGetCount(h, &count), canOK);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(zmFileCopyToDevice(h, host.c_str(), "LOG1.TXT"), canOK);
    ASSERT_EQ(zmFileCopyToDevice(h, host.c_str(), "B.DAT"), canOK);
    ASSERT_EQ(zmFileCopyToDevice(h, host.c_str(), "log1.txt"), canOK); // the same file again
    ASSERT_EQ(zmFileGetCount(h, &count), canOK);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(zmFileGetName(h, 1, name, 64), canOK);
    EXPECT_STREQ(name, "B.DAT");
    EXPECT_EQ(zmFileGetName(h, 2, name, 64), canERR_BADARG);
    EXPECT_EQ(zmFileGetName(h, 0, name, 8), canERR_BADARG); // LOG1.TXT needs 9 bytes

    std::string back = zplat::joinPath(simtest::machineDirectory(), "back.txt");
    ASSERT_EQ(zmFileCopyFromDevice(h, "Log1.Txt", back.c_str()), canOK);
    std::string bytes;
    ASSERT_TRUE(zplat::readFile(back, bytes));
    EXPECT_EQ(bytes, "hello device");
    std::string nowhere = zplat::joinPath(simtest::machineDirectory(), "no/such/dir/x");
    EXPECT_EQ(zmFileCopyFromDevice(h, "B.DAT", nowhere.c_str()), canERR_HOSTFILE);
    ASSERT_EQ(zmFileDelete(h, "LOG1.TXT"), canOK);
    EXPECT_EQ(zmFileDelete(h, "LOG1.TXT"), canERR_FILENOTFOUND);
    EXPECT_EQ(zmFileCopyFromDevice(h, "LOG1.TXT", back.c_str()), canERR_FILENOTFOUND);
    EXPECT_EQ(zmFileCopyToDevice(h, "no such host file", "A.TXT"), canERR_FILENOTFOUND);
    EXPECT_EQ(zmFileCopyToDevice(h, host.c_str(), "TOO_LONG_NAME.TXT"), canERR_BADARG);
    std::string big = file("big.bin", std::string(4 * 1024 * 1024, 'x'));
    EXPECT_EQ(zmFileCopyToDevice(h, big.c_str(), "BIG.BIN"), canERR_DEVICEFULL);
    ASSERT_EQ(zmFileGetCount(h, &count), canOK);
    EXPECT_EQ(count, 1);
    canHandle virt = canOpenChannel(kVirtualA, 0);
    EXPECT_EQ(zmFileGetCount(virt, &count), canERR_NOTSUPPORTED);
}

TEST_F(Ostrel, TheDeviceModeIsKeptByTheDevice) {
    canHandle h = canOpenChannel(kLoggerA, 0);
    int32_t mode = -1;
    ASSERT_EQ(zmDeviceGetMode(h, &mode), canOK);
    EXPECT_EQ(mode, 0);
    ASSERT_EQ(zmDeviceSetMode(h, 1), canOK);
    EXPECT_EQ(zmDeviceSetMode(h, 2), canERR_BADARG);
    canHandle other = canOpenChannel(kLoggerA + 1, 0);
    ASSERT_EQ(zmDeviceGetMode(other, &mode), canOK);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(zmDeviceGetMode(other, nullptr), canERR_BADARG);
    canHandle virt = canOpenChannel(kVirtualA, 0);
    EXPECT_EQ(zmDeviceSetMode(virt, 0), canERR_NOTSUPPORTED);
}

TEST_F(Ostrel, AnUnpluggedDeviceFailsItsHandlesAndLeavesTheList) {
    canHandle h = onBus(kFdA);
    zsim::Faults f;
    f.missing.insert("zcanf0");
    setFaults(f);
    uint32_t flags = 0;
    EXPECT_EQ(canWrite(h, 1, nullptr, 0, 0), canERR_DEVICEGONE);
    EXPECT_EQ(canReadStatus(h, &flags), canERR_DEVICEGONE);
    EXPECT_EQ(zmScriptStart(h, 0), canERR_DEVICEGONE);
    EXPECT_EQ(canOpenChannel(kFdA, 0), canERR_DEVICEGONE);
    EXPECT_EQ(canClose(h), canERR_DEVICEGONE);
    EXPECT_EQ(canClose(h), canERR_BADHANDLE); // closed anyway

    ASSERT_EQ(canUnloadLibrary(), canOK);
    canInitializeLibrary();
    int32_t count = 0;
    ASSERT_EQ(canGetNumberOfChannels(&count), canOK);
    EXPECT_EQ(count, 9);
    char text[80];
    ASSERT_EQ(canGetChannelData(2, canITEM_DESCRIPTION, text, 80), canOK);
    EXPECT_STREQ(text, "Zelmar Tallix Logger");
}

TEST_F(Ostrel, InjectedFailuresAnswerWithTheirStatusAsOftenAsAsked) {
    std::string good = file("good.qxe", simtest::container());
    canHandle h = canOpenChannel(kClassicA, 0);
    ASSERT_EQ(zmScriptLoadFile(h, 0, good.c_str()), canOK);
    zsim::Faults f;
    f.requests.push_back({"zcany0", "zmScriptStart", canERR_SCRIPTBUSY, 1});
    f.requests.push_back({"zcany0", "canReadWait", 0, -1});
    setFaults(f);
    EXPECT_EQ(zmScriptStart(h, 0), canERR_SCRIPTBUSY);
    EXPECT_EQ(zmScriptStart(h, 0), canOK);
    EXPECT_EQ(readFrame(h, 5).status, canERR_DRIVER);
    EXPECT_EQ(readFrame(h, 5).status, canERR_DRIVER);
    EXPECT_EQ(canRead(h, nullptr, nullptr, nullptr, nullptr, nullptr), canERR_NOMSG);
}

TEST_F(Ostrel, DeviceCallsAreLoggedWithTheirArguments) {
    canHandle h = canOpenChannel(kClassicA, 0x20);
    uint32_t identity = 0x04030201;
    ASSERT_EQ(zmAnnounceIdentity(h, &identity, 4), canOK);
    EXPECT_EQ(zmAnnounceIdentity(h, &identity, 0), canERR_BADARG);
    EXPECT_EQ(zmScriptStart(h, 2), canERR_SCRIPTSTATE);
    auto log = machine().requestLog();
    ASSERT_GE(log.size(), 4u);
    const zsim::RequestRecord& open = log[log.size() - 4];
    EXPECT_EQ(open.key, "canOpenChannel");
    EXPECT_EQ(open.target, "channel 0");
    EXPECT_EQ(open.args, "flags=0x20");
    EXPECT_EQ(open.result, std::to_string(h));
    const zsim::RequestRecord& announce = log[log.size() - 3];
    EXPECT_EQ(announce.key, "zmAnnounceIdentity");
    EXPECT_EQ(announce.device, "zcany0");
    EXPECT_EQ(announce.in, std::string("\x01\x02\x03\x04", 4));
    EXPECT_EQ(announce.result, "0");
    const zsim::RequestRecord& start = log.back();
    EXPECT_EQ(start.kind, "call");
    EXPECT_EQ(start.args, "slot=2");
    EXPECT_EQ(start.result, std::to_string(canERR_SCRIPTSTATE));
}

} // namespace
