#include "SharedTables.h"

#include <algorithm>
#include <cstring>

#include "Trace.h"
#include "zplat/window.h"

namespace rp {

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// atoi: blanks, a sign and the leading digits; none give 0.
int32_t leadingInt(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (blank(s[i]) || s[i] == '\v' || s[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        v = std::min<int64_t>(v * 10 + (s[i] - '0'), int64_t(1) << 32);
    if (negative)
        v = -v;
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// One unsigned 64-bit number as a scanf conversion reads it: blanks, an
// optional sign, at least one digit. A negative number wraps; too many digits
// saturate.
bool scanU64(std::string_view s, uint64_t* out) {
    size_t i = 0;
    while (i < s.size() && (blank(s[i]) || s[i] == '\v' || s[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    if (i >= s.size() || s[i] < '0' || s[i] > '9')
        return false;
    uint64_t v = 0;
    bool overflow = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        uint64_t d = static_cast<uint64_t>(s[i] - '0');
        if (v > (UINT64_MAX - d) / 10)
            overflow = true;
        v = v * 10 + d;
    }
    *out = overflow ? UINT64_MAX : (negative ? uint64_t(0) - v : v);
    return true;
}

struct ModelKeyword {
    const char* keyword;
    const char* variant; // a second keyword that must also be present, or null
    uint32_t hardwareType;
};

// The device family's product names in DeviceName values, searched in this
// order; variants come before their plain model.
constexpr ModelKeyword kModels[] = {
    {"CORVO", "FD", 48},     {"CORVO", nullptr, 40},     {"TALLIX", nullptr, 42},
    {"VIRTUAL", nullptr, 1}, {"SIMULATED", nullptr, 44},
};

} // namespace

std::optional<std::vector<int32_t>> rpNumberList(std::string_view text) {
    std::vector<int32_t> out;
    bool skipped = false;
    size_t at = 0;
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string_view::npos)
            comma = text.size();
        std::string_view item = text.substr(at, comma - at);
        while (!item.empty() && blank(item.front()))
            item.remove_prefix(1);
        while (!item.empty() && blank(item.back()))
            item.remove_suffix(1);
        if (item.size() >= 26)
            skipped = true;
        else if (!item.empty())
            out.push_back(leadingInt(item));
        at = comma + 1;
    }
    if (skipped)
        return std::nullopt;
    return out;
}

int rpFindDevice(const SharedTables& t, int16_t id) {
    if (id < 0)
        return -1;
    for (int i = 0; i < kMaxDevices && t.deviceIds[i].id != -1; ++i)
        if (t.deviceIds[i].id == id)
            return i;
    return -1;
}

int rpFindFreeClient(const SharedTables& t) {
    for (int i = 0; i < kMaxClients; ++i)
        if (!t.clients[i].inUse)
            return i;
    return -1;
}

uint8_t rpHwTypeClass(uint32_t type) {
    switch (type) {
    case 1:
    case 2:
    case 8:
    case 9:
    case 40:
    case 44:
    case 50:
    case 52:
    case 66:
    case 76:
        return 3;
    case 11:
    case 42:
    case 48:
    case 54:
    case 56:
    case 58:
    case 62:
    case 64:
    case 68:
    case 70:
    case 72:
    case 74:
    case 78:
    case 80:
    case 84:
    case 86:
    case 88:
    case 90:
        return 5;
    default:
        return 0;
    }
}

uint32_t rpDeviceNameType(std::string_view deviceName) {
    std::string name = upper(deviceName);
    for (const ModelKeyword& m : kModels) {
        if (name.find(m.keyword) == std::string::npos)
            continue;
        if (m.variant && name.find(m.variant) == std::string::npos)
            continue;
        return m.hardwareType;
    }
    return 0;
}

bool rpReadDeviceInfo(const IniFile& ini, uint32_t id, DeviceInfo* info) {
    std::string section = "DeviceInformation" + std::to_string(id);
    auto name = ini.value(section, "DeviceName");
    auto params = ini.value(section, "DeviceParams");
    if (!name || !params)
        return false;
    *info = DeviceInfo{};
    info->hardwareType = rpDeviceNameType(*name);
    if (info->hardwareType == 0)
        return false;
    size_t chan = params->find("Chan=");
    if (chan == std::string::npos)
        return false;
    info->channelOnCard = leadingInt(std::string_view(*params).substr(chan + 5));
    if (info->channelOnCard < 0 || info->channelOnCard > 3)
        return false;
    size_t serial = params->find("Serial=");
    if (serial != std::string::npos) {
        if (!scanU64(std::string_view(*params).substr(serial + 7), &info->serial))
            return false;
        info->serialGiven = true;
    }
    size_t baud = params->find("Baud=");
    if (baud != std::string::npos) {
        int32_t rate = leadingInt(std::string_view(*params).substr(baud + 5));
        if (rate != 125 && rate != 250 && rate != 500 && rate != 1000)
            return false;
        info->baudGiven = true;
        info->baud = static_cast<uint32_t>(rate);
    }
    return true;
}

uint32_t rpProtocolMask(const IniFile& ini, uint32_t id, const std::vector<int32_t>& protocols) {
    std::string me = std::to_string(id);
    uint32_t mask = 0;
    for (int32_t p : protocols) {
        std::string section = "ProtocolInformation" + std::to_string(static_cast<uint32_t>(p));
        auto devices = ini.value(section, "Devices");
        if (!devices)
            continue;
        // A whole comma-separated item: "5,12" lists 12, "112" and "5, 12" do not.
        bool listed = false;
        for (size_t at = devices->find(me); at != std::string::npos;
             at = devices->find(me, at + 1)) {
            size_t end = at + me.size();
            if ((at == 0 || (*devices)[at - 1] == ',') &&
                (end == devices->size() || (*devices)[end] == ',')) {
                listed = true;
                break;
            }
        }
        if (!listed)
            continue;
        auto kind = ini.value(section, "ProtocolString");
        if (!kind)
            continue;
        if (*kind == "CAN")
            mask |= 1;
        else if (*kind == "J1939")
            mask |= 2;
        else if (*kind == "J1708")
            mask |= 0x40;
        else if (*kind == "J1850_3H")
            mask |= 0x100;
        else if (*kind == "J1850_1H")
            mask |= 0x200;
    }
    return mask;
}

int32_t rpFindZelmarChanNum(ChannelLibrary& lib, const DeviceInfo& info) {
    int32_t count = 0;
    if (lib.getNumberOfChannels(&count) != 0 || count < 1 || count > 64)
        return -1;
    for (int32_t ch = 0; ch < count; ++ch) {
        uint32_t type = 0, local = 0;
        uint64_t serial = 0;
        if (lib.getChannelData(ch, kDataHardwareType, &type, 4) != 0)
            type = 0;
        if (lib.getChannelData(ch, kDataChannelOnCard, &local, 4) != 0)
            local = 10;
        if (lib.getChannelData(ch, kDataSerial, &serial, 8) != 0)
            serial = ~uint64_t(0);
        rpTrace("Found channel %i, hwType=%d, localNum=%d, serial=0x%llX. devInfo->type=%d, "
                "devInfo->localNum=%d, devInfo->serial=0x%llX\n",
                ch, static_cast<int>(type), static_cast<int>(local),
                static_cast<unsigned long long>(serial), static_cast<int>(info.hardwareType),
                info.channelOnCard, static_cast<unsigned long long>(info.serial));
        // The status table and every process's connection table have 32
        // records: a device on a channel beyond them cannot be used.
        if (ch >= kMaxChannels)
            break;
        if (type == info.hardwareType && local == static_cast<uint32_t>(info.channelOnCard) &&
            (!info.serialGiven || serial == info.serial)) {
            rpTrace("rpFindZelmarChanNum: channel %d matches.\n", ch);
            return ch;
        }
    }
    rpTrace("rpFindZelmarChanNum: No matching channel.\n");
    return -1;
}

bool rpSetupChannelTable(SharedTables& t, const IniFile& ini, ChannelLibrary& lib) {
    const char* vendor = "VendorInformation";
    auto msg = ini.value(vendor, "MessageString");
    auto err = ini.value(vendor, "ErrorString");
    auto weight = ini.value(vendor, "TimestampWeight");
    auto devices = ini.value(vendor, "Devices");
    std::optional<std::vector<int32_t>> deviceList;
    if (devices)
        deviceList = rpNumberList(*devices);
    if (!msg || !err || !weight || !deviceList) {
        rpTrace("rpSetupChannelTable(): no list of devices\n");
        return false;
    }
    std::vector<int32_t> protocols;
    if (auto p = ini.value(vendor, "Protocols"))
        if (auto list = rpNumberList(*p))
            protocols = *list;

    auto store = [](char* field, const std::string& text, const char* complaint) {
        std::memset(field, 0, 52);
        if (text.size() < 1 || text.size() > 48) {
            rpTrace("%s", complaint);
            return false;
        }
        std::memcpy(field, text.data(), text.size());
        return true;
    };
    if (!store(t.msgStringId, *msg, "rpSetupChannelTable(): msgstring invalid\n"))
        return false;
    if (!store(t.errStringId, *err, "rpSetupChannelTable(): errstring invalid\n"))
        return false;
    t.timestampWeight = static_cast<uint32_t>(leadingInt(*weight));

    size_t listed = std::min<size_t>(deviceList->size(), kMaxDevices);
    for (size_t i = 0; i < kMaxDevices; ++i) {
        rpDevice& d = t.deviceIds[i];
        d = rpDevice{};
        d.id = i < listed ? static_cast<int16_t>((*deviceList)[i]) : -1;
        d.channel = -1;
    }
    for (size_t i = 0; i < listed; ++i) {
        rpDevice& d = t.deviceIds[i];
        uint32_t id = static_cast<uint32_t>((*deviceList)[i]);
        DeviceInfo info;
        bool valid = rpReadDeviceInfo(ini, id, &info);
        uint32_t mask = rpProtocolMask(ini, id, protocols);
        int32_t channel = valid ? rpFindZelmarChanNum(lib, info) : -1;
        if (channel < 0)
            continue;
        d.channel = channel;
        d.baudGiven = info.baudGiven ? 1 : 0;
        d.baud = info.baud;
        d.protocolMask = mask;
        rpChanStatus& c = t.channels[channel];
        c.userCount = 0;
        c.btr0 = c.btr1 = 0;
        c.openProtocol = 0;
        c.status[0] = rpHwTypeClass(info.hardwareType);
        c.exists = 1;
    }
    return true;
}

void rpDllInit(SharedTables& t, const std::string& iniPath, ChannelLibrary& lib) {
    rpTrace("---- rpDllInit()\n");
    t.dllProcCount = 0;
    std::memset(t.clients, 0, sizeof t.clients);
    std::memset(t.channels, 0, sizeof t.channels);
    IniFile ini;
    bool read = ini.load(iniPath);
    if (read && rpSetupChannelTable(t, ini, lib))
        t.libraryInitialized = 1;
    else
        rpTrace("rpSetupChannelTable() failed.\n");
    t.msgNotifyId = zplat::registerWindowMessage(t.msgStringId);
    t.errNotifyId = zplat::registerWindowMessage(t.errStringId);
}

void rpDumpSharedTables(const SharedTables& t) {
    rpTrace("---- Shared Memory Dump ----- \n");
    rpTrace("* dllProcCount = %i\n", t.dllProcCount);
    rpTrace("* libraryInitialized = %s \n", t.libraryInitialized ? "TRUE" : "FALSE");
    rpTrace("* msgStringId = %s\n", t.msgStringId);
    rpTrace("* errStringId = %s\n", t.errStringId);
    rpTrace("* timestampWeight = %u\n", t.timestampWeight);
    std::string ids = "* deviceIds:  ";
    for (int i = 0; i < kMaxDevices && t.deviceIds[i].id != -1; ++i) {
        ids += std::to_string(t.deviceIds[i].id);
        ids += ", ";
    }
    ids += "\n";
    rpTraceText(ids);
    for (int ch = 0; ch < kMaxChannels; ++ch) {
        const rpChanStatus& c = t.channels[ch];
        rpTrace("* Channel %d %s\n", ch, c.exists ? "Exists" : "Not Present");
        if (!c.exists)
            continue;
        rpTrace("* * userCount = %i\n", c.userCount);
        rpTrace("* * openProtocol = %x hex\n", c.openProtocol);
        std::string line = "* * status =";
        for (uint8_t b : c.status)
            line += zplat::cformat(" 0x%x", b);
        line += "\n";
        rpTraceText(line);
    }
    rpTrace("---- End of Shared Memory Dump ----- \n\n");
}

} // namespace rp
