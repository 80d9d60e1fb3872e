// The INI file and the device table built from it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "FakeChannelLibrary.h"
#include "IniFile.h"
#include "SharedTables.h"
#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/paths.h"
#include "zplat/trace.h"

using namespace rp;
using rptest::ChannelInfo;
using rptest::FakeChannelLibrary;

namespace {

const char* kVendor = "[VendorInformation]\n"
                      "Name=Test\n"
                      "MessageString=rp1210 test message\n"
                      "ErrorString=rp1210 test error\n"
                      "TimestampWeight=1000\n"
                      "Devices=1,2\n"
                      "Protocols=1,2\n"
                      "[ProtocolInformation1]\n"
                      "ProtocolString=CAN\n"
                      "Devices=1,2\n"
                      "[ProtocolInformation2]\n"
                      "ProtocolString=J1939\n"
                      "Devices=1\n";

class SetupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        t_ = std::make_unique<SharedTables>();
        std::memset(t_.get(), 0, sizeof *t_);
        lib_.channels = {ChannelInfo{1, 0, 100}, ChannelInfo{1, 1, 100}, ChannelInfo{48, 0, 7},
                         ChannelInfo{48, 1, 7}};
    }
    bool setup(const std::string& text) {
        IniFile ini;
        ini.parse(text);
        return rpSetupChannelTable(*t_, ini, lib_);
    }
    const rpDevice& device(int16_t id) {
        int i = rpFindDevice(*t_, id);
        EXPECT_GE(i, 0) << id;
        return t_->deviceIds[i < 0 ? 0 : i];
    }

    std::unique_ptr<SharedTables> t_;
    FakeChannelLibrary lib_;
};

TEST_F(SetupTest, DevicesFindTheirChannels) {
    ASSERT_TRUE(setup(std::string(kVendor) +
                      "[DeviceInformation1]\nDeviceName=Virtual CAN\nDeviceParams=Chan=1\n"
                      "[DeviceInformation2]\nDeviceName=Corvo FD\nDeviceParams=Chan=1,Baud=500\n"));
    EXPECT_STREQ(t_->msgStringId, "rp1210 test message");
    EXPECT_STREQ(t_->errStringId, "rp1210 test error");
    EXPECT_EQ(t_->timestampWeight, 1000u);
    EXPECT_EQ(device(1).channel, 1);
    EXPECT_EQ(device(1).protocolMask, 3u);
    EXPECT_EQ(device(1).baudGiven, 0u);
    EXPECT_EQ(device(2).channel, 3);
    EXPECT_EQ(device(2).protocolMask, 1u);
    EXPECT_EQ(device(2).baudGiven, 1u);
    EXPECT_EQ(device(2).baud, 500u);
    EXPECT_EQ(t_->deviceIds[2].id, -1);
    EXPECT_EQ(t_->channels[1].exists, 1);
    EXPECT_EQ(t_->channels[1].status[0], 3); // hardware class of type 1
    EXPECT_EQ(t_->channels[3].status[0], 5); // of type 48
    EXPECT_EQ(t_->channels[0].exists, 0);
}

TEST_F(SetupTest, InvalidDeviceInformationLeavesTheDeviceWithoutChannel) {
    struct Case {
        const char* params;
        int channel;
    };
    const Case cases[] = {
        {"Chan=0", 0},
        {"Baud=250", -1}, // no Chan=
        {"Chan=4", -1},
        {"Chan=-1", -1},
        {"Chan=0,Baud=300", -1},
        {"Chan=1,Serial=100", 1},
        {"Chan=1,Serial=101", -1},
        {"Chan=1,Serial=x", -1},
        {"Port=2;Chan=1", 1}, // found anywhere in the value
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(setup(std::string(kVendor) +
                          "[DeviceInformation1]\nDeviceName=Virtual\nDeviceParams=Chan=0\n"
                          "[DeviceInformation2]\nDeviceName=virtual\nDeviceParams=" +
                          c.params + "\n"));
        EXPECT_EQ(device(2).channel, c.channel) << c.params;
        EXPECT_EQ(device(1).channel, 0) << c.params;
    }
}

TEST_F(SetupTest, DeviceNamesGiveHardwareTypes) {
    EXPECT_EQ(rpDeviceNameType("Zelmar Virtual CAN"), 1u);
    EXPECT_EQ(rpDeviceNameType("simulated"), 44u);
    EXPECT_EQ(rpDeviceNameType("Zelmar Corvo FD Duo"), 48u);
    EXPECT_EQ(rpDeviceNameType("corvo duo"), 40u);
    EXPECT_EQ(rpDeviceNameType("Tallix virtual logger"), 42u); // the earlier keyword wins
    EXPECT_EQ(rpDeviceNameType("Something else"), 0u);
    ASSERT_TRUE(setup(std::string(kVendor) +
                      "[DeviceInformation1]\nDeviceName=Unknown box\nDeviceParams=Chan=0\n"));
    EXPECT_EQ(device(1).channel, -1);
}

TEST_F(SetupTest, ProtocolDevicesAreWholeItems) {
    const char* devices[] = {"112,5", "5,12", "5, 12", "12", "125,12x,12"};
    const uint32_t masks[] = {0, 1, 0, 1, 1};
    for (int i = 0; i < 5; ++i) {
        IniFile ini;
        ini.parse(std::string("[ProtocolInformation7]\nProtocolString=CAN\nDevices=") + devices[i] +
                  "\n");
        EXPECT_EQ(rpProtocolMask(ini, 12, {7}), masks[i]) << devices[i];
    }
    IniFile ini;
    ini.parse("[ProtocolInformation1]\nProtocolString=can\nDevices=12\n"
              "[ProtocolInformation2]\nProtocolString=J1708\nDevices=12\n"
              "[ProtocolInformation3]\nProtocolString=J1850_1H\nDevices=12\n");
    EXPECT_EQ(rpProtocolMask(ini, 12, {1, 2, 3}), 0x240u);
}

TEST_F(SetupTest, VendorTextsMustFit) {
    std::string text = kVendor;
    std::string base = "rp1210 test message";
    std::string longer(49, 'm');
    std::string replaced = text;
    replaced.replace(replaced.find(base), base.size(), longer);
    EXPECT_FALSE(setup(replaced));
    EXPECT_STREQ(t_->msgStringId, "");
    replaced = text;
    replaced.replace(replaced.find(base), base.size(), std::string(48, 'm'));
    EXPECT_TRUE(setup(replaced));
    EXPECT_EQ(std::strlen(t_->msgStringId), 48u);
}

TEST_F(SetupTest, MissingVendorKeysFailTheSetup) {
    for (const char* key : {"MessageString", "ErrorString", "TimestampWeight", "Devices"}) {
        // The key's line becomes a comment.
        std::string text = kVendor;
        std::string line = std::string(key) + "=";
        size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos);
        text = text.substr(0, at) + ";" + text.substr(at);
        EXPECT_FALSE(setup(text)) << key;
    }
    std::string text = kVendor;
    text.replace(text.find("Devices=1,2"), 11, "Devices=1," + std::string(26, '2'));
    EXPECT_FALSE(setup(text));
}

TEST_F(SetupTest, ChannelsBeyondTheTablesAreNotMatched) {
    lib_.channels.assign(40, ChannelInfo{1, 0, 0});
    lib_.channels[35] = ChannelInfo{48, 2, 0};
    ASSERT_TRUE(setup(std::string(kVendor) +
                      "[DeviceInformation1]\nDeviceName=Corvo FD\nDeviceParams=Chan=2\n"));
    EXPECT_EQ(device(1).channel, -1);
}

TEST(NumberList, SplitsTrimsAndSkipsEmptyItems) {
    EXPECT_EQ(rpNumberList(" 1, 2 ,,3\t,\r\n"), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(rpNumberList("7x, -4"), (std::vector<int32_t>{7, -4}));
    EXPECT_EQ(rpNumberList(std::string(25, '1')).has_value(), true);
    EXPECT_EQ(rpNumberList("1," + std::string(26, '1')), std::nullopt);
}

TEST(DeviceTable, FindStopsAtTheEndMarker) {
    auto t = std::make_unique<SharedTables>();
    std::memset(t.get(), 0, sizeof *t);
    t->deviceIds[0].id = 5;
    t->deviceIds[1].id = -1;
    t->deviceIds[2].id = 9;
    EXPECT_EQ(rpFindDevice(*t, 5), 0);
    EXPECT_EQ(rpFindDevice(*t, 9), -1);
    EXPECT_EQ(rpFindDevice(*t, -1), -1);
    t->clients[0].inUse = 1;
    EXPECT_EQ(rpFindFreeClient(*t), 1);
}

TEST(IniFile, ReadsLikeTheProfileFunctions) {
    IniFile ini;
    ini.parse("; comment\r\n"
              "[ Vendor ]\r\n"
              "  Key =  \"quoted value\"  \r\n"
              "empty=\r\n"
              "Dup=first\n"
              "Dup=second\n"
              "[vendor]\n"
              "Other=hidden\n"
              "[Next]\n"
              "key=x ; not a comment\n");
    EXPECT_EQ(ini.value("VENDOR", "key"), "quoted value");
    EXPECT_EQ(ini.value("Vendor", "empty"), std::nullopt);
    EXPECT_EQ(ini.value("Vendor", "Dup"), "first");
    EXPECT_EQ(ini.value("Vendor", "Other"), std::nullopt);
    EXPECT_EQ(ini.value("next", "KEY"), "x ; not a comment");
    EXPECT_EQ(ini.value("Missing", "key"), std::nullopt);
}

TEST(IniFile, BareNamesComeFromTheWindowsFolder) {
    std::string dir = zplat::makeTempDirectory("rpwin_");
    std::string old = zplat::getEnv("ZELMAR_WINDIR").value_or("");
    ASSERT_TRUE(zplat::setEnv("ZELMAR_WINDIR", dir));
    ASSERT_TRUE(zplat::writeFile(zplat::joinPath(dir, "ZM121032.ini"), "[A]\nb=c\n"));
    IniFile ini;
#if defined(_WIN32)
    // The Windows folder is the system's own there.
    (void)ini;
#else
    EXPECT_EQ(windowsFolder(), dir);
    ASSERT_TRUE(ini.load("ZM121032.ini"));
    EXPECT_EQ(ini.value("a", "B"), "c");
#endif
    ASSERT_TRUE(ini.load(zplat::joinPath(dir, "ZM121032.ini")));
    EXPECT_EQ(ini.value("a", "B"), "c");
    EXPECT_FALSE(ini.load(zplat::joinPath(dir, "none.ini")));
    if (old.empty())
        zplat::unsetEnv("ZELMAR_WINDIR");
    else
        zplat::setEnv("ZELMAR_WINDIR", old);
    zplat::removeTree(dir);
}

TEST(IniFile, TheCurrentFolderFileComesFirst) {
    std::string cwd = zplat::currentDirectory();
    std::string dir = zplat::makeTempDirectory("rpcwd_");
    ASSERT_TRUE(zplat::setCurrentDirectory(dir));
    EXPECT_EQ(chooseIniPath(), "ZM121032.ini");
    ASSERT_TRUE(zplat::writeFile("zelmar_ZM121032.ini", "[A]\nb=local\n"));
    std::string path = chooseIniPath();
    EXPECT_NE(path.find("zelmar_ZM121032.ini"), std::string::npos);
    if (path.find('\\') != std::string::npos) {
        EXPECT_NE(path.find("\\\\"), std::string::npos);
    }
    IniFile ini;
    ASSERT_TRUE(ini.load(path));
    EXPECT_EQ(ini.value("A", "b"), "local");
    zplat::setCurrentDirectory(cwd);
    zplat::removeTree(dir);
}

TEST(SharedTables, DumpListsDevicesAndExistingChannels) {
    auto t = std::make_unique<SharedTables>();
    std::memset(t.get(), 0, sizeof *t);
    t->dllProcCount = 2;
    t->libraryInitialized = 1;
    std::strcpy(t->msgStringId, "msg");
    t->deviceIds[0].id = 1;
    t->deviceIds[1].id = 7;
    t->deviceIds[2].id = -1;
    t->channels[3].exists = 1;
    t->channels[3].userCount = 2;
    t->channels[3].openProtocol = 3;
    t->channels[3].status[0] = 5;
    std::vector<std::string> lines;
    zplat::setDebugOutputSink([&](const char* l) { lines.emplace_back(l); });
    rpDumpSharedTables(*t);
    zplat::setDebugOutputSink(nullptr);
    ASSERT_EQ(lines.size(), 7u + 32u + 3u + 1u);
    EXPECT_EQ(lines[0], "---- Shared Memory Dump ----- \n");
    EXPECT_EQ(lines[1], "* dllProcCount = 2\n");
    EXPECT_EQ(lines[2], "* libraryInitialized = TRUE \n");
    EXPECT_EQ(lines[3], "* msgStringId = msg\n");
    EXPECT_EQ(lines[6], "* deviceIds:  1, 7, \n");
    EXPECT_EQ(lines[7], "* Channel 0 Not Present\n");
    EXPECT_EQ(lines[10], "* Channel 3 Exists\n");
    EXPECT_EQ(lines[11], "* * userCount = 2\n");
    EXPECT_EQ(lines[12], "* * openProtocol = 3 hex\n");
    EXPECT_EQ(lines[13], "* * status = 0x5 0x0 0x0 0x0 0x0 0x0 0x0 0x0 0x0 0x0 0x0 0x0 0x0 0x0 "
                         "0x0 0x0 0x0 0x0\n");
    EXPECT_EQ(lines.back(), "---- End of Shared Memory Dump ----- \n\n");
}

} // namespace
