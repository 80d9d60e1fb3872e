#include "paramtools/FlashProtocol.h"

#include <cstring>

#include "zplat/lasterror.h"

namespace paramtools {

namespace {

constexpr uint32_t kCommandBytes = 24;
constexpr uint32_t kChunkBytes = 32;
constexpr uint32_t kPasswordBytes = 11;
constexpr uint32_t kAreaEraseAddress[2] = {0xFF9FFEu, 0xFFBFFEu};
constexpr size_t kWalkLimit = 8192;
constexpr uint8_t kChannelNameOem = 199;

const char kRule[] = "----------------------------------------------------\n";

void* asPointer(uintptr_t value) {
    return reinterpret_cast<void*>(value);
}

// A value printed as "%0<width>p" would print it: the C runtime's pointer
// text, padded with zeros in front.
std::string pointerText(uintptr_t value, size_t width) {
    std::string text = zplat::cformat("%p", asPointer(value));
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

} // namespace

uint16_t crc16(const uint8_t* bytes, uint16_t count) {
    if (count == 0)
        return 0xFFFF;
    uint16_t crc = 0;
    for (uint16_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
    }
    return crc;
}

std::vector<StoredRecord> walkParameterArea(const std::vector<uint8_t>& image, size_t* end) {
    std::vector<StoredRecord> out;
    size_t o = 0;
    while (o < kWalkLimit && o < image.size()) {
        uint8_t l = image[o];
        if (l == 0xFF || l == 0)
            break;
        if (l == 0xFE) {
            o = (o / 256 + 1) * 256;
            continue;
        }
        StoredRecord r;
        r.offset = o;
        r.length = l;
        if (o + 3 < image.size()) {
            r.type = image[o + 1];
            r.oem = le16(&image[o + 2]);
        }
        // A length below 2 is corrupt; its CRC word then starts at the record.
        size_t crcAt = o + (l >= 2 ? l + (l % 2) - 2 : 0);
        if (crcAt + 1 < image.size())
            r.storedCrc = le16(&image[crcAt]);
        out.push_back(r);
        o += l + (l % 2);
    }
    if (end)
        *end = o;
    return out;
}

DeviceHandle FlashProtocol::open_device(const std::string& driver, int card, bool programming) {
    if (driver.empty())
        throw ProgramExit{-5};
    const char* mode = "info";
    if (programming)
        mode = driver.rfind("zcanlr", 0) == 0 ? "prog" : "exclusive";
    std::string path = zplat::cformat("\\\\.\\%s%d.%s", driver.c_str(), card, mode);
    con_.debug("symlink=%s\n", path.c_str());
    for (int i = 0; i < 6; ++i) {
        DeviceHandle h = openDeviceExclusive(path);
        if (h != kInvalidDevice)
            return h;
        con_.print(".");
        con_.sleep(1000);
    }
    con_.print("ERROR: Could not open handle to device\n");
    throw ProgramExit{-6};
}

int FlashProtocol::flash_command(DeviceHandle h, int32_t* status, uint32_t command) {
    uint8_t b[kCommandBytes] = {};
    putLe32(b + 4, command);
    if (command != kFlashCmdStop) {
        putLe32(b + 12, guards_.second);
        putLe32(b + 16, guards_.first);
        putLe32(b + 20, guards_.third);
    }
    zplat::setLastError(0);
    uint32_t returned = 0;
    bool ok = deviceRequest(h, kIoctlFlashCommand, b, kCommandBytes, &returned);
    con_.debug("start flash prog(cmd=%d) -> %d, %d gle: %d, handle = %pd\n",
               static_cast<int>(command), ok ? 1 : 0, static_cast<int>(returned),
               static_cast<int>(zplat::getLastError()), asPointer(static_cast<uintptr_t>(h)));
    if (status)
        *status = static_cast<int32_t>(le32(b));
    return ok ? 0 : -1;
}

int FlashProtocol::start_firmware_stub(DeviceHandle h) {
    requireHandle(h, "start_firmware_stub");
    int32_t status = 0;
    int r = flash_command(h, &status, kFlashCmdStartStub);
    if (r == 0 && status == 0)
        return 0;
    con_.print("< flash programming (r=%d, status=%d)\n", r, status);
    return -1;
}

int FlashProtocol::flash_erase_mode(DeviceHandle h) {
    int32_t status = 0;
    int r = flash_command(h, &status, kFlashCmdFlashErase);
    if (r == 0 && status == 0)
        return 0;
    con_.print("Unable to go into flash erase mode (r=%d, status=%d)\n", r, status);
    return -1;
}

int FlashProtocol::parameter_erase_mode(DeviceHandle h) {
    int32_t status = 0;
    int r = flash_command(h, &status, kFlashCmdParamErase);
    if (r == 0 && status == 0)
        return 0;
    con_.print("Unable to go into parameter erase mode (r=%d, status=%d)\n", r, status);
    r = flash_command(h, &status, kFlashCmdCancelErase);
    if (r != 0 || status != 0)
        con_.print("Unable to cancel erase mode (r=%d, status=%d)\n", r, status);
    return -1;
}

int FlashProtocol::parameter_write_mode(DeviceHandle h) {
    int32_t status = 0;
    int r = flash_command(h, &status, kFlashCmdParamWrite);
    if (r == 0 && status == 0)
        return 0;
    con_.print("Unable to go into parameter write mode (r=%d, status=%d)\n", r, status);
    return -1;
}

int FlashProtocol::close_programming(DeviceHandle h) {
    int32_t status = 0;
    int r = flash_command(h, &status, kFlashCmdStop);
    if (r != 0 || status != 0)
        con_.debug("Unable to stop flash programming (r=%d, status=%d)\n", r, status);
    zplat::closeDevice(h);
    return -1;
}

int FlashProtocol::erase_flash_area(DeviceHandle h, int area) {
    if (area != 1 && area != 2)
        return -1;
    con_.debug("Erase flash area %d...\n", area);
    int32_t status = 0;
    int r = flash_command(h, &status, kFlashCmdFlashErase);
    if (r != 0 || status != 0) {
        con_.print("Unable to start flash erasing (r=%d, status=%d)\n", r, status);
        return -1;
    }
    r = zcaneio_download(h, &status, kAreaEraseAddress[area - 1], 0, nullptr);
    if (r != 0 || status != 0) {
        con_.print("Flash erasing failed (r=%d, status=%d)\n", r, status);
        return -1;
    }
    return 0;
}

int FlashProtocol::zcaneio_download(DeviceHandle h, int32_t* status, uint32_t address,
                                    uint32_t length, const uint8_t* data) {
    con_.debug("Addr=%x Len=%d\n", address, static_cast<int>(length));
    if (length > FIRMWARE_DOWNLOAD_CHUNK) {
        con_.debug("len is bigger than FIRMWARE_DOWNLOAD_CHUNK, aborting zcaneio_download\n");
        return -1;
    }
    con_.debug("len <= FIRMWARE_DOWNLOAD_CHUNK, which is ok\n");
    uint8_t b[kChunkBytes] = {};
    putLe32(b + 8, address);
    putLe32(b + 12, length);
    if (length)
        std::memcpy(b + 16, data, length);
    zplat::setLastError(0);
    uint32_t returned = 0;
    bool ok = deviceRequest(h, kIoctlFlashDownload, b, kChunkBytes, &returned);
    con_.debug("download() -> %d, %d gle: %d\n", ok ? 1 : 0, static_cast<int>(returned),
               static_cast<int>(zplat::getLastError()));
    if (status)
        *status = static_cast<int32_t>(le32(b));
    return ok ? 0 : -1;
}

int FlashProtocol::zcaneio_upload(DeviceHandle h, int32_t* status, uint32_t address,
                                  uint32_t length, uint8_t* buffer) {
    if (length > FIRMWARE_DOWNLOAD_CHUNK)
        return -1;
    uint8_t b[kChunkBytes] = {};
    putLe32(b + 8, address);
    putLe32(b + 12, length);
    bool ok = deviceRequest(h, kIoctlFlashUpload, b, kChunkBytes);
    int32_t st = static_cast<int32_t>(le32(b));
    if (ok && length)
        std::memcpy(buffer, b + 16, length);
    if (status)
        *status = st;
    con_.debug("upload() -> %d, %d\n", ok ? 0 : -1, st);
    return ok ? 0 : -1;
}

int FlashProtocol::read16(DeviceHandle h, uint32_t address, uint8_t* buffer, uint32_t length) {
    if (length > FIRMWARE_DOWNLOAD_CHUNK)
        return -1;
    uint8_t b[kChunkBytes] = {};
    putLe32(b + 8, address);
    putLe32(b + 12, length);
    con_.debug("DeviceIoControl(0x%sx,0x%04x,0x%s,0x%04zx = %zd)\n",
               pointerText(static_cast<uintptr_t>(h), 8).c_str(), kIoctlFlashUpload,
               pointerText(reinterpret_cast<uintptr_t>(b), 4).c_str(),
               static_cast<size_t>(kChunkBytes), static_cast<std::ptrdiff_t>(kChunkBytes));
    uint32_t returned = 0;
    bool ok = deviceRequest(h, kIoctlFlashUpload, b, kChunkBytes, &returned);
    int32_t status = static_cast<int32_t>(le32(b));
    con_.debug("Read memory() -> %d, %d, %d\n", ok ? 1 : 0, status, static_cast<int>(returned));
    if (!ok || status != 0)
        return -1;
    std::memcpy(buffer, b + 16, length);
    return 0;
}

int FlashProtocol::send_parameter(DeviceHandle h, const ParamRecord& record, uint32_t size) {
    con_.debug("Sending parameter (type = 0x%sx, length = %d)\n",
               pointerText(record.type, 4).c_str(), record.length);
    uint8_t b[12] = {};
    b[0] = record.type;
    b[1] = record.length;
    putLe16(b + 2, record.oem);
    std::memcpy(b + 4, record.data, sizeof record.data);
    int32_t status = 0;
    int r = zcaneio_download(h, &status, kParamRecordAddress, size, b);
    if (r == 0 && status == 0)
        return 0;
    con_.print("Error: Download failed (len=0x%x, r=0x%x, status=0x%x)\n", record.length,
               static_cast<unsigned>(r), static_cast<unsigned>(status));
    if (status == 5)
        con_.print("Parameter memory FULL!!\n");
    return -1;
}

int FlashProtocol::zcaneio_verify_password(DeviceHandle h, const char* password, uint16_t oem) {
    uint8_t b[kPasswordBytes] = {};
    putLe16(b + 2, oem);
    std::memcpy(b + 4, password, 6);
    con_.debug("zcaneio_verify_password(...)\n");
    con_.debug("Calling DeviceIOControl...\n");
    zplat::setLastError(0);
    uint32_t returned = 0;
    bool ok = deviceRequest(h, kIoctlFlashPassword, b, kPasswordBytes, &returned);
    con_.debug("download() -> %d, %d gle: %d\n", ok ? 1 : 0, static_cast<int>(returned),
               static_cast<int>(zplat::getLastError()));
    lastPasswordStatus_ = le16(b);
    return ok ? 0 : -1;
}

int FlashProtocol::send_password(DeviceHandle h, const char* password, uint16_t oem) {
    con_.debug("Sending password\n");
    int r = zcaneio_verify_password(h, password, oem);
    con_.debug("r = %d, status = %d\n", r, lastPasswordStatus_);
    return r;
}

int FlashProtocol::sendRecord(DeviceHandle h, uint16_t oem, uint8_t type, const void* data,
                              uint8_t length) {
    ParamRecord r;
    r.type = type;
    r.length = length;
    r.oem = oem;
    if (length)
        std::memcpy(r.data, data, length);
    return send_parameter(h, r);
}

int FlashProtocol::set_user_data(DeviceHandle h, const uint8_t* data, int length, uint16_t oem) {
    if (length < 0 || length > 8 || oem < 100 || oem > 200)
        return -1;
    return sendRecord(h, oem, 1, data, static_cast<uint8_t>(length));
}

int FlashProtocol::erase_user_data(DeviceHandle h, uint16_t oem) {
    if (oem < 100 || oem > 200)
        return -1;
    return sendRecord(h, oem, 1, nullptr, 0);
}

int FlashProtocol::set_channel_name(DeviceHandle h, int channel, const uint8_t* name24) {
    if (start_firmware_stub(h) != 0 || parameter_write_mode(h) != 0)
        return -3;
    if (send_password(h, namePassword_.data(), kChannelNameOem) != 0)
        return -7;
    for (int k = 0; k < 3; ++k) {
        uint8_t type = static_cast<uint8_t>(2 + 3 * channel + k);
        con_.print("set_channel_name (%d): ", type);
        con_.hexBytes(name24 + 8 * k, 8);
        con_.print("\n");
        if (sendRecord(h, kChannelNameOem, type, name24 + 8 * k, 8) != 0)
            return -3;
    }
    return 0;
}

int FlashProtocol::erase_channel_name(DeviceHandle h, int channel) {
    if (start_firmware_stub(h) != 0 || parameter_erase_mode(h) != 0)
        return -3;
    if (send_password(h, namePassword_.data(), kChannelNameOem) != 0)
        return -7;
    for (int k = 0; k < 3; ++k) {
        con_.print("\n");
        if (sendRecord(h, kChannelNameOem, static_cast<uint8_t>(2 + 3 * channel + k), nullptr, 0) !=
            0)
            return -3;
    }
    return 0;
}

int FlashProtocol::set_new_user(DeviceHandle h, uint16_t newUser, const char* password,
                                uint16_t creator) {
    con_.debug("set_new_user: new OEM user %d, created by OEM user %d\n", newUser, creator);
    uint8_t d[8] = {};
    putLe16(d, newUser);
    std::memcpy(d + 2, password, 6);
    return sendRecord(h, creator, 123, d, 8);
}

int FlashProtocol::set_serial_number(DeviceHandle h, uint32_t serial, uint16_t oem) {
    uint8_t d[4];
    putLe32(d, serial);
    return sendRecord(h, oem, 124, d, 4);
}

int FlashProtocol::set_manufacturing_date(DeviceHandle h, uint32_t date, uint16_t oem) {
    uint8_t d[4];
    putLe32(d, date);
    return sendRecord(h, oem, 125, d, 4);
}

int FlashProtocol::set_hardware_revision(DeviceHandle h, uint8_t revision, uint16_t oem) {
    return sendRecord(h, oem, 127, &revision, 1);
}

int FlashProtocol::set_hardware_type(DeviceHandle h, uint8_t type, uint16_t oem) {
    return sendRecord(h, oem, 128, &type, 1);
}

int FlashProtocol::set_ean(DeviceHandle h, uint32_t low, uint32_t high, uint16_t oem) {
    uint8_t d[8];
    putLe32(d, low);
    putLe32(d + 4, high);
    return sendRecord(h, oem, 129, d, 8);
}

int FlashProtocol::set_number_of_channels(DeviceHandle h, uint8_t channels, uint16_t oem) {
    return sendRecord(h, oem, 130, &channels, 1);
}

int FlashProtocol::set_transceiver_type(DeviceHandle h, int channel, uint8_t type, uint16_t oem) {
    static const uint8_t kTypes[4] = {132, 133, 137, 138};
    if (channel < 0 || channel > 3)
        return -1;
    return sendRecord(h, oem, kTypes[channel], &type, 1);
}

int FlashProtocol::set_hardware_config(DeviceHandle h, const char* text24, uint16_t oem) {
    for (int k = 0; k < 3; ++k) {
        if (sendRecord(h, oem, static_cast<uint8_t>(134 + k), text24 + 8 * k, 8) != 0)
            return -1;
    }
    return 0;
}

int FlashProtocol::set_ean_branded(DeviceHandle h, uint32_t low, uint32_t high, uint16_t oem) {
    uint8_t d[8];
    putLe32(d, low);
    putLe32(d + 4, high);
    return sendRecord(h, oem, 139, d, 8);
}

int FlashProtocol::set_usb_product_id(DeviceHandle h, uint16_t id, uint16_t oem) {
    uint8_t d[2];
    putLe16(d, id);
    return sendRecord(h, oem, 140, d, 2);
}

int FlashProtocol::set_usb_string_product(DeviceHandle h, uint16_t value, uint16_t oem) {
    uint8_t d[2];
    putLe16(d, value);
    return sendRecord(h, oem, 142, d, 2);
}

int FlashProtocol::set_product_data(DeviceHandle h, const uint8_t* data16, uint16_t oem) {
    for (int k = 0; k < 2; ++k) {
        if (sendRecord(h, oem, static_cast<uint8_t>(143 + k), data16 + 8 * k, 8) != 0)
            return -1;
    }
    return 0;
}

int FlashProtocol::get_ean(DeviceHandle h, uint32_t* high, uint32_t* low) {
    TransceiverInfo t;
    if (!getTransceiverInfo(h, t)) {
        con_.print("GetTransceiverInfo failed, stat=%d\n", static_cast<int>(zplat::getLastError()));
        return 0;
    }
    *high = le32(&t[kTransceiverEanHigh]);
    *low = le32(&t[kTransceiverEanLow]);
    return 1;
}

uint32_t FlashProtocol::get_serial_number(DeviceHandle h) {
    requireHandle(h, "get_serial_number");
    CardInfo c;
    if (!getCardInfo(h, c)) {
        con_.print("GetCardInfo failed, stat=%d\n", static_cast<int>(zplat::getLastError()));
        return 0;
    }
    return le32(&c[kCardSerial]);
}

int FlashProtocol::check_serial_number(DeviceHandle h, int card, uint32_t serial) {
    requireHandle(h, "check_serial_number");
    CardInfo c;
    if (!getCardInfo(h, c))
        return -1;
    uint32_t type = le32(&c[kCardHwType]);
    uint32_t own = le32(&c[kCardSerial]);
    if ((type == 40 || type == 42) && own == serial) {
        con_.print("Do not use card %d since it has s/n = %d\n", card, static_cast<int>(own));
        return 1;
    }
    return 0;
}

void FlashProtocol::read_memory(DeviceHandle h, uint32_t start, uint32_t length) {
    requireHandle(h, "read_memory");
    for (uint32_t at = start; at - start < length; at += 16) {
        uint8_t line[16];
        uint32_t n = length - (at - start) < 16 ? length - (at - start) : 16;
        if (read16(h, at, line, n) != 0) {
            con_.print("Could not dump memory at address 0x%06x.\n", at);
            return;
        }
        con_.print("%05x: ", at);
        con_.hexBytes(line, n, true);
        con_.print("\n");
    }
}

void FlashProtocol::requireHandle(DeviceHandle h, const char* function) {
    if (validHandle(h))
        return;
    con_.print("%s(...): drv_handle == NULL || drv_handle == INVALID_HANDLE_VALUE\n", function);
    throw ProgramExit{-1};
}

std::vector<uint8_t> FlashProtocol::readAreas(DeviceHandle h, uint32_t base) {
    std::vector<uint8_t> image(kParamImageBytes, 0xFF);
    for (uint32_t at = 0; at < kParamImageBytes; at += 16) {
        if (read16(h, base + at, &image[at], 16) != 0) {
            con_.print("Couldn't read memory ERROR. \n");
            throw ProgramExit{-1};
        }
    }
    return image;
}

int FlashProtocol::print_parameter_record(const uint8_t* r) {
    uint8_t length = r[0], type = r[1];
    int oem = le16(r + 2);
    const uint8_t* data = r + 4;
    size_t dataBytes = length >= 6 ? length - 6u : 0;
    auto text = [&](std::string_view s) { con_.write(s); };
    if (oem == 0) {
        if (con_.verbosity >= 1)
            con_.print("Removed *****************\n");
        return 0;
    }
    if (type == 123) {
        con_.print("password for\t%d\t0x%04x created by 0x%04x\n", oem, oem, le16(data));
        return 0;
    }
    if (oem == 1) {
        const char* chTrans = nullptr;
        switch (type) {
        case 124:
            con_.print("s/n    \t\t%d\t%d\n", oem, static_cast<int>(le32(data)));
            return 0;
        case 125:
            con_.print("manuf date\t%d\t%d\n", oem, static_cast<int>(le32(data)));
            return 0;
        case 127:
            con_.print("hw rev   \t%d\t%d\n", oem, data[0]);
            return 0;
        case 128:
            con_.print("hw type   \t%d\t%d\n", oem, data[0]);
            return 0;
        case 129:
            con_.print("EAN   \t\t%d\t%x%x\n", oem, le32(data + 4), le32(data));
            return 0;
        case 130:
            con_.print("nr ch   \t%d\t%d\n", oem, data[0]);
            return 0;
        case 132:
            chTrans = "ch0 trans type\t%d\t%d\n";
            break;
        case 133:
            chTrans = "ch1 trans type\t%d\t%d\n";
            break;
        case 137:
            chTrans = "ch2 trans type\t%d\t%d\n";
            break;
        case 138:
            chTrans = "ch3 trans type\t%d\t%d\n";
            break;
        case 134:
            con_.print("Hwdesc\t\t%d\t", oem);
            text(std::string_view(reinterpret_cast<const char*>(data), dataBytes));
            return 0;
        case 135:
            text(std::string_view(reinterpret_cast<const char*>(data), dataBytes));
            return 0;
        case 136:
            text(std::string_view(reinterpret_cast<const char*>(data), dataBytes));
            con_.print("\n");
            return 0;
        case 139:
            con_.print("EAN branded\t%d\t%x%x\n", oem, le32(data + 4), le32(data));
            return 0;
        case 140:
            con_.print("pid    \t\t%d\t%d\n", oem, le16(data));
            return 0;
        default:
            break;
        }
        if (chTrans) {
            con_.print(chTrans, oem, data[0]);
            return 0;
        }
    }
    con_.print("Unk:\t\t%d\t0x", oem);
    con_.hexBytes(r, length, true);
    con_.print("\n");
    return -1;
}

int FlashProtocol::list_parameter_memory(DeviceHandle h, uint32_t base) {
    std::vector<uint8_t> image = readAreas(h, base);
    con_.print("\n\n%s", kRule);
    con_.print("Parameter\tOemID\tValue\n");
    con_.print("%s", kRule);
    size_t end = 0;
    int params = 0, erased = 0;
    for (const StoredRecord& r : walkParameterArea(image, &end)) {
        if (r.type == 0)
            ++erased;
        else
            ++params;
        print_parameter_record(&image[r.offset]);
    }
    con_.print("%s", kRule);
    con_.print("[Info: params=%d erased=%d counter=%d highwater=0x%04x]\n\n", params, erased,
               static_cast<int>(end), 0);
    return 0;
}

int FlashProtocol::verify(DeviceHandle h, uint32_t base) {
    requireHandle(h, "verify");
    std::vector<uint8_t> image = readAreas(h, base);
    con_.print("\n\n%s", kRule);
    con_.print("Verified:\n");
    con_.print("%s", kRule);
    con_.print("Lenght\tType\tOem Id\tCRC\n");
    size_t end = 0;
    int params = 0, erased = 0;
    for (const StoredRecord& r : walkParameterArea(image, &end)) {
        con_.print("0x%02x\t0x%02x\t0x%04x\t0x%04x", r.length, r.type, r.oem, r.storedCrc);
        if (r.type == 0) {
            con_.print("\terased\n");
            ++erased;
            continue;
        }
        ++params;
        uint16_t count = static_cast<uint16_t>(r.length >= 2 ? r.length - 2 : 0);
        if (crc16(&image[r.offset], count) != r.storedCrc) {
            con_.print("\tERROR, CRC FAILED\n");
            return -4;
        }
        con_.print("\tcrc ok\n");
    }
    con_.print("%s", kRule);
    con_.print("[Info: params=%d erased=%d counter=%d highwater=0x%02x]\n\n", params, erased,
               static_cast<int>(end), 0);
    return 0;
}

int FlashProtocol::print_firmware_version(const std::string& driver, int card) {
    DeviceHandle h = open_device(driver, card, true);
    CardInfo c;
    bool ok = getCardInfo(h, c);
    close_programming(h);
    if (!ok)
        return -6;
    uint32_t major = le32(&c[kCardFirmwareMajor]), minor = le32(&c[kCardFirmwareMinor]),
             build = le32(&c[kCardFirmwareBuild]);
    con_.print("Firmware version is %d.%d.%d\n", static_cast<int>(major), static_cast<int>(minor),
               static_cast<int>(build));
    if (major < 2 || (major == 2 && (minor <= 4 || (minor == 5 && build <= 204))))
        return -4;
    return 0;
}

} // namespace paramtools
