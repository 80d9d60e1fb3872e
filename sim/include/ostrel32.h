/* The channel library ostrel32: CAN channels and their frames, timers, and the
 * devices' script, file, mode and environment-variable services. Every
 * function uses the stdcall convention (ZK_STDCALL); statuses are 0 (canOK)
 * for success and negative for failure; channel handles are 0 or more.
 *
 * This build of the library is backed by the simulated machine (the
 * simulator's state directory, ZELMAR_SIM_DIR): its channels are the channels
 * of the simulated devices, in the order of the hardware description. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "zplat/api.h"

#if defined(_WIN32)
#define OSTREL32_API
#else
#define OSTREL32_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t canStatus;
typedef int32_t canHandle;

/* Statuses. */
enum {
    canOK = 0,
    canERR_BADARG = -1,        /* a bad argument: null pointer, wrong size, value out of range */
    canERR_NOMSG = -2,         /* no frame or text is waiting */
    canERR_NOSUCHCHANNEL = -3, /* no channel with that number */
    canERR_OUTOFMEMORY = -4,   /* no memory (also: the container does not fit the slot) */
    canERR_DEVICEGONE = -5,    /* the channel's device is no longer attached */
    canERR_BUSOFF = -6,        /* the channel is bus off */
    canERR_TIMEOUT = -7,       /* a wait ran out */
    canERR_NOLIBRARY = -8,     /* canInitializeLibrary was not called */
    canERR_BADHANDLE = -10,    /* not an open handle */
    canERR_NOTONBUS = -12,     /* the handle is not on bus */
    canERR_BADIOCTL = -13,     /* an I/O control code the library does not know */
    canERR_SILENT = -14,       /* the handle's output is silent */
    canERR_DRIVER = -15,       /* the device's driver refused the request */
    canERR_NOHANDLES = -16,    /* every handle is in use */
    canERR_NOTSUPPORTED = -30, /* the device does not offer this */
    canERR_SCRIPTSTATE = -31,  /* the slot is empty, or not running */
    canERR_NOENVVAR = -32,     /* the device knows no variable of that name */
    canERR_ENVVARTYPE = -33,   /* the variable has another type */
    canERR_FILENOTFOUND = -34, /* no such file (on the PC or on the device) */
    canERR_DEVICEFULL = -35,   /* the device's file store is full */
    canERR_HOSTFILE = -36,     /* a file on the PC could not be written */
    canERR_SCRIPTBUSY = -39    /* the slot runs a script, or the container is corrupt */
};

/* canOpenChannel flags: accepted and kept, none changes the behaviour. */

/* canGetChannelData items. Numbers are little-endian; texts end with a zero
 * and fail with canERR_BADARG when the buffer is too small. */
enum {
    canITEM_HW_TYPE = 4,         /* uint32 */
    canITEM_CHANNEL_ON_CARD = 6, /* uint32 */
    canITEM_SERIAL = 7,          /* uint64 (a 4-byte buffer gets the low word) */
    canITEM_FIRMWARE = 9,        /* four uint16: major, minor, build, 0 */
    canITEM_EAN = 11,            /* two uint32: low word, high word */
    canITEM_NAME = 13,           /* text */
    canITEM_DESCRIPTION = 26,    /* text */
    canITEM_USER_NAME = 39       /* text, UTF-8; empty when the user gave none */
};

/* canSetBusParams bit-rate presets (freq < 0; the other values are then ignored). */
enum {
    canBITRATE_1M = -1,
    canBITRATE_500K = -2,
    canBITRATE_250K = -3,
    canBITRATE_125K = -4,
    canBITRATE_100K = -5,
    canBITRATE_62K = -6,
    canBITRATE_50K = -7,
    canBITRATE_83K = -8,
    canBITRATE_10K = -9
};

/* canSetBusOutputControl modes. */
enum { canOUTPUT_SILENT = 1, canOUTPUT_NORMAL = 4 };

/* canReadStatus flags. */
enum { canSTATUS_BUS_OFF = 0x02, canSTATUS_ON_BUS = 0x100, canSTATUS_RX_PENDING = 0x200 };

/* Frame flags of canWrite (standard, extended, remote) and canRead (all). */
enum {
    canFRAME_REMOTE = 0x01,
    canFRAME_STANDARD = 0x02,
    canFRAME_EXTENDED = 0x04,
    canFRAME_ERROR = 0x20,
    canFRAME_TXACK = 0x40, /* the handle's own frame, sent (canIOCTL_ECHO_SENT) */
    canFRAME_TXREQUEST = 0x80,
    canFRAME_HW_OVERRUN = 0x200,
    canFRAME_SW_OVERRUN = 0x400 /* frames were lost before this one */
};

/* canIoCtl functions and their buffers. */
enum {
    canIOCTL_ECHO_SENT = 7,   /* in: uint32 1 on, 0 off: own frames come back with canFRAME_TXACK */
    canIOCTL_TIME_SCALE = 12, /* out: uint32 microseconds per time unit (1000) */
    canIOCTL_RECEIVE_EVENT = 14,   /* out: uint32 handle value of an auto-reset zplat::Event that is
                                      set when frames arrive for the handle */
    canIOCTL_SET_USER_IOPORT = 24, /* in: int32 port, int32 value */
    canIOCTL_GET_USER_IOPORT = 25  /* in: int32 port; out: int32 value after it */
};

/* Scripts. */
enum { zmSCRIPT_STOP_NORMAL = 0, zmSCRIPT_STOP_FORCED = -9 };
enum { zmSCRIPT_STATUS_LOADED = 0x01, zmSCRIPT_STATUS_RUNNING = 0x02 };
enum { zmEVENT_TYPE_KEY = 1 };
/* zmScriptRequestText targets (besides slot numbers) and modes. */
#define zmTEXT_ALL_SLOTS 0x000000FFu
#define zmTEXT_ERRORS 0x300000FFu
#define zmTEXT_DEBUG 0x200000FFu
enum { zmTEXT_UNSUBSCRIBE = 1, zmTEXT_SUBSCRIBE = 2 };
/* zmScriptGetText flags; the slot is 255 for the device's own messages. */
enum { zmTEXT_FLAG_ERROR = 0x01, zmTEXT_FLAG_DEBUG = 0x02 };

/* Environment variables. */
enum { zmENVVAR_TYPE_INT = 1, zmENVVAR_TYPE_FLOAT = 2, zmENVVAR_TYPE_BYTES = 3 };

/* zmSetNotifyCallback. */
enum { zmNOTIFY_ENVVAR = 16 };
typedef void(ZK_STDCALL* zmNotifyCallback)(canHandle handle, void* context, uint32_t notifyEvent);

/* Library and channels. */
OSTREL32_API void ZK_STDCALL canInitializeLibrary(void);
OSTREL32_API canStatus ZK_STDCALL canUnloadLibrary(void);
OSTREL32_API canStatus ZK_STDCALL canGetNumberOfChannels(int32_t* count);
OSTREL32_API canStatus ZK_STDCALL canGetChannelData(int32_t channel, int32_t item, void* buffer,
                                                    uint32_t bufferSize);
OSTREL32_API canHandle ZK_STDCALL canOpenChannel(int32_t channel, int32_t flags);
OSTREL32_API canStatus ZK_STDCALL canClose(canHandle handle);
OSTREL32_API canStatus ZK_STDCALL canGetErrorText(canStatus status, char* buffer,
                                                  uint32_t bufferSize);

/* Bus. */
OSTREL32_API canStatus ZK_STDCALL canSetBusParams(canHandle handle, int32_t freq, uint32_t tseg1,
                                                  uint32_t tseg2, uint32_t sjw, uint32_t samples,
                                                  uint32_t syncMode);
OSTREL32_API canStatus ZK_STDCALL canSetBusParamsC200(canHandle handle, uint8_t btr0, uint8_t btr1);
OSTREL32_API canStatus ZK_STDCALL canBusOn(canHandle handle);
OSTREL32_API canStatus ZK_STDCALL canBusOff(canHandle handle);
OSTREL32_API canStatus ZK_STDCALL canResetBus(canHandle handle);
OSTREL32_API canStatus ZK_STDCALL canSetBusOutputControl(canHandle handle, uint32_t mode);
OSTREL32_API canStatus ZK_STDCALL canSetDriverMode(canHandle handle, int32_t lineMode,
                                                   int32_t resNet);
OSTREL32_API canStatus ZK_STDCALL canReadStatus(canHandle handle, uint32_t* flags);
OSTREL32_API canStatus ZK_STDCALL canReadErrorCounters(canHandle handle, uint32_t* txErrors,
                                                       uint32_t* rxErrors, uint32_t* overruns);
/* The handle's clock in time units (canIOCTL_TIME_SCALE); a bad handle gives
 * the status, cast. */
OSTREL32_API uint32_t ZK_STDCALL canReadTimer(canHandle handle);
OSTREL32_API canStatus ZK_STDCALL canIoCtl(canHandle handle, uint32_t function, void* buffer,
                                           uint32_t bufferSize);

/* Frames. canRead copies the frame's data bytes (at most 8) into data; every
 * out pointer may be null. */
OSTREL32_API canStatus ZK_STDCALL canRead(canHandle handle, int32_t* id, void* data, uint32_t* dlc,
                                          uint32_t* flags, uint32_t* time);
OSTREL32_API canStatus ZK_STDCALL canReadWait(canHandle handle, int32_t* id, void* data,
                                              uint32_t* dlc, uint32_t* flags, uint32_t* time,
                                              uint32_t timeoutMs);
OSTREL32_API canStatus ZK_STDCALL canWrite(canHandle handle, int32_t id, const void* data,
                                           uint32_t dlc, uint32_t flags);
OSTREL32_API canStatus ZK_STDCALL canWriteWait(canHandle handle, int32_t id, const void* data,
                                               uint32_t dlc, uint32_t flags, uint32_t timeoutMs);
OSTREL32_API canStatus ZK_STDCALL canWriteSync(canHandle handle, uint32_t timeoutMs);
OSTREL32_API canStatus ZK_STDCALL canFlushTransmitQueue(canHandle handle);
OSTREL32_API canStatus ZK_STDCALL canFlushReceiveQueue(canHandle handle);

/* Scripts. Slots are 0 to 3. */
OSTREL32_API canStatus ZK_STDCALL zmScriptLoadFile(canHandle handle, int32_t slot,
                                                   const char* hostPath);
OSTREL32_API canStatus ZK_STDCALL zmScriptLoadFileOnDevice(canHandle handle, int32_t slot,
                                                           const char* deviceFileName);
OSTREL32_API canStatus ZK_STDCALL zmScriptStart(canHandle handle, int32_t slot);
OSTREL32_API canStatus ZK_STDCALL zmScriptStop(canHandle handle, int32_t slot, int32_t mode);
OSTREL32_API canStatus ZK_STDCALL zmScriptUnload(canHandle handle, int32_t slot);
OSTREL32_API canStatus ZK_STDCALL zmScriptStatus(canHandle handle, int32_t slot, uint32_t* status);
OSTREL32_API canStatus ZK_STDCALL zmScriptSendEvent(canHandle handle, int32_t slot,
                                                    int32_t eventType, int32_t eventNumber,
                                                    uint32_t data);
OSTREL32_API canStatus ZK_STDCALL zmScriptRequestText(canHandle handle, uint32_t target,
                                                      uint32_t mode);
/* Takes the oldest waiting text (never waits): canERR_NOMSG when none. time
 * is the device's clock in milliseconds when the text was made. */
OSTREL32_API canStatus ZK_STDCALL zmScriptGetText(canHandle handle, int32_t* slot, uint32_t* time,
                                                  uint32_t* flags, char* buffer,
                                                  uint32_t bufferSize);

/* Environment variables: handles are 64-bit, negative values are statuses. */
OSTREL32_API int64_t ZK_STDCALL zmScriptEnvvarOpen(canHandle handle, const char* name,
                                                   int32_t* type, int32_t* size);
OSTREL32_API canStatus ZK_STDCALL zmScriptEnvvarClose(int64_t envvar);
OSTREL32_API canStatus ZK_STDCALL zmScriptEnvvarGetInt(int64_t envvar, int32_t* value);
OSTREL32_API canStatus ZK_STDCALL zmScriptEnvvarSetInt(int64_t envvar, int32_t value);
OSTREL32_API canStatus ZK_STDCALL zmScriptEnvvarGetFloat(int64_t envvar, float* value);
OSTREL32_API canStatus ZK_STDCALL zmScriptEnvvarSetFloat(int64_t envvar, float value);
OSTREL32_API canStatus ZK_STDCALL zmScriptEnvvarGetData(int64_t envvar, void* buffer, int32_t start,
                                                        int32_t length);
OSTREL32_API canStatus ZK_STDCALL zmScriptEnvvarSetData(int64_t envvar, const void* buffer,
                                                        int32_t start, int32_t length);

/* Device files (8.3 names), device mode, notification, identity. */
OSTREL32_API canStatus ZK_STDCALL zmFileCopyToDevice(canHandle handle, const char* hostPath,
                                                     const char* deviceFileName);
OSTREL32_API canStatus ZK_STDCALL zmFileCopyFromDevice(canHandle handle, const char* deviceFileName,
                                                       const char* hostPath);
OSTREL32_API canStatus ZK_STDCALL zmFileDelete(canHandle handle, const char* deviceFileName);
OSTREL32_API canStatus ZK_STDCALL zmFileGetCount(canHandle handle, int32_t* count);
OSTREL32_API canStatus ZK_STDCALL zmFileGetName(canHandle handle, int32_t index, char* buffer,
                                                int32_t bufferSize);
OSTREL32_API canStatus ZK_STDCALL zmDeviceSetMode(canHandle handle, int32_t mode);
OSTREL32_API canStatus ZK_STDCALL zmDeviceGetMode(canHandle handle, int32_t* mode);
/* Calls callback(handle, context, zmNOTIFY_ENVVAR) on a thread of the library
 * whenever an environment variable of the handle's device changes; a null
 * callback removes it. When the call returns, an old callback no longer runs
 * (unless the call is made from inside it). */
OSTREL32_API canStatus ZK_STDCALL zmSetNotifyCallback(canHandle handle, zmNotifyCallback callback,
                                                      void* context, uint32_t notifyFlags);
OSTREL32_API canStatus ZK_STDCALL zmAnnounceIdentity(canHandle handle, const void* buffer,
                                                     uint32_t bufferSize);

#ifdef __cplusplus
}
#endif
