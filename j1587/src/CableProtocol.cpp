// The cable's command protocol: commands on 0x7FF answered on 0x7FE, the
// boot announcement on 0x7FD, and the sequences built from them (boot check,
// reset, bus on and off, bit rate, operation mode).
#include <cstring>

#include "Library.h"
#include "Trace.h"

namespace j1587 {

namespace {

constexpr uint32_t kCommandId = 0x7FF;
constexpr uint32_t kReplyId = 0x7FE;
constexpr uint32_t kBootId = 0x7FD;
// Frames with these flags are never a reply or an announcement.
constexpr uint32_t kNotPlainData = kCanRemote | kCanExtended | kCanErrorFrame;

constexpr uint8_t kCmdReset = 0;
constexpr uint8_t kCmdVersion = 1;
constexpr uint8_t kCmdStatus = 2;
constexpr uint8_t kCmdStart = 16;
constexpr uint8_t kCmdBoot = 17;
constexpr uint8_t kCmdParameter = 0x51;

constexpr uint8_t kParamOperationMode = 16;
constexpr uint8_t kParamDivisorLow = 17;
constexpr uint8_t kParamDivisorHigh = 18;

constexpr uint8_t kApplicationRunning = 0x81;
constexpr uint32_t kCommandTimeoutMs = 1000;
constexpr uint32_t kBootTimeoutMs = 300;
constexpr int kBootAttempts = 3;

// Parameters of command 0x51: number and value, then the fixed 1 and 3.
std::array<uint8_t, 6> parameter(uint8_t number, uint8_t value) {
    return {number, value, 1, 3, 0, 0};
}

} // namespace

int Library::j1587_command(HandleRecord& h, uint8_t command, std::array<uint8_t, 6> params,
                           uint8_t* reply, uint32_t timeout) {
    uint32_t counter = commandCounter_.fetch_add(1) + 1;
    auto counterByte = static_cast<uint8_t>(counter & 0xFF);
    uint8_t frame[8] = {command, counterByte};
    std::memcpy(frame + 2, params.data(), params.size());
    int32_t st = can_.write(h.canHandle, kCommandId, frame, 8, kCanStandard);
    if (st != kCanOk) {
        trace("j1587_command: canWrite() failed, stat=%d\n", st);
        return kErrChannelLibrary;
    }
    if (!reply && timeout == 0)
        return kOk;
    uint32_t start = clock_.nowMs();
    for (;;) {
        uint32_t id = 0, dlc = 0, flags = 0, time = 0;
        uint8_t data[8] = {};
        st = can_.readWait(h.canHandle, &id, data, &dlc, &flags, &time, 1);
        if (st == kCanOk && id == kReplyId && dlc == 8 && !(flags & kNotPlainData) &&
            data[0] == command && data[1] == counterByte) {
            if (reply)
                std::memcpy(reply, data, 8);
            if (data[2] != 0) {
                trace("Command %02x, counter=%d returned status=%d\n", command, counterByte,
                      data[2]);
                return kErrCableStatus;
            }
            return kOk;
        }
        if (elapsedSince(start) > timeout) {
            trace("Timeout in command %02x, counter=%d\n", command, counterByte);
            return kErrTimeout;
        }
    }
}

int Library::waitForBootAnnouncement(HandleRecord& h) {
    static const uint8_t kAnnouncement[8] = {'L', 'I', 'N', ' ', 'B', 'O', 'O', 'T'};
    uint32_t start = clock_.nowMs();
    for (;;) {
        uint32_t id = 0, dlc = 0, flags = 0, time = 0;
        uint8_t data[8] = {};
        if (can_.read(h.canHandle, &id, data, &dlc, &flags, &time) == kCanOk && id == kBootId &&
            dlc == 8 && !(flags & kNotPlainData) && std::memcmp(data, kAnnouncement, 8) == 0)
            return kOk;
        if (elapsedSince(start) > kBootTimeoutMs)
            return kErrTimeout;
    }
}

int Library::bootCheck(HandleRecord& h) {
    h.cable->onBus = false;
    for (int attempt = 0; attempt < kBootAttempts; ++attempt) {
        if (int r = j1587_command(h, kCmdBoot, {}, nullptr, 0))
            return r;
        if (waitForBootAnnouncement(h) == kOk)
            return kOk;
    }
    return kErrTimeout;
}

int Library::resetCable(HandleRecord& h, bool waitForBoot) {
    Cable& c = *h.cable;
    c.onBus = false;
    c.configFlags = 0;
    int r = j1587_command(h, kCmdReset, {}, nullptr, 0);
    if (r != kOk || !waitForBoot)
        return r;
    can_.writeSync(h.canHandle, 1000);
    clock_.sleepMs(50);
    r = j1587_command(h, kCmdBoot, {}, nullptr, 0);
    if (r != kOk)
        return r;
    return waitForBootAnnouncement(h);
}

int Library::setOperationMode(HandleRecord& h) {
    Cable& c = *h.cable;
    if (c.onBus)
        return kErrOnBus;
    uint8_t value = c.operationMode == 1 ? 1 : 2;
    int r = j1587_command(h, kCmdParameter, parameter(kParamOperationMode, value), nullptr,
                          kCommandTimeoutMs);
    if (r != kOk)
        trace("Set J1587 operation mode failed %d\n", r);
    return r;
}

int Library::busOnLocked(HandleRecord& h) {
    Cable& c = *h.cable;
    int r = resetCable(h, true);
    if (r != kOk) {
        trace("Failed resetting J1587 cable %d\n", r);
        return r;
    }
    uint8_t reply[8];
    r = j1587_command(h, kCmdVersion, {}, reply, kCommandTimeoutMs);
    if (r != kOk) {
        trace("Error reading the boot version!\n");
        return r;
    }
    for (size_t i = 0; i < 3; ++i)
        c.bootVersion[i] = reply[3 + i];
    clock_.sleepMs(10);
    r = j1587_command(h, kCmdStart, {}, nullptr, kCommandTimeoutMs);
    if (r != kOk) {
        trace("Start of application failed\n");
        return r;
    }
    clock_.sleepMs(10);
    r = j1587_command(h, kCmdStatus, {}, reply, kCommandTimeoutMs);
    if (r != kOk) {
        trace("Reading of status failed\n");
        return r;
    }
    if (reply[3] != kApplicationRunning) {
        trace("Error: the application isn't running!\n");
        return kErrNotRunning;
    }
    r = j1587_command(h, kCmdVersion, {}, reply, kCommandTimeoutMs);
    if (r != kOk) {
        trace("Error reading the application version!\n");
        return r;
    }
    for (size_t i = 0; i < 3; ++i)
        c.appVersion[i] = reply[3 + i];
    c.clearToSend = true;
    c.onBus = true;
    return kOk;
}

int Library::busOffLocked(HandleRecord& h) {
    Cable& c = *h.cable;
    int r = j1587_command(h, kCmdStatus, {}, nullptr, kCommandTimeoutMs);
    if (r != kOk) {
        trace("Reading of status failed\n");
        return r;
    }
    r = resetCable(h, true);
    if (r != kOk)
        trace("Failed resetting J1587 cable in j1587BusOff()");
    c.onBus = false;
    c.clearToSend = false;
    c.reserved = 0;
    c.resendFailure = false;
    return r;
}

int Library::setBitrateLocked(HandleRecord& h, uint32_t divisor) {
    if (h.cable->onBus)
        return kErrOnBus;
    int r = j1587_command(h, kCmdParameter,
                          parameter(kParamDivisorLow, static_cast<uint8_t>(divisor & 0xFF)),
                          nullptr, kCommandTimeoutMs);
    if (r == kOk)
        r = j1587_command(h, kCmdParameter,
                          parameter(kParamDivisorHigh, static_cast<uint8_t>((divisor >> 8) & 0xFF)),
                          nullptr, kCommandTimeoutMs);
    if (r != kOk)
        trace("Set J1587 bitrate failed\n");
    return r;
}

} // namespace j1587
