// The exported functions of ncdglue: the ncd* port/channel API, the dv*
// measurement-driver API with its dvext* extension, and
// CANDRVGetModuleParameters. stdcall on 32-bit Windows; the records are those
// of ncd/NcdRecords.h and dv/DvFront.h. HANDLE arguments are void*.
#pragma once
#include <cstdint>

#include "ncd/NcdRecords.h"
#include "zplat/api.h"

// The .def file exports the names on Windows; visibility does on Linux.
#if defined(_WIN32)
#define NCDGLUE_API
#else
#define NCDGLUE_API ZK_EXPORT
#endif

extern "C" {

using ncd::NcdAcceptance;
using ncd::NcdChannelStatus;
using ncd::NcdChipParams;
using ncd::NcdDriverConfig;
using ncd::NcdEvent;
using ncd::NcdPortInfo;

NCDGLUE_API uint16_t ZK_STDCALL ncdOpenDriver();
NCDGLUE_API uint16_t ZK_STDCALL ncdCloseDriver();
NCDGLUE_API uint16_t ZK_STDCALL ncdGetDriverConfig(int* count, NcdDriverConfig* config);
NCDGLUE_API uint16_t ZK_STDCALL ncdSetApplConfig(char* appName, int appChannel, uint32_t hwType,
                                                 uint32_t hwIndex, uint32_t hwChannel);
NCDGLUE_API uint16_t ZK_STDCALL ncdGetApplConfig(char* appName, int appChannel, uint32_t* hwType,
                                                 uint32_t* hwIndex, uint32_t* hwChannel);
NCDGLUE_API int ZK_STDCALL ncdGetChannelIndex(int hwType, int hwIndex, int hwChannel);
NCDGLUE_API uint32_t ZK_STDCALL ncdGetChannelMask(int hwType, int hwIndex, int hwChannel);
NCDGLUE_API uint16_t ZK_STDCALL ncdGetChannelStatus(int channelIndex, NcdChannelStatus* status);
NCDGLUE_API uint16_t ZK_STDCALL ncdGetChannelVersion(int channelIndex, uint32_t* firmwareVersion,
                                                     uint32_t* hwVersion, uint32_t* serialNumber);
NCDGLUE_API uint16_t ZK_STDCALL ncdSetDebugLevel(int level);
NCDGLUE_API const char* ZK_STDCALL ncdGetErrorString(uint32_t status);
NCDGLUE_API const char* ZK_STDCALL ncdGetEventString(NcdEvent* event);
NCDGLUE_API int ZK_STDCALL CANDRVGetModuleParameters(char* fileName, int fileNameSize,
                                                     char* dateText, int dateTextSize,
                                                     int callerVersion);

NCDGLUE_API uint16_t ZK_STDCALL ncdOpenPort(int* portHandle, char* appName, uint32_t accessMask,
                                            uint32_t initMask, uint32_t* permissionMask,
                                            int rxQueueSize);
NCDGLUE_API uint16_t ZK_STDCALL ncdClosePort(int port);
NCDGLUE_API uint16_t ZK_STDCALL ncdGetState(int port);
NCDGLUE_API uint16_t ZK_STDCALL ncdGetPortInfo(int port, NcdPortInfo* info);
NCDGLUE_API uint16_t ZK_STDCALL ncdSetNotification(int port, void** event, int queueLevel);
NCDGLUE_API uint16_t ZK_STDCALL ncdSetReceiveMode(int port, uint8_t a, uint8_t b);
NCDGLUE_API uint16_t ZK_STDCALL ncdSetTimerRate(int port, uint32_t rate);
NCDGLUE_API uint16_t ZK_STDCALL ncdResetClock(int port);

NCDGLUE_API uint16_t ZK_STDCALL ncdSetChannelMode(int port, uint32_t mask, uint32_t a, uint32_t b);
NCDGLUE_API uint16_t ZK_STDCALL ncdSetChannelOutput(int port, uint32_t mask, int mode);
NCDGLUE_API uint16_t ZK_STDCALL ncdSetChannelTransceiver(int port, uint32_t mask, uint32_t type,
                                                         uint32_t lineMode, uint32_t resNet);
NCDGLUE_API uint16_t ZK_STDCALL ncdSetChannelParams(int port, uint32_t mask, NcdChipParams* params);
NCDGLUE_API uint16_t ZK_STDCALL ncdSetChannelParamsC200(int port, uint32_t mask, uint8_t btr0,
                                                        uint8_t btr1);
NCDGLUE_API uint16_t ZK_STDCALL ncdSetChannelBitrate(int port, uint32_t mask, uint32_t bitRate);
NCDGLUE_API uint16_t ZK_STDCALL ncdSetChannelAcceptance(int port, uint32_t mask,
                                                        NcdAcceptance* filter);
NCDGLUE_API uint16_t ZK_STDCALL ncdAddAcceptanceRange(int port, uint32_t mask, uint32_t first,
                                                      uint32_t last);
NCDGLUE_API uint16_t ZK_STDCALL ncdRemoveAcceptanceRange(int port, uint32_t mask, uint32_t first,
                                                         uint32_t last);
NCDGLUE_API uint16_t ZK_STDCALL ncdResetAcceptance(int port, uint32_t mask, uint32_t which);
NCDGLUE_API uint16_t ZK_STDCALL ncdActivateChannel(int port, uint32_t mask);
NCDGLUE_API uint16_t ZK_STDCALL ncdDeactivateChannel(int port, uint32_t mask);
NCDGLUE_API uint16_t ZK_STDCALL ncdRequestStatistic(int port, uint32_t mask);
NCDGLUE_API uint16_t ZK_STDCALL ncdRequestChipState(int port, uint32_t mask);
NCDGLUE_API uint16_t ZK_STDCALL ncdFlushTransmitQueue(int port, uint32_t mask);
NCDGLUE_API uint16_t ZK_STDCALL ncdFlushReceiveQueue(int port);
NCDGLUE_API uint16_t ZK_STDCALL ncdGetReceiveQueueLevel(int port, int* level);
NCDGLUE_API uint16_t ZK_STDCALL ncdTransmit(int port, uint32_t mask, NcdEvent* event);
NCDGLUE_API uint16_t ZK_STDCALL ncdReceive1(int port, NcdEvent** event);
NCDGLUE_API uint16_t ZK_STDCALL ncdReceive(int port, int mode, void* waitHandle, int* count,
                                           NcdEvent* events);

NCDGLUE_API int ZK_STDCALL dvDriverType();
NCDGLUE_API int ZK_STDCALL dvDownload(void* unused);
NCDGLUE_API int ZK_STDCALL dvBoardInit(void* board);
NCDGLUE_API int ZK_STDCALL dvGetVersion(void* version);
NCDGLUE_API int ZK_STDCALL dvMeasureInit(void* first, void* second, void* version);
NCDGLUE_API int ZK_STDCALL dvMeasureStart();
NCDGLUE_API int ZK_STDCALL dvMeasureStop();
NCDGLUE_API int ZK_STDCALL dvPutCommand(void* command);
NCDGLUE_API int ZK_STDCALL dvGetEvent(void* event);
NCDGLUE_API int ZK_STDCALL dvGetBufferState();
NCDGLUE_API int ZK_STDCALL dvBoardStatus();
NCDGLUE_API void ZK_STDCALL dvClearFifo();
NCDGLUE_API int ZK_STDCALL dvError();
NCDGLUE_API int ZK_STDCALL dvErrorChip();
NCDGLUE_API int ZK_STDCALL dvSetTimeHandler(void* handler);
NCDGLUE_API int ZK_STDCALL dvSetMsTimerHandler(void* handler);
NCDGLUE_API int ZK_STDCALL dvPassEventHandle(void* event);
NCDGLUE_API int ZK_STDCALL dvShutDown();
NCDGLUE_API int ZK_STDCALL dvextGetVersion(void* version);
NCDGLUE_API int ZK_STDCALL dvextMeasureInit(void* records, int nchan, void* version);
NCDGLUE_API int ZK_STDCALL dvextPutCommand(void* command);
NCDGLUE_API int ZK_STDCALL dvextGetEvent(void* event);

} // extern "C"
