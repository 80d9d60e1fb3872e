// The configuration area (a blob of blocks) and the database area (one user
// file with its 8.3 name), on a logger's reserved sectors or in PARAM.LIF and
// DATABASE.BIN beside a file set.
#include <algorithm>
#include <cstring>
#include <vector>

#include "FdInternal.h"

namespace tlx::fd {

namespace {

constexpr uint32_t BLOCK_ID_END = 0x72648AC5;
constexpr size_t kMaxBlob = 0xA00000;
constexpr uint32_t kMaxConfigSectors = 20480;

TlxVolume& vol() {
    return library().volume;
}

struct BlobParse {
    int32_t result; // 0, or -41 malformed / incomplete
    size_t length;  // counted so far
    bool ended;     // reached an ending case
};

BlobParse parseBlob(const uint8_t* data, size_t size) {
    size_t pos = 0;
    size_t length = 0;
    int blocks = 0;
    while (size - pos >= 8) {
        const uint32_t id = le32(data + pos);
        const uint32_t len = le32(data + pos + 4);
        if (id == 0) {
            dbg_printf("BLOCK_ID_ZERO\n");
            if (blocks > 0)
                return {TlxStatusERR_MALFORMED, length, true};
            dbg_printf("Config file is empty.");
            return {0, 0, true};
        }
        if (id == BLOCK_ID_END) {
            dbg_printf("BLOCK_ID_END\n");
            return {0, length + 8, true};
        }
        if (len == 0) {
            dbg_printf("Error: Config block length is zero.");
            return {TlxStatusERR_MALFORMED, length, true};
        }
        dbg_printf("BLOCK_ID: %02d (%u)\n", static_cast<int>(id), len);
        length += len;
        ++blocks;
        if (len > size - pos)
            break;
        pos += len;
    }
    return {TlxStatusERR_MALFORMED, length, false};
}

int32_t areaInfo(TlxContext& ctx, uint32_t out[4]) {
    TlxCommand c;
    std::memset(&c, 0, sizeof c);
    c.subCommand = TLX_SUBCMD_AREA_INFO;
    int32_t s = vol().sendCommand(ctx, false, c);
    if (s != 0)
        return s;
    for (int i = 0; i < 4; ++i)
        out[i] = le32(c.payload + 4 + 4 * i);
    return 0;
}

int32_t readConfigDevice(TlxContext& ctx, void* buffer, size_t size, size_t* length) {
    dbg_printf("tlxReadConfigDevice\n");
    uint32_t area[4];
    int32_t s = areaInfo(ctx, area);
    if (s != 0)
        return s;
    const uint32_t first = area[0], end = area[1];
    if (first == 0 && end == 0)
        return TlxStatusERR_NOT_FOUND;
    if (end > first && end - first > kMaxConfigSectors) {
        dbg_printf("If the number of sectors is larger than this something is wrong\n");
        return TlxStatusERR_TOO_SMALL;
    }
    std::vector<uint8_t> work;
    try {
        work.resize(kMaxBlob);
    } catch (const std::bad_alloc&) {
        return TlxStatusERR_GENERIC;
    }
    BlobParse parse{TlxStatusERR_MALFORMED, 0, false};
    size_t filled = 0;
    for (uint32_t sec = first; sec < end && filled + kSectorSize <= work.size(); ++sec) {
        s = vol().readSectorExport(ctx, true, sec, work.data() + filled, kSectorSize);
        if (s != 0) {
            dbg_printf("tlxReadConfigDevice: reading sector %u failed, stat=%d\n", sec, s);
            parse.result = s;
            break;
        }
        filled += kSectorSize;
        parse = parseBlob(work.data(), filled);
        if (parse.ended)
            break;
        parse.result = TlxStatusERR_MALFORMED;
    }
    dbg_printf("Read %lu bytes configuration.\n", static_cast<unsigned long>(parse.length));
    // Only bytes that were read are handed out.
    size_t copy = std::min({parse.length, size, filled});
    std::memcpy(buffer, work.data(), copy);
    if (length)
        *length = parse.length;
    if (parse.result == 0 && size < parse.length) {
        dbg_printf("Error: Output buflen is too small; needed %lu bytes but only got %lu.\n",
                   static_cast<unsigned long>(parse.length), static_cast<unsigned long>(size));
        return TlxStatusERR_TOO_SMALL;
    }
    return parse.result;
}

int32_t writeConfigDevice(TlxContext& ctx, const uint8_t* buffer, size_t length) {
    uint32_t area[4];
    int32_t s = areaInfo(ctx, area);
    if (s != 0)
        return s;
    const uint32_t first = area[0], end = area[1];
    if (first == 0 && end == 0)
        return TlxStatusERR_NOT_FOUND;
    dbg_printf("write: start %d, current %d, end %d; buflen=%lu (0x%lx)\n", static_cast<int>(first),
               static_cast<int>(first), static_cast<int>(end), static_cast<unsigned long>(length),
               static_cast<unsigned long>(length));
    size_t written = 0;
    uint32_t sec = first;
    uint8_t piece[kSectorSize];
    while (written < length) {
        if (sec >= end)
            return TlxStatusERR_TOO_SMALL;
        std::memset(piece, 0, sizeof piece);
        size_t n = std::min<size_t>(length - written, kSectorSize);
        std::memcpy(piece, buffer + written, n);
        s = vol().writeSectorExport(ctx, true, sec, piece, kSectorSize);
        if (s != 0) {
            dbg_printf("tlxDiskWritePhysicalSector failed stat=%d\n", s);
            return s;
        }
        written += n;
        ++sec;
    }
    std::vector<uint8_t> back(length);
    size_t got = 0;
    s = readConfig(ctx, back.data(), length, &got);
    if (s != 0) {
        dbg_printf("tlxWriteConfigDevice returned %d\n", s);
        return s;
    }
    if (got != length) {
        dbg_printf("tlxWriteConfigDevice buflen got %lu expected: %lu written: %d\n",
                   static_cast<unsigned long>(got), static_cast<unsigned long>(length),
                   static_cast<int>(written));
        return TlxStatusERR_FILE_ERROR;
    }
    if (std::memcmp(back.data(), buffer, length) != 0) {
        dbg_printf("tlxWriteConfigDevice compare mismatch\n");
        return TlxStatusERR_FILE_ERROR;
    }
    return 0;
}

bool fileSetFolder(const TlxContext& ctx, std::string& folder) {
    SplitPath parts;
    if (!os_split_path(ctx.path.c_str(), parts))
        return false;
    folder = parts.drive + parts.folder;
    return true;
}

int32_t writeConfigDisk(TlxContext& ctx, const uint8_t* buffer, size_t length) {
    dbg_printf("tlxWriteConfigDisk\n");
    if (length > kMaxBlob)
        return TlxStatusERR_PARAM;
    BlobParse parse = parseBlob(buffer, length);
    if (parse.result != 0) {
        dbg_printf("[%s,%d] Invalid context\n", __FILE__, __LINE__);
        return parse.result;
    }
    dbg_printf("Total length: %lu\n", static_cast<unsigned long>(parse.length));
    if (ctx.path.empty()) {
        dbg_printf("[%s,%d] Internal error.\n", __FILE__, __LINE__);
        return TlxStatusERR_DEVICE_COMM;
    }
    std::string folder;
    if (!fileSetFolder(ctx, folder))
        return TlxStatusERR_PARAM;
    std::string name = folder + "PARAM.LIF";
    dbg_printf("tlxWriteConfigDisk(%s)\n", name.c_str());
    size_t stuff = 1024 - length % 512;
    if (length + stuff > kMaxBlob)
        stuff = 0;
    std::string data;
    try {
        data.assign(reinterpret_cast<const char*>(buffer), length);
        dbg_printf("tlxWriteConfigDisk: stuffLen(%lu).\n", static_cast<unsigned long>(stuff));
        data.append(stuff, '\0');
    } catch (const std::bad_alloc&) {
        return TlxStatusERR_GENERIC;
    }
    // Written under a work name and renamed, so a failed write never replaces
    // the configuration that was there.
    zplat::File file;
    std::string work = name + ".tmp~";
    if (!file.open(work, zplat::OpenMode::Write))
        return TlxStatusERR_VOLUME;
    bool ok = file.write(data.data(), data.size()) == data.size();
    ok = file.close() && ok;
    if (!ok) {
        zplat::removeFile(work);
        return TlxStatusERR_SHORT_WRITE;
    }
    if (!zplat::renameFile(work, name)) {
        zplat::removeFile(work);
        return TlxStatusERR_VOLUME;
    }
    return 0;
}

int32_t readConfigDisk(TlxContext& ctx, void* buffer, size_t size, size_t* length) {
    dbg_printf("tlxReadConfigDisk\n");
    if (length)
        *length = 0;
    if (ctx.path.empty()) {
        dbg_printf("tlxReadConfigDisk: Not connected to a SD reader.\n");
        return TlxStatusERR_DEVICE_COMM;
    }
    std::string folder;
    if (!fileSetFolder(ctx, folder))
        return TlxStatusERR_PARAM;
    std::string name = folder + "PARAM.LIF";
    dbg_printf("tlxReadConfigDisk: Opening file '%s'\n", name.c_str());
    zplat::File file;
    if (!file.open(name, zplat::OpenMode::Read))
        return TlxStatusERR_NOT_FOUND;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t got = 0;
    while (got < size) {
        size_t r = file.read(out + got, size - got);
        if (r == 0)
            break;
        got += r;
    }
    if (got == 0)
        return TlxStatusERR_NOT_FOUND;
    BlobParse parse = parseBlob(out, got);
    if (length)
        *length = parse.length;
    return parse.result;
}

// Database area.
int32_t openDBaseFile(TlxContext& ctx, uint32_t* first, uint32_t* end) {
    DbaseFileState& db = library().dbase;
    if (vol().isLogger(ctx)) {
        uint32_t area[4];
        TlxCommand c;
        std::memset(&c, 0, sizeof c);
        c.subCommand = TLX_SUBCMD_AREA_INFO;
        if (!os_device_io_control(ctx.device, kIoctlTlxCommandGet, &c, sizeof c)) {
            dbg_printf("tlxOpenDBaseFile: DEVICE_COMM_ERROR");
            return TlxStatusERR_DEVICE_COMM;
        }
        int32_t s = checkCommandReply(c);
        if (s != 0)
            return s;
        for (int i = 0; i < 4; ++i)
            area[i] = le32(c.payload + 4 + 4 * i);
        *first = area[2];
        *end = area[3];
        if (*first == 0 || *end == 0) {
            dbg_printf("tlxOpenDBaseFile: No database area found.\n");
            return TlxStatusERR_NOT_FOUND;
        }
        return 0;
    }
    if (vol().isFileSet(ctx)) {
        if (ctx.path.empty()) {
            dbg_printf("tlxOpenDBaseFile: Not connected to a SD reader.");
            return TlxStatusERR_DEVICE_COMM;
        }
        std::string folder;
        if (!fileSetFolder(ctx, folder))
            return TlxStatusERR_PARAM;
        db.stream.reset();
        db.path.clear();
        std::string name = folder + "DATABASE.BIN";
        auto stream = std::make_unique<zplat::File>();
        if (!stream->open(name, zplat::OpenMode::Update)) {
            dbg_printf("tlxOpenDBaseFile: Could not open '%s'.\n", name.c_str());
            return TlxStatusERR_FILE_ERROR;
        }
        uint64_t size = 0;
        if (!os_file_size(stream.get(), &size)) {
            dbg_printf("Could not get the size of the file.\n");
            return TlxStatusERR_FILE_ERROR;
        }
        db.stream = std::move(stream);
        db.path = name;
        db.position = 0;
        *first = 0;
        *end = static_cast<uint32_t>(size / kSectorSize) + 1;
        return 0;
    }
    dbg_printf("tlxOpenDBaseFile: Unknown connection %d\n", ctx.deviceType);
    return 0;
}

int32_t closeDBaseFile(TlxContext& ctx) {
    DbaseFileState& db = library().dbase;
    if (vol().isLogger(ctx))
        return 0;
    if (vol().isFileSet(ctx)) {
        if (!db.path.empty())
            dbg_printf("Closing file %s\n", db.path.c_str());
        db.stream.reset();
        db.path.clear();
        db.position = 0;
        return 0;
    }
    dbg_printf("tlxCloseDBaseFile: Unknown connection %d\n", ctx.deviceType);
    return 0;
}

int32_t dbaseSector(TlxContext& ctx, bool write, uint32_t sec, uint8_t* buffer, size_t size) {
    DbaseFileState& db = library().dbase;
    if (vol().isLogger(ctx)) {
        return write ? vol().writeSectorExport(ctx, true, sec, buffer, size)
                     : vol().readSectorExport(ctx, true, sec, buffer, size);
    }
    if (vol().isFileSet(ctx)) {
        if (!db.stream)
            return TlxStatusERR_FILE_ERROR;
        if (sec != db.position && !db.stream->seek(static_cast<int64_t>(sec) * kSectorSize)) {
            dbg_printf(write ? "tlxDiskWriteDBaseSector: Couldn't move file pointer to sector %u.\n"
                             : "tlxDiskReadDBaseSector: Couldn't move file pointer to sector %u.\n",
                       sec);
            return TlxStatusERR_FILE_ERROR;
        }
        // The stream now stands where the transfer starts.
        db.position = sec;
        size_t done = write ? db.stream->write(buffer, size) : db.stream->read(buffer, size);
        if (done != size) {
            db.position = UINT32_MAX;
            if (write) {
                dbg_printf("tlxDiskWriteDBaseSector: Write failed %lu.\n",
                           static_cast<unsigned long>(done));
            } else {
                dbg_printf("tlxDiskReadDBaseSector: Read failed %lu\n",
                           static_cast<unsigned long>(done));
            }
            return TlxStatusERR_FILE_ERROR;
        }
        if (size == kSectorSize)
            ++db.position;
        return 0;
    }
    dbg_printf("tlxDiskDBaseSector: Unknown connection %d\n", ctx.deviceType);
    return TlxStatusERR_GENERIC;
}

int32_t getDbaseFile(TlxContext& ctx, int32_t flag, const char* folder, char* name) {
    if (!folder || !name)
        return TlxStatusERR_PARAM;
    if (flag != 0)
        return TlxStatusERR_DATABASE;
    uint32_t first = 0, end = 0;
    int32_t s = openDBaseFile(ctx, &first, &end);
    if (s != 0)
        return s;
    uint8_t sector[kSectorSize];
    s = dbaseSector(ctx, false, first, sector, kSectorSize);
    if (s != 0) {
        dbg_printf("tlxDiskReadDBaseSector failed with %d", s);
        return s;
    }
    const uint32_t length = le32(sector);
    if (length == 0) {
        dbg_printf("tlxGetDbaseFile: Erased or empty database file.\n");
        closeDBaseFile(ctx);
        return TlxStatusERR_DATABASE;
    }
    char stored[13] = {};
    std::memcpy(stored, sector + 4, 12);
    // The stored name becomes a file name in the caller's folder: a name that
    // would leave it (a path, a drive, "..") is not used.
    std::string base(stored);
    if (base.empty() || base.find_first_of("\\/:") != std::string::npos || base == "." ||
        base == "..") {
        dbg_printf("tlxGetDbaseFile: invalid file name in the database area.\n");
        closeDBaseFile(ctx);
        return TlxStatusERR_DATABASE;
    }
    std::string target = std::string(folder) + "\\" + base;
    dbg_printf("Saving as %s\n", target.c_str());
    std::memcpy(name, stored, 13);
    zplat::File out;
    if (!out.open(target, zplat::OpenMode::Write)) {
        dbg_printf("Could not create the file '%s'\n", target.c_str());
        return TlxStatusERR_FILE_ERROR;
    }
    size_t written = std::min<uint32_t>(length, 496);
    if (out.write(sector + 16, written) != written) {
        dbg_printf("tlxGetDbaseFile: fwrite failed %lu", static_cast<unsigned long>(written));
        return TlxStatusERR_FILE_ERROR;
    }
    for (uint32_t sec = first + 1; written < length && sec < end; ++sec) {
        s = dbaseSector(ctx, false, sec, sector, kSectorSize);
        if (s != 0)
            return s;
        size_t n = std::min<size_t>(length - written, kSectorSize);
        if (out.write(sector, n) != n) {
            dbg_printf("tlxGetDbaseFile: fwrite failed %lu", static_cast<unsigned long>(n));
            return TlxStatusERR_FILE_ERROR;
        }
        written += n;
    }
    if (!out.close())
        return TlxStatusERR_FILE_ERROR;
    return closeDBaseFile(ctx);
}

int32_t putDbaseFile(TlxContext& ctx, int32_t flag, const char* path) {
    if (flag != 0)
        return TlxStatusERR_DATABASE;
    if (!path)
        return TlxStatusERR_PARAM;
    zplat::File in;
    if (!in.open(path, zplat::OpenMode::Read)) {
        dbg_printf("Could not open the file '%s'\n", path);
        return TlxStatusERR_FILE_ERROR;
    }
    uint64_t size = 0;
    if (!os_file_size(&in, &size)) {
        dbg_printf("Could not get the file size from the file '%s'\n", path);
        return TlxStatusERR_FILE_ERROR;
    }
    uint32_t first = 0, end = 0;
    int32_t s = openDBaseFile(ctx, &first, &end);
    if (s != 0) {
        dbg_printf("Could not access the database area.\n");
        return s;
    }
    const uint64_t areaBytes = static_cast<uint64_t>(end - first) * kSectorSize;
    if (areaBytes < size) {
        dbg_printf("Not enough space for the selected file.\n");
        dbg_printf("%s is %llu bytes. Database area is %u bytes.\n", path,
                   static_cast<unsigned long long>(size), static_cast<uint32_t>(areaBytes));
        return TlxStatusERR_TOO_SMALL;
    }
    SplitPath parts;
    if (!os_split_path(path, parts))
        return TlxStatusERR_PARAM;
    uint8_t sector[kSectorSize] = {};
    putLe32(sector, static_cast<uint32_t>(size));
    std::string shortName = parts.name.substr(0, 8) + parts.ext.substr(0, 4);
    std::memcpy(sector + 4, shortName.data(), std::min<size_t>(shortName.size(), 12));
    size_t stored = in.read(sector + 16, 496);
    s = dbaseSector(ctx, true, first, sector, kSectorSize);
    if (s != 0) {
        dbg_printf("tlxDiskDBaseSector failed stat=%d\n", s);
        return s;
    }
    for (uint32_t sec = first + 1; sec < end; ++sec) {
        std::memset(sector, 0, sizeof sector);
        size_t n = in.read(sector, kSectorSize);
        if (n == 0)
            break;
        s = dbaseSector(ctx, true, sec, sector, kSectorSize);
        if (s != 0)
            return s;
        stored += n;
    }
    s = dbaseSector(ctx, false, first, sector, kSectorSize);
    if (s != 0) {
        dbg_printf("tlxDiskReadDBaseSector failed stat=%d\n", s);
        return s;
    }
    putLe32(sector, static_cast<uint32_t>(stored));
    s = dbaseSector(ctx, true, first, sector, kSectorSize);
    if (s != 0) {
        dbg_printf("tlxDiskWriteDBaseSector failed stat=%d\n", s);
        return s;
    }
    in.close();
    return closeDBaseFile(ctx);
}

int32_t eraseDbaseFile(TlxContext& ctx, int32_t flag) {
    if (flag != 0)
        return TlxStatusERR_DATABASE;
    uint32_t first = 0, end = 0;
    int32_t s = openDBaseFile(ctx, &first, &end);
    if (s != 0) {
        dbg_printf("Could not access the database area.\n");
        return s;
    }
    uint8_t sector[kSectorSize] = {};
    s = dbaseSector(ctx, true, first, sector, kSectorSize);
    if (s != 0) {
        dbg_printf("tlxDiskDBaseSector failed stat=%d\n", s);
        return s;
    }
    closeDBaseFile(ctx);
    return 0;
}

} // namespace

int32_t readConfig(TlxContext& ctx, void* buffer, size_t size, size_t* length) {
    if (!buffer)
        return TlxStatusERR_PARAM;
    dbg_printf("tlxReadConfig(%i)\n", static_cast<int>(size));
    if (vol().isLogger(ctx))
        return readConfigDevice(ctx, buffer, size, length);
    if (vol().isFileSet(ctx))
        return readConfigDisk(ctx, buffer, size, length);
    return TlxStatusERR_PARAM;
}

} // namespace tlx::fd

using namespace tlx;
using namespace tlx::fd;

extern "C" {

int32_t ZK_STDCALL tlxReadConfig(TlxHandle handle, void* buffer, size_t size, size_t* length) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return readConfig(*context(handle), buffer, size, length);
    });
}

int32_t ZK_STDCALL tlxWriteConfig(TlxHandle handle, const void* buffer, size_t length) {
    return guarded([&] {
        dbg_printf("tlxWriteConfig\n");
        if (!handle || !buffer)
            return TlxStatusERR_PARAM;
        TlxContext& ctx = *context(handle);
        const uint8_t* data = static_cast<const uint8_t*>(buffer);
        if (vol().isLogger(ctx))
            return writeConfigDevice(ctx, data, length);
        if (vol().isFileSet(ctx))
            return writeConfigDisk(ctx, data, length);
        return TlxStatusERR_PARAM;
    });
}

int32_t ZK_STDCALL tlxGetDbaseFile(TlxHandle handle, int32_t flag, const char* folder, char* name) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return getDbaseFile(*context(handle), flag, folder, name);
    });
}

int32_t ZK_STDCALL tlxPutDbaseFile(TlxHandle handle, int32_t flag, const char* path) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return putDbaseFile(*context(handle), flag, path);
    });
}

int32_t ZK_STDCALL tlxEraseDbaseFile(TlxHandle handle, int32_t flag) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return eraseDbaseFile(*context(handle), flag);
    });
}

} // extern "C"
