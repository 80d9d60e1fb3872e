// The stored-record format of the simulated parameter memories.
#include "zsim/paramstore.h"

#include <algorithm>

namespace zsim {

namespace {

constexpr size_t kMaxData = 247; // L at most 253, so a record fits in one page

uint8_t byteAt(const std::string& s, size_t i) {
    return static_cast<uint8_t>(s[i]);
}

void putU16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

void putU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>(v >> (8 * i));
}

} // namespace

uint16_t paramCrc16(const uint8_t* bytes, size_t count) {
    uint16_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
    }
    return crc;
}

ParamArea::ParamArea(std::string bytes, size_t limit)
    : bytes_(std::move(bytes)), limit_(limit ? std::min(limit, bytes_.size()) : bytes_.size()) {
    scan();
}

void ParamArea::scan() {
    size_t o = 0;
    while (o < limit_) {
        uint8_t l = byteAt(bytes_, o);
        if (l == 0xFF || l == 0)
            break;
        if (l == 0xFE) {
            o = (o / kParamPage + 1) * kParamPage;
            continue;
        }
        o += l + (l % 2);
    }
    end_ = std::min(o, limit_);
}

std::vector<ParamEntry> ParamArea::records() const {
    std::vector<ParamEntry> out;
    size_t o = 0;
    while (o < limit_) {
        uint8_t l = byteAt(bytes_, o);
        if (l == 0xFF || l == 0)
            break;
        if (l == 0xFE) {
            o = (o / kParamPage + 1) * kParamPage;
            continue;
        }
        size_t next = o + l + (l % 2);
        if (l >= 6 && next <= limit_ && byteAt(bytes_, o + 1) != 0) {
            ParamEntry e;
            e.offset = o;
            e.type = byteAt(bytes_, o + 1);
            e.oem = static_cast<uint16_t>(byteAt(bytes_, o + 2) | byteAt(bytes_, o + 3) << 8);
            e.data = bytes_.substr(o + 4, l - 6u);
            out.push_back(std::move(e));
        }
        o = next;
    }
    return out;
}

std::optional<ParamEntry> ParamArea::find(uint8_t type, uint16_t oem) const {
    std::optional<ParamEntry> found;
    for (ParamEntry& e : records()) {
        if (e.type == type && e.oem == oem)
            found = std::move(e); // the newest one counts
    }
    return found;
}

size_t ParamArea::storedSize(size_t dataBytes) {
    return 6 + dataBytes + (dataBytes % 2);
}

bool ParamArea::append(uint8_t type, uint16_t oem, std::string_view data) {
    if (data.size() > kMaxData || type == 0)
        return false;
    size_t size = storedSize(data.size());
    size_t at = end_;
    bool newPage = at % kParamPage != 0 && at % kParamPage + size > kParamPage;
    if (newPage)
        at = (at / kParamPage + 1) * kParamPage;
    if (at + size > limit_)
        return false;
    if (newPage)
        bytes_[end_] = static_cast<char>(0xFE);
    std::string r;
    r += static_cast<char>(6 + data.size());
    r += static_cast<char>(type);
    putU16(r, oem);
    r += data;
    if (data.size() % 2)
        r += '\0';
    uint16_t crc = paramCrc16(reinterpret_cast<const uint8_t*>(r.data()), 4 + data.size());
    putU16(r, crc);
    bytes_.replace(at, r.size(), r);
    end_ = at + size;
    return true;
}

size_t ParamArea::erase(uint8_t type, uint16_t oem) {
    size_t n = 0;
    for (const ParamEntry& e : records()) {
        if (e.type == type && e.oem == oem) {
            bytes_[e.offset + 1] = bytes_[e.offset + 2] = bytes_[e.offset + 3] = '\0';
            ++n;
        }
    }
    return n;
}

void ParamArea::compact() {
    std::vector<ParamEntry> kept = records();
    std::fill(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(limit_), '\xFF');
    end_ = 0;
    for (const ParamEntry& e : kept)
        append(e.type, e.oem, e.data);
}

std::optional<std::string> paramUserPassword(const ParamArea& area, uint16_t user) {
    auto e = area.find(kParamTypeUser, user);
    if (!e || e->data.size() != 8)
        return std::nullopt;
    return e->data.substr(2);
}

std::string paramUserData(uint16_t creator, std::string_view password) {
    std::string d;
    putU16(d, creator);
    std::string pw(password.substr(0, 6));
    pw.resize(6, '\0');
    return d + pw;
}

std::string factoryChannelNamePassword(std::string_view driver) {
    return driver == "zcanf" ? "t7k!u4" : "hQMVe8";
}

std::string factoryParamArea(const DeviceDesc& d, size_t areaBytes) {
    ParamArea area(std::string(areaBytes, '\xFF'));
    area.append(kParamTypeUser, kChannelNameUser,
                paramUserData(0, factoryChannelNamePassword(d.driver)));
    std::string v;
    auto add = [&](uint8_t type) {
        area.append(type, kProductionUser, v);
        v.clear();
    };
    putU32(v, d.serial);
    add(124);
    putU32(v, d.manufactured);
    add(125);
    v += static_cast<char>(d.hwVersion[0]);
    add(127);
    v += static_cast<char>(d.hwType);
    add(128);
    putU32(v, d.eanLow);
    putU32(v, d.eanHigh);
    add(129);
    v += static_cast<char>(d.channels.size());
    add(130);
    static const uint8_t transceiverTypes[] = {132, 133, 137, 138};
    for (size_t c = 0; c < d.channels.size() && c < 4; ++c) {
        v += static_cast<char>(d.channels[c].transceiverType);
        add(transceiverTypes[c]);
    }
    return area.bytes();
}

} // namespace zsim
