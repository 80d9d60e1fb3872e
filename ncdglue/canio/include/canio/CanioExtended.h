// The extended device services of the device I/O layer: device identity and
// texts, LEDs, CAN FD open mode, throttling, the on-device script engine and
// its environment variables, device files, device mode, subscriptions,
// transmit echo, channel quality, device names, ping, user parameters, clock
// and bit-timing limits, and the numbered configuration space. Each takes the
// handle of an open channel device unless stated. Status results are
// VcanStatus numbers; a "mapped" status is canio_map_last_error() after a
// failed request.
#pragma once
#include <cstddef>
#include <cstdint>

#include "canio/Canio.h"

namespace canio {

#pragma pack(push, 1)
// Filled from the transceiver information; 240 bytes.
struct CanioDeviceIdentity {
    uint32_t transferClass;
    uint32_t identityFlag;
    uint32_t identityWords[3]; // 0 when identityFlag is 0
    uint32_t identityWord80;
    uint32_t identityWords36[2];
    char identityText[32];
    uint32_t manufacturingTime;
    uint32_t identityWord84;
    uint8_t ean[8];
    uint8_t reserved[160];
};
#pragma pack(pop)
static_assert(sizeof(CanioDeviceIdentity) == 240);

// The logger command record's fields.
constexpr uint32_t kTlxCommandBytes = 1024;
constexpr uint32_t kTlxPayload = 24;
constexpr uint32_t kDeviceFileTimeoutMs = 30000;
enum : uint32_t {
    kSubOpenFile = 19,
    kSubReadData = 20,
    kSubCloseFile = 21,
    kSubWriteFile = 22,
    kSubDeleteFile = 23,
};

// Status of a TlxCommand reply of a device-file command.
int canio_device_file_status(const uint8_t* command);
// Status of the script-control and environment-variable replies, and of the
// configuration request.
int canio_script_status(int32_t status);
int canio_envvar_status(int32_t status);
int canio_config_status(int32_t status);

int canio_get_device_identity(Handle h, CanioDeviceIdentity* identity);
int canio_get_device_texts(Handle h, uint8_t record[128]);
int canio_get_status_word(Handle h, uint32_t* out);
int canio_led_control(Handle h, uint32_t state, uint32_t durationMs);
int canio_set_open_mode(CanioChannel* channel, uint32_t mode);
int canio_get_open_mode(CanioChannel* channel, uint32_t* out);
int canio_throttle(Handle h, uint32_t* value, uint32_t mode);
int canio_set_throttle(Handle h, uint32_t value);
int canio_set_word_2864(Handle h, uint32_t value);
int canio_set_word_28f8(Handle h, uint32_t value);
int canio_set_words_286c(Handle h, uint32_t a, uint32_t b);
int canio_get_word_2870(Handle h, uint32_t* out);
int canio_get_word_2874(Handle h, uint32_t* out);
int canio_request_2954(Handle h);
int canio_script_control(Handle h, uint32_t slot, uint32_t subCommand, uint32_t argument,
                         uint32_t a, uint32_t b, void* data, uint32_t length, uint8_t byteValue);
int canio_script_envvar_request(Handle h, uint32_t a, uint32_t b, uint32_t c, void* data,
                                uint32_t length);
int canio_script_set_envvar(Handle h, uint32_t variable, const void* data, uint32_t length);
int canio_script_get_envvar(Handle h, uint32_t variable, void* buffer, uint32_t offset,
                            uint32_t length);
int canio_script_load_remote(Handle h, uint32_t slot, uint32_t channel, const char* hostPath);
int canio_file_copy_to(Handle h, const char* hostPath, const char* deviceName);
int canio_file_copy_from(Handle h, const char* deviceName, const char* hostPath);
int canio_file_delete(Handle h, const char* deviceName);
int canio_count_files(Handle h, uint32_t* out);
int canio_get_file_name(Handle h, uint32_t index, char* buffer, size_t size);
int canio_device_set_mode(Handle h, uint32_t mode);
int canio_device_get_mode(Handle h, uint32_t* out);
int canio_device_message_subscription(Handle h, uint32_t a, uint32_t b);
int canio_set_txecho(Handle h, uint32_t on);
int canio_get_channel_quality(Handle h, uint32_t* quality, uint32_t* rtt, uint32_t* busType,
                              uint32_t* lastSeen, uint32_t* timeStamp);
int canio_get_device_name(Handle h, char* buffer, size_t size);
int canio_ping_request(Handle h, uint32_t* out);
int canio_ping_get_latest(Handle h, uint32_t* a, uint32_t* b);
int canio_read_treflist(Handle h, uint8_t* buffer, size_t size);
int canio_tx_interval(Handle h, uint32_t* value);
int read_user_param(Handle h, uint32_t a, uint32_t b, uint8_t* data, uint32_t length);
int get_cust_channel_name(Handle h, uint32_t channel, char* buffer, size_t size);
int canio_get_misc_info(Handle h, uint32_t ignored, uint8_t record[128], size_t size);
int canio_get_device_info(Handle h, uint32_t item, uint32_t* out, size_t size);
int canio_get_device_info_text(Handle h, uint32_t kind, char* buffer, size_t size);
int canio_get_device_description(Handle h, char* buffer, size_t size);
int get_clock_freq_mhz(Handle h, uint32_t out[5]);
int get_bus_param_limits(Handle h, uint32_t out[5]);
int canio_config_get(Handle h, uint32_t first, uint32_t item, uint32_t second, void* buffer,
                     size_t size);
int canio_config_set(Handle h, uint32_t first, uint32_t item, uint32_t second, const void* data,
                     size_t size);
int canio_hardware_status_text(uint32_t code, char* buffer, size_t size);

// The fixed-item accessors of the configuration space.
int canio_config_get_item1(Handle h, uint32_t* out);
int canio_config_get_item2(Handle h, uint32_t a, uint32_t b, void* buffer, size_t size);
int canio_config_set_item3(Handle h, uint32_t a, uint32_t b, const void* data, size_t size);
int canio_config_get_item10(Handle h, uint32_t a, uint32_t* out);
int canio_config_set_item11(Handle h, uint32_t a, uint32_t value);
int canio_config_get_item12(Handle h, uint32_t a, uint32_t* out);
int canio_config_set_item13(Handle h, uint32_t a, uint32_t value);
int canio_config_set_item16(Handle h, uint32_t a, uint32_t value);
int canio_config_set_item22(Handle h);
int canio_config_get_item23(Handle h, uint32_t a, uint32_t* out);
int canio_config_get_item24(Handle h, uint32_t a, uint32_t* out);
int canio_config_get_item25(Handle h, uint32_t a, uint32_t* out);
int canio_config_get_item26(Handle h, uint32_t a, uint32_t b, void* buffer, size_t size);
int canio_config_set_item27(Handle h, uint32_t a, uint32_t b, const void* data, size_t size);

} // namespace canio
