// The I/O control requests of the device I/O layer to a channel device or a
// card-information device, and the mapping of system errors to VcanStatus.
// Each operation sends one request (one buffer for input and output, words an
// operation does not set sent as zero) and returns 0 on success and -1 on
// failure unless stated; a getter leaves the caller's values unchanged when
// its request fails.
#pragma once
#include <cstdint>

#include "canio/Canio.h"

namespace canio {

// Request codes: device type 0x8000, buffered, any access.
constexpr uint32_t ioctlCode(uint32_t function) {
    return 0x80000000u + function * 4;
}

enum : uint32_t {
    kIoctlSetBitrate = 0x8000200C,
    kIoctlSetChipParam = 0x80002010,
    kIoctlGetChipParam = 0x80002014,
    kIoctlSetAcceptance = 0x80002018,
    kIoctlResetAcceptanceStd = 0x8000201C,
    kIoctlResetAcceptanceExt = 0x80002020,
    kIoctlRequestStatistic = 0x8000202C,
    kIoctlRequestChipState = 0x80002038,
    kIoctlResetClock = 0x8000203C,
    kIoctlGetClockOffset = 0x80002040,
    kIoctlSetClockOffset = 0x80002044,
    kIoctlActivate = 0x80002048,
    kIoctlDeactivate = 0x8000204C,
    kIoctlSetTransceiverMode = 0x80002050,
    kIoctlGetTransceiverMode = 0x80002054,
    kIoctlSetTimerRate = 0x80002058,
    kIoctlMapRxQueue = 0x80002060,
    kIoctlGetRxQueue = 0x80002068,
    kIoctlReuseRxQueue = 0x8000206C,
    kIoctlSetRxQueueSize = 0x80002070,
    kIoctlFlushRxQueue = 0x80002074,
    kIoctlFlushTxQueue = 0x80002078,
    kIoctlGetRxQueueLevel = 0x8000207C,
    kIoctlSetNotification = 0x80002084,
    kIoctlSetChannelIndex = 0x80002090,
    kIoctlSetApplicationName = 0x80002094,
    kIoctlGetApplicationEntry = 0x80002098,
    kIoctlCardInfo = 0x8000209C,
    kIoctlChannelInfo = 0x800020A0,
    kIoctlGetTransceiverInfo = 0x800020A4,
    kIoctlLockQueue = 0x800020A8,
    kIoctlUnlockQueue = 0x800020AC,
    kIoctlSetChannelMode = 0x800020B0,
    kIoctlGetChannelMode = 0x800020B4,
    kIoctlDriverInfo = 0x800020B8,
    kIoctlSetOutputMode = 0x800020BC,
    kIoctlGetStatusWord = 0x800020C0,
    kIoctlSetReceiveMode = 0x800020C4,
    kIoctlRemoveFilterRange = 0x800020CC,
    kIoctlSetFilterRange = 0x800020D4,
    kIoctlReadClock = 0x800020D8,
    kIoctlDebugStrings = 0x800020DC,
    kIoctlSignalCard = 0x800020E0,
    kIoctlSetChipParamFd = 0x800020E4,
    kIoctlGetChipParamFd = 0x800020E8,
    kIoctlSecondarySamplePoint = 0x800020EC,
    kIoctlClockFreq = 0x800020F0,
    kIoctlBusParamLimits = 0x800020F4,
    kIoctlSetBusParamsTq = 0x800020F8,
    kIoctlGetBusParamsTq = 0x800020FC,
    kIoctlSetExtNotification = 0x80002804,
    kIoctlTransceiverInfo = 0x80002810,
    kIoctlObjbufFreeAll = 0x80002818,
    kIoctlObjbufAllocate = 0x8000281C,
    kIoctlObjbufFree = 0x80002820,
    kIoctlObjbufSetFilter = 0x80002828,
    kIoctlObjbufSetFlags = 0x8000282C,
    kIoctlObjbufEnable = 0x80002830,
    kIoctlObjbufDisable = 0x80002834,
    kIoctlDeviceDescription = 0x80002850,
    kIoctlObjbufSetPeriod = 0x80002858,
    kIoctlObjbufSendBurst = 0x8000285C,
    kIoctlLedControl = 0x80002860,
    kIoctlWord2864 = 0x80002864,
    kIoctlThrottle = 0x80002868,
    kIoctlWords286c = 0x8000286C,
    kIoctlWord2870 = 0x80002870,
    kIoctlWord2874 = 0x80002874,
    kIoctlObjbufSetMsgCount = 0x80002888,
    kIoctlDeviceInfo = 0x800028A8,
    kIoctlScriptControl = 0x800028BC,
    kIoctlScriptEnvvarRequest = 0x800028C0,
    kIoctlScriptSetEnvvar = 0x800028C4,
    kIoctlScriptGetEnvvar = 0x800028C8,
    kIoctlReadUserParam = 0x800028CC,
    kIoctlMessageSubscription = 0x800028D0,
    kIoctlDeviceSetMode = 0x800028D8,
    kIoctlDeviceGetMode = 0x800028DC,
    kIoctlSetTxEcho = 0x800028E0,
    kIoctlSetExitEvent = 0x800028E4,
    kIoctlGetDeviceName = 0x800028E8,
    kIoctlChannelQuality = 0x800028EC,
    kIoctlPingRequest = 0x800028F0,
    kIoctlPingGetLatest = 0x800028F4,
    kIoctlWord28f8 = 0x800028F8,
    kIoctlCountFiles = 0x800028FC,
    kIoctlGetFileName = 0x80002900,
    kIoctlReadTreflist = 0x8000290C,
    kIoctlTxInterval = 0x80002910,
    kIoctlOpenMode = 0x80002914,
    kIoctlDeviceTexts = 0x8000291C,
    kIoctlObjbufWrite = 0x80002920,
    kIoctlCustChannelName = 0x80002924,
    kIoctlMiscInfo = 0x80002928,
    kIoctlConfig = 0x8000294C,
    kIoctlRequest2954 = 0x80002954,
    kIoctlTlxGetData = 0x80022428,
    kIoctlTlxPutData = 0x8002242C,
};

// Buffer sizes.
enum : uint32_t {
    kCardInfoBytes = 376,
    kChannelInfoBytes = 320,
    kChipParamBytes = 24,
    kBusParamsTqBytes = 56,
    kApplicationRecordBytes = 92,
    kObjbufRequestBytes = 88,
    kObjbufWriteBytes = 256,
    kDriverInfoBytes = 81,
    kDebugStringsBytes = 10000,
    kApplicationNameBytes = 65,
    kTransceiverInfoBytes = 128,
};

// The calling thread's last system error as a VcanStatus.
uint16_t canio_map_last_error();

// One request with the same buffer for input and output (null for none); the
// success flag. returned may be null.
bool canio_request(Handle handle, uint32_t code, void* buffer, uint32_t size,
                   uint32_t* returned = nullptr);

int canio_get_channel_status(Handle h, uint32_t* flags);
int canio_set_bitrate(Handle h, uint32_t bitRate, uint32_t second);
int canio_set_chip_param(Handle h, uint32_t bitRate, uint32_t tseg1, uint32_t tseg2, uint32_t sjw,
                         uint32_t sam);
int canio_get_chip_param(Handle h, uint32_t* bitRate, uint32_t* tseg1, uint32_t* tseg2,
                         uint32_t* sjw, uint32_t* sam);
int canio_set_chip_param_fd(Handle h, uint32_t bitRate, uint32_t tseg1, uint32_t tseg2,
                            uint32_t sjw);
int canio_get_chip_param_fd(Handle h, uint32_t* bitRate, uint32_t* tseg1, uint32_t* tseg2,
                            uint32_t* sjw);
int canio_set_bus_params_tq(Handle h, void* record56);
int canio_get_bus_params_tq(Handle h, void* record56);
int canio_secondary_sample_point(Handle h, uint32_t* value, uint32_t mode);
int canio_set_notification_event(Handle h, uintptr_t event, uint32_t count);
int canio_set_ext_notification_event(Handle h, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                     uint32_t e, uint32_t f);
int canio_set_exit_event(Handle h, intptr_t event);
int canio_set_timer_rate(Handle h, uint32_t rate);
int canio_set_rx_queue_size(Handle h, uint32_t events);
int canio_set_channel_index(Handle h, uint32_t index);
int canio_activate_channel(Handle h);
int canio_deactivate_channel(Handle h);
int canio_request_statistic(Handle h);
int canio_request_chip_state(Handle h);
int canio_reset_clock(Handle h);
int canio_read_clock(Handle h, uint32_t* clock);
int canio_set_clock_offset(Handle destination, Handle source);
int canio_get_rx_queue_level(Handle h);
int canio_flush_rx_queue(Handle h);
int canio_flush_tx_queue(Handle h);
int canio_set_acceptance(Handle h, uint32_t code, uint32_t mask);
int canio_filter_range(Handle h, uint32_t first, uint32_t last, bool doSet);
int canio_reset_acceptance(Handle h, bool extended);
int canio_set_output_mode(Handle h, uint32_t mode);
int canio_set_transceiver_mode(Handle h, uint32_t a, uint32_t b);
int canio_get_transceiver_mode(Handle h, uint32_t* a, uint32_t* b);
int canio_get_transceiver_info(Handle h, uint32_t* type, uint32_t* state);
int canio_lock_queue(Handle h);
int canio_unlock_queue(Handle h);
int canio_set_channel_mode(Handle h, uint32_t a, uint32_t b);
int canio_get_channel_mode(Handle h, uint32_t* a, uint32_t* b);
int canio_set_receive_mode(Handle h, uint32_t a, uint32_t b);
int canio_set_application_name(Handle h, const char* name);
int canio_objbuf_free_all(Handle h);
int canio_objbuf_allocate(Handle h, uint32_t value);
int canio_objbuf_free(Handle h, uint32_t index);
int canio_objbuf_write(Handle h, uint32_t index, uint32_t a, const uint8_t* data, uint32_t b,
                       uint32_t c);
int canio_objbuf_set_filter(Handle h, uint32_t index, uint32_t first, uint32_t second);
int canio_objbuf_set_flags(Handle h, uint32_t index, uint32_t flags);
int canio_objbuf_set_period(Handle h, uint32_t index, uint32_t period);
int canio_objbuf_set_msg_count(Handle h, uint32_t index, uint32_t count);
int canio_objbuf_send_burst(Handle h, uint32_t index, uint32_t count);
int canio_objbuf_enable(Handle h, uint32_t index);
int canio_objbuf_disable(Handle h, uint32_t index);
// The application record of the given index: w1 to w5 and the name (at least
// 69 bytes) when given.
int canio_get_application_entry(Handle h, uint32_t index, uint32_t words[5], char* name);

// Little-endian words of request buffers.
inline uint32_t getWord(const void* buffer, uint32_t offset) {
    const auto* b = static_cast<const uint8_t*>(buffer) + offset;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
inline void putWord(void* buffer, uint32_t offset, uint32_t value) {
    auto* b = static_cast<uint8_t*>(buffer) + offset;
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace canio
