// The exports of the J1587 bus library j1587bus: thirteen j1587* functions
// (stdcall, plain names) that send and receive J1587 messages through a
// J1587/J1708 interface cable on a CAN channel of the channel library.
//
// Results are 0 (or a handle, 0 to 63) for success and negative for failure;
// j1587ReadTimer returns the channel's timer value.
#pragma once
#include <stdint.h>

#include "zplat/api.h"

// On Windows the export table comes from j1587bus.def; on Linux these are the
// library's only visible symbols.
#if defined(_WIN32)
#define J1587BUS_API
#else
#define J1587BUS_API ZK_EXPORT
#endif

// Open flags: the cable's operation mode (1 or 0) and the handle's access.
#define j1587_OPEN_MODE_1 1
#define j1587_OPEN_MODE_0 2
#define j1587_OPEN_READ 4
#define j1587_OPEN_WRITE 8

#define j1587ERR_TIMEOUT (-11)

#ifdef __cplusplus
extern "C" {
#endif

J1587BUS_API void ZK_STDCALL j1587InitializeLibrary(void);
J1587BUS_API int ZK_STDCALL j1587OpenChannel(int canChannel, int flags);
J1587BUS_API int ZK_STDCALL j1587Close(int handle);
J1587BUS_API int ZK_STDCALL j1587GetFirmwareVersion(int handle, uint8_t* boot0, uint8_t* boot1,
                                                    uint8_t* boot2, uint8_t* app0, uint8_t* app1,
                                                    uint8_t* app2);
J1587BUS_API int ZK_STDCALL j1587SetBitrate(int handle, uint32_t bitRate);
J1587BUS_API int ZK_STDCALL j1587BusOn(int handle);
J1587BUS_API int ZK_STDCALL j1587BusOff(int handle);
J1587BUS_API int ZK_STDCALL j1587ReadTimer(int handle);
J1587BUS_API int ZK_STDCALL j1587WriteMessageWait(int handle, uint8_t* data, uint32_t length,
                                                  uint32_t priority, uint32_t timeout);
// data must hold the longest message expected (at most 4095 bytes); info
// takes the 16 bytes of message information.
J1587BUS_API int ZK_STDCALL j1587ReadMessageWait(int handle, uint8_t* data, int* length,
                                                 uint8_t* info, uint32_t timeout);
J1587BUS_API int ZK_STDCALL j1587WriteSync(int handle, uint8_t* info, uint32_t timeout);
J1587BUS_API int ZK_STDCALL j1587Configure(int handle, uint32_t flags);
J1587BUS_API int ZK_STDCALL j1587GetCanHandle(int handle, int* canHandle);

#ifdef __cplusplus
}
#endif
