// The channel requests of the device I/O layer.
#include "canio/CanioRequests.h"

#include <cstring>

#include "ncd/NcdRecords.h"
#include "ncd/NcdTexts.h"
#include "zplat/lasterror.h"

namespace canio {

using ncd::ncdTrace;

namespace {

// A request whose outcome is traced as "<name>() -> result, bytes".
int traced(const char* name, Handle h, uint32_t code, void* buffer, uint32_t size) {
    uint32_t returned = 0;
    bool ok = canio_request(h, code, buffer, size, &returned);
    ncdTrace("%s() -> %d, %d\n", name, ok ? 1 : 0, returned);
    return ok ? 0 : -1;
}

int words(const char* name, Handle h, uint32_t code, std::initializer_list<uint32_t> in,
          uint32_t size) {
    uint8_t buffer[64] = {};
    uint32_t offset = 0;
    for (uint32_t w : in) {
        putWord(buffer, offset, w);
        offset += 4;
    }
    return traced(name, h, code, buffer, size);
}

int objbuf(const char* name, Handle h, uint32_t code, uint32_t index, uint32_t offset,
           uint32_t value) {
    uint8_t buffer[kObjbufRequestBytes] = {};
    putWord(buffer, 0, index);
    if (offset)
        putWord(buffer, offset, value);
    return traced(name, h, code, buffer, sizeof buffer);
}

} // namespace

bool canio_request(Handle handle, uint32_t code, void* buffer, uint32_t size, uint32_t* returned) {
    uint32_t n = 0;
    bool ok = zplat::deviceIoControl(handle, code, buffer, size, buffer, size, &n);
    if (returned)
        *returned = n;
    return ok;
}

uint16_t canio_map_last_error() {
    uint32_t e = zplat::getLastError();
    switch (e) {
    case 0:
        return ncd::VSUCCESS;
    case 1:
    case 120:
        return 15;
    case 2:
    case 6:
    case 317:
    case 1058:
        ncdTrace("CANIO_HW_NOT_PRESENT was %d\n", static_cast<int>(e));
        return ncd::VERR_HW_NOT_PRESENT;
    case 5:
        return ncd::VERR_INVALID_ACCESS;
    case 8:
        return 167;
    case 21:
        return ncd::VERR_PORT_IS_OFFLINE;
    case 31:
        return 203;
    case 87:
        return ncd::VERR_WRONG_PARAMETER;
    case 121:
        return ncd::VERR_CMD_TIMEOUT;
    case 170:
        return ncd::VERR_HW_NOT_READY;
    case 234:
        return ncd::VERR_QUEUE_IS_FULL;
    default:
        ncdTrace("Generic error %d\n", static_cast<int>(e));
        return ncd::VERROR;
    }
}

int canio_get_channel_status(Handle h, uint32_t* flags) {
    uint8_t info[kChannelInfoBytes] = {};
    uint32_t returned = 0;
    bool ok = canio_request(h, kIoctlChannelInfo, info, sizeof info, &returned);
    ncdTrace("canio_get_channel_status() -> %d, %d: 0x%08x\n", ok ? 1 : 0, returned,
             getWord(info, 56));
    if (!ok)
        return -1;
    if (flags)
        *flags = getWord(info, 56);
    return 0;
}

int canio_set_bitrate(Handle h, uint32_t bitRate, uint32_t second) {
    uint8_t b[8] = {};
    putWord(b, 0, bitRate);
    putWord(b, 4, second);
    uint32_t returned = 0;
    bool ok = canio_request(h, kIoctlSetBitrate, b, sizeof b, &returned);
    ncdTrace("set_bitrate() -> %d, %d: %d, %d\n", ok ? 1 : 0, returned,
             static_cast<int>(getWord(b, 0)), static_cast<int>(getWord(b, 4)));
    return ok ? 0 : -1;
}

int canio_set_chip_param(Handle h, uint32_t bitRate, uint32_t tseg1, uint32_t tseg2, uint32_t sjw,
                         uint32_t sam) {
    return words("set_chip_param", h, kIoctlSetChipParam, {bitRate, tseg1, tseg2, sjw, sam},
                 kChipParamBytes);
}

int canio_get_chip_param(Handle h, uint32_t* bitRate, uint32_t* tseg1, uint32_t* tseg2,
                         uint32_t* sjw, uint32_t* sam) {
    uint8_t b[kChipParamBytes] = {};
    if (traced("get_chip_param", h, kIoctlGetChipParam, b, sizeof b) != 0)
        return -1;
    if (bitRate)
        *bitRate = getWord(b, 0);
    if (tseg1)
        *tseg1 = getWord(b, 4);
    if (tseg2)
        *tseg2 = getWord(b, 8);
    if (sjw)
        *sjw = getWord(b, 12);
    if (sam)
        *sam = getWord(b, 16);
    return 0;
}

int canio_set_chip_param_fd(Handle h, uint32_t bitRate, uint32_t tseg1, uint32_t tseg2,
                            uint32_t sjw) {
    return words("set_chip_param_fd", h, kIoctlSetChipParamFd, {bitRate, tseg1, tseg2, sjw},
                 kChipParamBytes);
}

int canio_get_chip_param_fd(Handle h, uint32_t* bitRate, uint32_t* tseg1, uint32_t* tseg2,
                            uint32_t* sjw) {
    uint8_t b[kChipParamBytes] = {};
    if (traced("get_chip_param_fd", h, kIoctlGetChipParamFd, b, sizeof b) != 0)
        return -1;
    if (bitRate)
        *bitRate = getWord(b, 0);
    if (tseg1)
        *tseg1 = getWord(b, 4);
    if (tseg2)
        *tseg2 = getWord(b, 8);
    if (sjw)
        *sjw = getWord(b, 12);
    return 0;
}

int canio_set_bus_params_tq(Handle h, void* record) {
    uint32_t returned = 0;
    bool ok =
        record && canio_request(h, kIoctlSetBusParamsTq, record, kBusParamsTqBytes, &returned);
    int status = ok ? 0 : canio_map_last_error();
    ncdTrace("set_bus_params_tq() -> %d   %d   %d\n", ok ? 1 : 0, returned, status);
    return status;
}

int canio_get_bus_params_tq(Handle h, void* record) {
    uint32_t returned = 0;
    bool ok =
        record && canio_request(h, kIoctlGetBusParamsTq, record, kBusParamsTqBytes, &returned);
    int status = ok ? 0 : canio_map_last_error();
    ncdTrace("get_bus_params_tq() 1 -> %d   %d   %d\n", ok ? 1 : 0, returned, status);
    return status;
}

int canio_secondary_sample_point(Handle h, uint32_t* value, uint32_t mode) {
    uint8_t b[8] = {};
    if (value)
        putWord(b, 0, *value);
    putWord(b, 4, mode);
    if (traced("secondary_sample_point", h, kIoctlSecondarySamplePoint, b, sizeof b) != 0)
        return -1;
    if (value)
        *value = getWord(b, 0);
    return 0;
}

int canio_set_notification_event(Handle h, uintptr_t event, uint32_t count) {
    return words("set_notification_event", h, kIoctlSetNotification,
                 {static_cast<uint32_t>(event), count}, 8);
}

int canio_set_ext_notification_event(Handle h, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                     uint32_t e, uint32_t f) {
    return words("set_ext_notification_event", h, kIoctlSetExtNotification, {b, a, c, d, e, f}, 24);
}

int canio_set_exit_event(Handle h, intptr_t event) {
    uint8_t b[32] = {};
    auto v = static_cast<uint64_t>(static_cast<int64_t>(event));
    putWord(b, 0, static_cast<uint32_t>(v));
    putWord(b, 4, static_cast<uint32_t>(v >> 32));
    return traced("set_exit_event", h, kIoctlSetExitEvent, b, sizeof b);
}

int canio_set_timer_rate(Handle h, uint32_t rate) {
    return words("set_timer_rate", h, kIoctlSetTimerRate, {rate}, 4);
}

int canio_set_rx_queue_size(Handle h, uint32_t events) {
    return words("set_rx_queue_size", h, kIoctlSetRxQueueSize, {events}, 4);
}

int canio_set_channel_index(Handle h, uint32_t index) {
    return words("set_channel_index", h, kIoctlSetChannelIndex, {index}, 4);
}

int canio_activate_channel(Handle h) {
    return traced("activate_channel", h, kIoctlActivate, nullptr, 0);
}

int canio_deactivate_channel(Handle h) {
    return traced("deactivate_channel", h, kIoctlDeactivate, nullptr, 0);
}

int canio_request_statistic(Handle h) {
    return traced("request_statistic", h, kIoctlRequestStatistic, nullptr, 0);
}

int canio_request_chip_state(Handle h) {
    return traced("request_chip_state", h, kIoctlRequestChipState, nullptr, 0);
}

int canio_reset_clock(Handle h) {
    return traced("reset_clock", h, kIoctlResetClock, nullptr, 0);
}

int canio_read_clock(Handle h, uint32_t* clock) {
    uint8_t b[44] = {};
    if (traced("read_clock", h, kIoctlReadClock, b, sizeof b) != 0 || !clock)
        return -1;
    *clock = getWord(b, 0);
    return 0;
}

int canio_set_clock_offset(Handle destination, Handle source) {
    uint8_t b[8] = {};
    if (traced("get_clock_offset", source, kIoctlGetClockOffset, b, sizeof b) != 0)
        return -1;
    return traced("set_clock_offset", destination, kIoctlSetClockOffset, b, sizeof b);
}

int canio_get_rx_queue_level(Handle h) {
    uint8_t b[4] = {};
    uint32_t returned = 0;
    bool ok = canio_request(h, kIoctlGetRxQueueLevel, b, sizeof b, &returned);
    int level = ok ? static_cast<int>(getWord(b, 0)) : -1;
    ncdTrace("get_rx_queue_level() -> %d, %d -> %d\n", ok ? 1 : 0, returned, level);
    return level;
}

int canio_flush_rx_queue(Handle h) {
    return traced("flush_rx_queue", h, kIoctlFlushRxQueue, nullptr, 0);
}

int canio_flush_tx_queue(Handle h) {
    return traced("flush_tx_queue", h, kIoctlFlushTxQueue, nullptr, 0);
}

int canio_set_acceptance(Handle h, uint32_t code, uint32_t mask) {
    bool extended = ((code | mask) & ncd::kExtendedId) != 0;
    canio_request(h, extended ? kIoctlResetAcceptanceExt : kIoctlResetAcceptanceStd, nullptr, 0);
    uint8_t b[8] = {};
    putWord(b, 0, code);
    putWord(b, 4, mask);
    uint32_t returned = 0;
    bool ok = canio_request(h, kIoctlSetAcceptance, b, sizeof b, &returned);
    ncdTrace("set_acceptance(c=0x%x m=0x%x) -> %d, %d\n", code, mask, ok ? 1 : 0, returned);
    return ok ? 0 : -1;
}

int canio_filter_range(Handle h, uint32_t first, uint32_t last, bool doSet) {
    if ((first | last) & ncd::kExtendedId)
        return -1;
    uint8_t b[8] = {};
    putWord(b, 0, first);
    putWord(b, 4, last);
    uint32_t returned = 0;
    bool ok = canio_request(h, doSet ? kIoctlSetFilterRange : kIoctlRemoveFilterRange, b, sizeof b,
                            &returned);
    ncdTrace("ioctl_filter_range(0x%x,0x%x, doSet=%d) -> %d, %d\n", first, last, doSet ? 1 : 0,
             ok ? 1 : 0, returned);
    return ok ? 0 : -1;
}

int canio_reset_acceptance(Handle h, bool extended) {
    return traced("reset_acceptance", h,
                  extended ? kIoctlResetAcceptanceExt : kIoctlResetAcceptanceStd, nullptr, 0);
}

int canio_set_output_mode(Handle h, uint32_t mode) {
    return words("set_output_mode", h, kIoctlSetOutputMode, {mode}, 4);
}

int canio_set_transceiver_mode(Handle h, uint32_t a, uint32_t b) {
    return words("set_transceiver_mode", h, kIoctlSetTransceiverMode, {0, a, b}, 12);
}

int canio_get_transceiver_mode(Handle h, uint32_t* a, uint32_t* b) {
    uint8_t buffer[12] = {};
    if (traced("get_transceiver_mode", h, kIoctlGetTransceiverMode, buffer, sizeof buffer) != 0)
        return -1;
    if (a)
        *a = getWord(buffer, 4);
    if (b)
        *b = getWord(buffer, 8);
    return 0;
}

int canio_get_transceiver_info(Handle h, uint32_t* type, uint32_t* state) {
    uint8_t buffer[32] = {};
    if (traced("get_transceiver_info", h, kIoctlGetTransceiverInfo, buffer, sizeof buffer) != 0)
        return -1;
    if (type)
        *type = getWord(buffer, 0);
    if (state)
        *state = getWord(buffer, 4);
    return 0;
}

int canio_lock_queue(Handle h) {
    return traced("lock_queue", h, kIoctlLockQueue, nullptr, 0);
}

int canio_unlock_queue(Handle h) {
    return traced("unlock_queue", h, kIoctlUnlockQueue, nullptr, 0);
}

int canio_set_channel_mode(Handle h, uint32_t a, uint32_t b) {
    return words("set_channel_mode", h, kIoctlSetChannelMode, {a, b}, 8);
}

int canio_get_channel_mode(Handle h, uint32_t* a, uint32_t* b) {
    uint8_t buffer[8] = {};
    if (traced("get_channel_mode", h, kIoctlGetChannelMode, buffer, sizeof buffer) != 0)
        return -1;
    if (a)
        *a = getWord(buffer, 0);
    if (b)
        *b = getWord(buffer, 4);
    return 0;
}

int canio_set_receive_mode(Handle h, uint32_t a, uint32_t b) {
    return words("set_receive_mode", h, kIoctlSetReceiveMode, {a, b}, 8);
}

int canio_set_application_name(Handle h, const char* name) {
    char buffer[kApplicationNameBytes] = {};
    if (name) {
        size_t n = 0;
        while (n < 64 && name[n])
            ++n;
        std::memcpy(buffer, name, n);
    }
    return canio_request(h, kIoctlSetApplicationName, buffer, sizeof buffer) ? 0 : -1;
}

int canio_objbuf_free_all(Handle h) {
    return traced("objbuf_free_all", h, kIoctlObjbufFreeAll, nullptr, 0);
}

int canio_objbuf_allocate(Handle h, uint32_t value) {
    uint8_t b[kObjbufRequestBytes] = {};
    putWord(b, 16, value);
    if (traced("objbuf_allocate", h, kIoctlObjbufAllocate, b, sizeof b) != 0)
        return -1;
    return static_cast<int>(getWord(b, 0));
}

int canio_objbuf_free(Handle h, uint32_t index) {
    return objbuf("objbuf_free", h, kIoctlObjbufFree, index, 0, 0);
}

int canio_objbuf_write(Handle h, uint32_t index, uint32_t a, const uint8_t* data, uint32_t b,
                       uint32_t c) {
    uint8_t buffer[kObjbufWriteBytes] = {};
    putWord(buffer, 0, index);
    putWord(buffer, 4, a);
    putWord(buffer, 8, b);
    putWord(buffer, 12, c);
    if (data)
        std::memcpy(buffer + 16, data, 64);
    uint32_t returned = 0;
    bool ok = canio_request(h, kIoctlObjbufWrite, buffer, sizeof buffer, &returned);
    ncdTrace("canio_objbuf_write() -> %d, %d <0x%x>\n", ok ? 1 : 0, returned, c);
    return ok ? 0 : -1;
}

int canio_objbuf_set_filter(Handle h, uint32_t index, uint32_t first, uint32_t second) {
    uint8_t b[kObjbufRequestBytes] = {};
    putWord(b, 0, index);
    putWord(b, 4, first);
    putWord(b, 8, second);
    return traced("objbuf_set_filter", h, kIoctlObjbufSetFilter, b, sizeof b);
}

int canio_objbuf_set_flags(Handle h, uint32_t index, uint32_t flags) {
    return objbuf("objbuf_set_flags", h, kIoctlObjbufSetFlags, index, 12, flags);
}

int canio_objbuf_set_period(Handle h, uint32_t index, uint32_t period) {
    return objbuf("objbuf_set_period", h, kIoctlObjbufSetPeriod, index, 20, period);
}

int canio_objbuf_set_msg_count(Handle h, uint32_t index, uint32_t count) {
    return objbuf("objbuf_set_msg_count", h, kIoctlObjbufSetMsgCount, index, 20, count);
}

int canio_objbuf_send_burst(Handle h, uint32_t index, uint32_t count) {
    return objbuf("objbuf_send_burst", h, kIoctlObjbufSendBurst, index, 20, count);
}

int canio_objbuf_enable(Handle h, uint32_t index) {
    return objbuf("objbuf_enable", h, kIoctlObjbufEnable, index, 0, 0);
}

int canio_objbuf_disable(Handle h, uint32_t index) {
    return objbuf("objbuf_disable", h, kIoctlObjbufDisable, index, 0, 0);
}

int canio_get_application_entry(Handle h, uint32_t index, uint32_t w[5], char* name) {
    uint8_t b[kApplicationRecordBytes] = {};
    putWord(b, 0, index);
    if (!canio_request(h, kIoctlGetApplicationEntry, b, sizeof b))
        return -1;
    for (int i = 0; i < 5; ++i)
        w[i] = getWord(b, 72 + 4 * static_cast<uint32_t>(i));
    if (name) {
        std::memcpy(name, b + 4, 68);
        name[68] = 0;
    }
    return 0;
}

} // namespace canio
