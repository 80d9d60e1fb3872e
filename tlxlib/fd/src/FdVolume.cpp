// Volume exports: open and close, raw sectors, tracks, partition, format,
// clear and validate, track usage and the log-file count.
#include <cstring>

#include "FdInternal.h"

namespace tlx::fd {

namespace {

TlxVolume& vol() {
    return library().volume;
}

int32_t createTracks(uint32_t n) {
    dbg_printf("createTracks");
    TrackTable& t = vol().tracks;
    const uint32_t e = t.endSector;
    t.start.assign(n, 0);
    t.end.assign(n, 0);
    t.count = n;
    for (uint32_t i = 0; i < n; ++i) {
        if (i == 0) {
            t.start[0] = 0;
            t.end[0] = e / n;
        } else {
            t.start[i] = t.end[i - 1] + 1;
            t.end[i] = i + 1 == n ? e : e / n + t.start[i];
        }
        dbg_printf("%d [%u %u]", static_cast<int>(i), t.start[i], t.end[i]);
    }
    return 0;
}

int32_t writeCleanTrack(TlxContext& ctx, uint32_t track, uint32_t major, uint32_t minor) {
    dbg_printf("writeCleanTrack: %u.%u", major, minor);
    TlxVolume& v = vol();
    const TrackTable& t = v.tracks;
    uint8_t* s = v.sector;
    std::memset(s, 0, kSectorSize);
    putLe16(s, packVersion(major, minor));
    putLe32(s + 8, kVdbMagic);
    putLe32(s + 12, t.endSector);
    putLe16(s + 16, static_cast<uint16_t>(t.fileCount));
    if (major == 4) {
        putLe16(s + 18, 4);
        for (uint32_t i = 0; i < t.count && i < kMaxTracks; ++i) {
            putLe32(s + 22 + 8 * i, t.start[i]);
            putLe32(s + 26 + 8 * i, t.end[i]);
            dbg_printf("%d [%u %u]", static_cast<int>(i), t.start[i], t.end[i]);
        }
        putLe16(s + 20, static_cast<uint16_t>(t.count));
    }
    if (t.endSector == 0 || t.fileCount == 0) {
        dbg_printf("Corrupt LioDataBlock information. Aborting.\n");
        return TlxStatusERR_LAYOUT;
    }
    const uint32_t start = t.start[track];
    int32_t st = v.tlxWriteLioSector(ctx, start);
    if (st != 0) {
        dbg_printf("tlxWriteLioSector failed.");
        return st;
    }
    for (uint32_t copy = 1; copy <= 2; ++copy) {
        std::memset(s, 0, kSectorSize);
        putLe32(s + 0, start);
        putLe32(s + 12, start + 8);
        st = v.tlxWriteLioSector(ctx, start + copy);
        if (st != 0) {
            dbg_printf("tlxWriteLioSector failed.");
            return st;
        }
    }
    return 0;
}

// Opens a file set for writing; on failure it stays readable and the caller
// reports it write-protected.
int32_t beginWrite(TlxContext& ctx) {
    if (!vol().isFileSet(ctx))
        return 0;
    if (vol().reopenFileSetReadWrite() != 0) {
        vol().reopenFileSetReadOnly();
        dbg_printf("tlxFormatDiskEx: File is write-protected.\n");
        return TlxStatusERR_WRITE_PROTECTED;
    }
    return 0;
}

int32_t endWrite(TlxContext& ctx) {
    return vol().isFileSet(ctx) ? vol().reopenFileSetReadOnly() : 0;
}

int32_t getLioDataBlock(TlxContext& ctx, int32_t track, TlxFileSystemUsage* usage) {
    if (!usage)
        return TlxStatusERR_PARAM;
    TlxVolume& v = vol();
    std::memset(usage, 0, sizeof *usage);
    v.emptyMultiReadCache();
    int32_t s = v.getTracksFromLioDataBlock(ctx);
    if (s != 0) {
        dbg_printf("getTracksFromLioDataBlock failed!");
        return s;
    }
    if (track < 0 || static_cast<uint32_t>(track) >= v.tracks.count) {
        dbg_printf("Track failure: %d %d", track, static_cast<int>(v.tracks.count));
        return TlxStatusERR_PARAM;
    }
    const uint32_t start = v.tracks.start[track];
    const uint32_t end = v.tracks.end[track];
    usage->magic = 10000;
    usage->fileCount = v.tracks.fileCount;
    usage->capacity = end - start - 8;
    v.knownEndSector = v.tracks.endSector;
    s = v.tlxReadLioSector(ctx, start + 1);
    if (s != 0) {
        dbg_printf("getLioDataBlock(%u)", static_cast<uint32_t>(track));
        return s;
    }
    const uint32_t highWater = le32(v.sector + 12);
    if (v.sector[16]) {
        usage->usedSectors = usage->capacity;
    } else if (start + 8 < highWater) {
        usage->usedSectors = highWater - start - 7;
    } else {
        usage->usedSectors = 0;
    }
    dbg_printf("Done.");
    return 0;
}

struct ControlBlock {
    uint32_t writePointer;
    uint32_t lastTrigger;
    uint32_t sequence;
    uint32_t highWater;
    uint8_t wrapped;
    uint8_t word507;
    uint8_t clean;
    uint8_t writeSeq;
};

ControlBlock readControlBlock(const uint8_t* s) {
    return ControlBlock{le32(s), le32(s + 4), le32(s + 8), le32(s + 12),
                        s[16],   s[507],      s[508],      s[509]};
}

void traceControlBlock(int n, const ControlBlock& b) {
    dbg_printf("\nLio Volume Control Block %d\n", n);
    dbg_printf("lastKnownWPSecNum: %u\n", b.writePointer);
    dbg_printf("lastKnownTriggerSecNum: %u\n", b.lastTrigger);
    dbg_printf("lastKnownSectorSeqNum: %u\n", b.sequence);
    dbg_printf("sectorHighWaterMarkSecNum: %u\n", b.highWater);
    dbg_printf("highWaterHasWrapped: %u\n", b.wrapped);
    dbg_printf("word507: %u\n", b.word507);
    dbg_printf("volumeClean: %u\n", b.clean);
    dbg_printf("VCBWriteSeqNum: %u\n", b.writeSeq);
}

int32_t repairControlBlocks(TlxContext& ctx) {
    TlxVolume& v = vol();
    int32_t s = v.tlxReadLioSector(ctx, 1);
    if (s != 0)
        return s;
    const ControlBlock b1 = readControlBlock(v.sector);
    s = v.tlxReadLioSector(ctx, 2);
    if (s != 0)
        return s;
    uint8_t block2[kSectorSize];
    std::memcpy(block2, v.sector, kSectorSize);
    const ControlBlock b2 = readControlBlock(block2);

    int verdict = 0;
    if (b1.highWater != b2.highWater)
        verdict = b2.highWater > b1.highWater ? 2 : 1;
    if (b1.writeSeq != b2.writeSeq && verdict == 0) {
        verdict = b1.writeSeq == static_cast<uint8_t>(b2.writeSeq - 1) ? 2 : 1;
    }
    if (verdict == 0)
        return 0;
    ControlBlock kept = verdict == 2 ? b2 : b1;
    if (kept.writePointer < 8)
        kept.writePointer = 7;

    // A logger has no file set to reopen: its blocks are written through the driver.
    if (v.isFileSet(ctx)) {
        s = v.reopenFileSetReadWrite();
        if (s != 0 && s != TlxStatusERR_LAYOUT) {
            dbg_printf("tlxValidateDisk: Could not open file in read-write mode (%d).\n", s);
            v.reopenFileSetReadOnly();
            return TlxStatusERR_WRITE_PROTECTED;
        }
    }
    uint8_t* out = v.sector;
    std::memcpy(out, block2, kSectorSize);
    if (verdict == 1) {
        putLe32(out + 0, kept.writePointer);
        putLe32(out + 4, kept.lastTrigger);
        putLe32(out + 12, kept.highWater);
        putLe32(out + 8, kept.sequence);
        out[508] = kept.clean;
        out[509] = kept.writeSeq;
        out[16] = kept.wrapped;
        out[507] = b2.word507;
        s = v.tlxWriteLioSector(ctx, 2);
        if (s == 0)
            dbg_printf("Fixed volumecontrol block. Copied block 1->2.\n");
    } else {
        s = v.tlxWriteLioSector(ctx, 1);
        if (s == 0)
            dbg_printf("Fixed volumecontrol block. Copied block 2->1.\n");
    }
    if (s != 0) {
        endWrite(ctx);
        return s;
    }
    return endWrite(ctx);
}

} // namespace

int32_t getFileSystemUsage(TlxContext& ctx, TlxFileSystemUsage* usage) {
    dbg_printf("tlxGetFileSystemUsage");
    if (!usage)
        return TlxStatusERR_PARAM;
    int32_t s = getLioDataBlock(ctx, 0, usage);
    dbg_printf("Files: %d(%d) Size:%u(%u)", static_cast<int>(usage->fileCount),
               static_cast<int>(vol().tracks.count), usage->usedSectors, usage->capacity);
    dbg_printf("status: %d", s);
    return s;
}

int32_t partitionDisk(TlxContext& ctx, int32_t n) {
    dbg_printf("tlxPartitionDisk");
    uint32_t major;
    if (n == 1) {
        major = 5;
    } else if (n >= 2 && n <= static_cast<int32_t>(kMaxTracks)) {
        major = 4;
    } else {
        return TlxStatusERR_PARAM;
    }
    TlxVolume& v = vol();
    if (v.knownEndSector == 0) {
        TlxFileSystemUsage usage;
        getFileSystemUsage(ctx, &usage);
    }
    int32_t s = createTracks(static_cast<uint32_t>(n));
    if (s != 0)
        return s;
    s = beginWrite(ctx);
    if (s != 0)
        return s;
    for (int32_t t = 0; t < n; ++t) {
        s = writeCleanTrack(ctx, static_cast<uint32_t>(t), major, 0);
        if (s != 0) {
            endWrite(ctx);
            return s;
        }
    }
    s = endWrite(ctx);
    if (s != 0)
        return s;
    v.freeTriggerList(ctx);
    return v.getTracksFromLioDataBlock(ctx);
}

int32_t validateDisk(TlxContext& ctx, int32_t repair) {
    TlxVolume& v = vol();
    if (repair) {
        for (int run = 0; run < 2; ++run) {
            int32_t s = repairControlBlocks(ctx);
            if (s != 0)
                return s;
        }
    }
    if (v.tlxReadLioSector(ctx, 0) != 0)
        return TlxStatusERR_VOLUME;
    if (le32(v.sector + 8) != kVdbMagic || le16(v.sector) == 0 || le32(v.sector + 12) == 0 ||
        le16(v.sector + 16) == 0) {
        return TlxStatusERR_NOT_FOUND;
    }
    int32_t s = v.tlxReadLioSector(ctx, 1);
    if (s != 0)
        return s;
    const ControlBlock b1 = readControlBlock(v.sector);
    s = v.tlxReadLioSector(ctx, 2);
    if (s != 0)
        return s;
    const ControlBlock b2 = readControlBlock(v.sector);
    traceControlBlock(1, b1);
    traceControlBlock(2, b2);
    if (b1.writePointer != b2.writePointer || b1.wrapped != b2.wrapped ||
        b1.lastTrigger != b2.lastTrigger || b1.highWater != b2.highWater ||
        b1.sequence != b2.sequence || b1.clean != b2.clean || b1.writeSeq != b2.writeSeq ||
        b1.word507 != b2.word507) {
        dbg_printf("Mismatching in Lio Volume Control Blocks\n");
        return TlxStatusERR_LAYOUT;
    }
    if (v.triggers.empty()) {
        dbg_printf("Seaching for triggers.");
        uint32_t count = 0;
        s = v.houseSector(ctx, &count);
        if (s != 0)
            return s;
        if (count == 0)
            return 0;
    }
    dbg_printf("Checking trigger chain for %d triggers.\n", static_cast<int>(v.triggers.size()));
    const TriggerEntry* before = nullptr;
    for (const TriggerEntry& e : v.triggers.appended()) {
        if (before && before->track == e.track && before->previous != e.triggerSector) {
            if (e.housekeepingState != 0) {
                dbg_printf("Broken by reconstructed house-keeping trigger, which is OK.\n");
            } else {
                dbg_printf("Trigger chain broken: %u -> %u\n", before->previous, e.triggerSector);
                return TlxStatusERR_LAYOUT;
            }
        }
        before = &e;
    }
    return 0;
}

int32_t formatDiskEx(TlxContext& ctx, uint32_t flags, uint32_t first, uint32_t second,
                     uint32_t third, uint32_t* result) {
    TlxVolume& v = vol();
    v.emptyMultiReadCache();
    v.knownEndSector = 0;
    if (flags & 0x3) {
        dbg_printf("Must be a ZTF file, or a disk reader");
        if (!v.isFileSet(ctx))
            return TlxStatusERR_PARAM;
        int32_t s = beginWrite(ctx);
        if (s != 0)
            return s;
        s = partitionDisk(ctx, 1);
        if (s != 0)
            return s;
        v.reopenFileSetReadOnly();
        return validateDisk(ctx, 0);
    }
    if (!v.isLogger(ctx))
        return TlxStatusERR_PARAM;
    auto request = [&](uint32_t sub, uint8_t mode, TlxCommand& c) {
        std::memset(&c, 0, sizeof c);
        c.subCommand = sub;
        c.length = 20;
        c.timeout = 180000;
        putLe32(c.payload + 0, second);
        putLe32(c.payload + 4, third);
        putLe32(c.payload + 8, first);
        c.payload[12] = mode;
        return os_device_io_control(ctx.device, kIoctlTlxCommandSet, &c, sizeof c);
    };
    if (flags & 0xC) {
        dbg_printf("Low-level format the disk");
        TlxCommand c;
        bool sent = request(FORMAT_DISK, (flags & 0x4) ? 0x10 : 0x20, c);
        dbg_printf("tlxFormatDiskEx FORMAT_DISK ret=0x%x dioStatus=%d\n", sent ? 1u : 0u,
                   c.payload[0]);
        if (!sent)
            return TlxStatusERR_DEVICE_COMM;
        *result = static_cast<uint32_t>(c.payload[0]) * 256;
        if (c.payload[0] != 0)
            return statusFromDio(c.payload[0]);
    }
    if (flags & 0x10) {
        TlxCommand c;
        bool sent = request(CLEAR_DATA, 0x10, c);
        dbg_printf("tlxFormatDisk CLEAR_DATA ret=0x%x lioStatus=%d\n", sent ? 1u : 0u,
                   c.payload[1]);
        if (!sent)
            return TlxStatusERR_DEVICE_COMM;
        *result += c.payload[1];
        if (c.payload[1] != 0)
            return statusFromLio(c.payload[1]);
        int32_t s = v.tlxReadLioSector(ctx, 0);
        if (s != 0)
            return s;
        uint32_t major, minor;
        unpackVersion(le16(v.sector), &major, &minor);
        dbg_printf("lvdb->version: %u.%u", major, minor);
        if (major == 4)
            dbg_printf("tlxPartitionDisk for LIO_MULTITRACK_VERSION.");
        s = partitionDisk(ctx, major == 4 ? 2 : 1);
        if (s != 0)
            return s;
    }
    return validateDisk(ctx, 0);
}

int32_t clearDataTrack(TlxContext& ctx, int32_t track) {
    dbg_printf("tlxClearDataTrack %d\n", track);
    TlxVolume& v = vol();
    int32_t s = v.getTracksFromLioDataBlock(ctx);
    if (s != 0)
        return s;
    if (track < 0 || static_cast<uint32_t>(track) >= v.tracks.count)
        return TlxStatusERR_PARAM;
    s = v.tlxReadLioSector(ctx, 0);
    if (s != 0)
        return s;
    uint32_t major = v.isMultitrack(le16(v.sector)) ? 4 : 5;
    // A file set is written like a partition: opened for writing, then read-only again.
    s = beginWrite(ctx);
    if (s != 0)
        return s;
    s = writeCleanTrack(ctx, static_cast<uint32_t>(track), major, 0);
    int32_t e = endWrite(ctx);
    if (s != 0)
        return s;
    v.freeTriggerList(ctx);
    return e;
}

} // namespace tlx::fd

using namespace tlx;
using namespace tlx::fd;

extern "C" {

int32_t ZK_STDCALL tlxOpenDisk(TlxHandle handle, uint32_t* version) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().openDisk(*context(handle), version);
    });
}

int32_t ZK_STDCALL tlxOpenDiskFile(TlxHandle handle, const char* path, uint32_t* version) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().openDiskFile(*context(handle), path, version);
    });
}

int32_t ZK_STDCALL tlxCloseDisk(TlxHandle handle) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().closeDisk(*context(handle));
    });
}

int32_t ZK_STDCALL tlxReopenDisk(TlxHandle handle, uint32_t* version) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().reopenDisk(*context(handle), version);
    });
}

int32_t ZK_STDCALL tlxDiskReadPhysicalSector(TlxHandle handle, uint32_t sector, void* buffer,
                                             size_t size) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().readSectorExport(*context(handle), true, sector, buffer, size);
    });
}

int32_t ZK_STDCALL tlxDiskReadLogicalSector(TlxHandle handle, uint32_t sector, void* buffer,
                                            size_t size) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().readSectorExport(*context(handle), false, sector, buffer, size);
    });
}

int32_t ZK_STDCALL tlxDiskWritePhysicalSector(TlxHandle handle, uint32_t sector, const void* buffer,
                                              size_t size) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().writeSectorExport(*context(handle), true, sector, buffer, size);
    });
}

int32_t ZK_STDCALL tlxDiskWriteLogicalSector(TlxHandle handle, uint32_t sector, const void* buffer,
                                             size_t size) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().writeSectorExport(*context(handle), false, sector, buffer, size);
    });
}

int32_t ZK_STDCALL tlxDiskErasePhysicalSector(TlxHandle handle, uint32_t firstSector,
                                              uint32_t count) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().eraseSectorExport(*context(handle), true, firstSector, count);
    });
}

int32_t ZK_STDCALL tlxDiskEraseLogicalSector(TlxHandle handle, uint32_t firstSector,
                                             uint32_t count) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().eraseSectorExport(*context(handle), false, firstSector, count);
    });
}

int32_t ZK_STDCALL tlxDiskReadMultipleSectors(TlxHandle handle, uint32_t firstSector,
                                              uint16_t count, void* buffer, size_t size) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().readMultipleSectors(*context(handle), firstSector, count, buffer, size);
    });
}

int32_t ZK_STDCALL tlxPartitionDisk(TlxHandle handle, const char* /*path*/, int32_t trackCount) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return partitionDisk(*context(handle), trackCount);
    });
}

int32_t ZK_STDCALL tlxFormatDiskEx(TlxHandle handle, const char* /*path*/, uint32_t flags,
                                   uint32_t first, uint32_t second, uint32_t third,
                                   uint32_t* result) {
    return guarded([&] {
        if (!handle || !result)
            return TlxStatusERR_PARAM;
        return formatDiskEx(*context(handle), flags, first, second, third, result);
    });
}

int32_t ZK_STDCALL tlxFormatDisk(TlxHandle handle, uint32_t* result) {
    return guarded([&] {
        if (!handle || !result)
            return TlxStatusERR_PARAM;
        return formatDiskEx(*context(handle), 0x14, 0, 0, 0, result);
    });
}

int32_t ZK_STDCALL tlxClearDataDisk(TlxHandle handle, uint32_t* result) {
    return guarded([&] {
        if (!handle || !result)
            return TlxStatusERR_PARAM;
        TlxContext& ctx = *context(handle);
        if (vol().isLogger(ctx))
            return formatDiskEx(ctx, 0x10, 0, 0, 0, result);
        if (vol().isFileSet(ctx) && !ctx.path.empty())
            return formatDiskEx(ctx, 0x11, 0, 0, 0, result);
        return TlxStatusERR_PARAM;
    });
}

int32_t ZK_STDCALL tlxClearDataTrack(TlxHandle handle, int32_t track) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return clearDataTrack(*context(handle), track);
    });
}

int32_t ZK_STDCALL tlxValidateDisk(TlxHandle handle, uint32_t /*ignored*/, int32_t repair) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return validateDisk(*context(handle), repair);
    });
}

int32_t ZK_STDCALL tlxGetTrackCount(TlxHandle handle, uint32_t* count) {
    return guarded([&] {
        dbg_printf("tlxGetTrackCount");
        if (!handle || !count)
            return TlxStatusERR_PARAM;
        int32_t s = vol().getTracksFromLioDataBlock(*context(handle));
        *count = vol().tracks.count;
        return s;
    });
}

int32_t ZK_STDCALL tlxGetFileTrackUsage(TlxHandle handle, int32_t track,
                                        TlxFileSystemUsage* usage) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return getLioDataBlock(*context(handle), track, usage);
    });
}

int32_t ZK_STDCALL tlxGetFileSystemUsage(TlxHandle handle, TlxFileSystemUsage* usage) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return getFileSystemUsage(*context(handle), usage);
    });
}

int32_t ZK_STDCALL tlxGetLogFileCountEx(TlxHandle handle, uint32_t* count) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().houseSector(*context(handle), count);
    });
}

int32_t ZK_STDCALL tlxGetLogFileCountTrack(TlxHandle handle, int32_t track, uint32_t* count) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return vol().fileCount(*context(handle), track, count);
    });
}

} // extern "C"
