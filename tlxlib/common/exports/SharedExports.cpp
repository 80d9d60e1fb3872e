// The tlx* exports that behave alike in both generations, built into each
// generation library: each body runs on that library's volume state
// (libraryVolume) and the generation's rules it carries, the log-event
// exports on the generation's reader (logOpenFile, logCloseFile,
// logReadEvent). The generations define the rest themselves: open and close,
// the configuration-mode interval and automatic refresh.
#include "TlxLibrary.h"

using namespace tlx;

namespace {

TlxVolume& vol() {
    return libraryVolume();
}

} // namespace

extern "C" {

int32_t ZK_STDCALL tlxInitializeLibrary(void) {
    return guarded([] {
        dbg_printf("tlxInitializeLibrary()\n");
        return 0;
    });
}

int32_t ZK_STDCALL tlxSetCallbackEx(TlxHandle handle, void* callback) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        vol().callbackEx = callback;
        return 0;
    });
}

int32_t ZK_STDCALL tlxSetCallback(TlxHandle handle, void* /*callback*/) {
    return guarded([&] { return handle ? 0 : TlxStatusERR_PARAM; });
}

// ---- volume ----

int32_t ZK_STDCALL tlxOpenDisk(TlxHandle handle, uint32_t* version) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().openDisk(*contextOf(handle), version);
    });
}

int32_t ZK_STDCALL tlxOpenDiskFile(TlxHandle handle, const char* path, uint32_t* version) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().openDiskFile(*contextOf(handle), path, version);
    });
}

int32_t ZK_STDCALL tlxCloseDisk(TlxHandle handle) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().closeDisk(*contextOf(handle));
    });
}

int32_t ZK_STDCALL tlxReopenDisk(TlxHandle handle, uint32_t* version) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().reopenDisk(*contextOf(handle), version);
    });
}

int32_t ZK_STDCALL tlxDiskReadPhysicalSector(TlxHandle handle, uint32_t sector, void* buffer,
                                             size_t size) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().readSectorExport(*contextOf(handle), true, sector, buffer, size);
    });
}

int32_t ZK_STDCALL tlxDiskReadLogicalSector(TlxHandle handle, uint32_t sector, void* buffer,
                                            size_t size) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().readSectorExport(*contextOf(handle), false, sector, buffer, size);
    });
}

int32_t ZK_STDCALL tlxDiskWritePhysicalSector(TlxHandle handle, uint32_t sector, const void* buffer,
                                              size_t size) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().writeSectorExport(*contextOf(handle), true, sector, buffer, size);
    });
}

int32_t ZK_STDCALL tlxDiskWriteLogicalSector(TlxHandle handle, uint32_t sector, const void* buffer,
                                             size_t size) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().writeSectorExport(*contextOf(handle), false, sector, buffer, size);
    });
}

int32_t ZK_STDCALL tlxDiskErasePhysicalSector(TlxHandle handle, uint32_t firstSector,
                                              uint32_t count) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().eraseSectorExport(*contextOf(handle), true, firstSector, count);
    });
}

int32_t ZK_STDCALL tlxDiskEraseLogicalSector(TlxHandle handle, uint32_t firstSector,
                                             uint32_t count) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().eraseSectorExport(*contextOf(handle), false, firstSector, count);
    });
}

int32_t ZK_STDCALL tlxDiskReadMultipleSectors(TlxHandle handle, uint32_t firstSector,
                                              uint16_t count, void* buffer, size_t size) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().readMultipleSectors(*contextOf(handle), firstSector, count, buffer, size);
    });
}

// ---- tracks, format, validate ----

int32_t ZK_STDCALL tlxPartitionDisk(TlxHandle handle, const char* /*path*/, int32_t trackCount) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().partitionDisk(*contextOf(handle), trackCount);
    });
}

int32_t ZK_STDCALL tlxFormatDiskEx(TlxHandle handle, const char* /*path*/, uint32_t flags,
                                   uint32_t first, uint32_t second, uint32_t third,
                                   uint32_t* result) {
    return guarded([&] {
        if (!handle || !result)
            return TlxStatusERR_PARAM;
        return vol().formatDiskEx(*contextOf(handle), flags, first, second, third, result);
    });
}

int32_t ZK_STDCALL tlxFormatDisk(TlxHandle handle, uint32_t* result) {
    return guarded([&] {
        if (!handle || !result)
            return TlxStatusERR_PARAM;
        return vol().formatDiskEx(*contextOf(handle), 0x14, 0, 0, 0, result);
    });
}

int32_t ZK_STDCALL tlxClearDataDisk(TlxHandle handle, uint32_t* result) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().clearDataDisk(*contextOf(handle), result);
    });
}

int32_t ZK_STDCALL tlxClearDataTrack(TlxHandle handle, int32_t track) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().clearDataTrack(*contextOf(handle), track);
    });
}

int32_t ZK_STDCALL tlxValidateDisk(TlxHandle handle, uint32_t /*ignored*/, int32_t repair) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().validateDisk(*contextOf(handle), repair);
    });
}

int32_t ZK_STDCALL tlxGetTrackCount(TlxHandle handle, uint32_t* count) {
    return guarded([&] {
        dbg_printf("tlxGetTrackCount");
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().getTrackCount(*contextOf(handle), count);
    });
}

int32_t ZK_STDCALL tlxGetFileTrackUsage(TlxHandle handle, int32_t track,
                                        TlxFileSystemUsage* usage) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().getFileTrackUsage(*contextOf(handle), track, usage);
    });
}

int32_t ZK_STDCALL tlxGetFileSystemUsage(TlxHandle handle, TlxFileSystemUsage* usage) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().getFileSystemUsage(*contextOf(handle), usage);
    });
}

int32_t ZK_STDCALL tlxGetLogFileCountEx(TlxHandle handle, uint32_t* count) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().houseSector(*contextOf(handle), count);
    });
}

int32_t ZK_STDCALL tlxGetLogFileCountTrack(TlxHandle handle, int32_t track, uint32_t* count) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().fileCount(*contextOf(handle), track, count);
    });
}

// ---- the open recording ----

int32_t ZK_STDCALL tlxLogOpenFile(TlxHandle handle, int32_t index, uint64_t* sizeEstimate) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return logOpenFile(*contextOf(handle), index, sizeEstimate);
    });
}

int32_t ZK_STDCALL tlxLogCloseFile(TlxHandle handle) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        logCloseFile(*contextOf(handle));
        return 0;
    });
}

int32_t ZK_STDCALL tlxLogReadEventEx(TlxHandle handle, TlxLogEvent* event) {
    return guarded([&] {
        if (!handle || !event)
            return TlxStatusERR_PARAM;
        return logReadEvent(*contextOf(handle), event);
    });
}

int32_t ZK_STDCALL tlxLogGetStartTime(TlxHandle handle, uint64_t* unixTime) {
    return guarded([&] {
        if (!handle || !unixTime)
            return TlxStatusERR_PARAM;
        TlxContextCore& ctx = *contextOf(handle);
        if (ctx.startTime == 0)
            return TlxStatusERR_GENERIC;
        *unixTime = ctx.startTime;
        return 0;
    });
}

int32_t ZK_STDCALL tlxLogGetEndTime(TlxHandle handle, uint64_t* unixTime) {
    return guarded([&] {
        if (!handle || !unixTime)
            return TlxStatusERR_PARAM;
        TlxContextCore& ctx = *contextOf(handle);
        if (ctx.endTime == 0)
            return TlxStatusERR_GENERIC;
        *unixTime = ctx.endTime;
        return 0;
    });
}

int32_t ZK_STDCALL tlxLogGetSerial(TlxHandle handle, uint32_t* serial) {
    return guarded([&] {
        if (!handle || !serial)
            return TlxStatusERR_PARAM;
        TlxContextCore& ctx = *contextOf(handle);
        if (!ctx.openEntry)
            return TlxStatusERR_NOT_OPEN;
        if (ctx.openEntry->serial == 0)
            return TlxStatusERR_GENERIC;
        *serial = ctx.openEntry->serial;
        return 0;
    });
}

int32_t ZK_STDCALL tlxLogGetEan(TlxHandle handle, uint32_t* first, uint32_t* second) {
    return guarded([&] {
        if (!handle || !first || !second)
            return TlxStatusERR_PARAM;
        TlxContextCore& ctx = *contextOf(handle);
        if (!ctx.openEntry)
            return TlxStatusERR_NOT_OPEN;
        if (ctx.openEntry->serial == 0)
            return TlxStatusERR_GENERIC;
        *first = ctx.openEntry->ean1;
        *second = ctx.openEntry->ean2;
        return 0;
    });
}

// ---- configuration and database areas ----

int32_t ZK_STDCALL tlxReadConfig(TlxHandle handle, void* buffer, size_t size, size_t* length) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().readConfig(*contextOf(handle), buffer, size, length);
    });
}

int32_t ZK_STDCALL tlxWriteConfig(TlxHandle handle, const void* buffer, size_t length) {
    return guarded([&] {
        dbg_printf("tlxWriteConfig\n");
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().writeConfig(*contextOf(handle), buffer, length);
    });
}

int32_t ZK_STDCALL tlxGetDbaseFile(TlxHandle handle, int32_t flag, const char* folder, char* name) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().getDbaseFile(*contextOf(handle), flag, folder, name);
    });
}

int32_t ZK_STDCALL tlxPutDbaseFile(TlxHandle handle, int32_t flag, const char* path) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().putDbaseFile(*contextOf(handle), flag, path);
    });
}

int32_t ZK_STDCALL tlxEraseDbaseFile(TlxHandle handle, int32_t flag) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().eraseDbaseFile(*contextOf(handle), flag);
    });
}

// ---- device services ----

int32_t ZK_STDCALL tlxGetRTC(TlxHandle handle, uint32_t* unixTime) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().getRTC(*contextOf(handle), unixTime);
    });
}

int32_t ZK_STDCALL tlxSetRTC(TlxHandle handle, uint32_t unixTime) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().setRTC(*contextOf(handle), unixTime);
    });
}

int32_t ZK_STDCALL tlxConfigModeGetInterval(TlxHandle handle, int32_t* /*interval*/) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        dbg_printf("tlxConfigModeGetInterval NOT IMPLEMENTED\n");
        return TlxStatusERR_GENERIC;
    });
}

int32_t ZK_STDCALL tlxConfigModeRefresh(TlxHandle handle) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().configModeRefresh(*contextOf(handle));
    });
}

int32_t ZK_STDCALL tlxConfigModeGetDiskStatus(TlxHandle handle, uint32_t* status) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().configModeGetDiskStatus(*contextOf(handle), status);
    });
}

int32_t ZK_STDCALL tlxConfigModeGetMode(TlxHandle handle, uint32_t* mode) {
    return guarded([&] {
        dbg_printf("tlxConfigModeGetMode\n");
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().configModeGetMode(*contextOf(handle), mode);
    });
}

int32_t ZK_STDCALL tlxFlashAllLeds(TlxHandle handle) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().flashAllLeds(*contextOf(handle));
    });
}

int32_t ZK_STDCALL tlxGetHardwareInfo(TlxHandle handle, TlxHardwareInfo* info) {
    return guarded([&] {
        dbg_printf("tlxGetHardwareInfo\n");
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().getHardwareInfo(*contextOf(handle), info);
    });
}

int32_t ZK_STDCALL tlxReadFilesystemInfo(TlxHandle handle, TlxFilesystemInfo* info) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().readFilesystemInfo(*contextOf(handle), info);
    });
}

int32_t ZK_STDCALL tlxReadDiskInfo(TlxHandle handle, TlxDiskInfo* info) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().readDiskInfo(*contextOf(handle), info);
    });
}

int32_t ZK_STDCALL tlxGetSerialNumber(TlxHandle handle, uint32_t* serial) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().getSerialNumber(*contextOf(handle), serial);
    });
}

int32_t ZK_STDCALL tlxGetSoftwareVersionInfo(TlxHandle handle, int32_t item, uint32_t* major,
                                             uint32_t* minor, uint32_t* build, uint32_t* flag) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().getSoftwareVersionInfo(*contextOf(handle), item, major, minor, build, flag);
    });
}

int32_t ZK_STDCALL tlxProbeDeviceVersion(int32_t deviceType, int32_t deviceIndex,
                                         uint32_t* firmwareVersion, uint32_t* ztfVersion,
                                         uint32_t* lifVersion) {
    return guarded([&] {
        return vol().probeDeviceVersion(deviceType, deviceIndex, firmwareVersion, ztfVersion,
                                        lifVersion);
    });
}

int32_t ZK_STDCALL tlxProbeFileVersion(const char* path, uint32_t* ztfVersion,
                                       uint32_t* lifVersion) {
    return guarded([&] { return vol().probeFileVersion(path, ztfVersion, lifVersion); });
}

} // extern "C"
