#include "NcdTestSupport.h"

#include "ScratchRegistry.h"
#include "canio/Canio.h"
#include "zplat/device.h"
#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/paths.h"
#include "zplat/registry.h"
#include "zsim/driver.h"
#include "zsim/frame.h"

namespace ncdtest {

namespace {

const auto* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new ScratchRegistry("ncdglue_reg_"));

} // namespace

uint32_t NcdSimTest::tick = 100000;

void writeDriverList(const std::vector<DriverEntry>& drivers) {
    zplat::regDeleteKey(zplat::RegRoot::LocalMachine, canio::kDriverListKey);
    zplat::RegKey list;
    ASSERT_TRUE(list.create(zplat::RegRoot::LocalMachine, canio::kDriverListKey));
    for (const DriverEntry& d : drivers) {
        zplat::RegKey key;
        ASSERT_TRUE(key.create(zplat::RegRoot::LocalMachine,
                               std::string(canio::kDriverListKey) + "\\" + d.subkey));
        if (!d.driverName.empty()) {
            ASSERT_TRUE(key.writeString("DriverName", d.driverName));
        }
        if (d.maxCards >= 0) {
            ASSERT_TRUE(key.writeDword("MaxCards", static_cast<uint32_t>(d.maxCards)));
        }
        if (d.ignore >= 0) {
            ASSERT_TRUE(key.writeDword("ignore", static_cast<uint32_t>(d.ignore)));
        }
        if (d.timerEligibility >= 0) {
            ASSERT_TRUE(
                key.writeDword("TimerEligibility", static_cast<uint32_t>(d.timerEligibility)));
        }
    }
}

void clearApplConfig() {
    zplat::regDeleteKey(zplat::RegRoot::LocalMachine, "SOFTWARE\\VECTOR\\CANDriver 1.0\\Software");
}

void NcdSimTest::SetUp() {
    SimTest::SetUp();
    zplat::setDeviceProvider(zsim::deviceProvider());
    writeDriverList({{"zcany", "zcany", 2}, {"zcanf", "", 1}});
    clearApplConfig();
    canio::canio_reset_state();
    canio::canio_set_tick_source([] { return tick; });
    markLog();
}

void NcdSimTest::TearDown() {
    canio::canio_set_tick_source(nullptr);
    zplat::setDeviceProvider(nullptr);
}

void NcdSimTest::markLog() {
    logMark_ = machine().requestLog().size();
}

std::vector<zsim::RequestRecord> NcdSimTest::loggedSinceMark() {
    auto log = machine().requestLog();
    if (logMark_ >= log.size())
        return {};
    return {log.begin() + static_cast<long>(logMark_), log.end()};
}

std::vector<std::string> NcdSimTest::codesSinceMark(const std::string& kind) {
    std::vector<std::string> codes;
    for (const auto& r : loggedSinceMark()) {
        if (r.kind == kind)
            codes.push_back(r.key);
    }
    return codes;
}

void NcdSimTest::busFrame(uint32_t bus, uint32_t id, std::vector<uint8_t> data, uint32_t flags) {
    zsim::Frame f;
    f.id = id;
    f.flags = flags;
    f.setData(data.data(), static_cast<uint32_t>(data.size()));
    f.sender = machine().newEndpoint();
    ASSERT_TRUE(machine().writeFrame(bus, f));
}

uint32_t wordAt(const std::string& b, size_t o) {
    return uint32_t(uint8_t(b[o])) | uint32_t(uint8_t(b[o + 1])) << 8 |
           uint32_t(uint8_t(b[o + 2])) << 16 | uint32_t(uint8_t(b[o + 3])) << 24;
}

} // namespace ncdtest
