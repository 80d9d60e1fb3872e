#include "zsim/hardware.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "zplat/cformat.h"

namespace zsim {

namespace {

const char kDefaultHardware[] = R"(# The hardware of the simulated machine. Change it with
#   zsim setup --hardware FILE
# Numbers are decimal or hexadecimal with 0x. Every device sits with channel a
# on bus 0 and channel b on bus 1.

[machine]
driver_version = 5.41.311
legacy_device = no

# A script-capable interface with two high-speed CAN channels.
[device zcany0]
driver = zcany
card = 0
product = Zelmar Corvo Duo
card_text = CORVO DUO HS
hw_type = 40
channels = 2
channel.a.bus = 0
channel.a.user_name = Engine bus
channel.b.bus = 1
max_bit_rate = 1000000
script_slots = 4
script_bytes = 131072
io_ports = 4
modes = yes
file_store_bytes = 4194304
param_bytes = 2048
serial = 10234
ean = 59-32100-00101-2
firmware = 4.2.118
hw_version = 1.2
manufactured = 1672531200
identity_text = CORVO DUO

# The same with CAN FD.
[device zcanf0]
driver = zcanf
card = 0
product = Zelmar Corvo FD Duo
card_text = CORVO FD DUO
hw_type = 48
channels = 2
channel.a.bus = 0
channel.b.bus = 1
can_fd = yes
max_bit_rate = 8000000
script_slots = 4
script_bytes = 262144
io_ports = 4
modes = yes
file_store_bytes = 8388608
param_bytes = 2048
serial = 20417
ean = 59-32100-00214-9
firmware = 5.3.207
hw_version = 2.1
manufactured = 1688169600
identity_text = CORVO FD DUO

# A data logger with two channels and a 16 MiB volume.
[device zcany1]
driver = zcany
card = 1
product = Zelmar Tallix Logger
card_text = TALLIX L2
hw_type = 42
channels = 2
channel.a.bus = 0
channel.b.bus = 1
max_bit_rate = 1000000
modes = yes
file_store_bytes = 16777216
logger = yes
volume_bytes = 16777216
param_bytes = 2048
serial = 30561
ean = 59-32100-00330-6
firmware = 4.5.31
hw_version = 3.0
manufactured = 1659312000
transfer_class = 2
identity_text = TALLIX L2

# Two channels without hardware (no device paths, no identity).
[device virtual0]
product = Virtual CAN
hw_type = 1
channels = 2
channel.a.bus = 0
channel.b.bus = 1

# An interface whose driver takes programming through its .prog path.
[device zcanyr0]
driver = zcanyr
card = 0
product = Zelmar Corvo Solo R
card_text = CORVO SOLO R
hw_type = 41
channels = 1
channel.a.bus = 0
param_bytes = 2048
serial = 11872
ean = 59-32100-00117-3
firmware = 4.2.118
hw_version = 1.1
manufactured = 1675209600

# Two interfaces that keep their parameters in flash (8 KiB areas at 0xFF8000
# and 0xFFA000, and the second layout at 0x1000).
[device zcanl0]
driver = zcanl
card = 0
product = Zelmar Brisl Light
card_text = BRISL LIGHT
hw_type = 45
channels = 1
channel.a.bus = 0
param_bytes = 32768
serial = 40233
ean = 59-32100-00402-0
firmware = 2.5.210
hw_version = 1.0
manufactured = 1646092800

[device zcanlr0]
driver = zcanlr
card = 0
product = Zelmar Brisl Light R
card_text = BRISL LIGHT R
hw_type = 46
channels = 1
channel.a.bus = 0
param_bytes = 32768
serial = 40871
ean = 59-32100-00419-8
firmware = 2.6.14
hw_version = 1.0
manufactured = 1651363200
)";

std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return std::string(s.substr(b, e - b));
}

bool parseU64(std::string_view s, uint64_t* out) {
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    if (s.empty())
        return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), *out, base);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool parseU32(std::string_view s, uint32_t* out) {
    uint64_t v = 0;
    if (!parseU64(s, &v) || v > 0xFFFFFFFFu)
        return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

bool parseBool(std::string_view s, bool* out) {
    if (s == "yes" || s == "true" || s == "1") {
        *out = true;
        return true;
    }
    if (s == "no" || s == "false" || s == "0") {
        *out = false;
        return true;
    }
    return false;
}

// "4.2.118" into up to n numbers (missing ones stay 0).
bool parseVersion(std::string_view s, uint32_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i)
        out[i] = 0;
    size_t i = 0;
    while (!s.empty()) {
        if (i == n)
            return false;
        size_t dot = s.find('.');
        std::string_view part = s.substr(0, dot);
        if (!parseU32(part, &out[i++]))
            return false;
        if (dot == std::string_view::npos)
            break;
        s.remove_prefix(dot + 1);
        if (s.empty())
            return false;
    }
    return i > 0;
}

bool validName(std::string_view s) {
    if (s.empty() || s.size() > 31)
        return false;
    for (char c : s) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    }
    return true;
}

bool validDriver(std::string_view s) {
    if (s.empty() || s.size() > 15)
        return false;
    for (char c : s) {
        if (!((c >= 'a' && c <= 'z') || c == '_'))
            return false;
    }
    return true;
}

std::string versionText(const uint32_t* v, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        if (i)
            s += '.';
        s += std::to_string(v[i]);
    }
    return s;
}

std::string hex32(uint32_t v) {
    return zplat::cformat("0x%08X", v);
}

class Parser {
  public:
    explicit Parser(std::string* error) : error_(error) {}

    std::optional<Hardware> run(std::string_view text) {
        Hardware hw;
        enum class Section { None, Machine, Device, Peer } section = Section::None;
        std::set<std::string> names;
        size_t pos = 0;
        while (pos <= text.size()) {
            size_t eol = text.find('\n', pos);
            if (eol == std::string_view::npos)
                eol = text.size();
            std::string line = trim(text.substr(pos, eol - pos));
            pos = eol + 1;
            ++line_;
            if (line.empty() || line[0] == '#' || line[0] == ';')
                continue;
            if (line[0] == '[') {
                if (line.back() != ']')
                    return fail("a section header must end with ]");
                std::string head = trim(std::string_view(line).substr(1, line.size() - 2));
                size_t blank = head.find(' ');
                std::string kind = head.substr(0, blank);
                std::string name = blank == std::string::npos ? "" : trim(head.substr(blank + 1));
                if (kind == "machine" && name.empty()) {
                    section = Section::Machine;
                } else if (kind == "device" || kind == "peer") {
                    if (!validName(name))
                        return fail("a device or peer needs a name of lower-case letters, "
                                    "digits, - and _");
                    if (!names.insert(name).second)
                        return fail("the name " + name + " is used twice");
                    if (kind == "device") {
                        if (hw.devices.size() == kMaxDevices)
                            return fail("too many devices");
                        hw.devices.emplace_back().name = name;
                        section = Section::Device;
                    } else {
                        if (hw.peers.size() == kMaxPeers)
                            return fail("too many peers");
                        hw.peers.emplace_back().name = name;
                        section = Section::Peer;
                    }
                } else {
                    return fail("unknown section [" + head + "]");
                }
                continue;
            }
            size_t eq = line.find('=');
            if (eq == std::string::npos)
                return fail("expected key = value");
            std::string key = trim(std::string_view(line).substr(0, eq));
            std::string value = trim(std::string_view(line).substr(eq + 1));
            bool ok = false;
            switch (section) {
            case Section::None:
                return fail("a key outside any section");
            case Section::Machine:
                ok = machineKey(hw, key, value);
                break;
            case Section::Device:
                ok = deviceKey(hw.devices.back(), key, value);
                break;
            case Section::Peer:
                ok = peerKey(hw.peers.back(), key, value);
                break;
            }
            if (!ok)
                return std::nullopt;
        }
        return check(std::move(hw));
    }

  private:
    std::optional<Hardware> fail(const std::string& message) {
        if (error_)
            *error_ = "line " + std::to_string(line_) + ": " + message;
        return std::nullopt;
    }
    bool bad(const std::string& key, const std::string& value) {
        fail("bad value for " + key + ": " + value);
        return false;
    }

    bool machineKey(Hardware& hw, const std::string& key, const std::string& value) {
        if (key == "driver_version")
            return parseVersion(value, hw.driverVersion, 3) || bad(key, value);
        if (key == "legacy_device")
            return parseBool(value, &hw.legacyDevice) || bad(key, value);
        fail("unknown key " + key);
        return false;
    }

    bool deviceKey(DeviceDesc& d, const std::string& key, const std::string& value) {
        auto u32 = [&](uint32_t* out) { return parseU32(value, out) || bad(key, value); };
        auto flag = [&](bool* out) { return parseBool(value, out) || bad(key, value); };
        if (key == "driver") {
            if (!validDriver(value))
                return bad(key, value);
            d.driver = value;
            return true;
        }
        if (key == "card")
            return u32(&d.card);
        if (key == "product") {
            if (value.size() > 31)
                return bad(key, value);
            d.product = value;
            return true;
        }
        if (key == "card_text") {
            if (value.size() > 31)
                return bad(key, value);
            d.cardText = value;
            return true;
        }
        if (key == "hw_type")
            return u32(&d.hwType);
        if (key == "channels") {
            uint32_t n = 0;
            if (!parseU32(value, &n) || n < 1 || n > kMaxChannelsPerDevice)
                return bad(key, value);
            d.channels.resize(n);
            return true;
        }
        if (key.rfind("channel.", 0) == 0) {
            // channel.<letter>.<field>
            if (key.size() < 11 || key[9] != '.')
                return bad(key, value);
            size_t c = static_cast<size_t>(key[8] - 'a');
            if (key[8] < 'a' || c >= d.channels.size()) {
                fail(key + ": no such channel (set channels first)");
                return false;
            }
            ChannelDesc& ch = d.channels[c];
            std::string field = key.substr(10);
            if (field == "bus") {
                if (!parseU32(value, &ch.bus) || ch.bus >= kMaxBuses)
                    return bad(key, value);
                return true;
            }
            if (field == "name") {
                if (value.size() > 79)
                    return bad(key, value);
                ch.name = value;
                return true;
            }
            if (field == "user_name") {
                if (value.size() > 255)
                    return bad(key, value);
                ch.userName = value;
                return true;
            }
            if (field == "transceiver")
                return parseU32(value, &ch.transceiverType) || bad(key, value);
            fail("unknown key " + key);
            return false;
        }
        if (key == "can_fd")
            return flag(&d.canFd);
        if (key == "max_bit_rate")
            return u32(&d.maxBitRate);
        if (key == "script_slots") {
            if (!parseU32(value, &d.scriptSlots) || d.scriptSlots > kMaxScriptSlots)
                return bad(key, value);
            return true;
        }
        if (key == "script_bytes")
            return u32(&d.scriptBytes);
        if (key == "io_ports") {
            if (!parseU32(value, &d.ioPorts) || d.ioPorts > 64)
                return bad(key, value);
            return true;
        }
        if (key == "modes")
            return flag(&d.hasModes);
        if (key == "file_store_bytes")
            return parseU64(value, &d.fileStoreBytes) || bad(key, value);
        if (key == "logger")
            return flag(&d.logger);
        if (key == "volume_bytes") {
            if (!parseU64(value, &d.volumeBytes) || d.volumeBytes % 512 != 0)
                return bad(key, value);
            return true;
        }
        if (key == "param_bytes") {
            if (!parseU32(value, &d.paramBytes) || d.paramBytes > 1048576)
                return bad(key, value);
            return true;
        }
        if (key == "serial")
            return u32(&d.serial);
        if (key == "ean")
            return parseEan(value, &d.eanHigh, &d.eanLow) || bad(key, value);
        if (key == "firmware")
            return parseVersion(value, d.firmware, 3) || bad(key, value);
        if (key == "hw_version")
            return parseVersion(value, d.hwVersion, 2) || bad(key, value);
        if (key == "manufactured")
            return u32(&d.manufactured);
        if (key == "transfer_class")
            return u32(&d.transferClass);
        if (key == "identity_text") {
            if (value.size() > 31)
                return bad(key, value);
            d.identityText = value;
            return true;
        }
        if (key.rfind("card_info.", 0) == 0 || key.rfind("transceiver_info.", 0) == 0) {
            bool card = key[0] == 'c';
            uint32_t offset = 0, word = 0;
            uint32_t limit = card ? 376 : 128;
            if (!parseU32(key.substr(key.find('.') + 1), &offset) || offset % 4 != 0 ||
                offset + 4 > limit || !parseU32(value, &word))
                return bad(key, value);
            (card ? d.cardInfoWords : d.transceiverWords)[offset] = word;
            return true;
        }
        fail("unknown key " + key);
        return false;
    }

    bool peerKey(PeerDesc& p, const std::string& key, const std::string& value) {
        if (key == "type") {
            p.type = value;
            return true;
        }
        if (key == "bus") {
            if (!parseU32(value, &p.bus) || p.bus >= kMaxBuses)
                return bad(key, value);
            return true;
        }
        if (key == "bit_rate")
            return parseU32(value, &p.bitRate) || bad(key, value);
        p.params[key] = value;
        return true;
    }

    std::optional<Hardware> check(Hardware hw) {
        std::set<std::string> paths;
        for (const DeviceDesc& d : hw.devices) {
            if (d.channels.empty())
                return fail("device " + d.name + " has no channels");
            if (!d.driver.empty() && !paths.insert(d.driver + std::to_string(d.card)).second)
                return fail("two devices use " + d.driver + std::to_string(d.card));
            if (d.logger && d.volumeBytes == 0)
                return fail("logger " + d.name + " needs volume_bytes");
        }
        for (const PeerDesc& p : hw.peers) {
            if (p.type.empty())
                return fail("peer " + p.name + " needs a type");
        }
        return hw;
    }

    std::string* error_;
    size_t line_ = 0;
};

} // namespace

const DeviceDesc* Hardware::findDevice(std::string_view name) const {
    int i = deviceIndex(name);
    return i < 0 ? nullptr : &devices[static_cast<size_t>(i)];
}

int Hardware::deviceIndex(std::string_view name) const {
    for (size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

uint32_t Hardware::busCount() const {
    uint32_t n = 0;
    for (const DeviceDesc& d : devices) {
        for (const ChannelDesc& c : d.channels)
            n = std::max(n, c.bus + 1);
    }
    for (const PeerDesc& p : peers)
        n = std::max(n, p.bus + 1);
    return n;
}

std::optional<Hardware> parseHardware(std::string_view text, std::string* error) {
    return Parser(error).run(text);
}

const char* defaultHardwareText() {
    return kDefaultHardware;
}

bool parseEan(std::string_view text, uint32_t* high, uint32_t* low) {
    std::string digits;
    for (char c : text) {
        if (c == '-')
            continue;
        if (c < '0' || c > '9')
            return false;
        digits += c;
    }
    if (digits.size() != 13)
        return false;
    uint32_t h = 0, l = 0;
    for (size_t i = 0; i < 5; ++i)
        h = (h << 4) | static_cast<uint32_t>(digits[i] - '0');
    for (size_t i = 5; i < 13; ++i)
        l = (l << 4) | static_cast<uint32_t>(digits[i] - '0');
    *high = h;
    *low = l;
    return true;
}

std::string formatEan(uint32_t high, uint32_t low) {
    std::string digits = zplat::cformat("%05X%08X", high & 0xFFFFF, low);
    return digits.substr(0, 2) + "-" + digits.substr(2, 5) + "-" + digits.substr(7, 5) + "-" +
           digits.substr(12);
}

std::string channelName(const DeviceDesc& device, size_t channel) {
    const ChannelDesc& c = device.channels[channel];
    if (!c.name.empty())
        return c.name;
    if (device.serial == 0)
        return zplat::cformat("%s (channel %u)", device.product.c_str(),
                              static_cast<unsigned>(channel));
    return zplat::cformat("%s #%u (channel %u)", device.product.c_str(), device.serial,
                          static_cast<unsigned>(channel));
}

std::string formatHardware(const Hardware& hw) {
    std::string s = "[machine]\n";
    s += "driver_version = " + versionText(hw.driverVersion, 3) + "\n";
    s += std::string("legacy_device = ") + (hw.legacyDevice ? "yes" : "no") + "\n";
    for (const DeviceDesc& d : hw.devices) {
        s += "\n[device " + d.name + "]\n";
        if (!d.driver.empty()) {
            s += "driver = " + d.driver + "\n";
            s += "card = " + std::to_string(d.card) + "\n";
        }
        s += "product = " + d.product + "\n";
        if (!d.cardText.empty())
            s += "card_text = " + d.cardText + "\n";
        s += "hw_type = " + std::to_string(d.hwType) + "\n";
        s += "channels = " + std::to_string(d.channels.size()) + "\n";
        for (size_t c = 0; c < d.channels.size(); ++c) {
            std::string prefix = std::string("channel.") + static_cast<char>('a' + c) + ".";
            const ChannelDesc& ch = d.channels[c];
            s += prefix + "bus = " + std::to_string(ch.bus) + "\n";
            if (!ch.name.empty())
                s += prefix + "name = " + ch.name + "\n";
            if (!ch.userName.empty())
                s += prefix + "user_name = " + ch.userName + "\n";
            if (ch.transceiverType)
                s += prefix + "transceiver = " + std::to_string(ch.transceiverType) + "\n";
        }
        s += std::string("can_fd = ") + (d.canFd ? "yes" : "no") + "\n";
        s += "max_bit_rate = " + std::to_string(d.maxBitRate) + "\n";
        s += "script_slots = " + std::to_string(d.scriptSlots) + "\n";
        s += "script_bytes = " + std::to_string(d.scriptBytes) + "\n";
        s += "io_ports = " + std::to_string(d.ioPorts) + "\n";
        s += std::string("modes = ") + (d.hasModes ? "yes" : "no") + "\n";
        s += "file_store_bytes = " + std::to_string(d.fileStoreBytes) + "\n";
        s += std::string("logger = ") + (d.logger ? "yes" : "no") + "\n";
        if (d.logger)
            s += "volume_bytes = " + std::to_string(d.volumeBytes) + "\n";
        s += "param_bytes = " + std::to_string(d.paramBytes) + "\n";
        s += "serial = " + std::to_string(d.serial) + "\n";
        s += "ean = " + formatEan(d.eanHigh, d.eanLow) + "\n";
        s += "firmware = " + versionText(d.firmware, 3) + "\n";
        s += "hw_version = " + versionText(d.hwVersion, 2) + "\n";
        s += "manufactured = " + std::to_string(d.manufactured) + "\n";
        s += "transfer_class = " + std::to_string(d.transferClass) + "\n";
        if (!d.identityText.empty())
            s += "identity_text = " + d.identityText + "\n";
        for (const auto& [offset, word] : d.cardInfoWords)
            s += "card_info." + std::to_string(offset) + " = " + hex32(word) + "\n";
        for (const auto& [offset, word] : d.transceiverWords)
            s += "transceiver_info." + std::to_string(offset) + " = " + hex32(word) + "\n";
    }
    for (const PeerDesc& p : hw.peers) {
        s += "\n[peer " + p.name + "]\n";
        s += "type = " + p.type + "\n";
        s += "bus = " + std::to_string(p.bus) + "\n";
        if (p.bitRate)
            s += "bit_rate = " + std::to_string(p.bitRate) + "\n";
        for (const auto& [k, v] : p.params)
            s += k + " = " + v + "\n";
    }
    return s;
}

} // namespace zsim
