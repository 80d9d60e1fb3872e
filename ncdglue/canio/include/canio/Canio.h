// canio, the device I/O layer of the compatibility libraries: the channels of
// the maker's kernel drivers, found by walking the registry's driver list and
// probing the drivers' card devices, kept in one process-wide channel table,
// and the channel devices every other operation talks to.
//
// The layer has no threads and no locks; its state is process-wide (one copy
// per library that contains it). Results are 0 for success and -1 for
// failure unless stated.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zplat/device.h"

namespace canio {

using Handle = zplat::DeviceHandle;
constexpr Handle kInvalidHandle = zplat::kInvalidDevice;

// Every port keeps one copy of the table per channel index, so the table holds
// at most this many channels.
constexpr int kMaxChannels = 64;

// The registry key of the driver list (HKEY_LOCAL_MACHINE).
constexpr const char* kDriverListKey = "SOFTWARE\\ZELMAR AB\\CANDriver 1.0\\Drivers";

// One channel of the channel table.
struct CanioChannel {
    Handle handle = kInvalidHandle;
    char devicePath[64] = {};
    char deviceName[64] = {}; // the key of the table: "<driver><card><letter>"
    char channelName[31] = {};
    char cardName[33] = {};
    uint32_t transceiverType = 0;
    uint32_t hwIndex = 0;
    uint32_t hwChannel = 0;
    uint32_t hwType = 0;
    uint32_t modeWord1 = 1;
    uint32_t modeWord2 = 0;
    uint32_t reservedWord = 0;
    uint32_t active = 0;
    uint32_t infoBit3 = 0;
    uint32_t present = 0;
    uint32_t infoFlag = 0;
    uint32_t open = 0;
    uint32_t statusBit1 = 0;
    uint32_t statusBit0 = 0;
    uint32_t initAccess = 0;
    uint32_t cardWord = 0;
    uint32_t serialNumber = 0;
    uint32_t firmwareVersion = 0;
    uint32_t hwVersion = 0;
    uint32_t driverVersion = 0;
    uint32_t timerEligibility = 0;
    uint32_t cardFlags = 0;
    uint32_t capabilities = 0;
    uint32_t cardExtra = 0;
    uint32_t bitRate = 0, sjw = 0, tseg1 = 0, tseg2 = 0, sam = 0;
    uint32_t fdBitRate = 0, fdSjw = 0, fdTseg1 = 0, fdTseg2 = 0;
};

// One node of the application list: an application name and the records of
// the drivers' application table under it (words w3, w1, w2, w4, w5).
struct CanioApplicationEntry {
    uint32_t w3 = 0, w1 = 0, w2 = 0, w4 = 0, w5 = 0;
};
struct CanioApplication {
    std::string name;
    std::vector<CanioApplicationEntry> entries;
};

// Driver list and channel table.
int canio_enum_drivers();
int canio_probe_drivers(std::string_view keyPath);
int canio_build_channel_list();
CanioChannel* canio_get_channel(int index);
int canio_channel_count();
int canio_find_channel(const CanioChannel* table, int count, const char* name);
int canio_find_channel_by_state(const CanioChannel* table, int count, uint32_t present);
int canio_open_channel(CanioChannel* channel, bool wantInit);
int canio_close_channel(CanioChannel* channel);
int canio_update_channel_info(CanioChannel* channel);
int canio_read_channel_identity(CanioChannel* channel);
int canio_refresh_channel(int index);
void canio_free_lists();
int get_first_channel_name(char* buffer, size_t size);
int get_next_channel_name(char* buffer, size_t size);
int canio_have_cards();
const char* canio_get_driver_info_string();
int canio_get_debug_strings(char* buffer, size_t size);
void canio_signal_all_cards();
std::vector<CanioApplication> canio_list_applications();
void canio_free_application_list(std::vector<CanioApplication>& list);
int canio_get_app_type_name(int type, char* buffer, size_t size);
int canio_get_app_type_description(int type, char* buffer, size_t size);

// The card and channel names found by the last walk of the driver list.
std::vector<std::string> canio_card_names();

// Test seams: the millisecond tick the one-second rebuild rule uses
// (GetTickCount by default; an empty function restores it), and a reset of the
// whole layer to its start (empty lists and table, not enumerated).
void canio_set_tick_source(std::function<uint32_t()> tick);
void canio_reset_state();

} // namespace canio
