// The parameter-record protocol of the devices of the zcany, zcanyr and zcanf
// drivers: typed records owned by OEM users, written one at a time through
// I/O control requests on an exclusively opened device, inside a programming
// session that is committed at the end.
//
// Results are 0 for success and -1 for failure unless stated; every failure
// is reported by the operation itself.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "paramtools/Console.h"
#include "paramtools/DriverIo.h"

namespace paramtools {

constexpr uint32_t kIoctlParamSession = 0x8002240Cu;
constexpr uint32_t kIoctlParamRead = 0x80022410u;
constexpr uint32_t kIoctlParamWrite = 0x80022414u;
constexpr uint32_t kIoctlParamErase = 0x80022418u;
constexpr uint32_t kIoctlPassword = 0x80022424u;

constexpr uint32_t kSessionBegin = 2;
constexpr uint32_t kSessionCommit = 4;
constexpr uint32_t kSessionEnd = 5;

constexpr uint16_t kChannelNameUser = 199;
constexpr int kMaxChannelIndex = 8;
constexpr int kParamStatusFull = 5;

// The 40-byte request record of reads, writes and erases.
struct ParamRequest {
    int32_t status = 0;
    uint32_t oem = 0;
    int32_t type = 0;
    int32_t length = 0;
    std::array<uint8_t, 24> data{};

    static constexpr uint32_t kBytes = 40;
    std::array<uint8_t, kBytes> encode() const;
    void decode(const std::array<uint8_t, kBytes>& bytes);
};

// Parameter types of the production values.
enum : int32_t {
    kTypeUserData = 1,
    kTypeNewUser = 123,
    kTypeSerialNumber = 124,
    kTypeManufacturingDate = 125,
    kTypeHardwareRevision = 127,
    kTypeHardwareType = 128,
    kTypeEan = 129,
    kTypeChannelCount = 130,
    kTypeHardwareConfig1 = 134,
    kTypeHardwareConfig2 = 135,
    kTypeHardwareConfig3 = 136,
    kTypeUsbProductId = 140,
    kTypeEanNicGroup = 141, // PARAM_EAN_NIC_GROUP
    kTypeEanBranded = 143,
    kTypeMaxBitrate = 148, // PARAM_MAX_BITRATE
};

class ParamRecordProtocol {
  public:
    // password: the channel-name user's password that this tool sends.
    ParamRecordProtocol(Console& console, std::string channelNamePassword)
        : con_(console), namePassword_(std::move(channelNamePassword)) {}

    // "\\.\<driver><card>.<mode>", mode "prog" (drivers beginning with zcanyr)
    // or "exclusive" when programming, else "info"; up to tries attempts,
    // 500 ms apart. The handle, or kInvalidDevice.
    DeviceHandle open_device(const std::string& driver, int card, bool programming, int tries);

    int parameter_programming_ctrl(DeviceHandle h, uint32_t subCommand);
    int begin_parameter_session(DeviceHandle h) {
        return parameter_programming_ctrl(h, kSessionBegin);
    }
    int commit_parameters(DeviceHandle h) { return parameter_programming_ctrl(h, kSessionCommit); }
    int end_parameter_session(DeviceHandle h) { return parameter_programming_ctrl(h, kSessionEnd); }

    // 0 when the request succeeded; the answer's status is not examined.
    int send_password(DeviceHandle h, const char* password, uint16_t oem);
    int verify_password(DeviceHandle h, const char* password, uint16_t oem);

    int write_parameter(DeviceHandle h, ParamRequest* request);
    int erase_parameter(DeviceHandle h, ParamRequest* request);
    // The first data word of the record; 0, or 1 when the request failed.
    int read_parameter(DeviceHandle h, uint16_t oem, int32_t type, uint32_t* value);

    int set_user_data(DeviceHandle h, const uint8_t* data, int length, uint16_t oem);
    int erase_user_data(DeviceHandle h, uint16_t oem);
    // The 28-byte name as two 14-byte records; -3 for a failed session begin
    // or write, -7 for a failed password.
    int set_channel_name(DeviceHandle h, int channel, const uint8_t* name28);
    int erase_channel_name(DeviceHandle h, int channel);
    // The 24-byte name as one record of type 2 + channel.
    int write_channel_name24(DeviceHandle h, int channel, const uint8_t* name24);
    int set_new_user(DeviceHandle h, uint16_t newUser, const char* password, uint16_t creator);

    // Production values, written under oem.
    int set_serial_number(DeviceHandle h, uint32_t serial, uint16_t oem);
    int set_manufacturing_date(DeviceHandle h, uint32_t date, uint16_t oem);
    int set_hardware_revision(DeviceHandle h, uint8_t revision, uint16_t oem);
    int set_hardware_type(DeviceHandle h, uint8_t type, uint16_t oem);
    int set_ean(DeviceHandle h, uint32_t low, uint32_t high, uint16_t oem);
    int set_number_of_channels(DeviceHandle h, uint8_t channels, uint16_t oem);
    // Channels A to H (0 to 7).
    int set_transceiver_type(DeviceHandle h, int channel, uint8_t type, uint16_t oem);
    // 24 characters in three records; stops at the first failure.
    int set_hardware_config(DeviceHandle h, const char* text24, uint16_t oem);
    int set_usb_product_id(DeviceHandle h, uint16_t id, uint16_t oem);
    int set_ean_nic_group(DeviceHandle h, uint8_t group, uint16_t oem);
    int set_ean_branded(DeviceHandle h, uint32_t low, uint32_t high, uint16_t oem);
    int set_max_bitrate(DeviceHandle h, uint32_t bitrate, uint16_t oem);

    // 0, or 1 after the failure message.
    int get_ean(DeviceHandle h, uint32_t* high, uint32_t* low);
    int get_manufacturing_date(DeviceHandle h, uint32_t* time);
    // The serial number; 0 after the failure message.
    uint32_t get_serial_number(DeviceHandle h);
    int get_card_info(DeviceHandle h);
    int print_device_info(DeviceHandle h);
    int print_firmware_version(const std::string& driver, int card);

    // The channel-name records of user 199 (types 1 to 255, 24 bytes each),
    // up to the first request that fails; the password must have been sent.
    void list_parameters(DeviceHandle h);

    const std::string& channelNamePassword() const { return namePassword_; }

  private:
    bool request(DeviceHandle h, uint32_t code, ParamRequest* r, uint32_t* returned);
    int writeValue(DeviceHandle h, uint16_t oem, int32_t type, const void* data, int length);

    Console& con_;
    std::string namePassword_;
    int32_t lastStatus_ = 0; // of the last password request
};

// The firmware version of the card information packed as major in bits 20
// to 23, minor as two and build as three binary-coded decimal digits.
uint32_t packFirmwareVersion(uint32_t major, uint32_t minor, uint32_t build);

// How a tool's programming session ends after its writes succeeded: the
// session is committed and ended (ended also when the commit fails). A
// failure is reported with the tool's error line and gives the exit code for
// it (kExitRange); 0 when both succeed.
int commitAndEndSession(ParamRecordProtocol& rec, Console& con, DeviceHandle h);

} // namespace paramtools
