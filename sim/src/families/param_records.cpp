// The parameter memory of the record devices (drivers zcany, zcanyr, zcanf):
// typed records read, written and erased one at a time on the device's
// exclusive (or programming) path. Writes and erases need an open session
// and the password of the record's OEM user; they are staged and reach the
// memory only when the session is committed, so ending a session (or closing
// the handle) without a commit leaves the memory as it was.
//
// Statuses answered in the records: 0 done, 1 a request the device does not
// take (sub-command, type, length, reserved bytes), 2 no such record, 3 no
// session open, 4 the OEM user has not given its password, 5 the memory is
// full. A read of a user's records before its password fails the request
// itself (access denied). Passwords (type 123) are never read back.
#include <cstring>

#include "zplat/files.h"
#include "zsim/driver.h"
#include "zsim/machine.h"
#include "zsim/paramstore.h"

namespace zsim {

namespace {

constexpr uint32_t kIoctlSession = 0x8002240Cu;
constexpr uint32_t kIoctlRead = 0x80022410u;
constexpr uint32_t kIoctlWrite = 0x80022414u;
constexpr uint32_t kIoctlErase = 0x80022418u;
constexpr uint32_t kIoctlPassword = 0x80022424u;
constexpr uint32_t kSessionSize = 8;
constexpr uint32_t kPasswordSize = 28;
constexpr uint32_t kParamSize = 40;
constexpr uint32_t kDataBytes = 24;

enum : uint32_t {
    kDone = 0,
    kRefused = 1,
    kNotFound = 2,
    kNoSession = 3,
    kNotAuthorized = 4,
    kFull = 5,
};

const char* const kFamily = "param-records";

struct StagedOp {
    bool erase = false;
    uint8_t type = 0;
    uint16_t oem = 0;
    std::string data;
};

struct RecordSession : HandleData {
    bool open = false;
    int user = -1; // the OEM user whose password was given last
    std::vector<StagedOp> staged;
};

// The exact length of each production value; 0: up to 8 characters.
int productionLength(uint32_t type) {
    switch (type) {
    case 124:
    case 125:
    case 148:
        return 4;
    case 127:
    case 128:
    case 130:
    case 132:
    case 133:
    case 137:
    case 138:
    case 141:
    case 144:
    case 145:
    case 146:
    case 147:
        return 1;
    case 129:
    case 143:
        return 8;
    case 134:
    case 135:
    case 136:
        return 0;
    case 140:
        return 2;
    default:
        return -1;
    }
}

bool isChannelName(uint32_t type) {
    return type >= 2 && type <= 19;
}

ParamArea committed(RequestContext& ctx) {
    DeviceStore store = ctx.store();
    if (!zplat::fileExists(store.path("param.bin")))
        return ParamArea(factoryParamArea(*ctx.device, ctx.device->paramBytes));
    return ParamArea(store.readParamMemory());
}

// Applies one operation to the area, compacting it when the record does not
// fit; false when it does not fit even then.
bool apply(ParamArea& area, const StagedOp& op) {
    if (op.erase) {
        area.erase(op.type, op.oem);
        return true;
    }
    if (op.type == kParamTypeUser) {
        uint16_t user = static_cast<uint16_t>(static_cast<uint8_t>(op.data[0]) |
                                              static_cast<uint8_t>(op.data[1]) << 8);
        std::string record = paramUserData(op.oem, std::string_view(op.data).substr(2));
        ParamArea before = area;
        area.erase(kParamTypeUser, user);
        if (area.append(kParamTypeUser, user, record))
            return true;
        area.compact();
        if (area.append(kParamTypeUser, user, record))
            return true;
        area = before;
        return false;
    }
    ParamArea before = area;
    area.erase(op.type, op.oem);
    if (area.append(op.type, op.oem, op.data))
        return true;
    area.compact();
    if (area.append(op.type, op.oem, op.data))
        return true;
    area = before;
    return false;
}

// What the memory holds with the session's staged operations applied.
ParamArea pending(RequestContext& ctx, const RecordSession& s) {
    ParamArea area = committed(ctx);
    for (const StagedOp& op : s.staged)
        apply(area, op);
    return area;
}

void answer(RequestContext& ctx, uint32_t status) {
    ctx.putWord(0, status);
}

struct ParamFields {
    uint32_t oem = 0;
    uint32_t type = 0;
    uint32_t length = 0;
    std::string data; // the 24 bytes
};

// The fields of a parameter request; false when a reserved part is not zero.
bool readFields(const RequestContext& ctx, ParamFields* f) {
    f->oem = ctx.inWord(4);
    f->type = ctx.inWord(8);
    f->length = ctx.inWord(12);
    f->data.assign(ctx.in.substr(16, kDataBytes));
    if (f->oem > 0xFFFF || f->type > 0xFF || f->length > kDataBytes)
        return false;
    for (size_t i = f->length; i < kDataBytes; ++i) {
        if (f->data[i] != '\0')
            return false;
    }
    return true;
}

bool handleSession(RequestContext& ctx) {
    auto& s = ctx.handle.dataFor<RecordSession>(kFamily);
    uint32_t status = kDone;
    switch (ctx.inWord(0)) {
    case 2:
        if (s.open) {
            status = kRefused;
            break;
        }
        s.open = true;
        s.staged.clear();
        break;
    case 4:
        if (!s.open) {
            status = kNoSession;
            break;
        }
        if (!s.staged.empty()) {
            ParamArea area = pending(ctx, s);
            if (!ctx.store().writeParamMemory(area.bytes()))
                return ctx.fail(kWinGenFailure);
            s.staged.clear();
        }
        break;
    case 5:
        if (!s.open)
            status = kNoSession;
        s.open = false;
        s.staged.clear();
        break;
    default:
        status = kRefused;
    }
    ctx.putWord(4, status);
    return true;
}

bool handlePassword(RequestContext& ctx) {
    auto& s = ctx.handle.dataFor<RecordSession>(kFamily);
    uint32_t oem = ctx.inWord(8);
    bool reservedZero = ctx.inWord(0) == 0 && ctx.inWord(4) == 0 && oem <= 0xFFFF;
    for (size_t i = 18; i < kPasswordSize; ++i)
        reservedZero = reservedZero && ctx.in[i] == '\0';
    if (!reservedZero) {
        answer(ctx, kRefused);
        return true;
    }
    auto password = paramUserPassword(pending(ctx, s), static_cast<uint16_t>(oem));
    if (password && *password == ctx.in.substr(12, 6)) {
        s.user = static_cast<int>(oem);
        answer(ctx, kDone);
    } else {
        s.user = -1;
        answer(ctx, kNotAuthorized);
    }
    return true;
}

// Whether the device takes a write (or, with erase, an erase) of this record.
uint32_t checkRecord(const ParamFields& f, bool erase) {
    if (f.type == 1) {
        if (f.oem < 100 || f.oem > 200 || (!erase && f.length > 8))
            return kRefused;
    } else if (isChannelName(f.type)) {
        if (f.oem != kChannelNameUser)
            return kRefused;
    } else if (f.type == kParamTypeUser) {
        if (erase || f.length != 8)
            return kRefused;
    } else {
        int n = productionLength(f.type);
        if (n < 0 || (!erase && n > 0 && f.length != static_cast<uint32_t>(n)) ||
            (!erase && n == 0 && f.length > 8))
            return kRefused;
    }
    if (erase ? f.length != 0 : f.length == 0)
        return kRefused;
    return kDone;
}

bool handleWrite(RequestContext& ctx, bool erase) {
    auto& s = ctx.handle.dataFor<RecordSession>(kFamily);
    ParamFields f;
    uint32_t status = readFields(ctx, &f) ? checkRecord(f, erase) : kRefused;
    if (status == kDone && !s.open)
        status = kNoSession;
    if (status == kDone && s.user != static_cast<int>(f.oem))
        status = kNotAuthorized;
    StagedOp op;
    op.erase = erase;
    op.type = static_cast<uint8_t>(f.type);
    op.oem = static_cast<uint16_t>(f.oem);
    op.data = f.data.substr(0, f.length);
    if (status == kDone && op.type == kParamTypeUser) {
        // A user is made or changed by its creator or by itself; the
        // factory's users stay as they are.
        uint16_t user = static_cast<uint16_t>(static_cast<uint8_t>(op.data[0]) |
                                              static_cast<uint8_t>(op.data[1]) << 8);
        auto existing = pending(ctx, s).find(kParamTypeUser, user);
        if (user == 0 || user == 0xFFFF)
            status = kRefused;
        else if (existing && existing->data.size() == 8) {
            uint16_t creator = static_cast<uint16_t>(static_cast<uint8_t>(existing->data[0]) |
                                                     static_cast<uint8_t>(existing->data[1]) << 8);
            if (creator == 0 || (creator != op.oem && user != op.oem))
                status = kNotAuthorized;
        }
    }
    if (status == kDone) {
        ParamArea area = pending(ctx, s);
        if (apply(area, op))
            s.staged.push_back(std::move(op));
        else
            status = kFull;
    }
    answer(ctx, status);
    return true;
}

bool handleRead(RequestContext& ctx) {
    auto& s = ctx.handle.dataFor<RecordSession>(kFamily);
    ParamFields f;
    uint32_t status = readFields(ctx, &f) && f.length > 0 ? kDone : kRefused;
    if (status == kDone && f.type == kParamTypeUser)
        status = kRefused;
    bool production = productionLength(f.type) >= 0;
    if (status == kDone && !production && s.user != static_cast<int>(f.oem))
        return ctx.fail(kWinAccessDenied);
    std::memset(ctx.out + 12, 0, 4 + kDataBytes);
    if (status == kDone) {
        auto e = pending(ctx, s).find(static_cast<uint8_t>(f.type), static_cast<uint16_t>(f.oem));
        if (e && e->data.size() <= kDataBytes) {
            ctx.putWord(12, static_cast<uint32_t>(e->data.size()));
            std::memcpy(ctx.out + 16, e->data.data(), e->data.size());
        } else {
            status = kNotFound;
        }
    }
    answer(ctx, status);
    return true;
}

// Blanks a secret in the logged copy of a request.
void blank(std::string& in, size_t at, size_t n) {
    for (size_t i = at; i < at + n && i < in.size(); ++i)
        in[i] = '*';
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

void registerParamRecordFamily(DriverRegistry& registry) {
    DriverFamily f;
    f.name = kFamily;
    f.drivers = {"zcany", "zcanyr", "zcanf"};
    f.requests.push_back(
        request(kIoctlSession, "ParamSessionRequest", kSessionSize, handleSession));
    RequestSpec password = request(kIoctlPassword, "PasswordRequest", kPasswordSize, handlePassword);
    password.redactLog = [](std::string& in) { blank(in, 12, 6); };
    f.requests.push_back(std::move(password));
    f.requests.push_back(request(kIoctlRead, "ParamRequest read", kParamSize, handleRead));
    RequestSpec write = request(kIoctlWrite, "ParamRequest write", kParamSize,
                                 [](RequestContext& ctx) { return handleWrite(ctx, false); });
    // A user record carries the new user's password after its creator.
    write.redactLog = [](std::string& in) {
        if (in.size() >= 24 && static_cast<uint8_t>(in[8]) == kParamTypeUser)
            blank(in, 16 + 2, 6);
    };
    f.requests.push_back(std::move(write));
    f.requests.push_back(request(kIoctlErase, "ParamRequest erase", kParamSize,
                                 [](RequestContext& ctx) { return handleWrite(ctx, true); }));
    registry.add(std::move(f));
}

} // namespace zsim
