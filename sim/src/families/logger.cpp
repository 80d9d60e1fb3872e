// The logger requests of the zcany driver, answered on a logger's channel
// paths (the logger libraries use \\.\zcany<card>a.1): logger commands that
// read and that change the logger, sector read, write and erase, configuration
// mode, multi-sector reads and the LEDs. The logger's SD card is the device's
// volume image: its data sectors first (what the volume layer sees as logical
// sectors, from 0), then the configuration area and the database area, which
// are reached with physical sector numbers.
//
// Like the driver, the family is strict: every request's code, size,
// sub-command, payload length, time-out and the words that must be zero are
// checked, and anything else fails with ERROR_INVALID_PARAMETER.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

#include "zplat/clock.h"
#include "zplat/files.h"
#include "zsim/driver.h"
#include "zsim/machine.h"

namespace zsim {

namespace {

constexpr uint32_t kIoctlCommandGet = 0x80022428;
constexpr uint32_t kIoctlCommandSet = 0x8002242C;
constexpr uint32_t kIoctlSector = 0x80022430;
constexpr uint32_t kIoctlConfigMode = 0x80022434;
constexpr uint32_t kIoctlMultiRead = 0x80022438;
constexpr uint32_t kIoctlLed = 0x80002860;
constexpr uint32_t kCommandSize = 1024;
constexpr uint32_t kSectorRequestSize = 536;
constexpr uint32_t kConfigModeSize = 44;
constexpr uint32_t kMultiReadSize = 8216;
constexpr uint32_t kLedSize = 8;
constexpr uint32_t kSector = 512;
constexpr uint32_t kPayload = 24; // of a logger command
constexpr uint32_t kFormatTimeout = 180000;
// Driver statuses of a sector or multi-sector request; 3 and above are errors.
constexpr uint32_t kSectorOk = 0;
constexpr uint32_t kSectorOutOfRange = 3;
constexpr uint32_t kCommandFailed = 3; // reply word of a failed command

// The sectors of a logger's image.
struct Geometry {
    uint32_t total = 0;
    uint32_t dataSectors = 0; // the volume: logical sectors 0 .. dataSectors - 1
    uint32_t configFirst = 0, configEnd = 0;
    uint32_t databaseFirst = 0, databaseEnd = 0;
};

Geometry geometryOf(const DeviceDesc& d) {
    Geometry g;
    g.total = static_cast<uint32_t>(d.volumeBytes / kSector);
    const uint32_t area = std::max<uint32_t>(8, g.total / 16);
    g.dataSectors = g.total > 2 * area ? g.total - 2 * area : 0;
    g.configFirst = g.dataSectors;
    g.configEnd = g.configFirst + area;
    g.databaseFirst = g.configEnd;
    g.databaseEnd = g.databaseFirst + area;
    return g;
}

uint32_t word(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putWord(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void putHalf(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

bool allZero(const uint8_t* p, size_t n) {
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

// The CRC-16 a logger keeps in bytes 510..511 of every volume sector.
void stampCrc(uint8_t* sector) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < 510; ++i) {
        crc ^= sector[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
    }
    putHalf(sector + 510, crc);
}

// The image file of the device, sector by sector.
class Image {
  public:
    explicit Image(RequestContext& ctx) : path_(ctx.store().volumePath()) {}
    bool read(uint32_t first, uint32_t count, uint8_t* out) {
        zplat::File f;
        if (!f.open(path_, zplat::OpenMode::Read) || !f.seek(int64_t(first) * kSector))
            return false;
        const size_t want = size_t(count) * kSector;
        size_t got = 0;
        while (got < want) {
            size_t n = f.read(out + got, want - got);
            if (n == 0)
                break;
            got += n;
        }
        std::memset(out + got, 0, want - got);
        return true;
    }
    bool write(uint32_t first, uint32_t count, const uint8_t* data) {
        zplat::File f;
        if (!f.open(path_, zplat::OpenMode::Update) || !f.seek(int64_t(first) * kSector))
            return false;
        const size_t n = size_t(count) * kSector;
        return f.write(data, n) == n && f.close();
    }
    bool zero(uint32_t first, uint32_t count) {
        std::string zeros(64 * kSector, '\0');
        while (count > 0) {
            uint32_t n = std::min<uint32_t>(count, 64);
            if (!write(first, n, reinterpret_cast<const uint8_t*>(zeros.data())))
                return false;
            first += n;
            count -= n;
        }
        return true;
    }

  private:
    std::string path_;
};

// What the family keeps of a logger beside the device state: whether the
// configuration mode is on and how many mode requests it has had.
struct LoggerState {
    uint32_t configMode = 0;
    uint32_t configRequests = 0;
};

LoggerState loadState(RequestContext& ctx) {
    LoggerState s;
    std::string text;
    if (!zplat::readFile(ctx.store().path("logger.txt"), text))
        return s;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string line =
            text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        size_t eq = line.find(" = ");
        if (eq == std::string::npos)
            continue;
        uint32_t value = static_cast<uint32_t>(std::strtoul(line.c_str() + eq + 3, nullptr, 10));
        std::string key = line.substr(0, eq);
        if (key == "config_mode")
            s.configMode = value;
        else if (key == "config_requests")
            s.configRequests = value;
    }
    return s;
}

bool saveState(RequestContext& ctx, const LoggerState& s) {
    DeviceStore store = ctx.store();
    if (!zplat::makeDirectories(store.folder()))
        return false;
    return zplat::writeFileAtomic(store.path("logger.txt"),
                                  "config_mode = " + std::to_string(s.configMode) +
                                      "\nconfig_requests = " + std::to_string(s.configRequests) +
                                      "\n");
}

int64_t unixNow() {
    // Days from the civil date (proleptic Gregorian), for the host's UTC.
    const zplat::UtcTime t = zplat::utcNow();
    int y = t.year - (t.month <= 2);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (t.month + (t.month > 2 ? -3 : 9)) + 2) / 5 + t.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = int64_t(era) * 146097 + doe - 719468;
    return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// The volume data block's version word a logger of this firmware writes: a
// plain 3 for a firmware major above 3 (the older generation), else 5.0.
uint16_t volumeVersion(const DeviceDesc& d) {
    return d.firmware[0] > 3 ? 3 : 0x0500;
}

// A fresh volume of one track: its data block and two clean control blocks.
bool writeFreshVolume(Image& image, const DeviceDesc& d, const Geometry& g) {
    uint8_t s[kSector] = {};
    putHalf(s, volumeVersion(d));
    putWord(s + 8, 0xEA1DADDE);
    putWord(s + 12, g.dataSectors);
    putHalf(s + 16, 1);
    stampCrc(s);
    if (!image.write(0, 1, s))
        return false;
    std::memset(s, 0, sizeof s);
    putWord(s + 12, 8);
    stampCrc(s);
    return image.write(1, 1, s) && image.write(2, 1, s);
}

// Clears the recordings: every track's control blocks become clean. A volume
// without a valid data block gets a fresh one.
bool clearVolume(Image& image, const DeviceDesc& d, const Geometry& g) {
    uint8_t vdb[kSector];
    if (!image.read(0, 1, vdb))
        return false;
    if (word(vdb + 8) != 0xEA1DADDE)
        return writeFreshVolume(image, d, g);
    const uint16_t version = static_cast<uint16_t>(vdb[0] | vdb[1] << 8);
    const bool multi = version == 4 || (version >> 8) == 4;
    const uint32_t tracks = multi ? std::min<uint32_t>(vdb[20] | vdb[21] << 8, 50) : 1;
    for (uint32_t t = 0; t < tracks; ++t) {
        const uint32_t start = multi ? word(vdb + 22 + 8 * t) : 0;
        if (start + 2 >= g.dataSectors)
            continue;
        uint8_t s[kSector] = {};
        putWord(s, start);
        putWord(s + 12, start + 8);
        stampCrc(s);
        if (!image.write(start + 1, 1, s) || !image.write(start + 2, 1, s))
            return false;
    }
    return true;
}

// The bytes of a command's payload the request may use: what lies beyond
// must be zero, as the caller zero-fills the record.
uint32_t requestBytes(uint32_t sub) {
    switch (sub) {
    case 10:
    case 12:
        return 13;
    case 15:
        return 4;
    default:
        return 0;
    }
}

// The payload length and time-out each sub-command is sent with; false for a
// sub-command the code does not serve.
bool commandShape(bool set, uint32_t sub, uint32_t length, uint32_t timeout) {
    auto is = [&](bool wantSet, uint32_t wantTimeout, std::initializer_list<uint32_t> lengths) {
        return set == wantSet && timeout == wantTimeout &&
               std::find(lengths.begin(), lengths.end(), length) != lengths.end();
    };
    switch (sub) {
    case 1:
    case 2:
    case 3:
    case 16:
        return is(false, 0, {0});
    case 13:
        return is(false, 0, {0, 20});
    case 14:
        return is(false, 0, {8});
    case 15:
        return is(true, 0, {4});
    case 10:
    case 12:
        return is(true, kFormatTimeout, {20});
    default:
        return false;
    }
}

bool command(RequestContext& ctx, bool set) {
    if (!ctx.device->logger)
        return ctx.fail(kWinInvalidFunction);
    uint8_t* c = ctx.out;
    const uint32_t sub = word(c), length = word(c + 16), timeout = word(c + 20);
    if (!allZero(c + 4, 12) || !commandShape(set, sub, length, timeout) ||
        !allZero(c + kPayload + requestBytes(sub), kCommandSize - kPayload - requestBytes(sub)))
        return ctx.fail(kWinInvalidParameter);
    if (sub == 10 || sub == 12) {
        const uint8_t mode = c[kPayload + 12];
        if ((sub == 10 && mode != 0x10 && mode != 0x20) || (sub == 12 && mode != 0x10))
            return ctx.fail(kWinInvalidParameter);
    }
    const DeviceDesc& d = *ctx.device;
    const Geometry g = geometryOf(d);
    uint8_t* p = c + kPayload;
    uint8_t request[4];
    std::memcpy(request, p, 4);
    std::memset(p, 0, kCommandSize - kPayload);
    DeviceStore store = ctx.store();
    bool ok = true;
    switch (sub) {
    case 1: // file-system information
        putHalf(p, kSector);
        putHalf(p + 2, 2);
        putHalf(p + 4, 64);
        putHalf(p + 6, 1);
        putWord(p + 8, g.total);
        putWord(p + 12, g.dataSectors);
        break;
    case 2: // card identification, first half
        p[0] = 0x10;
        std::memcpy(p + 1, "ZSIM", 4);
        putWord(p + 4, 0x1B);
        std::memcpy(p + 8, "SIMCARD 01", 10);
        putHalf(p + 18, 0x0123);
        break;
    case 3: // card identification, second half
        putWord(p, d.serial);
        p[4] = 1;
        p[5] = 2;
        p[6] = 3;
        p[7] = 4;
        putHalf(p + 10, kSector);
        putHalf(p + 12, kSector);
        putHalf(p + 14, 50);
        putWord(p + 16, static_cast<uint32_t>(d.volumeBytes));
        break;
    case 13: { // status: disk present, mode, kelvin sensor at 25 degrees
        p[0] = 1;
        p[1] = loadState(ctx).configMode ? 1 : 0;
        p[3] = 3;
        putHalf(p + 4, 0x0005);
        putHalf(p + 6, 298);
        p[8] = static_cast<uint8_t>(d.firmware[0]);
        putHalf(p + 12, (d.hwVersion[0] << 8) | (d.hwVersion[1] & 0xFF));
        break;
    }
    case 14:
        putWord(p, static_cast<uint32_t>(unixNow() + store.load().rtcOffset));
        break;
    case 15: {
        DeviceState st = store.load();
        st.rtcOffset = int64_t(word(request)) - unixNow();
        ok = store.save(st);
        break;
    }
    case 16:
        putWord(p + 4, g.configFirst);
        putWord(p + 8, g.configEnd);
        putWord(p + 12, g.databaseFirst);
        putWord(p + 16, g.databaseEnd);
        break;
    case 10: { // low-level format: the card erased, then a fresh volume
        Image image(ctx);
        ok = image.zero(0, g.dataSectors) && writeFreshVolume(image, d, g);
        break;
    }
    case 12: {
        Image image(ctx);
        ok = clearVolume(image, d, g);
        break;
    }
    }
    if (!ok) {
        // The card could not be written: the command failed with a file error.
        putWord(c + 4, kCommandFailed);
        putWord(c + 8, 7);
    }
    return true;
}

bool sector(RequestContext& ctx) {
    if (!ctx.device->logger)
        return ctx.fail(kWinInvalidFunction);
    uint8_t* r = ctx.out;
    const uint32_t sub = word(r), n = word(r + 4), count = word(r + 8);
    if (sub < 4 || sub > 9 || word(r + 524) != 0 || word(r + 528) != 0 || word(r + 532) != 0)
        return ctx.fail(kWinInvalidParameter);
    const bool erase = sub == 6 || sub == 9;
    if ((!erase && count != 1) || (erase && count == 0))
        return ctx.fail(kWinInvalidParameter);
    const Geometry g = geometryOf(*ctx.device);
    const bool logical = sub >= 7;
    const uint32_t limit = logical ? g.dataSectors : g.total;
    if (n >= limit || count > limit - n) {
        putWord(r + 528, kSectorOutOfRange);
        return true;
    }
    Image image(ctx);
    bool ok = true;
    if (sub == 4 || sub == 7) {
        ok = image.read(n, 1, r + 12);
    } else if (sub == 5 || sub == 8) {
        // The logger keeps the CRC of its volume sectors itself.
        if (logical)
            stampCrc(r + 12);
        ok = image.write(n, 1, r + 12);
    } else {
        ok = image.zero(n, count);
    }
    putWord(r + 528, ok ? kSectorOk : 7);
    return true;
}

bool configMode(RequestContext& ctx) {
    if (!ctx.device->logger)
        return ctx.fail(kWinInvalidFunction);
    const uint32_t mode = word(ctx.out);
    if ((mode != 0 && mode != 16) || !allZero(ctx.out + 4, kConfigModeSize - 4))
        return ctx.fail(kWinInvalidParameter);
    LoggerState s = loadState(ctx);
    s.configMode = mode;
    ++s.configRequests;
    if (!saveState(ctx, s))
        return ctx.fail(kWinGenFailure);
    return true;
}

bool multiRead(RequestContext& ctx) {
    if (!ctx.device->logger)
        return ctx.fail(kWinInvalidFunction);
    uint8_t* r = ctx.out;
    const uint32_t first = word(r + 4), count = word(r + 8);
    if (word(r) != 18 || count == 0 || count > 16 || word(r + 12) != 0 || word(r + 16) != 0 ||
        word(r + 20) != 0)
        return ctx.fail(kWinInvalidParameter);
    const Geometry g = geometryOf(*ctx.device);
    if (first >= g.dataSectors || count > g.dataSectors - first) {
        putWord(r + 16, kSectorOutOfRange);
        return true;
    }
    Image image(ctx);
    std::memset(r + 24, 0, kMultiReadSize - 24);
    putWord(r + 16, image.read(first, count, r + 24) ? kSectorOk : 7);
    return true;
}

bool led(RequestContext& ctx) {
    if (!ctx.device->logger)
        return ctx.fail(kWinInvalidFunction);
    const uint32_t state = word(ctx.out);
    if (state > 1)
        return ctx.fail(kWinInvalidParameter);
    DeviceStore store = ctx.store();
    DeviceState st = store.load();
    st.leds = state;
    if (!store.save(st))
        return ctx.fail(kWinGenFailure);
    return true;
}

RequestSpec spec(uint32_t code, const char* name, uint32_t size,
                 std::function<bool(RequestContext&)> handler) {
    RequestSpec r;
    r.code = code;
    r.name = name;
    r.inSize = r.outSize = size;
    r.paths = kPathChannelInstance;
    r.handler = std::move(handler);
    return r;
}

} // namespace

void registerLoggerFamily(DriverRegistry& registry) {
    DriverFamily f;
    f.name = "logger";
    f.drivers = {"zcany"};
    f.requests.push_back(spec(kIoctlCommandGet, "TlxCommand get", kCommandSize,
                              [](RequestContext& ctx) { return command(ctx, false); }));
    f.requests.push_back(spec(kIoctlCommandSet, "TlxCommand set", kCommandSize,
                              [](RequestContext& ctx) { return command(ctx, true); }));
    f.requests.push_back(spec(kIoctlSector, "TlxSectorRequest", kSectorRequestSize, sector));
    f.requests.push_back(
        spec(kIoctlConfigMode, "ZCANY_IOCTL_TLX_CONFIG_MODE", kConfigModeSize, configMode));
    f.requests.push_back(spec(kIoctlMultiRead, "TlxMultiReadRequest", kMultiReadSize, multiRead));
    f.requests.push_back(spec(kIoctlLed, "TlxLedRequest", kLedSize, led));
    registry.add(std::move(f));
}

} // namespace zsim
