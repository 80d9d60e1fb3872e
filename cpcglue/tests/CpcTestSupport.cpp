#include "CpcTestSupport.h"

#include <cstring>

#include "ScratchRegistry.h"
#include "canio/Canio.h"
#include "cpcglue/CanpcBoard.h"
#include "zplat/cformat.h"
#include "zplat/device.h"
#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/paths.h"
#include "zplat/registry.h"
#include "zsim/driver.h"
#include "zsim/frame.h"

namespace cpctest {

namespace {

const auto* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new ScratchRegistry("cpcglue_reg_"));

} // namespace

void writeDriverList(const std::vector<DriverEntry>& drivers) {
    zplat::regDeleteKey(zplat::RegRoot::LocalMachine, canio::kDriverListKey);
    if (drivers.empty())
        return;
    zplat::RegKey list;
    ASSERT_TRUE(list.create(zplat::RegRoot::LocalMachine, canio::kDriverListKey));
    for (const DriverEntry& d : drivers) {
        zplat::RegKey key;
        ASSERT_TRUE(key.create(zplat::RegRoot::LocalMachine,
                               std::string(canio::kDriverListKey) + "\\" + d.name));
        ASSERT_TRUE(key.writeDword("MaxCards", d.maxCards));
    }
}

void setEnumMode(std::optional<uint32_t> value) {
    zplat::RegKey key;
    ASSERT_TRUE(key.create(zplat::RegRoot::LocalMachine, cpcglue::kEnumModeKey));
    if (value) {
        ASSERT_TRUE(key.writeDword(cpcglue::kEnumModeValue, *value));
    } else {
        key.deleteValue(cpcglue::kEnumModeValue);
    }
}

std::string hardware(bool legacyDevice, const std::string& moreDevices) {
    std::string text = zsim::defaultHardwareText();
    if (legacyDevice) {
        const std::string off = "legacy_device = no";
        text.replace(text.find(off), off.size(), "legacy_device = yes");
    }
    return text + moreDevices;
}

void CpcSimTest::SetUp() {
    SimTest::SetUp();
    // Device I/O from this process's simulator (the Windows build would load
    // another copy of it otherwise).
    zplat::setDeviceProvider(zsim::deviceProvider());
    writeDriverList({{"zcany", 2}, {"zcanf", 1}});
    setEnumMode(std::nullopt);
    canio::canio_reset_state();
    markLog();
}

void CpcSimTest::TearDown() {
    zplat::setDeviceProvider(nullptr);
}

void CpcSimTest::useHardware(const std::string& text) {
    std::string error;
    ASSERT_TRUE(machine().setup(text, true, &error)) << error;
    markLog();
}

void CpcSimTest::markLog() {
    logMark_ = machine().requestLog().size();
}

std::vector<zsim::RequestRecord> CpcSimTest::loggedSinceMark(const std::string& kind) {
    std::vector<zsim::RequestRecord> log = machine().requestLog(), out;
    for (size_t i = logMark_; i < log.size(); ++i) {
        if (log[i].kind == kind)
            out.push_back(log[i]);
    }
    return out;
}

std::vector<std::string> CpcSimTest::codesSinceMark() {
    std::vector<std::string> codes;
    for (const zsim::RequestRecord& r : loggedSinceMark())
        codes.push_back(r.key);
    return codes;
}

std::string CpcSimTest::lastInput(uint32_t code) {
    std::vector<zsim::RequestRecord> log = loggedSinceMark();
    for (size_t i = log.size(); i-- > 0;) {
        if (log[i].key == codeText(code))
            return log[i].in;
    }
    ADD_FAILURE() << "no request " << codeText(code);
    return {};
}

void CpcSimTest::busFrame(uint32_t bus, uint32_t id, std::vector<uint8_t> data, uint32_t flags) {
    zsim::Frame f;
    f.id = id;
    f.flags = flags;
    f.setData(data.data(), static_cast<uint32_t>(data.size()));
    ASSERT_TRUE(machine().writeFrame(bus, f));
}

uint32_t wordAt(const std::string& bytes, size_t offset) {
    uint32_t v = 0;
    for (int i = 0; i < 4 && offset + i < bytes.size(); ++i)
        v |= uint32_t(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
    return v;
}

std::string codeText(uint32_t code) {
    return zplat::cformat("0x%08X", code);
}

} // namespace cpctest
