#include <gtest/gtest.h>

#include "zsim/devicestate.h"
#include "zsim/hardware.h"

namespace {

using zsim::parseHardware;

TEST(Hardware, TheDefaultHasTwoInterfacesALoggerAndAVirtualDevice) {
    std::string error;
    auto hw = parseHardware(zsim::defaultHardwareText(), &error);
    ASSERT_TRUE(hw) << error;
    ASSERT_EQ(hw->devices.size(), 7u);
    EXPECT_EQ(hw->busCount(), 2u);
    EXPECT_FALSE(hw->legacyDevice);

    const zsim::DeviceDesc* classic = hw->findDevice("zcany0");
    ASSERT_TRUE(classic);
    EXPECT_EQ(classic->driver, "zcany");
    EXPECT_EQ(classic->card, 0u);
    EXPECT_EQ(classic->scriptSlots, 4u);
    EXPECT_FALSE(classic->canFd);
    ASSERT_EQ(classic->channels.size(), 2u);
    EXPECT_EQ(classic->channels[0].bus, 0u);
    EXPECT_EQ(classic->channels[1].bus, 1u);
    EXPECT_EQ(classic->channels[0].userName, "Engine bus");

    const zsim::DeviceDesc* fd = hw->findDevice("zcanf0");
    ASSERT_TRUE(fd);
    EXPECT_TRUE(fd->canFd);
    EXPECT_EQ(fd->scriptSlots, 4u);

    const zsim::DeviceDesc* logger = hw->findDevice("zcany1");
    ASSERT_TRUE(logger);
    EXPECT_TRUE(logger->logger);
    EXPECT_EQ(logger->card, 1u);
    EXPECT_EQ(logger->volumeBytes, 16u * 1024 * 1024);
    EXPECT_EQ(logger->transferClass, 2u);

    const zsim::DeviceDesc* virt = hw->findDevice("virtual0");
    ASSERT_TRUE(virt);
    EXPECT_TRUE(virt->driver.empty());
    EXPECT_EQ(virt->hwType, 1u);
}

TEST(Hardware, AFormattedDescriptionReadsBackTheSame) {
    auto hw = parseHardware(zsim::defaultHardwareText(), nullptr);
    ASSERT_TRUE(hw);
    hw->devices[0].cardInfoWords[200] = 0x1234;
    hw->devices[0].transceiverWords[20] = 1;
    zsim::PeerDesc peer;
    peer.name = "echo";
    peer.type = "responder";
    peer.bus = 1;
    peer.params["request_id"] = "0x100";
    hw->peers.push_back(peer);
    std::string text = zsim::formatHardware(*hw);
    std::string error;
    auto again = parseHardware(text, &error);
    ASSERT_TRUE(again) << error << "\n" << text;
    EXPECT_EQ(zsim::formatHardware(*again), text);
    EXPECT_EQ(again->devices[0].cardInfoWords.at(200), 0x1234u);
    EXPECT_EQ(again->peers.at(0).params.at("request_id"), "0x100");
}

TEST(Hardware, RefusesBadDescriptionsNamingTheLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"key = 1\n", "line 1: a key outside any section"},
        {"[machine]\ncolour = red\n", "line 2: unknown key colour"},
        {"[gadget x]\n", "line 1: unknown section [gadget x]"},
        {"[device a]\nchannels = 1\n[device a]\n", "line 3: the name a is used twice"},
        {"[device A]\n", "line 1: a device or peer needs a name"},
        {"[device a]\nchannel.a.bus = 0\n", "line 2: channel.a.bus: no such channel"},
        {"[device a]\nchannels = 9\n", "line 2: bad value for channels: 9"},
        {"[device a]\nchannels = 1\nchannel.a.bus = 8\n", "line 3: bad value for channel.a.bus"},
        {"[device a]\nchannels = 1\nscript_slots = 5\n", "line 3: bad value for script_slots"},
        {"[device a]\nchannels = 1\nserial = 12x\n", "line 3: bad value for serial"},
        {"[device a]\nchannels = 1\nean = 1-2-3\n", "line 3: bad value for ean"},
        {"[device a]\nchannels = 1\ncard_info.62 = 1\n", "line 3: bad value for card_info.62"},
        {"[device a]\nchannels = 1\ntransceiver_info.128 = 1\n",
         "bad value for transceiver_info.128"},
        {"[device a]\nchannels = 1\nvolume_bytes = 1000\n", "line 3: bad value for volume_bytes"},
        {"[device a]\nchannels = 1\nno equals sign\n", "line 3: expected key = value"},
        {"[device a]\n", "device a has no channels"},
        {"[device a]\nchannels = 1\nlogger = yes\n", "logger a needs volume_bytes"},
        {"[device a]\ndriver = zcany\nchannels = 1\n[device b]\ndriver = zcany\nchannels = 1\n",
         "two devices use zcany0"},
        {"[peer p]\nbus = 0\n", "peer p needs a type"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseHardware(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(Hardware, EanTextsAreFiveAndEightDecimalDigitsInTheTwoWords) {
    uint32_t high = 0, low = 0;
    ASSERT_TRUE(zsim::parseEan("59-32100-00101-2", &high, &low));
    EXPECT_EQ(high, 0x59321u);
    EXPECT_EQ(low, 0x00001012u);
    EXPECT_EQ(zsim::formatEan(high, low), "59-32100-00101-2");
    ASSERT_TRUE(zsim::parseEan("7330130001234", &high, &low));
    EXPECT_EQ(high, 0x73301u);
    EXPECT_EQ(low, 0x30001234u);
    EXPECT_FALSE(zsim::parseEan("59-32100-00101", &high, &low));
    EXPECT_FALSE(zsim::parseEan("59-32100-0010A-2", &high, &low));
}

TEST(DeviceState, WrittenStateReadsBackTheSame) {
    zsim::DeviceState st;
    st.mode = 1;
    st.rtcOffset = -3600;
    st.leds = 5;
    st.ioPorts = {0, -7, 3};
    st.slots.resize(4);
    st.slots[1] = {zsim::SlotStatus::Running, "my script.qxe", 1234};
    st.slots[2] = {zsim::SlotStatus::Loaded, "b.qxe", 80};
    st.envvars.push_back({"Speed", zsim::kEnvvarInt, 4, {42, 0, 0, 0}});
    st.envvars.push_back({"Label", zsim::kEnvvarBytes, 3, {'a', 0, 'c'}});
    st.files = {"LOG1.TXT", "A.B"};
    st.userNames = {"", "Body bus"};
    std::string text = zsim::formatDeviceState(st);
    std::string error;
    auto back = zsim::parseDeviceState(text, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(zsim::formatDeviceState(*back), text);
    EXPECT_EQ(back->slots[1].source, "my script.qxe");
    EXPECT_EQ(back->envvars[1].value, (std::vector<uint8_t>{'a', 0, 'c'}));
    EXPECT_FALSE(zsim::parseDeviceState("slot.0 = flying\n", &error));
}

TEST(DeviceState, DeviceFileNamesAreEightDotThree) {
    for (const char* good : {"A", "LOG00001.ZTF", "param.lif", "A_B-C.T~", "12345678.123"})
        EXPECT_TRUE(zsim::validDeviceFileName(good)) << good;
    for (const char* bad : {"", ".TXT", "123456789.TXT", "A.TEXT", "A.", "A B.TXT", "A.B.C", "A/B"})
        EXPECT_FALSE(zsim::validDeviceFileName(bad)) << bad;
}

} // namespace
