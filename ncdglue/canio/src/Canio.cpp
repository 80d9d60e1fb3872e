// The driver list, the channel table and the channel devices.
#include "canio/Canio.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "canio/CanioRequests.h"
#include "ncd/NcdTexts.h"
#include "zplat/cformat.h"
#include "zplat/clock.h"
#include "zplat/lasterror.h"
#include "zplat/registry.h"

namespace canio {

using ncd::ncdTrace;

namespace {

struct CardNode {
    char name[32];
};

struct ChannelNameNode {
    char name[32];
    uint32_t timerEligibility;
};

struct State {
    CanioChannel table[kMaxChannels];
    int count = 0;
    std::vector<CardNode> cards;
    std::vector<ChannelNameNode> names;
    bool enumerated = false;
    bool built = false; // a list build has stored its time
    uint32_t lastBuild = 0;
    size_t cursor = 0;
    char driverInfo[81] = {};
    std::function<uint32_t()> tick;
};

State& state() {
    // Lives as long as the library that contains the layer, and goes with it
    // when a host unloads that library.
    static State s;
    return s;
}

uint32_t now() {
    State& s = state();
    return s.tick ? s.tick() : zplat::tickCount();
}

// Copies text into a fixed field of size bytes, cut to size - 1 and terminated.
void copyText(char* field, size_t size, const char* text, size_t textMax) {
    size_t n = 0;
    while (n + 1 < size && n < textMax && text[n])
        ++n;
    std::memcpy(field, text, n);
    field[n] = 0;
}

Handle openPath(const char* path) {
    return zplat::openDevice(path, zplat::kDeviceRead | zplat::kDeviceWrite,
                             zplat::kDeviceShareRead | zplat::kDeviceShareWrite, 0);
}

// Clears what a channel that did not answer its refresh no longer reports.
void clearIdentity(CanioChannel& c, bool clearTimer) {
    c.serialNumber = 0;
    c.cardWord = 0;
    c.transceiverType = 0;
    c.reservedWord = 0;
    c.active = 0;
    c.infoBit3 = c.infoFlag = c.statusBit1 = c.statusBit0 = 0;
    c.present = 0;
    c.firmwareVersion = 0;
    c.hwVersion = 0;
    c.driverVersion = 0;
    c.cardFlags = 0;
    c.capabilities = 0;
    if (clearTimer)
        c.timerEligibility = 0;
}

void setInfoFlags(CanioChannel& c, uint32_t flags) {
    c.infoBit3 = (flags >> 3) & 1;
    c.infoFlag = (flags >> 2) & 1;
    c.statusBit1 = (flags >> 1) & 1;
    c.statusBit0 = flags & 1;
}

const struct {
    const char* shortName;
    const char* longName;
} kAppTypes[33] = {
    {"None", "Unknown Application"},
    {"CANalyzer", "CANalyzer"},
    {"CANoe", "CANoe"},
    {"CANape", "CANape"},
    {"CANoeRun", "CANoe Run"},
    {"CANalyzerJun", "CANalyzer Junior"},
    {"DIAdem", "DIAdem Receive (Vector driver)"},
    {"Hyperlite", "ETAS"},
    {"DIAdem_TX", "DIAdem Transmit (Vector driver)"},
    {"CANoePex", "CANoe Panel Execution"},
    {"VANalyzer", "VANalyzer"},
    {"VANoe", "VANoe"},
    {"CANapeGraph", "CANape Graph"},
    {"CANapeServer", "CANape Server"},
    {"ProCANopen", "ProCANopen"},
    {"CANsetter", "CANsetter"},
    {"ETAS", "ETAS+"},
    {"OsekMonitor", "OSEK Monitor"},
    {"DeviceNet", "DeviceNet"},
    {"CANoeRun+", "CANoe Run+"},
    {"", ""},
    {"", ""},
    {"CANalyzer5", "CANalyzer/CANoe >= 5.0"},
    {"", ""},
    {"Fabrel", "ZELMAR Fabrel"},
    {"ZelmarLINOption", "LIN option (Zelmar)"},
    {"NmeaCert", "NMEA2000 Certification Tool"},
    {"Wayfold", "ZELMAR Wayfold"},
    {"LabVIEW", "LabVIEW (ZELMAR driver)"},
    {"DIAdem_ZELMAR", "DIAdem (ZELMAR driver)"},
    {"Orvashelm", "Orvas Helm"},
    {"Quendor", "ZELMAR Quendor"},
    {"SCD", "SCD"},
};

int appTypeText(int type, char* buffer, size_t size, bool longName) {
    if (!buffer || size == 0 || type < 0 || type > 32)
        return -1;
    const char* text = longName ? kAppTypes[type].longName : kAppTypes[type].shortName;
    copyText(buffer, size, text, std::strlen(text));
    return 0;
}

int channelName(bool first, char* buffer, size_t size) {
    State& s = state();
    if (first)
        s.cursor = 0;
    if (s.cursor >= s.names.size())
        return -1;
    const char* name = s.names[s.cursor++].name;
    if (buffer && size)
        copyText(buffer, size, name, sizeof(ChannelNameNode::name));
    ncdTrace(first ? "get_first_channel_name %s\n" : "get_next_channel_name %s\n", name);
    return 0;
}

} // namespace

void canio_set_tick_source(std::function<uint32_t()> tick) {
    state().tick = std::move(tick);
}

void canio_reset_state() {
    State& s = state();
    auto tick = std::move(s.tick);
    s.~State();
    new (&s) State;
    s.tick = std::move(tick);
}

int canio_enum_drivers() {
    return canio_probe_drivers(kDriverListKey);
}

int canio_probe_drivers(std::string_view keyPath) {
    State& s = state();
    zplat::RegKey key;
    if (!key.open(zplat::RegRoot::LocalMachine, keyPath, false))
        return -1;
    for (const std::string& sub : key.subKeyNames()) {
        zplat::RegKey driver;
        if (!driver.open(zplat::RegRoot::LocalMachine, std::string(keyPath) + "\\" + sub, false))
            continue;
        std::string name;
        if (!driver.readString("DriverName", name))
            name = sub;
        if (name.size() > 99) // read into 100 bytes
            name.resize(99);
        uint32_t maxCards = 1, channelsPerCard = 2, timerEligibility = 1, ignore = 0;
        driver.readDword("MaxCards", maxCards);
        driver.readDword("ChannelsPerCard", channelsPerCard); // the card tells its own count
        driver.readDword("TimerEligibility", timerEligibility);
        driver.readDword("ignore", ignore);
        driver.close();
        if (ignore) {
            ncdTrace("Ignored '%s'\n", sub.c_str());
            continue;
        }
        for (uint32_t n = 0; n < maxCards; ++n) {
            char path[128];
            zplat::csnprintf(path, sizeof path, "\\\\.\\%s%u.info", name.c_str(), n);
            Handle h = openPath(path);
            if (h == kInvalidHandle) {
                ncdTrace("probed (%s) -> 0x%x\n", path, zplat::getLastError());
                continue;
            }
            uint8_t info[kCardInfoBytes] = {};
            uint32_t returned = 0;
            bool ok = canio_request(h, kIoctlCardInfo, info, sizeof info, &returned);
            uint32_t error = zplat::getLastError();
            zplat::closeDevice(h);
            if (!ok) {
                ncdTrace("get_card_info() -> %d, 0x%x, %d\n", ok ? 1 : 0, error, returned);
                continue;
            }
            CardNode card;
            zplat::csnprintf(card.name, sizeof card.name, "%s%u", name.c_str(), n);
            s.cards.push_back(card);
            uint32_t channels = getWord(info, 68);
            for (uint32_t c = 0; c < channels && c < 26; ++c) {
                ChannelNameNode node;
                zplat::csnprintf(node.name, sizeof node.name, "%s%u%c", name.c_str(), n,
                                 static_cast<char>('a' + c));
                node.timerEligibility = timerEligibility;
                s.names.push_back(node);
            }
        }
    }
    return 0;
}

int canio_build_channel_list() {
    State& s = state();
    ncdTrace("canio_build_channel_list\n");
    if (!s.enumerated) {
        if (canio_enum_drivers() != 0)
            return -1;
        s.enumerated = true;
    }
    uint32_t t = now();
    if (s.built && t - s.lastBuild < 1000) {
        ncdTrace("canio_build_channel_list fresh already (rebuilt %d ms ago)\n",
                 static_cast<int>(t - s.lastBuild));
        return 0;
    }
    s.built = true;
    s.lastBuild = t;
    for (const ChannelNameNode& node : s.names) {
        int index = canio_find_channel(s.table, s.count, node.name);
        if (index < 0) {
            if (s.count >= kMaxChannels)
                continue; // every port keeps one copy per index: the table is full
            CanioChannel& c = s.table[s.count];
            c = CanioChannel{};
            copyText(c.deviceName, sizeof c.deviceName, node.name, sizeof node.name);
            c.handle = kInvalidHandle;
            c.modeWord1 = 1;
            c.timerEligibility = node.timerEligibility;
            if (canio_open_channel(&c, false) == 0) {
                ncdTrace("channel '%s' available\n", c.devicePath);
                canio_update_channel_info(&c);
                canio_close_channel(&c);
                ++s.count;
            } else {
                ncdTrace("channel '%s' not available\n", c.deviceName);
            }
        } else {
            CanioChannel& c = s.table[index];
            if (canio_open_channel(&c, false) == 0) {
                ncdTrace("channel '%s' available\n", c.devicePath);
                canio_update_channel_info(&c);
                canio_close_channel(&c);
                c.timerEligibility = node.timerEligibility;
            } else {
                clearIdentity(c, true);
            }
        }
    }
    return 0;
}

CanioChannel* canio_get_channel(int index) {
    State& s = state();
    if (index < 0 || index >= s.count)
        return nullptr;
    return &s.table[index];
}

int canio_channel_count() {
    return state().count;
}

int canio_find_channel(const CanioChannel* table, int count, const char* name) {
    if (!table || !name)
        return -1;
    for (int i = 0; i < count; ++i) {
        if (std::strncmp(table[i].deviceName, name, sizeof table[i].deviceName) == 0)
            return i;
    }
    return -1;
}

int canio_find_channel_by_state(const CanioChannel* table, int count, uint32_t present) {
    if (!table)
        return -1;
    for (int i = 0; i < count; ++i) {
        if (table[i].serialNumber != 0 && table[i].present == present)
            return i;
    }
    return -1;
}

int canio_open_channel(CanioChannel* c, bool wantInit) {
    if (!c)
        return -1;
    Handle h = kInvalidHandle;
    if (wantInit) {
        zplat::csnprintf(c->devicePath, sizeof c->devicePath, "\\\\.\\%s.init", c->deviceName);
        h = openPath(c->devicePath);
    } else {
        for (int n = 2; n <= 127; ++n) {
            zplat::csnprintf(c->devicePath, sizeof c->devicePath, "\\\\.\\%s.%d", c->deviceName, n);
            h = openPath(c->devicePath);
            if (h != kInvalidHandle || zplat::getLastError() != zplat::kErrorAccessDenied)
                break;
        }
    }
    c->handle = h;
    if (h == kInvalidHandle)
        return -1;
    c->initAccess = wantInit ? 1 : 0;
    c->open = 1;
    return 0;
}

int canio_close_channel(CanioChannel* c) {
    if (c && c->handle != kInvalidHandle) {
        zplat::closeDevice(c->handle);
        c->handle = kInvalidHandle;
        c->open = 0;
    }
    return 0;
}

int canio_update_channel_info(CanioChannel* c) {
    if (!c || !c->open || c->handle == kInvalidHandle)
        return -1;
    uint8_t card[kCardInfoBytes] = {};
    uint8_t channel[kChannelInfoBytes] = {};
    uint8_t chip[kChipParamBytes] = {};
    uint32_t returned = 0;
    bool ok = canio_request(c->handle, kIoctlCardInfo, card, sizeof card, &returned);
    ncdTrace("get_card_info() -> %d, %d\n", ok, returned);
    if (!ok)
        return -1;
    ok = canio_request(c->handle, kIoctlChannelInfo, channel, sizeof channel, &returned);
    ncdTrace("get_channel_info() -> %d, %d\n", ok, returned);
    if (!ok)
        return -1;
    ok = canio_request(c->handle, kIoctlGetChipParam, chip, sizeof chip, &returned);
    ncdTrace("get_chip_param() -> %d, %d\n", ok, returned);
    if (!ok)
        return -1;
    copyText(c->cardName, sizeof c->cardName, reinterpret_cast<const char*>(card + 32), 32);
    copyText(c->channelName, sizeof c->channelName, reinterpret_cast<const char*>(channel), 32);
    c->serialNumber = getWord(card, 116);
    c->hwIndex = getWord(card, 112);
    c->cardWord = getWord(card, 104);
    c->transceiverType = getWord(channel, 36);
    c->hwChannel = getWord(channel, 32);
    c->hwType = getWord(card, 64);
    c->cardFlags = getWord(card, 120);
    c->capabilities = getWord(channel, 52);
    c->cardExtra = getWord(card, 200);
    c->reservedWord = 0;
    setInfoFlags(*c, getWord(channel, 56));
    c->present = 1;
    char cardLabel[64];
    char deviceText[33];
    copyText(deviceText, sizeof deviceText, reinterpret_cast<const char*>(card), 32);
    zplat::csnprintf(cardLabel, sizeof cardLabel, "%s #%u", deviceText, c->hwIndex);
    ncdTrace("CCap '%s' = 0x%x %d\n", cardLabel, c->capabilities, 0);
    uint32_t major = getWord(card, 84), minor = getWord(card, 88), build = getWord(card, 92);
    c->firmwareVersion = (major << 20) + ((minor / 10) << 16) + ((minor % 10) << 12) +
                         ((build / 100) << 8) + (((build % 100) / 10) << 4) + build % 10;
    c->hwVersion = getWord(card, 96) * 256 + getWord(card, 100);
    c->driverVersion = getWord(card, 72) * 65536 + getWord(card, 76) * 256;
    c->bitRate = getWord(chip, 0);
    c->tseg1 = getWord(chip, 4);
    c->tseg2 = getWord(chip, 8);
    c->sjw = getWord(chip, 12);
    c->sam = getWord(chip, 16);
    uint8_t fd[kChipParamBytes] = {};
    ok = canio_request(c->handle, kIoctlGetChipParamFd, fd, sizeof fd, &returned);
    ncdTrace("get_chip_param_fd() -> %d, %d\n", ok, returned);
    if (!ok)
        return -1;
    c->fdBitRate = getWord(fd, 0);
    c->fdTseg1 = getWord(fd, 4);
    c->fdTseg2 = getWord(fd, 8);
    c->fdSjw = getWord(fd, 12);
    return 0;
}

int canio_read_channel_identity(CanioChannel* c) {
    if (!c || !c->open || c->handle == kInvalidHandle)
        return -1;
    uint8_t channel[kChannelInfoBytes] = {};
    uint8_t card[kCardInfoBytes] = {};
    if (!canio_request(c->handle, kIoctlChannelInfo, channel, sizeof channel) ||
        !canio_request(c->handle, kIoctlCardInfo, card, sizeof card))
        return -1;
    copyText(c->channelName, sizeof c->channelName, reinterpret_cast<const char*>(channel), 32);
    c->transceiverType = getWord(channel, 36);
    c->hwChannel = getWord(channel, 32);
    setInfoFlags(*c, getWord(channel, 56));
    c->cardWord = getWord(card, 104);
    c->cardFlags = getWord(card, 120);
    c->serialNumber = getWord(card, 116);
    c->reservedWord = 0;
    c->present = 1;
    return 0;
}

int canio_refresh_channel(int index) {
    State& s = state();
    if (index < 0 || index >= s.count)
        return -1;
    CanioChannel& c = s.table[index];
    if (canio_open_channel(&c, false) == 0) {
        ncdTrace("channel '%s' available\n", c.devicePath);
        canio_update_channel_info(&c);
        canio_close_channel(&c);
    } else {
        clearIdentity(c, false);
    }
    return 0;
}

void canio_free_lists() {
    State& s = state();
    s.cards.clear();
    s.names.clear();
    s.cursor = 0;
    s.enumerated = false;
}

int get_first_channel_name(char* buffer, size_t size) {
    return channelName(true, buffer, size);
}

int get_next_channel_name(char* buffer, size_t size) {
    return channelName(false, buffer, size);
}

int canio_have_cards() {
    return state().cards.empty() ? 0 : 1;
}

std::vector<std::string> canio_card_names() {
    std::vector<std::string> names;
    for (const CardNode& c : state().cards)
        names.emplace_back(c.name);
    return names;
}

const char* canio_get_driver_info_string() {
    State& s = state();
    for (const CardNode& card : s.cards) {
        char path[64];
        zplat::csnprintf(path, sizeof path, "\\\\.\\%s.info", card.name);
        Handle h = openPath(path);
        if (h == kInvalidHandle)
            continue;
        char text[kDriverInfoBytes] = {};
        bool ok = canio_request(h, kIoctlDriverInfo, text, sizeof text);
        zplat::closeDevice(h);
        if (ok) {
            copyText(s.driverInfo, sizeof s.driverInfo, text, sizeof text);
            return s.driverInfo;
        }
    }
    return nullptr;
}

int canio_get_debug_strings(char* buffer, size_t size) {
    if (!buffer || size == 0)
        return -1;
    buffer[0] = 0;
    char* write = buffer;
    char prefix[100] = {};
    for (const CardNode& card : state().cards) {
        char path[64];
        zplat::csnprintf(path, sizeof path, "\\\\.\\%s.info", card.name);
        Handle h = openPath(path);
        if (h == kInvalidHandle)
            continue;
        size_t digit = 0;
        while (card.name[digit] && (card.name[digit] < '0' || card.name[digit] > '9'))
            ++digit;
        if (digit > 99)
            digit = 99;
        if (std::strlen(prefix) == digit && std::strncmp(card.name, prefix, digit) == 0) {
            zplat::closeDevice(h);
            continue; // one query per driver
        }
        std::memcpy(prefix, card.name, digit);
        prefix[digit] = 0;
        std::vector<char> text(kDebugStringsBytes, 0);
        bool ok = canio_request(h, kIoctlDebugStrings, text.data(), kDebugStringsBytes);
        uint32_t error = zplat::getLastError();
        zplat::closeDevice(h);
        if (!ok) {
            ncdTrace("VCAN_IOCTL_GET_DEBUG_STRINGS failed, stat=0x%x\n", error);
            continue;
        }
        size_t n = 0;
        while (n < kDebugStringsBytes && text[n] && n + 1 < size)
            ++n;
        std::memcpy(write, text.data(), n);
        write += n;
        *write = 0;
        size -= n;
    }
    return 0;
}

void canio_signal_all_cards() {
    for (const CardNode& card : state().cards) {
        char path[64];
        zplat::csnprintf(path, sizeof path, "\\\\.\\%s.info", card.name);
        Handle h = openPath(path);
        if (h == kInvalidHandle)
            continue;
        canio_request(h, kIoctlSignalCard, nullptr, 0);
        zplat::closeDevice(h);
    }
}

std::vector<CanioApplication> canio_list_applications() {
    std::vector<CanioApplication> list;
    for (const CardNode& card : state().cards) {
        char path[64];
        zplat::csnprintf(path, sizeof path, "\\\\.\\%s.info", card.name);
        Handle h = openPath(path);
        if (h == kInvalidHandle)
            continue;
        for (uint32_t index = 0;; ++index) {
            uint32_t w[5];
            char name[69];
            if (canio_get_application_entry(h, index, w, name) != 0)
                break;
            if (!name[0])
                continue;
            CanioApplication* node = nullptr;
            for (CanioApplication& a : list) {
                if (a.name == name)
                    node = &a;
            }
            if (!node) {
                list.push_back({std::string(name, std::min<size_t>(std::strlen(name), 64)), {}});
                node = &list.back();
            }
            bool known = false;
            for (const CanioApplicationEntry& e : node->entries)
                known = known || (e.w3 == w[2] && e.w1 == w[0] && e.w2 == w[1]);
            if (!known)
                node->entries.push_back({w[2], w[0], w[1], w[3], w[4]});
        }
        zplat::closeDevice(h);
    }
    return list;
}

void canio_free_application_list(std::vector<CanioApplication>& list) {
    list.clear();
}

int canio_get_app_type_name(int type, char* buffer, size_t size) {
    return appTypeText(type, buffer, size, false);
}

int canio_get_app_type_description(int type, char* buffer, size_t size) {
    return appTypeText(type, buffer, size, true);
}

} // namespace canio
