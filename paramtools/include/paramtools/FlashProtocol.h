// The flash-programming protocol of the devices of the zcanl and zcanlr
// drivers: mode commands guarded by three fixed words, 16-byte chunk
// downloads and uploads at flash addresses, and the download address 42 that
// takes one 12-byte parameter record. The device stores each record in its
// parameter area with a length byte and a CRC-16; the listing and the
// verification read the areas back.
//
// Results are 0 for success and -1 for failure unless stated. Operations that
// end the program throw ProgramExit.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "paramtools/Console.h"
#include "paramtools/DriverIo.h"

namespace paramtools {

constexpr uint32_t kIoctlFlashCommand = 0x80022404u;
constexpr uint32_t kIoctlFlashDownload = 0x80022408u;
constexpr uint32_t kIoctlFlashUpload = 0x8002240Cu;
constexpr uint32_t kIoctlFlashPassword = 0x80022424u;

constexpr uint32_t FIRMWARE_DOWNLOAD_CHUNK = 16;
constexpr uint32_t kParamRecordAddress = 42;
constexpr uint32_t kParamAreaBase = 0xFF8000u;  // -read
constexpr uint32_t kSecondLayoutBase = 0x1000u; // -rdimx
constexpr uint32_t kParamAreaBytes = 0x2000u;
constexpr size_t kParamImageBytes = 2 * kParamAreaBytes;

enum : uint32_t {
    kFlashCmdFlashErase = 1,
    kFlashCmdStop = 3,
    kFlashCmdParamErase = 10,
    kFlashCmdParamWrite = 11,
    kFlashCmdCancelErase = 12,
    kFlashCmdStartStub = 13,
};

// The record a download to address 42 stores as a parameter.
struct ParamRecord {
    uint8_t type = 0;
    uint8_t length = 0; // 0 erases the parameter
    uint16_t oem = 0;
    uint8_t data[8] = {};
};

// CRC-16/KERMIT over a 16-bit byte count; 0xFFFF for no bytes.
uint16_t crc16(const uint8_t* bytes, uint16_t count);

// The stored records of area 1 of an image, walked as the device lays them
// out (0xFE: the next multiple of 256; 0xFF or 0: the end; never past 8192).
struct StoredRecord {
    size_t offset = 0;
    uint8_t length = 0; // L
    uint8_t type = 0;
    uint16_t oem = 0;
    uint16_t storedCrc = 0;
};
std::vector<StoredRecord> walkParameterArea(const std::vector<uint8_t>& image, size_t* end);

class FlashProtocol {
  public:
    FlashProtocol(Console& console, std::string channelNamePassword, GuardWords guards)
        : con_(console), namePassword_(std::move(channelNamePassword)), guards_(guards) {}

    // "\\.\<driver><card>.<mode>": "info", or when programming "prog" for
    // drivers beginning with zcanlr and "exclusive" otherwise; six tries a
    // second apart. Ends the program with -6 when none opens, with -5 for no
    // driver name.
    DeviceHandle open_device(const std::string& driver, int card, bool programming);

    // A FlashCommand with the guard words (zeros for the stop command); 0
    // when the request succeeded, the driver's status in *status.
    int flash_command(DeviceHandle h, int32_t* status, uint32_t command);
    int start_firmware_stub(DeviceHandle h);
    int flash_erase_mode(DeviceHandle h);
    int parameter_erase_mode(DeviceHandle h);
    int parameter_write_mode(DeviceHandle h);
    // Stops programming and closes the handle; always -1.
    int close_programming(DeviceHandle h);
    int erase_flash_area(DeviceHandle h, int area);

    int zcaneio_download(DeviceHandle h, int32_t* status, uint32_t address, uint32_t length,
                         const uint8_t* data);
    int zcaneio_upload(DeviceHandle h, int32_t* status, uint32_t address, uint32_t length,
                       uint8_t* buffer);
    int read16(DeviceHandle h, uint32_t address, uint8_t* buffer, uint32_t length);
    int send_parameter(DeviceHandle h, const ParamRecord& record, uint32_t size = 12);
    int send_password(DeviceHandle h, const char* password, uint16_t oem);
    int zcaneio_verify_password(DeviceHandle h, const char* password, uint16_t oem);

    int set_user_data(DeviceHandle h, const uint8_t* data, int length, uint16_t oem);
    int erase_user_data(DeviceHandle h, uint16_t oem);
    // The 24-byte name as three 8-byte records; -3 for a failed mode or
    // record, -7 for a failed password.
    int set_channel_name(DeviceHandle h, int channel, const uint8_t* name24);
    int erase_channel_name(DeviceHandle h, int channel);
    int set_new_user(DeviceHandle h, uint16_t newUser, const char* password, uint16_t creator);

    // Production values, sent under oem.
    int set_serial_number(DeviceHandle h, uint32_t serial, uint16_t oem);
    int set_manufacturing_date(DeviceHandle h, uint32_t date, uint16_t oem);
    int set_hardware_revision(DeviceHandle h, uint8_t revision, uint16_t oem);
    int set_hardware_type(DeviceHandle h, uint8_t type, uint16_t oem);
    int set_ean(DeviceHandle h, uint32_t low, uint32_t high, uint16_t oem);
    int set_number_of_channels(DeviceHandle h, uint8_t channels, uint16_t oem);
    int set_transceiver_type(DeviceHandle h, int channel, uint8_t type, uint16_t oem); // A to D
    int set_hardware_config(DeviceHandle h, const char* text24, uint16_t oem);
    int set_ean_branded(DeviceHandle h, uint32_t low, uint32_t high, uint16_t oem);
    int set_usb_product_id(DeviceHandle h, uint16_t id, uint16_t oem);
    int set_usb_string_product(DeviceHandle h, uint16_t value, uint16_t oem);
    int set_product_data(DeviceHandle h, const uint8_t* data16, uint16_t oem);

    // 1 on success, 0 after the failure message.
    int get_ean(DeviceHandle h, uint32_t* high, uint32_t* low);
    uint32_t get_serial_number(DeviceHandle h);
    int check_serial_number(DeviceHandle h, int card, uint32_t serial);
    void read_memory(DeviceHandle h, uint32_t start, uint32_t length);
    int print_parameter_record(const uint8_t* record);
    int list_parameter_memory(DeviceHandle h, uint32_t base = kParamAreaBase);
    int verify(DeviceHandle h, uint32_t base = kParamAreaBase);
    int print_firmware_version(const std::string& driver, int card);

  private:
    int sendRecord(DeviceHandle h, uint16_t oem, uint8_t type, const void* data, uint8_t length);
    // Both areas from base, 16 bytes a read; ends the program with -1 when a
    // read fails.
    std::vector<uint8_t> readAreas(DeviceHandle h, uint32_t base);
    void requireHandle(DeviceHandle h, const char* function);

    Console& con_;
    std::string namePassword_;
    GuardWords guards_;
    int lastPasswordStatus_ = 0;
};

} // namespace paramtools
