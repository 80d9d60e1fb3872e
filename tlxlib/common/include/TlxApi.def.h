// The tlx* export set, once for every library that exports it (both logger
// generations and the loader). Include it after defining
//   TLX_FN(name, argBytes, result, parameters, arguments)
// name: the exported name; argBytes: the bytes of arguments on the 32-bit
// stack (the @N of the stdcall-decorated name); parameters and arguments: the
// parenthesised parameter list and the names to forward. The order is that of
// the loader's function table; tlxDiskReadMultipleSectors, which the loader
// neither resolves nor exports, comes last.
// Types used: TlxHandle and the records of TlxTypes.h, <cstdint>, size_t.

TLX_FN(tlxInitializeLibrary, 0, int32_t, (void), ())
TLX_FN(tlxOpen, 16, TlxHandle,
       (int32_t * status, int32_t deviceIndex, uint32_t flags, int32_t deviceType),
       (status, deviceIndex, flags, deviceType))
TLX_FN(tlxClose, 4, int32_t, (TlxHandle handle), (handle))
TLX_FN(tlxProbeDeviceVersion, 20, int32_t,
       (int32_t deviceType, int32_t deviceIndex, uint32_t* firmwareVersion, uint32_t* ztfVersion,
        uint32_t* lifVersion),
       (deviceType, deviceIndex, firmwareVersion, ztfVersion, lifVersion))
TLX_FN(tlxProbeFileVersion, 12, int32_t,
       (const char* path, uint32_t* ztfVersion, uint32_t* lifVersion),
       (path, ztfVersion, lifVersion))
TLX_FN(tlxReadFilesystemInfo, 8, int32_t, (TlxHandle handle, TlxFilesystemInfo* info),
       (handle, info))
TLX_FN(tlxReadDiskInfo, 8, int32_t, (TlxHandle handle, TlxDiskInfo* info), (handle, info))
TLX_FN(tlxFormatDisk, 8, int32_t, (TlxHandle handle, uint32_t* result), (handle, result))
TLX_FN(tlxFormatDiskEx, 28, int32_t,
       (TlxHandle handle, const char* path, uint32_t flags, uint32_t first, uint32_t second,
        uint32_t third, uint32_t* result),
       (handle, path, flags, first, second, third, result))
TLX_FN(tlxClearDataDisk, 8, int32_t, (TlxHandle handle, uint32_t* result), (handle, result))
TLX_FN(tlxGetRTC, 8, int32_t, (TlxHandle handle, uint32_t* unixTime), (handle, unixTime))
TLX_FN(tlxSetRTC, 8, int32_t, (TlxHandle handle, uint32_t unixTime), (handle, unixTime))
TLX_FN(tlxConfigModeRefresh, 4, int32_t, (TlxHandle handle), (handle))
TLX_FN(tlxConfigModeSetInterval, 8, int32_t, (TlxHandle handle, int32_t interval),
       (handle, interval))
TLX_FN(tlxConfigModeGetInterval, 8, int32_t, (TlxHandle handle, int32_t* interval),
       (handle, interval))
TLX_FN(tlxConfigModeSetAutomatic, 8, int32_t, (TlxHandle handle, int32_t on), (handle, on))
TLX_FN(tlxConfigModeGetDiskStatus, 8, int32_t, (TlxHandle handle, uint32_t* status),
       (handle, status))
TLX_FN(tlxConfigModeGetMode, 8, int32_t, (TlxHandle handle, uint32_t* mode), (handle, mode))
TLX_FN(tlxFlashAllLeds, 4, int32_t, (TlxHandle handle), (handle))
TLX_FN(tlxOpenDisk, 8, int32_t, (TlxHandle handle, uint32_t* version), (handle, version))
TLX_FN(tlxOpenDiskFile, 12, int32_t, (TlxHandle handle, const char* path, uint32_t* version),
       (handle, path, version))
TLX_FN(tlxCloseDisk, 4, int32_t, (TlxHandle handle), (handle))
TLX_FN(tlxReopenDisk, 8, int32_t, (TlxHandle handle, uint32_t* version), (handle, version))
TLX_FN(tlxValidateDisk, 12, int32_t, (TlxHandle handle, uint32_t ignored, int32_t repair),
       (handle, ignored, repair))
TLX_FN(tlxGetLogFileCountEx, 8, int32_t, (TlxHandle handle, uint32_t* count), (handle, count))
TLX_FN(tlxLogOpenFile, 12, int32_t, (TlxHandle handle, int32_t index, uint64_t* sizeEstimate),
       (handle, index, sizeEstimate))
TLX_FN(tlxLogCloseFile, 4, int32_t, (TlxHandle handle), (handle))
TLX_FN(tlxLogGetStartTime, 8, int32_t, (TlxHandle handle, uint64_t* unixTime), (handle, unixTime))
TLX_FN(tlxLogGetEndTime, 8, int32_t, (TlxHandle handle, uint64_t* unixTime), (handle, unixTime))
TLX_FN(tlxLogReadEventEx, 8, int32_t, (TlxHandle handle, TlxLogEvent* event), (handle, event))
TLX_FN(tlxDiskReadPhysicalSector, 16, int32_t,
       (TlxHandle handle, uint32_t sector, void* buffer, size_t size),
       (handle, sector, buffer, size))
TLX_FN(tlxDiskReadLogicalSector, 16, int32_t,
       (TlxHandle handle, uint32_t sector, void* buffer, size_t size),
       (handle, sector, buffer, size))
TLX_FN(tlxDiskWritePhysicalSector, 16, int32_t,
       (TlxHandle handle, uint32_t sector, const void* buffer, size_t size),
       (handle, sector, buffer, size))
TLX_FN(tlxDiskWriteLogicalSector, 16, int32_t,
       (TlxHandle handle, uint32_t sector, const void* buffer, size_t size),
       (handle, sector, buffer, size))
TLX_FN(tlxDiskErasePhysicalSector, 12, int32_t,
       (TlxHandle handle, uint32_t firstSector, uint32_t count), (handle, firstSector, count))
TLX_FN(tlxDiskEraseLogicalSector, 12, int32_t,
       (TlxHandle handle, uint32_t firstSector, uint32_t count), (handle, firstSector, count))
TLX_FN(tlxSetCallback, 8, int32_t, (TlxHandle handle, void* callback), (handle, callback))
TLX_FN(tlxSetCallbackEx, 8, int32_t, (TlxHandle handle, void* callback), (handle, callback))
TLX_FN(tlxGetSoftwareVersionInfo, 24, int32_t,
       (TlxHandle handle, int32_t item, uint32_t* major, uint32_t* minor, uint32_t* build,
        uint32_t* flag),
       (handle, item, major, minor, build, flag))
TLX_FN(tlxGetSerialNumber, 8, int32_t, (TlxHandle handle, uint32_t* serial), (handle, serial))
TLX_FN(tlxGetFileSystemUsage, 8, int32_t, (TlxHandle handle, TlxFileSystemUsage* usage),
       (handle, usage))
TLX_FN(tlxReadConfig, 16, int32_t, (TlxHandle handle, void* buffer, size_t size, size_t* length),
       (handle, buffer, size, length))
TLX_FN(tlxWriteConfig, 12, int32_t, (TlxHandle handle, const void* buffer, size_t length),
       (handle, buffer, length))
TLX_FN(tlxGetHardwareInfo, 8, int32_t, (TlxHandle handle, TlxHardwareInfo* info), (handle, info))
TLX_FN(tlxGetDbaseFile, 16, int32_t,
       (TlxHandle handle, int32_t flag, const char* folder, char* name),
       (handle, flag, folder, name))
TLX_FN(tlxPutDbaseFile, 12, int32_t, (TlxHandle handle, int32_t flag, const char* path),
       (handle, flag, path))
TLX_FN(tlxEraseDbaseFile, 8, int32_t, (TlxHandle handle, int32_t flag), (handle, flag))
TLX_FN(tlxPartitionDisk, 12, int32_t, (TlxHandle handle, const char* path, int32_t trackCount),
       (handle, path, trackCount))
TLX_FN(tlxGetTrackCount, 8, int32_t, (TlxHandle handle, uint32_t* count), (handle, count))
TLX_FN(tlxGetFileTrackUsage, 12, int32_t,
       (TlxHandle handle, int32_t track, TlxFileSystemUsage* usage), (handle, track, usage))
TLX_FN(tlxClearDataTrack, 8, int32_t, (TlxHandle handle, int32_t track), (handle, track))
TLX_FN(tlxGetLogFileCountTrack, 12, int32_t, (TlxHandle handle, int32_t track, uint32_t* count),
       (handle, track, count))
TLX_FN(tlxLogGetSerial, 8, int32_t, (TlxHandle handle, uint32_t* serial), (handle, serial))
TLX_FN(tlxLogGetEan, 12, int32_t, (TlxHandle handle, uint32_t* first, uint32_t* second),
       (handle, first, second))
TLX_FN(tlxDiskReadMultipleSectors, 20, int32_t,
       (TlxHandle handle, uint32_t firstSector, uint16_t count, void* buffer, size_t size),
       (handle, firstSector, count, buffer, size))
