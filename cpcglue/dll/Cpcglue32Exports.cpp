// The exports of cpcglue32. One port layer, one ncd* front and one board per
// process; no exception leaves the library. The load-time entry point does
// nothing and succeeds (the default one).
#include "cpcglue32.h"

#include "cpcglue/CanpcBoard.h"
#include "cpcglue/CpcNcdFront.h"
#include "cpcglue/CpcVcanLayer.h"

namespace {

int gAnchor; // an address inside this library

struct Library {
    cpcglue::CpcVcanLayer layer;
    cpcglue::CpcNcdFront ncd{layer, &gAnchor};
    cpcglue::CanpcBoard board{layer, ncd};
};

Library& lib() {
    static Library library; // goes with the library when it is unloaded
    return library;
}

cpcglue::CanpcBoard& board() {
    return lib().board;
}

cpcglue::CpcNcdFront& front() {
    return lib().ncd;
}

constexpr int kDriverFailure = -4;

template <class F> int guarded(F&& call) {
    try {
        return call();
    } catch (...) {
        return kDriverFailure;
    }
}

template <class F> uint16_t guardedStatus(F&& call) {
    try {
        return call();
    } catch (...) {
        return ncd::VERROR;
    }
}

} // namespace

extern "C" {

int ZK_STDCALL INIPC_initialize_board(int) {
    return guarded([] { return board().initializeBoard(); });
}

int ZK_STDCALL CANPC_reset_board() {
    return guarded([] { return board().resetBoard(); });
}

int ZK_STDCALL INIPC_close_board() {
    return guarded([] { return board().closeBoard(); });
}

int ZK_STDCALL CANPC_reset_chip() {
    return guarded([] { return board().resetChip(); });
}

int ZK_STDCALL CANPC_initialize_chip(int presc, int sjw, int tseg1, int tseg2, uint8_t sam) {
    return guarded([&] { return board().initializeChip(1, presc, sjw, tseg1, tseg2, sam); });
}

int ZK_STDCALL CANPC_initialize_chip2(int presc, int sjw, int tseg1, int tseg2, uint8_t sam) {
    return guarded([&] { return board().initializeChip(2, presc, sjw, tseg1, tseg2, sam); });
}

int ZK_STDCALL CANPC_set_acceptance(uint32_t stdCode, uint32_t stdMask, uint32_t extCode,
                                    uint32_t extMask) {
    return guarded([&] { return board().setAcceptance(1, stdCode, stdMask, extCode, extMask); });
}

int ZK_STDCALL CANPC_set_acceptance2(uint32_t stdCode, uint32_t stdMask, uint32_t extCode,
                                     uint32_t extMask) {
    return guarded([&] { return board().setAcceptance(2, stdCode, stdMask, extCode, extMask); });
}

int ZK_STDCALL CANPC_set_output_control(uint8_t value) {
    return guarded([&] { return board().setOutputControl(1, value); });
}

int ZK_STDCALL CANPC_set_output_control2(uint8_t value) {
    return guarded([&] { return board().setOutputControl(2, value); });
}

int ZK_STDCALL CANPC_start_chip() {
    return guarded([] { return board().startChip(); });
}

int ZK_STDCALL CANPC_read_ac(CanpcRecord* record) {
    return guarded([&] { return board().readAc(record); });
}

int ZK_STDCALL CANPC_send_data(uint32_t identifier, int extended, int length, uint8_t* data) {
    return guarded([&] { return board().sendData(1, identifier, extended, length, data); });
}

int ZK_STDCALL CANPC_send_data2(uint32_t identifier, int extended, int length, uint8_t* data) {
    return guarded([&] { return board().sendData(2, identifier, extended, length, data); });
}

int ZK_STDCALL CANPC_send_remote(uint32_t identifier, int extended, uint8_t length) {
    return guarded([&] { return board().sendRemote(1, identifier, extended, length); });
}

int ZK_STDCALL CANPC_send_remote2(uint32_t identifier, int extended, uint8_t length) {
    return guarded([&] { return board().sendRemote(2, identifier, extended, length); });
}

int ZK_STDCALL CANPC_reinitialize() {
    return guarded([] { return board().reinitialize(); });
}

int ZK_STDCALL CANPC_reset_rcv_fifo() {
    return guarded([] { return board().resetReceiveFifo(); });
}

int ZK_STDCALL CANPC_reset_xmt_fifo() {
    return guarded([] { return board().resetTransmitFifo(); });
}

int ZK_STDCALL CANPC_read_rcv_fifo_level() {
    return guarded([] { return board().receiveFifoLevel(); });
}

int ZK_STDCALL CANPC_get_time(uint32_t* time) {
    return guarded([&] { return board().getTime(time); });
}

int ZK_STDCALL CANPC_get_serial_number(uint32_t* serial) {
    return guarded([&] { return board().getSerialNumber(serial); });
}

int ZK_STDCALL CANPC_GetEventHandle(void** event) {
    return guarded([&] { return board().getEventHandle(event); });
}

int ZK_STDCALL CANPC_SetTimerRate(uint32_t rate) {
    return guarded([&] { return board().setTimerRate(rate); });
}

int ZK_STDCALL CANPC_SetChannelMap(uint32_t a, uint32_t b) {
    return guarded([&] { return board().setChannelMap(a, b); });
}

int ZK_STDCALL CANPC_set_mode(int, int) {
    return 0;
}

int ZK_STDCALL CANPC_set_mode2(int, int) {
    return 0;
}

int ZK_STDCALL CANPC_enable_fifo() {
    return 0;
}

int ZK_STDCALL CANPC_optimize_rcv_speed() {
    return 0;
}

int ZK_STDCALL CANPC_enable_timestamps() {
    return 0;
}

int ZK_STDCALL CANPC_enable_fifo_transmit_ack() {
    return 0;
}

int ZK_STDCALL CANPC_enable_fifo_transmit_ack2() {
    return 0;
}

int ZK_STDCALL CANPC_enable_error_frame_detection() {
    return 0;
}

int ZK_STDCALL CANPC_get_version(int, int, int, int, int) {
    return 0;
}

int ZK_STDCALL CANPC_initialize_interface(int, int, int, int, int, int, int, int, int, int) {
    return -4;
}

int ZK_STDCALL CANPC_set_interrupt_event(int) {
    return -4;
}

int ZK_STDCALL CANPC_get_trigger(int) {
    return -4;
}

int ZK_STDCALL CANPC_get_trigger2(int) {
    return -4;
}

int ZK_STDCALL CANPC_set_trigger(int) {
    return -4;
}

int ZK_STDCALL CANPC_set_trigger2(int) {
    return -4;
}

int ZK_STDCALL CANPC_get_bus_state(int) {
    return -4;
}

int ZK_STDCALL CANPC_set_path(int) {
    return -4;
}

int ZK_STDCALL CANPC_reset_lost_msg_counter() {
    return -4;
}

int ZK_STDCALL CANPC_read_xmt_fifo_level() {
    return -4;
}

int ZK_STDCALL CANPC_enable_dyn_obj_buf() {
    return -4;
}

int ZK_STDCALL CANPC_define_cyclic(int, int, int) {
    return -4;
}

int ZK_STDCALL CANPC_define_cyclic2(int, int, int) {
    return -4;
}

int ZK_STDCALL CANPC_read_rcv_data(int, int, int) {
    return -4;
}

int ZK_STDCALL CANPC_read_rcv_data2(int, int, int) {
    return -4;
}

int ZK_STDCALL CANPC_read_xmt_data(int, int, int) {
    return -4;
}

int ZK_STDCALL CANPC_read_xmt_data2(int, int, int) {
    return -4;
}

int ZK_STDCALL CANPC_supply_object_data(int, int, int) {
    return -4;
}

int ZK_STDCALL CANPC_supply_object_data2(int, int, int) {
    return -4;
}

int ZK_STDCALL CANPC_supply_rcv_object_data(int, int, int) {
    return -4;
}

int ZK_STDCALL CANPC_supply_rcv_object_data2(int, int, int) {
    return -4;
}

int ZK_STDCALL CANPC_write_object(int, int, int) {
    return -4;
}

int ZK_STDCALL CANPC_write_object2(int, int, int) {
    return -4;
}

int ZK_STDCALL CANPC_define_object(int, int, int, int, int, int) {
    return -4;
}

int ZK_STDCALL CANPC_define_object2(int, int, int, int, int, int) {
    return -4;
}

int ZK_STDCALL CANPC_send_object(int, int) {
    return -4;
}

int ZK_STDCALL CANPC_send_object2(int, int) {
    return -4;
}

int ZK_STDCALL CANPC_send_remote_object(int, int) {
    return -4;
}

int ZK_STDCALL CANPC_send_remote_object2(int, int) {
    return -4;
}

uint16_t ZK_STDCALL ncdActivateChannel(int port, uint32_t mask) {
    return guardedStatus([&] { return front().ncdActivateChannel(port, mask); });
}

uint16_t ZK_STDCALL ncdCloseDriver() {
    return guardedStatus([] { return front().ncdCloseDriver(); });
}

uint16_t ZK_STDCALL ncdClosePort(int port) {
    return guardedStatus([&] { return front().ncdClosePort(port); });
}

uint16_t ZK_STDCALL ncdDeactivateChannel(int port, uint32_t mask) {
    return guardedStatus([&] { return front().ncdDeactivateChannel(port, mask); });
}

uint16_t ZK_STDCALL ncdFlushReceiveQueue(int port) {
    return guardedStatus([&] { return front().ncdFlushReceiveQueue(port); });
}

uint16_t ZK_STDCALL ncdFlushTransmitQueue(int port, uint32_t mask) {
    return guardedStatus([&] { return front().ncdFlushTransmitQueue(port, mask); });
}

uint16_t ZK_STDCALL ncdGetApplConfig(char* appName, int appChannel, uint32_t* hwType,
                                     uint32_t* hwIndex, uint32_t* hwChannel) {
    return guardedStatus(
        [&] { return front().ncdGetApplConfig(appName, appChannel, hwType, hwIndex, hwChannel); });
}

uint16_t ZK_STDCALL ncdGetChannelStatus(int channelIndex, NcdChannelStatus* status) {
    return guardedStatus([&] { return front().ncdGetChannelStatus(channelIndex, status); });
}

uint16_t ZK_STDCALL ncdGetChannelVersion(int channelIndex, uint32_t* firmwareVersion,
                                         uint32_t* hwVersion, uint32_t* serialNumber) {
    return guardedStatus([&] {
        return front().ncdGetChannelVersion(channelIndex, firmwareVersion, hwVersion, serialNumber);
    });
}

uint16_t ZK_STDCALL ncdGetDriverConfig(int* count, NcdDriverConfig* config) {
    return guardedStatus([&] { return front().ncdGetDriverConfig(count, config); });
}

uint16_t ZK_STDCALL ncdGetPortInfo(int port, NcdPortInfo* info) {
    return guardedStatus([&] { return front().ncdGetPortInfo(port, info); });
}

uint16_t ZK_STDCALL ncdGetReceiveQueueLevel(int port, int* level) {
    return guardedStatus([&] { return front().ncdGetReceiveQueueLevel(port, level); });
}

uint16_t ZK_STDCALL ncdGetState(int port) {
    return guardedStatus([&] { return front().ncdGetState(port); });
}

uint16_t ZK_STDCALL ncdOpenDriver() {
    return guardedStatus([] { return front().ncdOpenDriver(); });
}

uint16_t ZK_STDCALL ncdOpenPort(int* portHandle, char* appName, uint32_t accessMask,
                                uint32_t initMask, uint32_t* permissionMask, int rxQueueSize) {
    return guardedStatus([&] {
        return front().ncdOpenPort(portHandle, appName, accessMask, initMask, permissionMask,
                                   rxQueueSize);
    });
}

uint16_t ZK_STDCALL ncdReceive1(int port, NcdEvent** event) {
    return guardedStatus([&] { return front().ncdReceive1(port, event); });
}

uint16_t ZK_STDCALL ncdReceive(int port, int mode, void* waitHandle, int* count, NcdEvent* events) {
    return guardedStatus([&] {
        return front().ncdReceive(port, mode, reinterpret_cast<uintptr_t>(waitHandle), count,
                                  events);
    });
}

uint16_t ZK_STDCALL ncdRequestChipState(int port, uint32_t mask) {
    return guardedStatus([&] { return front().ncdRequestChipState(port, mask); });
}

uint16_t ZK_STDCALL ncdRequestStatistic(int port, uint32_t mask) {
    return guardedStatus([&] { return front().ncdRequestStatistic(port, mask); });
}

uint16_t ZK_STDCALL ncdResetClock(int port) {
    return guardedStatus([&] { return front().ncdResetClock(port); });
}

uint16_t ZK_STDCALL ncdSetApplConfig(char* appName, int appChannel, uint32_t hwType,
                                     uint32_t hwIndex, uint32_t hwChannel) {
    return guardedStatus(
        [&] { return front().ncdSetApplConfig(appName, appChannel, hwType, hwIndex, hwChannel); });
}

uint16_t ZK_STDCALL ncdSetChannelAcceptance(int port, uint32_t mask, NcdAcceptance* filter) {
    return guardedStatus([&] { return front().ncdSetChannelAcceptance(port, mask, filter); });
}

uint16_t ZK_STDCALL ncdSetChannelBitrate(int port, uint32_t mask, uint32_t bitRate) {
    return guardedStatus([&] { return front().ncdSetChannelBitrate(port, mask, bitRate); });
}

uint16_t ZK_STDCALL ncdSetChannelMode(int port, uint32_t mask, uint32_t a, uint32_t b) {
    return guardedStatus([&] { return front().ncdSetChannelMode(port, mask, a, b); });
}

uint16_t ZK_STDCALL ncdSetChannelOutput(int port, uint32_t mask, int mode) {
    return guardedStatus([&] { return front().ncdSetChannelOutput(port, mask, mode); });
}

uint16_t ZK_STDCALL ncdSetChannelParams(int port, uint32_t mask, NcdChipParams* params) {
    return guardedStatus([&] { return front().ncdSetChannelParams(port, mask, params); });
}

uint16_t ZK_STDCALL ncdSetChannelParamsC200(int port, uint32_t mask, uint8_t btr0, uint8_t btr1) {
    return guardedStatus([&] { return front().ncdSetChannelParamsC200(port, mask, btr0, btr1); });
}

uint16_t ZK_STDCALL ncdSetChannelTransceiver(int port, uint32_t mask, uint32_t type,
                                             uint32_t lineMode, uint32_t resNet) {
    return guardedStatus(
        [&] { return front().ncdSetChannelTransceiver(port, mask, type, lineMode, resNet); });
}

uint16_t ZK_STDCALL ncdSetDebugLevel(int level) {
    return guardedStatus([&] { return front().ncdSetDebugLevel(level); });
}

uint16_t ZK_STDCALL ncdSetNotification(int port, void** event, int queueLevel) {
    return guardedStatus([&] {
        uintptr_t handle = event ? reinterpret_cast<uintptr_t>(*event) : 0;
        return front().ncdSetNotification(port, event ? &handle : nullptr, queueLevel);
    });
}

uint16_t ZK_STDCALL ncdSetReceiveMode(int port, uint8_t a, uint8_t b) {
    return guardedStatus([&] { return front().ncdSetReceiveMode(port, a, b); });
}

uint16_t ZK_STDCALL ncdSetTimerRate(int port, uint32_t rate) {
    return guardedStatus([&] { return front().ncdSetTimerRate(port, rate); });
}

uint16_t ZK_STDCALL ncdTransmit(int port, uint32_t mask, NcdEvent* event) {
    return guardedStatus([&] { return front().ncdTransmit(port, mask, event); });
}

} // extern "C"
