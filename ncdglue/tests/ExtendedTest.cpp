// The extended device services of the device I/O layer: device files over
// the logger command request, script download, LEDs, device identity and
// texts, the configuration space and the smaller requests.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "NcdTestSupport.h"
#include "canio/Canio.h"
#include "canio/CanioExtended.h"
#include "canio/CanioRequests.h"
#include "zplat/files.h"
#include "zplat/paths.h"
#include "zsim/devicestate.h"
#include "zsim/driver.h"

namespace {

using namespace canio;
using ncdtest::kDuoA;
using ncdtest::kFdA;
using ncdtest::NcdSimTest;

// A stand-in for the device-file commands of the logger command request as
// the drivers answer them: strict about sub-commands, payload lengths, the
// time-out, names and sequence; files go to the device's store. And the LED
// request. The logger family answers these requests for the zcany driver's
// loggers; this one serves the zcanf driver, whose devices the tests use.
struct FileHandleData : zsim::HandleData {
    int mode = 0; // 1 reading, 2 writing
    std::string name, data;
    size_t position = 0;
};

void reply(zsim::RequestContext& ctx, uint32_t dio) {
    ctx.putWord(4, dio ? 3 : 0);
    ctx.putWord(8, dio);
}

bool deviceFileCommand(zsim::RequestContext& ctx, bool get) {
    auto& h = ctx.handle.dataFor<FileHandleData>("devicefiles");
    uint32_t sub = ctx.inWord(0), length = ctx.inWord(16);
    const auto* payload = reinterpret_cast<const uint8_t*>(ctx.in.data()) + 24;
    std::memset(ctx.out + 4, 0, 1020);
    if (ctx.inWord(20) != 30000 || get != (sub == 20)) {
        reply(ctx, 4);
        return true;
    }
    zsim::DeviceStore store = ctx.store();
    auto nameAt = [&](size_t offset) {
        return std::string(reinterpret_cast<const char*>(payload + offset),
                           strnlen(reinterpret_cast<const char*>(payload + offset), 13));
    };
    switch (sub) {
    case 19: {
        std::string name = nameAt(1);
        if (length != 14 || (payload[0] != 1 && payload[0] != 2) || h.mode ||
            !zsim::validDeviceFileName(name)) {
            reply(ctx, 4);
            return true;
        }
        h = FileHandleData{};
        h.name = name;
        if (payload[0] == 1 && store.getFile(name, &h.data) != zsim::StoreResult::Ok) {
            reply(ctx, 19);
            return true;
        }
        h.mode = payload[0];
        ctx.putWord(24 + 2, static_cast<uint32_t>(h.data.size()));
        reply(ctx, 0);
        return true;
    }
    case 20: {
        if (length != 1000 || h.mode != 1) {
            reply(ctx, 4);
            return true;
        }
        size_t n = std::min<size_t>(512, h.data.size() - h.position);
        ctx.putWord(24, static_cast<uint32_t>(n));
        std::memcpy(ctx.out + 28, h.data.data() + h.position, n);
        h.position += n;
        reply(ctx, 0);
        return true;
    }
    case 21: {
        if (h.mode == 0 || length != (h.mode == 2 ? 12u : 14u)) {
            reply(ctx, 4);
            return true;
        }
        bool ok = h.mode == 1 || store.putFile(h.name, h.data) == zsim::StoreResult::Ok;
        h = FileHandleData{};
        reply(ctx, ok ? 0 : 5);
        return true;
    }
    case 22: {
        uint32_t n = ctx.inWord(24);
        if (h.mode != 2 || n > 512 || length != n + 4) {
            reply(ctx, 4);
            return true;
        }
        h.data.append(reinterpret_cast<const char*>(payload + 4), n);
        reply(ctx, 0);
        return true;
    }
    case 23:
        if (length != 14) {
            reply(ctx, 4);
            return true;
        }
        reply(ctx, store.removeFile(nameAt(0)) == zsim::StoreResult::Ok ? 0 : 19);
        return true;
    default:
        reply(ctx, 8);
        return true;
    }
}

void registerDeviceFileStandIn() {
    static bool done = false;
    if (done)
        return;
    done = true;
    zsim::DriverFamily f;
    f.name = "devicefiles";
    f.drivers = {"zcanf"};
    for (uint32_t code : {0x80022428u, 0x8002242Cu}) {
        zsim::RequestSpec r;
        r.code = code;
        r.name = "TlxCommand";
        r.inSize = r.outSize = 1024;
        r.paths = zsim::kPathChannel;
        r.handler = [code](zsim::RequestContext& ctx) {
            return deviceFileCommand(ctx, code == 0x80022428u);
        };
        f.requests.push_back(r);
    }
    zsim::RequestSpec led;
    led.code = 0x80002860;
    led.name = "LED";
    led.inSize = led.outSize = 8;
    led.paths = zsim::kPathChannel;
    led.handler = [](zsim::RequestContext& ctx) {
        if (ctx.inWord(0) > 1)
            return ctx.fail(zsim::kWinInvalidParameter);
        zsim::DeviceStore store = ctx.store();
        zsim::DeviceState state = store.load();
        state.leds = ctx.inWord(0);
        return store.save(state);
    };
    f.requests.push_back(led);
    zsim::DriverRegistry::instance().add(f);
}

class Extended : public NcdSimTest {
  protected:
    void SetUp() override {
        NcdSimTest::SetUp();
        registerDeviceFileStandIn();
        dir_ = zplat::makeTempDirectory("ncdglue_files_");
        ASSERT_EQ(canio_build_channel_list(), 0);
        channel_ = *canio_get_channel(kFdA);
        ASSERT_EQ(canio_open_channel(&channel_, true), 0);
        h_ = channel_.handle;
        markLog();
    }
    void TearDown() override {
        canio_close_channel(&channel_);
        zplat::removeTree(dir_);
        NcdSimTest::TearDown();
    }
    std::string host(const std::string& name) { return zplat::joinPath(dir_, name); }
    // The sub-commands and payload lengths of the logger commands since the mark.
    std::vector<std::pair<uint32_t, uint32_t>> commands() {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const auto& r : loggedSinceMark()) {
            if (r.key == "0x8002242C" || r.key == "0x80022428")
                out.emplace_back(ncdtest::wordAt(r.in, 0), ncdtest::wordAt(r.in, 16));
        }
        return out;
    }
    std::string dir_;
    CanioChannel channel_;
    Handle h_ = kInvalidHandle;
};

using Commands = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(Extended, AFileGoesToTheDeviceIn512ByteWritesAndComesBack) {
    std::string content;
    for (int i = 0; i < 1024; ++i)
        content += static_cast<char>(i * 7);
    ASSERT_TRUE(zplat::writeFile(host("data.bin"), content));
    ASSERT_EQ(canio_file_copy_to(h_, host("data.bin").c_str(), "DATA.BIN"), 0);
    EXPECT_EQ(commands(), (Commands{{23, 14}, {19, 14}, {22, 516}, {22, 516}, {21, 12}}));
    std::string stored;
    {
        zsim::Machine::Lock lock(machine());
        ASSERT_EQ(zsim::DeviceStore(machine(), deviceIndex("zcanf0")).getFile("DATA.BIN", &stored),
                  zsim::StoreResult::Ok);
    }
    EXPECT_EQ(stored, content);
    uint32_t count = 0;
    ASSERT_EQ(canio_count_files(h_, &count), 0);
    EXPECT_EQ(count, 1u);
    char name[13];
    ASSERT_EQ(canio_get_file_name(h_, 0, name, sizeof name), 0);
    EXPECT_STREQ(name, "DATA.BIN");
    EXPECT_EQ(canio_get_file_name(h_, 0, name, 12), 101);

    markLog();
    ASSERT_EQ(canio_file_copy_from(h_, "data.bin", host("back.bin").c_str()), 0);
    EXPECT_EQ(commands(), (Commands{{19, 14}, {20, 1000}, {20, 1000}, {20, 1000}, {21, 14}}));
    std::string back;
    ASSERT_TRUE(zplat::readFile(host("back.bin"), back));
    EXPECT_EQ(back, content);

    markLog();
    ASSERT_EQ(canio_file_delete(h_, "DATA.BIN"), 0);
    EXPECT_EQ(canio_file_delete(h_, "DATA.BIN"), 208);
    ASSERT_EQ(canio_count_files(h_, &count), 0);
    EXPECT_EQ(count, 0u);
}

TEST_F(Extended, DeviceFileFailures) {
    ASSERT_TRUE(zplat::writeFile(host("a"), "x"));
    // Names longer than 8+1+3 characters send nothing.
    EXPECT_EQ(canio_file_copy_to(h_, host("a").c_str(), "ABCDEFGHI.TXT"), 101);
    EXPECT_EQ(canio_file_copy_from(h_, "ABCDEFGHI.TXT", host("b").c_str()), 101);
    EXPECT_EQ(canio_file_delete(h_, "ABCDEFGHI.TXT"), 101);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(canio_file_copy_to(h_, host("missing").c_str(), "A.TXT"), 205);
    // A file the device does not have: the open's status, and no close.
    EXPECT_EQ(canio_file_copy_from(h_, "NONE.TXT", host("b").c_str()), 208);
    EXPECT_EQ(commands(), (Commands{{19, 14}}));
    // A refused request gives the mapped status.
    zsim::Faults f;
    f.requests.push_back({"zcanf0", "0x8002242C", 31, -1});
    ASSERT_TRUE(machine().setFaults(f));
    EXPECT_EQ(canio_file_delete(h_, "A.TXT"), 203);
    EXPECT_EQ(canio_file_copy_to(h_, host("a").c_str(), "A.TXT"), 203);
    EXPECT_EQ(canio_count_files(h_, nullptr), 101);
}

TEST_F(Extended, DeviceFileStatusesFromTheReply) {
    const struct {
        uint32_t reply, dio, lio;
        int status;
    } cases[] = {{1, 5, 5, 0},    {3, 0, 0, 209},  {3, 1, 0, 207},  {3, 12, 3, 206},
                 {3, 4, 0, 101},  {3, 5, 0, 11},   {3, 7, 0, 204},  {3, 8, 0, 15},
                 {3, 11, 0, 121}, {3, 14, 0, 120}, {3, 16, 0, 167}, {3, 18, 0, 203},
                 {3, 19, 0, 208}, {3, 3, 0, 209},  {3, 0, 1, 11},   {3, 0, 2, 207},
                 {3, 0, 11, 206}, {3, 0, 8, 204},  {3, 0, 14, 255}, {3, 0, 13, 15},
                 {3, 0, 99, 209}};
    for (const auto& c : cases) {
        uint8_t cmd[1024] = {};
        putWord(cmd, 4, c.reply);
        putWord(cmd, 8, c.dio);
        putWord(cmd, 12, c.lio);
        EXPECT_EQ(canio_device_file_status(cmd), c.status) << c.dio << " " << c.lio;
    }
    EXPECT_EQ(canio_script_status(0), 0);
    EXPECT_EQ(canio_script_status(7), 167);
    EXPECT_EQ(canio_script_status(8), 204);
    EXPECT_EQ(canio_script_status(43), 15);
    EXPECT_EQ(canio_script_status(22), 211);
    EXPECT_EQ(canio_script_status(99), 210);
    EXPECT_EQ(canio_envvar_status(3), 167);
    EXPECT_EQ(canio_envvar_status(1), 210);
    EXPECT_EQ(canio_config_status(-16), 101);
    EXPECT_EQ(canio_config_status(-12), 203);
    EXPECT_EQ(canio_config_status(-11), 213);
    EXPECT_EQ(canio_config_status(-7), 215);
    EXPECT_EQ(canio_config_status(-1), 214);
    EXPECT_EQ(canio_config_status(-99), 255);
}

TEST_F(Extended, AScriptDownloadsIn11ByteChunks) {
    std::string script = simtest::container(2); // 36 + 8 + 10 bytes: 22 exactly below
    script.resize(22);
    ASSERT_TRUE(zplat::writeFile(host("s.qxe"), script));
    ASSERT_EQ(canio_script_load_remote(h_, 1, 0, host("s.qxe").c_str()), 0);
    std::vector<std::pair<uint32_t, uint32_t>> chunks; // sub-command, byte count
    for (const auto& r : loggedSinceMark()) {
        if (r.key == "0x800028BC")
            chunks.emplace_back(ncdtest::wordAt(r.in, 4), uint8_t(r.in[16]));
    }
    EXPECT_EQ(chunks, (Commands{{7, 0}, {8, 11}, {8, 11}, {8, 0}, {9, 0}}));
    zsim::Machine::Lock lock(machine());
    zsim::DeviceStore store(machine(), deviceIndex("zcanf0"));
    EXPECT_EQ(store.load().slots[1].status, zsim::SlotStatus::Loaded);
    std::string loaded;
    ASSERT_TRUE(zplat::readFile(store.slotPath(1), loaded));
    EXPECT_EQ(loaded, script);
    EXPECT_EQ(canio_script_load_remote(h_, 1, 0, host("none").c_str()), 205);
    // A slot the device does not have.
    EXPECT_EQ(canio_script_load_remote(h_, 7, 0, host("s.qxe").c_str()), 101);
}

TEST_F(Extended, IdentityTextsAndLeds) {
    CanioDeviceIdentity id;
    ASSERT_EQ(canio_get_device_identity(h_, &id), 0);
    EXPECT_STREQ(id.identityText, "CORVO FD DUO");
    EXPECT_EQ(id.manufacturingTime, 1688169600u);
    uint32_t low, high;
    std::memcpy(&low, id.ean, 4);
    std::memcpy(&high, id.ean + 4, 4);
    // 59-32100-00214-9: one decimal digit per four bits, the last eight in the low word.
    EXPECT_EQ(low, 0x00002149u);
    EXPECT_EQ(high, 0x59321u);
    uint8_t texts[128];
    ASSERT_EQ(canio_get_device_texts(h_, texts), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(texts), "Zelmar Corvo FD Duo");
    EXPECT_STREQ(reinterpret_cast<char*>(texts + 32), "CORVO FD DUO");
    char name[32];
    ASSERT_EQ(canio_get_device_name(h_, name, sizeof name), 0);
    EXPECT_STREQ(name, "Zelmar Corvo FD Duo");
    EXPECT_EQ(canio_get_device_name(h_, name, 31), -1);
    char text[64];
    ASSERT_EQ(canio_get_device_info_text(h_, 2, text, sizeof text), 0);
    EXPECT_STREQ(text, "CORVO FD DUO");
    char small[6];
    ASSERT_EQ(canio_get_device_info_text(h_, 1, small, sizeof small), 0);
    EXPECT_STREQ(small, "Zelma");
    EXPECT_EQ(canio_get_device_info_text(h_, 4, text, sizeof text), 15);
    uint32_t value = 0;
    EXPECT_EQ(canio_get_device_info(h_, 1, &value, 4), 0);
    EXPECT_EQ(value, 48u);
    EXPECT_EQ(canio_get_device_info(h_, 2, &value, 4), 15);
    char description[40];
    ASSERT_EQ(canio_get_device_description(h_, description, sizeof description), 0);
    EXPECT_STREQ(description, "Zelmar Corvo FD Duo");
    ASSERT_EQ(canio_get_device_description(h_, description, 8), 0);
    EXPECT_STREQ(description, "Zel");

    ASSERT_EQ(canio_led_control(h_, 1, 500), 0);
    zsim::Machine::Lock lock(machine());
    EXPECT_EQ(zsim::DeviceStore(machine(), deviceIndex("zcanf0")).load().leds, 1u);
}

TEST_F(Extended, ConfigurationOpenModeThrottleAndHardwareTexts) {
    EXPECT_EQ(canio_config_set_item11(h_, 0, 0x1234), 0);
    uint32_t v = 0;
    EXPECT_EQ(canio_config_get_item10(h_, 0, &v), 0);
    EXPECT_EQ(v, 0x1234u);
    uint8_t big[21] = {};
    EXPECT_EQ(canio_config_set(h_, 0, 3, 0, big, 21), 101);
    EXPECT_EQ(canio_config_get(h_, 0, 2, 0, nullptr, 4), 101);
    EXPECT_EQ(canio_config_get(h_, 0, 40, 0, big, 4), 101);

    markLog();
    EXPECT_EQ(canio_throttle(h_, &v, 3), -2);
    EXPECT_TRUE(codesSinceMark().empty());
    EXPECT_EQ(canio_set_throttle(h_, 70), 0);
    v = 0;
    EXPECT_EQ(canio_throttle(h_, &v, 1), 0);
    EXPECT_EQ(v, 70u);

    // CAN FD on a classic device is a mismatch; a driver without the request opens anything.
    EXPECT_EQ(canio_set_open_mode(&channel_, 1), 0);
    uint32_t mode = 0;
    EXPECT_EQ(canio_get_open_mode(&channel_, &mode), 0);
    EXPECT_EQ(mode, 1u);
    CanioChannel classic = *canio_get_channel(kDuoA);
    ASSERT_EQ(canio_open_channel(&classic, false), 0);
    EXPECT_EQ(canio_set_open_mode(&classic, 1), -1);
    EXPECT_EQ(canio_set_open_mode(&classic, 0), 0);
    zsim::Faults f;
    f.requests.push_back({"zcany0", "0x80002914", 1, -1});
    ASSERT_TRUE(machine().setFaults(f));
    EXPECT_EQ(canio_set_open_mode(&classic, 1), 0);
    canio_close_channel(&classic);

    char text[40];
    EXPECT_EQ(canio_hardware_status_text(7, text, sizeof text), 0);
    EXPECT_STREQ(text, "Undefined hardware problem");
    EXPECT_EQ(canio_hardware_status_text(0xFFFF, text, sizeof text), 1);
    EXPECT_EQ(canio_hardware_status_text(2, text, sizeof text), 1);
    EXPECT_STREQ(text, "Battery problem");

    char app[16];
    EXPECT_EQ(canio_get_app_type_name(33, app, sizeof app), -1);
    EXPECT_EQ(canio_get_app_type_name(-1, app, sizeof app), -1);
    ASSERT_EQ(canio_get_app_type_name(21, app, sizeof app), 0);
    EXPECT_STREQ(app, "");
    char long_[40];
    ASSERT_EQ(canio_get_app_type_description(24, long_, sizeof long_), 0);
    EXPECT_STREQ(long_, "ZELMAR Fabrel");
}

TEST_F(Extended, ChannelQualityReportsWhatTheDeviceMarksValid) {
    uint32_t quality = 0, rtt = 0, busType = 0, lastSeen = 0, stamp = 0;
    EXPECT_EQ(canio_get_channel_quality(h_, &quality, nullptr, &busType, nullptr, nullptr), 0);
    EXPECT_EQ(quality, 100u);
    EXPECT_EQ(canio_get_channel_quality(h_, &quality, &rtt, &busType, &lastSeen, &stamp), 15);
    CanioChannel duo = *canio_get_channel(kDuoA);
    ASSERT_EQ(canio_open_channel(&duo, false), 0);
    char name[65];
    ASSERT_EQ(get_cust_channel_name(duo.handle, 0, name, sizeof name), 0);
    EXPECT_STREQ(name, "Engine bus");
    EXPECT_EQ(get_cust_channel_name(duo.handle, 5, name, sizeof name), 15);
    EXPECT_EQ(get_cust_channel_name(duo.handle, 0, nullptr, 5), 101);
    canio_close_channel(&duo);
}

TEST_F(Extended, TheApplicationListNamesTheApplicationsOfEachCard) {
    CanioChannel other = *canio_get_channel(ncdtest::kFdB);
    ASSERT_EQ(canio_open_channel(&other, false), 0);
    ASSERT_EQ(canio_set_application_name(h_, "CANoe"), 0);
    ASSERT_EQ(canio_set_application_name(other.handle, "CANoe"), 0);
    // The same name on the same channel is one application's.
    CanioChannel third = *canio_get_channel(kFdA);
    ASSERT_EQ(canio_open_channel(&third, false), 0);
    EXPECT_EQ(canio_set_application_name(third.handle, "canoe"), -1);
    auto list = canio_list_applications();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "CANoe");
    EXPECT_EQ(list[0].entries.size(), 2u);
    canio_close_channel(&third);
    canio_close_channel(&other);
    // The driver information text of the first card that answers.
    const char* info = canio_get_driver_info_string();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info, "zcanf driver 5.41.311");
    std::vector<char> debug(64);
    EXPECT_EQ(canio_get_debug_strings(debug.data(), 0), -1);
    ASSERT_EQ(canio_get_debug_strings(debug.data(), debug.size()), 0);
    EXPECT_EQ(std::string(debug.data()), "zcanf: no debug messages\nzcany: no debug messages\n");
}

} // namespace
