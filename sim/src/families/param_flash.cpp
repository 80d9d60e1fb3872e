// The parameter memory of the flash devices (drivers zcanl, zcanlr), reached
// through the flash-programming requests on the device's exclusive (or
// programming) path: mode commands guarded by three fixed words, 16-byte
// chunk downloads and uploads at flash addresses, and the download address 42
// that takes one 12-byte parameter record.
//
// The device's flash, kept in param.bin: bytes 0 to 0x3FFF are the parameter
// areas at 0xFF8000 (area 1, where records are stored) and 0xFFA000 (area 2),
// bytes 0x4000 to 0x7FFF the second layout at 0x1000 to 0x4FFF. A record is
// stored at once, appended to area 1 after its older copy was erased.
//
// Statuses answered: 0 done, 1 a command or record the device does not take
// (unknown command, wrong guard words, reserved bytes, type or length), 2 not
// in the mode the request needs (firmware stub, parameter write or erase
// mode, flash erase mode), 3 an address or length outside the flash, 4 the
// record's OEM user has not given its password, 5 area 1 is full.
#include <cstring>

#include "zplat/files.h"
#include "zsim/driver.h"
#include "zsim/machine.h"
#include "zsim/paramstore.h"

namespace zsim {

namespace {

constexpr uint32_t kIoctlCommand = 0x80022404u;
constexpr uint32_t kIoctlDownload = 0x80022408u;
constexpr uint32_t kIoctlUpload = 0x8002240Cu;
constexpr uint32_t kIoctlPassword = 0x80022424u;
constexpr uint32_t kCommandSize = 24;
constexpr uint32_t kChunkSize = 32;
constexpr uint32_t kPasswordSize = 11;
constexpr uint32_t kMaxChunk = 16;

// The guard words the driver requires with every programming command (at
// offsets 16, 12 and 20 of the command).
constexpr uint32_t kGuardFirst = 0x3C5A7E91u;
constexpr uint32_t kGuardSecond = 0xA55AC33Cu;
constexpr uint32_t kGuardThird = 0x0F1E2D4Bu;

constexpr uint32_t kParamAddress = 42;
constexpr uint32_t kAreaBase = 0xFF8000u;
constexpr uint32_t kAreaBytes = 0x2000u;
constexpr uint32_t kAreaEraseAddress[2] = {0xFF9FFEu, 0xFFBFFEu};
constexpr uint32_t kSecondLayoutBase = 0x1000u;
constexpr uint32_t kLayoutBytes = 0x4000u;

enum : uint32_t {
    kDone = 0,
    kRefused = 1,
    kWrongMode = 2,
    kBadAddress = 3,
    kNotAuthorized = 4,
    kFull = 5,
};

enum : uint32_t {
    kCmdFlashErase = 1,
    kCmdStop = 3,
    kCmdParamErase = 10,
    kCmdParamWrite = 11,
    kCmdCancelErase = 12,
    kCmdStartStub = 13,
};

const char* const kFamily = "param-flash";

enum class Mode { None, FlashErase, ParamErase, ParamWrite };

struct FlashSession : HandleData {
    bool stub = false;
    Mode mode = Mode::None;
    int user = -1;
};

std::string loadFlash(RequestContext& ctx) {
    DeviceStore store = ctx.store();
    if (zplat::fileExists(store.path("param.bin")))
        return store.readParamMemory();
    std::string flash(ctx.device->paramBytes, '\xFF');
    size_t area = std::min<size_t>(kAreaBytes, flash.size());
    flash.replace(0, area, factoryParamArea(*ctx.device, area));
    return flash;
}

// The offset in param.bin of a flash range; -1 when it is not in the flash.
int64_t flashOffset(const RequestContext& ctx, uint32_t address, uint32_t length) {
    uint64_t end = uint64_t(address) + length;
    int64_t offset = -1;
    if (address >= kAreaBase && end <= kAreaBase + kLayoutBytes)
        offset = address - kAreaBase;
    else if (address >= kSecondLayoutBase && end <= kSecondLayoutBase + kLayoutBytes)
        offset = kLayoutBytes + (address - kSecondLayoutBase);
    if (offset < 0 || uint64_t(offset) + length > ctx.device->paramBytes)
        return -1;
    return offset;
}

uint32_t dataLength(uint32_t type) {
    switch (type) {
    case 124:
    case 125:
        return 4;
    case 127:
    case 128:
    case 130:
    case 132:
    case 133:
    case 137:
    case 138:
        return 1;
    case 129:
    case 139:
        return 8;
    case 140:
    case 142:
        return 2;
    case 134:
    case 135:
    case 136:
    case 143:
    case 144:
        return 0; // up to 8
    default:
        return 0xFF;
    }
}

// Whether the device takes this record (length 0: an erase).
bool recordValid(uint8_t type, uint8_t length, uint16_t oem) {
    if (type == 1)
        return oem >= 100 && oem <= 200;
    if (type >= 2 && type <= 28)
        return oem == kChannelNameUser;
    if (type == kParamTypeUser)
        return length == 8;
    uint32_t n = dataLength(type);
    if (n == 0xFF)
        return false;
    return length == 0 || n == 0 || length == n;
}

bool handleCommand(RequestContext& ctx) {
    auto& s = ctx.handle.dataFor<FlashSession>(kFamily);
    uint32_t command = ctx.inWord(4);
    uint32_t first = ctx.inWord(16), second = ctx.inWord(12), third = ctx.inWord(20);
    bool guarded = first == kGuardFirst && second == kGuardSecond && third == kGuardThird;
    uint32_t status = kDone;
    if (ctx.inWord(8) != 0) {
        status = kRefused;
    } else if (command == kCmdStop) {
        if (first || second || third) {
            status = kRefused;
        } else {
            s.stub = false;
            s.mode = Mode::None;
            s.user = -1;
        }
    } else if (!guarded) {
        status = kRefused;
    } else {
        switch (command) {
        case kCmdStartStub:
            s.stub = true;
            s.mode = Mode::None;
            break;
        case kCmdFlashErase:
        case kCmdParamErase:
        case kCmdParamWrite:
            if (!s.stub)
                status = kWrongMode;
            else
                s.mode = command == kCmdFlashErase   ? Mode::FlashErase
                         : command == kCmdParamErase ? Mode::ParamErase
                                                     : Mode::ParamWrite;
            break;
        case kCmdCancelErase:
            if (s.mode == Mode::FlashErase || s.mode == Mode::ParamErase)
                s.mode = Mode::None;
            else
                status = kWrongMode;
            break;
        default:
            status = kRefused;
        }
    }
    ctx.putWord(0, status);
    return true;
}

uint32_t storeRecord(RequestContext& ctx, FlashSession& s, const uint8_t* r) {
    uint8_t type = r[0], length = r[1];
    uint16_t oem = static_cast<uint16_t>(r[2] | r[3] << 8);
    if (length > 8 || type == 0 || !recordValid(type, length, oem))
        return kRefused;
    for (size_t i = 4 + length; i < 12; ++i) {
        if (r[i] != 0)
            return kRefused;
    }
    if (!s.stub || s.mode != (length ? Mode::ParamWrite : Mode::ParamErase))
        return kWrongMode;
    if (s.user != static_cast<int>(oem))
        return kNotAuthorized;
    std::string flash = loadFlash(ctx);
    ParamArea area(flash.substr(0, kAreaBytes));
    if (type == kParamTypeUser) {
        // Stored under the new user, with its creator; a user is made or
        // changed by its creator or by itself, the factory's users never.
        uint16_t user = static_cast<uint16_t>(r[4] | r[5] << 8);
        if (user == 0 || user == 0xFFFF)
            return kRefused;
        if (auto e = area.find(kParamTypeUser, user); e && e->data.size() == 8) {
            uint16_t creator = static_cast<uint16_t>(static_cast<uint8_t>(e->data[0]) |
                                                     static_cast<uint8_t>(e->data[1]) << 8);
            if (creator == 0 || (creator != oem && user != oem))
                return kNotAuthorized;
        }
        std::string record =
            paramUserData(oem, std::string(reinterpret_cast<const char*>(r + 6), 6));
        area.erase(kParamTypeUser, user);
        if (!area.append(kParamTypeUser, user, record))
            return kFull;
    } else if (length == 0) {
        area.erase(type, oem);
    } else {
        area.erase(type, oem);
        if (!area.append(type, oem, std::string(reinterpret_cast<const char*>(r + 4), length)))
            return kFull;
    }
    flash.replace(0, kAreaBytes, area.bytes());
    if (!ctx.store().writeParamMemory(flash))
        return kRefused;
    return kDone;
}

bool handleDownload(RequestContext& ctx) {
    auto& s = ctx.handle.dataFor<FlashSession>(kFamily);
    uint32_t address = ctx.inWord(8), length = ctx.inWord(12);
    const auto* data = reinterpret_cast<const uint8_t*>(ctx.in.data()) + 16;
    uint32_t status = kDone;
    if (ctx.inWord(4) != 0 || length > kMaxChunk) {
        status = kRefused;
    } else if (address == kParamAddress) {
        status = length == 12 ? storeRecord(ctx, s, data) : kRefused;
    } else if (address == kAreaEraseAddress[0] || address == kAreaEraseAddress[1]) {
        if (length != 0) {
            status = kRefused;
        } else if (!s.stub || s.mode != Mode::FlashErase) {
            status = kWrongMode;
        } else {
            std::string flash = loadFlash(ctx);
            size_t at = address == kAreaEraseAddress[0] ? 0 : kAreaBytes;
            if (at + kAreaBytes <= flash.size())
                std::memset(flash.data() + at, 0xFF, kAreaBytes);
            if (!ctx.store().writeParamMemory(flash))
                status = kRefused;
        }
    } else {
        // Firmware images are not simulated: the stub takes no other address.
        status = kBadAddress;
    }
    ctx.putWord(0, status);
    return true;
}

bool handleUpload(RequestContext& ctx) {
    uint32_t address = ctx.inWord(8), length = ctx.inWord(12);
    uint32_t status = kDone;
    std::memset(ctx.out + 16, 0, kMaxChunk);
    if (ctx.inWord(4) != 0 || length > kMaxChunk) {
        status = kRefused;
    } else {
        int64_t offset = flashOffset(ctx, address, length);
        if (offset < 0) {
            status = kBadAddress;
        } else {
            std::string flash = loadFlash(ctx);
            std::memcpy(ctx.out + 16, flash.data() + offset, length);
        }
    }
    ctx.putWord(0, status);
    return true;
}

bool handlePassword(RequestContext& ctx) {
    auto& s = ctx.handle.dataFor<FlashSession>(kFamily);
    const auto* in = reinterpret_cast<const uint8_t*>(ctx.in.data());
    uint16_t status = kDone;
    if (in[0] || in[1] || in[10]) {
        status = kRefused;
    } else {
        uint16_t oem = static_cast<uint16_t>(in[2] | in[3] << 8);
        ParamArea area(loadFlash(ctx).substr(0, kAreaBytes));
        auto password = paramUserPassword(area, oem);
        if (password && *password == ctx.in.substr(4, 6)) {
            s.user = oem;
        } else {
            s.user = -1;
            status = kNotAuthorized;
        }
    }
    ctx.out[0] = static_cast<uint8_t>(status);
    ctx.out[1] = 0;
    return true;
}

// Blanks a secret in the logged copy of a request.
void blank(std::string& in, size_t at, size_t n) {
    for (size_t i = at; i < at + n && i < in.size(); ++i)
        in[i] = '*';
}

uint32_t wordAt(const std::string& in, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(in[at]) |
                                 static_cast<uint8_t>(in[at + 1]) << 8 |
                                 static_cast<uint8_t>(in[at + 2]) << 16 |
                                 static_cast<uint32_t>(static_cast<uint8_t>(in[at + 3])) << 24);
}

RequestSpec request(uint32_t code, const char* name, uint32_t size,
                    std::function<bool(RequestContext&)> handler) {
    RequestSpec r;
    r.code = code;
    r.name = name;
    r.inSize = r.outSize = size;
    r.paths = kPathParam;
    r.handler = std::move(handler);
    return r;
}

} // namespace

void registerParamRecordFamily(DriverRegistry& registry); // param_records.cpp

void registerParamFlashFamily(DriverRegistry& registry) {
    DriverFamily f;
    f.name = kFamily;
    f.drivers = {"zcanl", "zcanlr"};
    f.requests.push_back(request(kIoctlCommand, "FlashCommand", kCommandSize, handleCommand));
    RequestSpec download =
        request(kIoctlDownload, "FlashChunk download", kChunkSize, handleDownload);
    // A user record written to the parameter area carries the new user's password.
    download.redactLog = [](std::string& in) {
        if (in.size() >= 28 && wordAt(in, 8) == kParamAddress &&
            static_cast<uint8_t>(in[16]) == kParamTypeUser)
            blank(in, 16 + 4 + 2, 6);
    };
    f.requests.push_back(std::move(download));
    f.requests.push_back(request(kIoctlUpload, "FlashChunk upload", kChunkSize, handleUpload));
    RequestSpec password = request(kIoctlPassword, "PasswordRequest", kPasswordSize, handlePassword);
    password.redactLog = [](std::string& in) { blank(in, 4, 6); };
    f.requests.push_back(std::move(password));
    registry.add(std::move(f));
}

void registerParamFamilies(DriverRegistry& registry) {
    registerParamRecordFamily(registry);
    registerParamFlashFamily(registry);
}

} // namespace zsim
