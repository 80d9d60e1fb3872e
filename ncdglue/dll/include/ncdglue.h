// The exported functions of ncdglue: the ncd* port/channel API, the dv*
// measurement-driver API with its dvext* extension, and
// CANDRVGetModuleParameters. stdcall on 32-bit Windows; the records are those
// of ncd/NcdRecords.h and dv/DvFront.h. HANDLE arguments are void*.
#pragma once
#include <cstdint>

#include "ncd/NcdRecords.h"
#include "zplat/api.h"

extern "C" {

using ncd::NcdAcceptance;
using ncd::NcdChannelStatus;
using ncd::NcdChipParams;
using ncd::NcdDriverConfig;
using ncd::NcdEvent;
using ncd::NcdPortInfo;

uint16_t ZK_STDCALL ncdOpenDriver();
uint16_t ZK_STDCALL ncdCloseDriver();
uint16_t ZK_STDCALL ncdGetDriverConfig(int* count, NcdDriverConfig* config);
uint16_t ZK_STDCALL ncdSetApplConfig(char* appName, int appChannel, uint32_t hwType,
                                     uint32_t hwIndex, uint32_t hwChannel);
uint16_t ZK_STDCALL ncdGetApplConfig(char* appName, int appChannel, uint32_t* hwType,
                                     uint32_t* hwIndex, uint32_t* hwChannel);
int ZK_STDCALL ncdGetChannelIndex(int hwType, int hwIndex, int hwChannel);
uint32_t ZK_STDCALL ncdGetChannelMask(int hwType, int hwIndex, int hwChannel);
uint16_t ZK_STDCALL ncdGetChannelStatus(int channelIndex, NcdChannelStatus* status);
uint16_t ZK_STDCALL ncdGetChannelVersion(int channelIndex, uint32_t* firmwareVersion,
                                         uint32_t* hwVersion, uint32_t* serialNumber);
uint16_t ZK_STDCALL ncdSetDebugLevel(int level);
const char* ZK_STDCALL ncdGetErrorString(uint32_t status);
const char* ZK_STDCALL ncdGetEventString(NcdEvent* event);
int ZK_STDCALL CANDRVGetModuleParameters(char* fileName, int fileNameSize, char* dateText,
                                         int dateTextSize, int callerVersion);

uint16_t ZK_STDCALL ncdOpenPort(int* portHandle, char* appName, uint32_t accessMask,
                                uint32_t initMask, uint32_t* permissionMask, int rxQueueSize);
uint16_t ZK_STDCALL ncdClosePort(int port);
uint16_t ZK_STDCALL ncdGetState(int port);
uint16_t ZK_STDCALL ncdGetPortInfo(int port, NcdPortInfo* info);
uint16_t ZK_STDCALL ncdSetNotification(int port, void** event, int queueLevel);
uint16_t ZK_STDCALL ncdSetReceiveMode(int port, uint8_t a, uint8_t b);
uint16_t ZK_STDCALL ncdSetTimerRate(int port, uint32_t rate);
uint16_t ZK_STDCALL ncdResetClock(int port);

uint16_t ZK_STDCALL ncdSetChannelMode(int port, uint32_t mask, uint32_t a, uint32_t b);
uint16_t ZK_STDCALL ncdSetChannelOutput(int port, uint32_t mask, int mode);
uint16_t ZK_STDCALL ncdSetChannelTransceiver(int port, uint32_t mask, uint32_t type,
                                             uint32_t lineMode, uint32_t resNet);
uint16_t ZK_STDCALL ncdSetChannelParams(int port, uint32_t mask, NcdChipParams* params);
uint16_t ZK_STDCALL ncdSetChannelParamsC200(int port, uint32_t mask, uint8_t btr0, uint8_t btr1);
uint16_t ZK_STDCALL ncdSetChannelBitrate(int port, uint32_t mask, uint32_t bitRate);
uint16_t ZK_STDCALL ncdSetChannelAcceptance(int port, uint32_t mask, NcdAcceptance* filter);
uint16_t ZK_STDCALL ncdAddAcceptanceRange(int port, uint32_t mask, uint32_t first, uint32_t last);
uint16_t ZK_STDCALL ncdRemoveAcceptanceRange(int port, uint32_t mask, uint32_t first,
                                             uint32_t last);
uint16_t ZK_STDCALL ncdResetAcceptance(int port, uint32_t mask, uint32_t which);
uint16_t ZK_STDCALL ncdActivateChannel(int port, uint32_t mask);
uint16_t ZK_STDCALL ncdDeactivateChannel(int port, uint32_t mask);
uint16_t ZK_STDCALL ncdRequestStatistic(int port, uint32_t mask);
uint16_t ZK_STDCALL ncdRequestChipState(int port, uint32_t mask);
uint16_t ZK_STDCALL ncdFlushTransmitQueue(int port, uint32_t mask);
uint16_t ZK_STDCALL ncdFlushReceiveQueue(int port);
uint16_t ZK_STDCALL ncdGetReceiveQueueLevel(int port, int* level);
uint16_t ZK_STDCALL ncdTransmit(int port, uint32_t mask, NcdEvent* event);
uint16_t ZK_STDCALL ncdReceive1(int port, NcdEvent** event);
uint16_t ZK_STDCALL ncdReceive(int port, int mode, void* waitHandle, int* count,
                               NcdEvent* events);

int ZK_STDCALL dvDriverType();
int ZK_STDCALL dvDownload(void* unused);
int ZK_STDCALL dvBoardInit(void* board);
int ZK_STDCALL dvGetVersion(void* version);
int ZK_STDCALL dvMeasureInit(void* first, void* second, void* version);
int ZK_STDCALL dvMeasureStart();
int ZK_STDCALL dvMeasureStop();
int ZK_STDCALL dvPutCommand(void* command);
int ZK_STDCALL dvGetEvent(void* event);
int ZK_STDCALL dvGetBufferState();
int ZK_STDCALL dvBoardStatus();
void ZK_STDCALL dvClearFifo();
int ZK_STDCALL dvError();
int ZK_STDCALL dvErrorChip();
int ZK_STDCALL dvSetTimeHandler(void* handler);
int ZK_STDCALL dvSetMsTimerHandler(void* handler);
int ZK_STDCALL dvPassEventHandle(void* event);
int ZK_STDCALL dvShutDown();
int ZK_STDCALL dvextGetVersion(void* version);
int ZK_STDCALL dvextMeasureInit(void* records, int nchan, void* version);
int ZK_STDCALL dvextPutCommand(void* command);
int ZK_STDCALL dvextGetEvent(void* event);

} // extern "C"
