// The exports of the RP1210 library zm121032: the ten RP1210_* functions
// (stdcall, plain names) and the message-buffer class J1939MsgBuf.
#pragma once
#include <cstdint>

#include "J1939MsgBuf.h"
#include "zplat/api.h"

// On Windows the export table comes from zm121032.def; on Linux these and the
// members of J1939MsgBuf are the library's only visible symbols.
#if defined(_WIN32)
#define ZM121032_API
#else
#define ZM121032_API ZK_EXPORT
#endif

extern "C" {
ZM121032_API int16_t ZK_STDCALL RP1210_ClientConnect(void* window, int16_t device,
                                                     const char* protocol, int32_t txBufferSize,
                                                     int32_t rxBufferSize, int16_t appPacketizing);
ZM121032_API int16_t ZK_STDCALL RP1210_ClientDisconnect(int16_t client);
ZM121032_API int16_t ZK_STDCALL RP1210_SendMessage(int16_t client, char* message, int16_t length,
                                                   int16_t notifyOnTransmit, int16_t blockOnSend);
ZM121032_API int16_t ZK_STDCALL RP1210_ReadMessage(int16_t client, char* buffer, int16_t size,
                                                   int16_t blockOnRead);
ZM121032_API int16_t ZK_STDCALL RP1210_SendCommand(int16_t command, int16_t client, char* arguments,
                                                   int16_t length);
ZM121032_API void ZK_STDCALL RP1210_ReadVersion(char* dllMajor, char* dllMinor, char* apiMajor,
                                                char* apiMinor);
ZM121032_API int16_t ZK_STDCALL RP1210_ReadDetailedVersion(int16_t client, char* apiVersion,
                                                           char* dllVersion, char* firmwareVersion);
ZM121032_API int16_t ZK_STDCALL RP1210_GetHardwareStatus(int16_t client, char* buffer, int16_t size,
                                                         int16_t blockOnRequest);
ZM121032_API int16_t ZK_STDCALL RP1210_GetErrorMsg(int16_t code, char* text);
ZM121032_API int16_t ZK_STDCALL RP1210_GetLastErrorMsg(int16_t code, int32_t* subError, char* text,
                                                       int16_t client);
}
