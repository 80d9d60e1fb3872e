// The exported functions of cpcglue32: the CANPC_*/INIPC_* board API (working
// functions and the stubs of what the board model has no counterpart for),
// the channel map and the ncd* subset. stdcall on 32-bit Windows; the records
// are those of ncd/NcdRecords.h and cpcglue/CanpcBoard.h. HANDLE arguments are
// void*. Every function returns 0 for success, -1 for a bad argument or missing
// board state and -4 for a driver failure unless stated; the ncd* functions
// return ncd status codes.
#pragma once
#include <cstdint>

#include "cpcglue/CanpcBoard.h"
#include "ncd/NcdRecords.h"
#include "zplat/api.h"

// The .def file exports the names on Windows; visibility does on Linux.
#if defined(_WIN32)
#define CPCGLUE32_API
#else
#define CPCGLUE32_API ZK_EXPORT
#endif

extern "C" {

using cpcglue::CanpcRecord;
using ncd::NcdAcceptance;
using ncd::NcdChannelStatus;
using ncd::NcdChipParams;
using ncd::NcdDriverConfig;
using ncd::NcdEvent;
using ncd::NcdPortInfo;

// The board.
CPCGLUE32_API int ZK_STDCALL INIPC_initialize_board(int board);
CPCGLUE32_API int ZK_STDCALL CANPC_reset_board();
CPCGLUE32_API int ZK_STDCALL INIPC_close_board();
CPCGLUE32_API int ZK_STDCALL CANPC_reset_chip();
CPCGLUE32_API int ZK_STDCALL CANPC_initialize_chip(int presc, int sjw, int tseg1, int tseg2,
                                                   uint8_t sam);
CPCGLUE32_API int ZK_STDCALL CANPC_initialize_chip2(int presc, int sjw, int tseg1, int tseg2,
                                                    uint8_t sam);
CPCGLUE32_API int ZK_STDCALL CANPC_set_acceptance(uint32_t stdCode, uint32_t stdMask,
                                                  uint32_t extCode, uint32_t extMask);
CPCGLUE32_API int ZK_STDCALL CANPC_set_acceptance2(uint32_t stdCode, uint32_t stdMask,
                                                   uint32_t extCode, uint32_t extMask);
CPCGLUE32_API int ZK_STDCALL CANPC_set_output_control(uint8_t value);
CPCGLUE32_API int ZK_STDCALL CANPC_set_output_control2(uint8_t value);
CPCGLUE32_API int ZK_STDCALL CANPC_start_chip();
CPCGLUE32_API int ZK_STDCALL CANPC_read_ac(CanpcRecord* record);
CPCGLUE32_API int ZK_STDCALL CANPC_send_data(uint32_t identifier, int extended, int length,
                                             uint8_t* data);
CPCGLUE32_API int ZK_STDCALL CANPC_send_data2(uint32_t identifier, int extended, int length,
                                              uint8_t* data);
CPCGLUE32_API int ZK_STDCALL CANPC_send_remote(uint32_t identifier, int extended, uint8_t length);
CPCGLUE32_API int ZK_STDCALL CANPC_send_remote2(uint32_t identifier, int extended, uint8_t length);
CPCGLUE32_API int ZK_STDCALL CANPC_reinitialize();
CPCGLUE32_API int ZK_STDCALL CANPC_reset_rcv_fifo();
CPCGLUE32_API int ZK_STDCALL CANPC_reset_xmt_fifo();
CPCGLUE32_API int ZK_STDCALL CANPC_read_rcv_fifo_level();
CPCGLUE32_API int ZK_STDCALL CANPC_get_time(uint32_t* time);
CPCGLUE32_API int ZK_STDCALL CANPC_get_serial_number(uint32_t* serial);
CPCGLUE32_API int ZK_STDCALL CANPC_GetEventHandle(void** event);
CPCGLUE32_API int ZK_STDCALL CANPC_SetTimerRate(uint32_t rate);
// Exported as _CANPC_SetChannelMap@8: stores two values that nothing reads.
CPCGLUE32_API int ZK_STDCALL CANPC_SetChannelMap(uint32_t a, uint32_t b);

// Stubs that return 0.
CPCGLUE32_API int ZK_STDCALL CANPC_set_mode(int a0, int a1);
CPCGLUE32_API int ZK_STDCALL CANPC_set_mode2(int a0, int a1);
CPCGLUE32_API int ZK_STDCALL CANPC_enable_fifo();
CPCGLUE32_API int ZK_STDCALL CANPC_optimize_rcv_speed();
CPCGLUE32_API int ZK_STDCALL CANPC_enable_timestamps();
CPCGLUE32_API int ZK_STDCALL CANPC_enable_fifo_transmit_ack();
CPCGLUE32_API int ZK_STDCALL CANPC_enable_fifo_transmit_ack2();
CPCGLUE32_API int ZK_STDCALL CANPC_enable_error_frame_detection();
CPCGLUE32_API int ZK_STDCALL CANPC_get_version(int a0, int a1, int a2, int a3, int a4);

// Stubs that return -4.
CPCGLUE32_API int ZK_STDCALL CANPC_initialize_interface(int a0, int a1, int a2, int a3, int a4,
                                                        int a5, int a6, int a7, int a8, int a9);
CPCGLUE32_API int ZK_STDCALL CANPC_set_interrupt_event(int a0);
CPCGLUE32_API int ZK_STDCALL CANPC_get_trigger(int a0);
CPCGLUE32_API int ZK_STDCALL CANPC_get_trigger2(int a0);
CPCGLUE32_API int ZK_STDCALL CANPC_set_trigger(int a0);
CPCGLUE32_API int ZK_STDCALL CANPC_set_trigger2(int a0);
CPCGLUE32_API int ZK_STDCALL CANPC_get_bus_state(int a0);
CPCGLUE32_API int ZK_STDCALL CANPC_set_path(int a0);
CPCGLUE32_API int ZK_STDCALL CANPC_reset_lost_msg_counter();
CPCGLUE32_API int ZK_STDCALL CANPC_read_xmt_fifo_level();
CPCGLUE32_API int ZK_STDCALL CANPC_enable_dyn_obj_buf();
CPCGLUE32_API int ZK_STDCALL CANPC_define_cyclic(int a0, int a1, int a2);
CPCGLUE32_API int ZK_STDCALL CANPC_define_cyclic2(int a0, int a1, int a2);
CPCGLUE32_API int ZK_STDCALL CANPC_read_rcv_data(int a0, int a1, int a2);
CPCGLUE32_API int ZK_STDCALL CANPC_read_rcv_data2(int a0, int a1, int a2);
CPCGLUE32_API int ZK_STDCALL CANPC_read_xmt_data(int a0, int a1, int a2);
CPCGLUE32_API int ZK_STDCALL CANPC_read_xmt_data2(int a0, int a1, int a2);
CPCGLUE32_API int ZK_STDCALL CANPC_supply_object_data(int a0, int a1, int a2);
CPCGLUE32_API int ZK_STDCALL CANPC_supply_object_data2(int a0, int a1, int a2);
CPCGLUE32_API int ZK_STDCALL CANPC_supply_rcv_object_data(int a0, int a1, int a2);
CPCGLUE32_API int ZK_STDCALL CANPC_supply_rcv_object_data2(int a0, int a1, int a2);
CPCGLUE32_API int ZK_STDCALL CANPC_write_object(int a0, int a1, int a2);
CPCGLUE32_API int ZK_STDCALL CANPC_write_object2(int a0, int a1, int a2);
CPCGLUE32_API int ZK_STDCALL CANPC_define_object(int a0, int a1, int a2, int a3, int a4, int a5);
CPCGLUE32_API int ZK_STDCALL CANPC_define_object2(int a0, int a1, int a2, int a3, int a4, int a5);
CPCGLUE32_API int ZK_STDCALL CANPC_send_object(int a0, int a1);
CPCGLUE32_API int ZK_STDCALL CANPC_send_object2(int a0, int a1);
CPCGLUE32_API int ZK_STDCALL CANPC_send_remote_object(int a0, int a1);
CPCGLUE32_API int ZK_STDCALL CANPC_send_remote_object2(int a0, int a1);

// The ncd* subset, exported under the decorated names only.
CPCGLUE32_API uint16_t ZK_STDCALL ncdActivateChannel(int port, uint32_t mask);
CPCGLUE32_API uint16_t ZK_STDCALL ncdCloseDriver();
CPCGLUE32_API uint16_t ZK_STDCALL ncdClosePort(int port);
CPCGLUE32_API uint16_t ZK_STDCALL ncdDeactivateChannel(int port, uint32_t mask);
CPCGLUE32_API uint16_t ZK_STDCALL ncdFlushReceiveQueue(int port);
CPCGLUE32_API uint16_t ZK_STDCALL ncdFlushTransmitQueue(int port, uint32_t mask);
CPCGLUE32_API uint16_t ZK_STDCALL ncdGetApplConfig(char* appName, int appChannel, uint32_t* hwType,
                                                   uint32_t* hwIndex, uint32_t* hwChannel);
CPCGLUE32_API uint16_t ZK_STDCALL ncdGetChannelStatus(int channelIndex, NcdChannelStatus* status);
CPCGLUE32_API uint16_t ZK_STDCALL ncdGetChannelVersion(int channelIndex, uint32_t* firmwareVersion,
                                                       uint32_t* hwVersion, uint32_t* serialNumber);
CPCGLUE32_API uint16_t ZK_STDCALL ncdGetDriverConfig(int* count, NcdDriverConfig* config);
CPCGLUE32_API uint16_t ZK_STDCALL ncdGetPortInfo(int port, NcdPortInfo* info);
CPCGLUE32_API uint16_t ZK_STDCALL ncdGetReceiveQueueLevel(int port, int* level);
CPCGLUE32_API uint16_t ZK_STDCALL ncdGetState(int port);
CPCGLUE32_API uint16_t ZK_STDCALL ncdOpenDriver();
CPCGLUE32_API uint16_t ZK_STDCALL ncdOpenPort(int* portHandle, char* appName, uint32_t accessMask,
                                              uint32_t initMask, uint32_t* permissionMask,
                                              int rxQueueSize);
CPCGLUE32_API uint16_t ZK_STDCALL ncdReceive1(int port, NcdEvent** event);
CPCGLUE32_API uint16_t ZK_STDCALL ncdReceive(int port, int mode, void* waitHandle, int* count,
                                             NcdEvent* events);
CPCGLUE32_API uint16_t ZK_STDCALL ncdRequestChipState(int port, uint32_t mask);
CPCGLUE32_API uint16_t ZK_STDCALL ncdRequestStatistic(int port, uint32_t mask);
CPCGLUE32_API uint16_t ZK_STDCALL ncdResetClock(int port);
CPCGLUE32_API uint16_t ZK_STDCALL ncdSetApplConfig(char* appName, int appChannel, uint32_t hwType,
                                                   uint32_t hwIndex, uint32_t hwChannel);
CPCGLUE32_API uint16_t ZK_STDCALL ncdSetChannelAcceptance(int port, uint32_t mask,
                                                          NcdAcceptance* filter);
CPCGLUE32_API uint16_t ZK_STDCALL ncdSetChannelBitrate(int port, uint32_t mask, uint32_t bitRate);
CPCGLUE32_API uint16_t ZK_STDCALL ncdSetChannelMode(int port, uint32_t mask, uint32_t a,
                                                    uint32_t b);
CPCGLUE32_API uint16_t ZK_STDCALL ncdSetChannelOutput(int port, uint32_t mask, int mode);
CPCGLUE32_API uint16_t ZK_STDCALL ncdSetChannelParams(int port, uint32_t mask,
                                                      NcdChipParams* params);
CPCGLUE32_API uint16_t ZK_STDCALL ncdSetChannelParamsC200(int port, uint32_t mask, uint8_t btr0,
                                                          uint8_t btr1);
CPCGLUE32_API uint16_t ZK_STDCALL ncdSetChannelTransceiver(int port, uint32_t mask, uint32_t type,
                                                           uint32_t lineMode, uint32_t resNet);
CPCGLUE32_API uint16_t ZK_STDCALL ncdSetDebugLevel(int level);
CPCGLUE32_API uint16_t ZK_STDCALL ncdSetNotification(int port, void** event, int queueLevel);
CPCGLUE32_API uint16_t ZK_STDCALL ncdSetReceiveMode(int port, uint8_t a, uint8_t b);
CPCGLUE32_API uint16_t ZK_STDCALL ncdSetTimerRate(int port, uint32_t rate);
CPCGLUE32_API uint16_t ZK_STDCALL ncdTransmit(int port, uint32_t mask, NcdEvent* event);

} // extern "C"
