// The exports that the loader passes on unchanged: each calls its slot of the
// loaded library with the wrapper's inner handle in place of its own and the
// caller's other arguments as they came.
#include "LoaderInternal.h"

using namespace tlx;
using namespace tlx::loader;

// TLX_FORWARD(name, parameters, arguments after the handle): the parameter
// list must be the export list's (the declarations of TlxApi.h say so).
#define TLX_FORWARD(name, parameters, ...)                                                         \
    int32_t ZK_STDCALL name parameters {                                                           \
        return forward(handle, [&](TlxHandle inner) {                                              \
            return slot<TlxFn_##name>(kList_##name)(inner __VA_OPT__(, ) __VA_ARGS__);             \
        });                                                                                        \
    }

extern "C" {

TLX_FORWARD(tlxReadFilesystemInfo, (TlxHandle handle, TlxFilesystemInfo* info), info)
TLX_FORWARD(tlxReadDiskInfo, (TlxHandle handle, TlxDiskInfo* info), info)
TLX_FORWARD(tlxFormatDisk, (TlxHandle handle, uint32_t* result), result)
TLX_FORWARD(tlxFormatDiskEx,
            (TlxHandle handle, const char* path, uint32_t flags, uint32_t first, uint32_t second,
             uint32_t third, uint32_t* result),
            path, flags, first, second, third, result)
TLX_FORWARD(tlxClearDataDisk, (TlxHandle handle, uint32_t* result), result)
TLX_FORWARD(tlxGetRTC, (TlxHandle handle, uint32_t* unixTime), unixTime)
TLX_FORWARD(tlxSetRTC, (TlxHandle handle, uint32_t unixTime), unixTime)
TLX_FORWARD(tlxConfigModeRefresh, (TlxHandle handle))
TLX_FORWARD(tlxConfigModeSetInterval, (TlxHandle handle, int32_t interval), interval)
TLX_FORWARD(tlxConfigModeGetInterval, (TlxHandle handle, int32_t* interval), interval)
TLX_FORWARD(tlxConfigModeSetAutomatic, (TlxHandle handle, int32_t on), on)
TLX_FORWARD(tlxConfigModeGetDiskStatus, (TlxHandle handle, uint32_t* status), status)
TLX_FORWARD(tlxConfigModeGetMode, (TlxHandle handle, uint32_t* mode), mode)
TLX_FORWARD(tlxFlashAllLeds, (TlxHandle handle))
TLX_FORWARD(tlxOpenDisk, (TlxHandle handle, uint32_t* version), version)
TLX_FORWARD(tlxOpenDiskFile, (TlxHandle handle, const char* path, uint32_t* version), path, version)
TLX_FORWARD(tlxCloseDisk, (TlxHandle handle))
TLX_FORWARD(tlxReopenDisk, (TlxHandle handle, uint32_t* version), version)
TLX_FORWARD(tlxValidateDisk, (TlxHandle handle, uint32_t ignored, int32_t repair), ignored, repair)
TLX_FORWARD(tlxGetLogFileCountEx, (TlxHandle handle, uint32_t* count), count)
TLX_FORWARD(tlxLogOpenFile, (TlxHandle handle, int32_t index, uint64_t* sizeEstimate), index,
            sizeEstimate)
TLX_FORWARD(tlxLogCloseFile, (TlxHandle handle))
TLX_FORWARD(tlxLogGetStartTime, (TlxHandle handle, uint64_t* unixTime), unixTime)
TLX_FORWARD(tlxLogGetEndTime, (TlxHandle handle, uint64_t* unixTime), unixTime)
TLX_FORWARD(tlxLogReadEventEx, (TlxHandle handle, TlxLogEvent* event), event)
TLX_FORWARD(tlxDiskReadPhysicalSector,
            (TlxHandle handle, uint32_t sector, void* buffer, size_t size), sector, buffer, size)
TLX_FORWARD(tlxDiskReadLogicalSector,
            (TlxHandle handle, uint32_t sector, void* buffer, size_t size), sector, buffer, size)
TLX_FORWARD(tlxDiskWritePhysicalSector,
            (TlxHandle handle, uint32_t sector, const void* buffer, size_t size), sector, buffer,
            size)
TLX_FORWARD(tlxDiskWriteLogicalSector,
            (TlxHandle handle, uint32_t sector, const void* buffer, size_t size), sector, buffer,
            size)
TLX_FORWARD(tlxDiskErasePhysicalSector, (TlxHandle handle, uint32_t firstSector, uint32_t count),
            firstSector, count)
TLX_FORWARD(tlxDiskEraseLogicalSector, (TlxHandle handle, uint32_t firstSector, uint32_t count),
            firstSector, count)
TLX_FORWARD(tlxSetCallback, (TlxHandle handle, void* callback), callback)
TLX_FORWARD(tlxSetCallbackEx, (TlxHandle handle, void* callback), callback)
TLX_FORWARD(tlxGetSoftwareVersionInfo,
            (TlxHandle handle, int32_t item, uint32_t* major, uint32_t* minor, uint32_t* build,
             uint32_t* flag),
            item, major, minor, build, flag)
TLX_FORWARD(tlxGetSerialNumber, (TlxHandle handle, uint32_t* serial), serial)
TLX_FORWARD(tlxGetFileSystemUsage, (TlxHandle handle, TlxFileSystemUsage* usage), usage)
TLX_FORWARD(tlxReadConfig, (TlxHandle handle, void* buffer, size_t size, size_t* length), buffer,
            size, length)
TLX_FORWARD(tlxWriteConfig, (TlxHandle handle, const void* buffer, size_t length), buffer, length)
TLX_FORWARD(tlxGetHardwareInfo, (TlxHandle handle, TlxHardwareInfo* info), info)
TLX_FORWARD(tlxGetDbaseFile, (TlxHandle handle, int32_t flag, const char* folder, char* name), flag,
            folder, name)
TLX_FORWARD(tlxPutDbaseFile, (TlxHandle handle, int32_t flag, const char* path), flag, path)
TLX_FORWARD(tlxEraseDbaseFile, (TlxHandle handle, int32_t flag), flag)
TLX_FORWARD(tlxPartitionDisk, (TlxHandle handle, const char* path, int32_t trackCount), path,
            trackCount)
TLX_FORWARD(tlxGetTrackCount, (TlxHandle handle, uint32_t* count), count)
TLX_FORWARD(tlxGetFileTrackUsage, (TlxHandle handle, int32_t track, TlxFileSystemUsage* usage),
            track, usage)
TLX_FORWARD(tlxClearDataTrack, (TlxHandle handle, int32_t track), track)
TLX_FORWARD(tlxGetLogFileCountTrack, (TlxHandle handle, int32_t track, uint32_t* count), track,
            count)
TLX_FORWARD(tlxLogGetSerial, (TlxHandle handle, uint32_t* serial), serial)
TLX_FORWARD(tlxLogGetEan, (TlxHandle handle, uint32_t* first, uint32_t* second), first, second)

} // extern "C"

// Every export of the loader against the list's signatures and stack sizes.
#define TLX_FN(name, argBytes, result, parameters, arguments)                                      \
    static_assert(tlx::stdcallArgBytes(static_cast<result(*) parameters>(nullptr)) == argBytes,    \
                  #name ": the list's argument bytes differ from its parameters");
#include "TlxApi.def.h"
#undef TLX_FN
