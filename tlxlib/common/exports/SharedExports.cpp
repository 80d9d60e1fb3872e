// The tlx* exports that behave alike in both generations, built into each
// generation library: each body runs on that library's volume state
// (libraryVolume) and the generation's rules it carries; the log-event exports
// call the generation's reader (logOpenFile, logCloseReader, logReadEvent).
// The generations define the rest themselves: open and close, the
// configuration-mode interval and automatic refresh.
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
    return onContext(handle, [&](TlxContextCore& ctx) { return vol().openDisk(ctx, version); });
}

int32_t ZK_STDCALL tlxOpenDiskFile(TlxHandle handle, const char* path, uint32_t* version) {
    return onContext(handle,
                     [&](TlxContextCore& ctx) { return vol().openDiskFile(ctx, path, version); });
}

int32_t ZK_STDCALL tlxCloseDisk(TlxHandle handle) {
    return onContext(handle, [&](TlxContextCore& ctx) { return vol().closeDisk(ctx); });
}

int32_t ZK_STDCALL tlxReopenDisk(TlxHandle handle, uint32_t* version) {
    return onContext(handle, [&](TlxContextCore& ctx) { return vol().reopenDisk(ctx, version); });
}

int32_t ZK_STDCALL tlxDiskReadPhysicalSector(TlxHandle handle, uint32_t sector, void* buffer,
                                             size_t size) {
    return onContext(handle, [&](TlxContextCore& ctx) {
        return vol().readSectorExport(ctx, true, sector, buffer, size);
    });
}

int32_t ZK_STDCALL tlxDiskReadLogicalSector(TlxHandle handle, uint32_t sector, void* buffer,
                                            size_t size) {
    return onContext(handle, [&](TlxContextCore& ctx) {
        return vol().readSectorExport(ctx, false, sector, buffer, size);
    });
}

int32_t ZK_STDCALL tlxDiskWritePhysicalSector(TlxHandle handle, uint32_t sector, const void* buffer,
                                              size_t size) {
    return onContext(handle, [&](TlxContextCore& ctx) {
        return vol().writeSectorExport(ctx, true, sector, buffer, size);
    });
}

int32_t ZK_STDCALL tlxDiskWriteLogicalSector(TlxHandle handle, uint32_t sector, const void* buffer,
                                             size_t size) {
    return onContext(handle, [&](TlxContextCore& ctx) {
        return vol().writeSectorExport(ctx, false, sector, buffer, size);
    });
}

int32_t ZK_STDCALL tlxDiskErasePhysicalSector(TlxHandle handle, uint32_t firstSector,
                                              uint32_t count) {
    return onContext(handle, [&](TlxContextCore& ctx) {
        return vol().eraseSectorExport(ctx, true, firstSector, count);
    });
}

int32_t ZK_STDCALL tlxDiskEraseLogicalSector(TlxHandle handle, uint32_t firstSector,
                                             uint32_t count) {
    return onContext(handle, [&](TlxContextCore& ctx) {
        return vol().eraseSectorExport(ctx, false, firstSector, count);
    });
}

int32_t ZK_STDCALL tlxDiskReadMultipleSectors(TlxHandle handle, uint32_t firstSector,
                                              uint16_t count, void* buffer, size_t size) {
    return onContext(handle, [&](TlxContextCore& ctx) {
        return vol().readMultipleSectors(ctx, firstSector, count, buffer, size);
    });
}

// ---- tracks, format, validate ----

int32_t ZK_STDCALL tlxPartitionDisk(TlxHandle handle, const char* /*path*/, int32_t trackCount) {
    return onContext(handle,
                     [&](TlxContextCore& ctx) { return vol().partitionDisk(ctx, trackCount); });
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
    return onContext(handle, [&](TlxContextCore& ctx) { return vol().clearDataDisk(ctx, result); });
}

int32_t ZK_STDCALL tlxClearDataTrack(TlxHandle handle, int32_t track) {
    return onContext(handle, [&](TlxContextCore& ctx) { return vol().clearDataTrack(ctx, track); });
}

int32_t ZK_STDCALL tlxValidateDisk(TlxHandle handle, uint32_t /*ignored*/, int32_t repair) {
    return onContext(handle, [&](TlxContextCore& ctx) { return vol().validateDisk(ctx, repair); });
}

int32_t ZK_STDCALL tlxGetTrackCount(TlxHandle handle, uint32_t* count) {
    return onContext(
        handle, [&](TlxContextCore& ctx) { return vol().getTrackCount(ctx, count); },
        "tlxGetTrackCount");
}

int32_t ZK_STDCALL tlxGetFileTrackUsage(TlxHandle handle, int32_t track,
                                        TlxFileSystemUsage* usage) {
    return onContext(
        handle, [&](TlxContextCore& ctx) { return vol().getFileTrackUsage(ctx, track, usage); });
}

int32_t ZK_STDCALL tlxGetFileSystemUsage(TlxHandle handle, TlxFileSystemUsage* usage) {
    return onContext(handle,
                     [&](TlxContextCore& ctx) { return vol().getFileSystemUsage(ctx, usage); });
}

int32_t ZK_STDCALL tlxGetLogFileCountEx(TlxHandle handle, uint32_t* count) {
    return onContext(handle, [&](TlxContextCore& ctx) { return vol().houseSector(ctx, count); });
}

int32_t ZK_STDCALL tlxGetLogFileCountTrack(TlxHandle handle, int32_t track, uint32_t* count) {
    return onContext(handle,
                     [&](TlxContextCore& ctx) { return vol().fileCount(ctx, track, count); });
}

// ---- the open recording ----

int32_t ZK_STDCALL tlxLogOpenFile(TlxHandle handle, int32_t index, uint64_t* sizeEstimate) {
    return onContext(handle,
                     [&](TlxContextCore& ctx) { return logOpenFile(ctx, index, sizeEstimate); });
}

int32_t ZK_STDCALL tlxLogCloseFile(TlxHandle handle) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        TlxContextCore& ctx = *contextOf(handle);
        logCloseReader(ctx);
        vol().closeRecording(ctx);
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
    return onContext(
        handle, [&](TlxContextCore& ctx) { return vol().readConfig(ctx, buffer, size, length); });
}

int32_t ZK_STDCALL tlxWriteConfig(TlxHandle handle, const void* buffer, size_t length) {
    return onContext(
        handle, [&](TlxContextCore& ctx) { return vol().writeConfig(ctx, buffer, length); },
        "tlxWriteConfig\n");
}

int32_t ZK_STDCALL tlxGetDbaseFile(TlxHandle handle, int32_t flag, const char* folder, char* name) {
    return onContext(
        handle, [&](TlxContextCore& ctx) { return vol().getDbaseFile(ctx, flag, folder, name); });
}

int32_t ZK_STDCALL tlxPutDbaseFile(TlxHandle handle, int32_t flag, const char* path) {
    return onContext(handle,
                     [&](TlxContextCore& ctx) { return vol().putDbaseFile(ctx, flag, path); });
}

int32_t ZK_STDCALL tlxEraseDbaseFile(TlxHandle handle, int32_t flag) {
    return onContext(handle, [&](TlxContextCore& ctx) { return vol().eraseDbaseFile(ctx, flag); });
}

// ---- device services ----

int32_t ZK_STDCALL tlxGetRTC(TlxHandle handle, uint32_t* unixTime) {
    return onContext(handle, [&](TlxContextCore& ctx) { return vol().getRTC(ctx, unixTime); });
}

int32_t ZK_STDCALL tlxSetRTC(TlxHandle handle, uint32_t unixTime) {
    return onContext(handle, [&](TlxContextCore& ctx) { return vol().setRTC(ctx, unixTime); });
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
    return onContext(handle, [&](TlxContextCore& ctx) { return vol().configModeRefresh(ctx); });
}

int32_t ZK_STDCALL tlxConfigModeGetDiskStatus(TlxHandle handle, uint32_t* status) {
    return onContext(
        handle, [&](TlxContextCore& ctx) { return vol().configModeGetDiskStatus(ctx, status); });
}

int32_t ZK_STDCALL tlxConfigModeGetMode(TlxHandle handle, uint32_t* mode) {
    return onContext(
        handle, [&](TlxContextCore& ctx) { return vol().configModeGetMode(ctx, mode); },
        "tlxConfigModeGetMode\n");
}

int32_t ZK_STDCALL tlxFlashAllLeds(TlxHandle handle) {
    return onContext(handle, [&](TlxContextCore& ctx) { return vol().flashAllLeds(ctx); });
}

int32_t ZK_STDCALL tlxGetHardwareInfo(TlxHandle handle, TlxHardwareInfo* info) {
    return onContext(
        handle, [&](TlxContextCore& ctx) { return vol().getHardwareInfo(ctx, info); },
        "tlxGetHardwareInfo\n");
}

int32_t ZK_STDCALL tlxReadFilesystemInfo(TlxHandle handle, TlxFilesystemInfo* info) {
    return onContext(handle,
                     [&](TlxContextCore& ctx) { return vol().readFilesystemInfo(ctx, info); });
}

int32_t ZK_STDCALL tlxReadDiskInfo(TlxHandle handle, TlxDiskInfo* info) {
    return onContext(handle, [&](TlxContextCore& ctx) { return vol().readDiskInfo(ctx, info); });
}

int32_t ZK_STDCALL tlxGetSerialNumber(TlxHandle handle, uint32_t* serial) {
    return onContext(handle,
                     [&](TlxContextCore& ctx) { return vol().getSerialNumber(ctx, serial); });
}

int32_t ZK_STDCALL tlxGetSoftwareVersionInfo(TlxHandle handle, int32_t item, uint32_t* major,
                                             uint32_t* minor, uint32_t* build, uint32_t* flag) {
    return onContext(handle, [&](TlxContextCore& ctx) {
        return vol().getSoftwareVersionInfo(ctx, item, major, minor, build, flag);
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
