#include "paramtools/ParamRecordProtocol.h"

#include <cstring>

#include "paramtools/Tools.h"
#include "zplat/lasterror.h"

namespace paramtools {

namespace {

constexpr uint32_t kSessionBytes = 8;
constexpr uint32_t kPasswordBytes = 28;

uint32_t bcd(uint32_t value, int digits) {
    uint32_t out = 0;
    for (int i = 0; i < digits; ++i) {
        out |= (value % 10) << (4 * i);
        value /= 10;
    }
    return out;
}

// The calendar date of a count of days since 1970-01-01.
void civilFromDays(int64_t days, int* year, int* month, int* day) {
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t doe = days - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(yoe + era * 400 + (*month <= 2 ? 1 : 0));
}

// "%A, %d %B %Y %H:%M:%S\n" in the C locale.
std::string formatTime(uint32_t seconds) {
    static const char* const kDays[] = {"Thursday", "Friday",  "Saturday", "Sunday",
                                        "Monday",   "Tuesday", "Wednesday"};
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    int64_t days = seconds / 86400;
    uint32_t rest = seconds % 86400;
    int year = 0, month = 0, day = 0;
    civilFromDays(days, &year, &month, &day);
    return zplat::cformat("%s, %02d %s %d %02u:%02u:%02u\n", kDays[days % 7], day,
                          kMonths[month - 1], year, rest / 3600, rest / 60 % 60, rest % 60);
}

} // namespace

std::array<uint8_t, ParamRequest::kBytes> ParamRequest::encode() const {
    std::array<uint8_t, kBytes> b{};
    putLe32(&b[0], static_cast<uint32_t>(status));
    putLe32(&b[4], oem);
    putLe32(&b[8], static_cast<uint32_t>(type));
    putLe32(&b[12], static_cast<uint32_t>(length));
    std::memcpy(&b[16], data.data(), data.size());
    return b;
}

void ParamRequest::decode(const std::array<uint8_t, kBytes>& b) {
    status = static_cast<int32_t>(le32(&b[0]));
    oem = le32(&b[4]);
    type = static_cast<int32_t>(le32(&b[8]));
    length = static_cast<int32_t>(le32(&b[12]));
    std::memcpy(data.data(), &b[16], data.size());
}

uint32_t packFirmwareVersion(uint32_t major, uint32_t minor, uint32_t build) {
    return (major & 0xF) << 20 | bcd(minor, 2) << 12 | bcd(build, 3);
}

DeviceHandle ParamRecordProtocol::open_device(const std::string& driver, int card, bool programming,
                                              int tries) {
    const char* mode = "info";
    if (programming)
        mode = driver.rfind("zcanyr", 0) == 0 ? "prog" : "exclusive";
    std::string path = zplat::cformat("\\\\.\\%s%s%d.%s", "", driver.c_str(), card, mode);
    for (int i = 0; i < tries; ++i) {
        DeviceHandle h = openDeviceExclusive(path);
        if (h != kInvalidDevice)
            return h;
        con_.sleep(500);
    }
    return kInvalidDevice;
}

int ParamRecordProtocol::parameter_programming_ctrl(DeviceHandle h, uint32_t subCommand) {
    uint8_t b[kSessionBytes] = {};
    putLe32(b, subCommand & 0xFF);
    bool ok = deviceRequest(h, kIoctlParamSession, b, kSessionBytes);
    int32_t status = static_cast<int32_t>(le32(b + 4));
    if (ok && status == 0)
        return 0;
    con_.print("Error: parameter_programming_ctrl failed subCmd = %d, ok=0x%x, status=0x%x)\n",
               static_cast<int>(subCommand), ok ? 1u : 0u, static_cast<unsigned>(status));
    return -1;
}

int ParamRecordProtocol::verify_password(DeviceHandle h, const char* password, uint16_t oem) {
    uint8_t b[kPasswordBytes] = {};
    putLe32(b + 8, oem);
    std::memcpy(b + 12, password, 6);
    con_.debug("verify_password(...)\n");
    con_.debug("Calling DeviceIOControl...\n");
    zplat::setLastError(0);
    uint32_t returned = 0;
    bool ok = deviceRequest(h, kIoctlPassword, b, kPasswordBytes, &returned);
    con_.debug("download() -> %d, %d gle: %d\n", ok ? 1 : 0, static_cast<int>(returned),
               static_cast<int>(zplat::getLastError()));
    lastStatus_ = static_cast<int32_t>(le32(b));
    return ok ? 0 : -1;
}

int ParamRecordProtocol::send_password(DeviceHandle h, const char* password, uint16_t oem) {
    con_.debug("Sending password\n");
    int r = verify_password(h, password, oem);
    con_.debug("r = %d, status = %d\n", r, lastStatus_);
    return r;
}

bool ParamRecordProtocol::request(DeviceHandle h, uint32_t code, ParamRequest* r,
                                  uint32_t* returned) {
    std::array<uint8_t, ParamRequest::kBytes> b = r->encode();
    bool ok = deviceRequest(h, code, b.data(), ParamRequest::kBytes, returned);
    r->decode(b);
    return ok;
}

int ParamRecordProtocol::write_parameter(DeviceHandle h, ParamRequest* r) {
    if (!r) {
        con_.print("Error: Null pointer\n");
        return -1;
    }
    con_.debug("Writing parameter (type = 0x%04x, len = %d)\n", static_cast<unsigned>(r->type),
               r->length);
    uint32_t returned = 0;
    bool ok = request(h, kIoctlParamWrite, r, &returned);
    con_.debug("DeviceIoControl() -> ok: %d, size: %d\n", ok ? 1 : 0, static_cast<int>(returned));
    if (ok && r->status == 0)
        return 0;
    con_.print("Error: Download failed (len=0x%x, ok=0x%x, status=0x%x)\n",
               static_cast<unsigned>(r->length), ok ? 1u : 0u, static_cast<unsigned>(r->status));
    if (r->status == kParamStatusFull)
        con_.print("Parameter memory FULL!!\n");
    return -1;
}

int ParamRecordProtocol::erase_parameter(DeviceHandle h, ParamRequest* r) {
    if (!r) {
        con_.print("Error: Null pointer\n");
        return -1;
    }
    con_.debug("Erasing parameter (type = 0x%04x, len = %d)\n", static_cast<unsigned>(r->type),
               r->length);
    uint32_t returned = 0;
    bool ok = request(h, kIoctlParamErase, r, &returned);
    if (ok && r->status == 0)
        return 0;
    con_.print("Error: Download failed (len=0x%x, ok=0x%x, status=0x%x)\n",
               static_cast<unsigned>(r->length), ok ? 1u : 0u, static_cast<unsigned>(r->status));
    return -1;
}

int ParamRecordProtocol::read_parameter(DeviceHandle h, uint16_t oem, int32_t type,
                                        uint32_t* value) {
    ParamRequest r;
    r.oem = oem;
    r.type = type;
    r.length = 1;
    uint32_t returned = 0;
    if (!request(h, kIoctlParamRead, &r, &returned))
        return 1;
    if (value)
        *value = le32(r.data.data());
    return 0;
}

int ParamRecordProtocol::writeValue(DeviceHandle h, uint16_t oem, int32_t type, const void* data,
                                    int length) {
    ParamRequest r;
    r.oem = oem;
    r.type = type;
    r.length = length;
    std::memcpy(r.data.data(), data, static_cast<size_t>(length));
    return write_parameter(h, &r);
}

int ParamRecordProtocol::set_user_data(DeviceHandle h, const uint8_t* data, int length,
                                       uint16_t oem) {
    if (length < 0 || length > 8 || oem < 100 || oem > 200)
        return -1;
    return writeValue(h, oem, kTypeUserData, data, length);
}

int ParamRecordProtocol::erase_user_data(DeviceHandle h, uint16_t oem) {
    if (oem < 100 || oem > 200)
        return -1;
    ParamRequest r;
    r.oem = oem;
    r.type = kTypeUserData;
    return erase_parameter(h, &r);
}

int ParamRecordProtocol::set_channel_name(DeviceHandle h, int channel, const uint8_t* name28) {
    if (begin_parameter_session(h) != 0)
        return -3;
    if (send_password(h, namePassword_.data(), kChannelNameUser) != 0)
        return -7;
    for (int k = 0; k < 2; ++k) {
        int32_t type = 2 + 2 * channel + k;
        const uint8_t* part = name28 + 14 * k;
        con_.print("set_channel_name (%d): ", type);
        con_.hexBytes(part, 14);
        con_.print("\n");
        if (writeValue(h, kChannelNameUser, type, part, 14) != 0)
            return -3;
    }
    return 0;
}

int ParamRecordProtocol::erase_channel_name(DeviceHandle h, int channel) {
    if (begin_parameter_session(h) != 0)
        return -3;
    if (send_password(h, namePassword_.data(), kChannelNameUser) != 0)
        return -7;
    for (int k = 0; k < 2; ++k) {
        ParamRequest r;
        r.oem = kChannelNameUser;
        r.type = 2 + 2 * channel + k;
        if (erase_parameter(h, &r) != 0)
            return -3;
    }
    return 0;
}

int ParamRecordProtocol::write_channel_name24(DeviceHandle h, int channel, const uint8_t* name24) {
    int32_t type = 2 + channel;
    con_.print("set_channel_name (%d): ", type);
    con_.hexBytes(name24, 24);
    con_.print("\n");
    return writeValue(h, kChannelNameUser, type, name24, 24);
}

int ParamRecordProtocol::set_new_user(DeviceHandle h, uint16_t newUser, const char* password,
                                      uint16_t creator) {
    con_.debug("set_new_user: new OEM user %d, created by OEM user %d\n", newUser, creator);
    uint8_t d[8] = {};
    putLe16(d, newUser);
    std::memcpy(d + 2, password, 6);
    return writeValue(h, creator, kTypeNewUser, d, 8);
}

int ParamRecordProtocol::set_serial_number(DeviceHandle h, uint32_t serial, uint16_t oem) {
    uint8_t d[4];
    putLe32(d, serial);
    return writeValue(h, oem, kTypeSerialNumber, d, 4);
}

int ParamRecordProtocol::set_manufacturing_date(DeviceHandle h, uint32_t date, uint16_t oem) {
    uint8_t d[4];
    putLe32(d, date);
    return writeValue(h, oem, kTypeManufacturingDate, d, 4);
}

int ParamRecordProtocol::set_hardware_revision(DeviceHandle h, uint8_t revision, uint16_t oem) {
    return writeValue(h, oem, kTypeHardwareRevision, &revision, 1);
}

int ParamRecordProtocol::set_hardware_type(DeviceHandle h, uint8_t type, uint16_t oem) {
    return writeValue(h, oem, kTypeHardwareType, &type, 1);
}

int ParamRecordProtocol::set_ean(DeviceHandle h, uint32_t low, uint32_t high, uint16_t oem) {
    uint8_t d[8];
    putLe32(d, low);
    putLe32(d + 4, high);
    return writeValue(h, oem, kTypeEan, d, 8);
}

int ParamRecordProtocol::set_number_of_channels(DeviceHandle h, uint8_t channels, uint16_t oem) {
    return writeValue(h, oem, kTypeChannelCount, &channels, 1);
}

int ParamRecordProtocol::set_transceiver_type(DeviceHandle h, int channel, uint8_t type,
                                              uint16_t oem) {
    static const int32_t kTypes[8] = {132, 133, 137, 138, 144, 145, 146, 147};
    if (channel < 0 || channel > 7)
        return -1;
    return writeValue(h, oem, kTypes[channel], &type, 1);
}

int ParamRecordProtocol::set_hardware_config(DeviceHandle h, const char* text24, uint16_t oem) {
    for (int k = 0; k < 3; ++k) {
        if (writeValue(h, oem, kTypeHardwareConfig1 + k, text24 + 8 * k, 8) != 0)
            return -1;
    }
    return 0;
}

int ParamRecordProtocol::set_usb_product_id(DeviceHandle h, uint16_t id, uint16_t oem) {
    uint8_t d[2];
    putLe16(d, id);
    return writeValue(h, oem, kTypeUsbProductId, d, 2);
}

int ParamRecordProtocol::set_ean_nic_group(DeviceHandle h, uint8_t group, uint16_t oem) {
    return writeValue(h, oem, kTypeEanNicGroup, &group, 1);
}

int ParamRecordProtocol::set_ean_branded(DeviceHandle h, uint32_t low, uint32_t high,
                                         uint16_t oem) {
    uint8_t d[8];
    putLe32(d, low);
    putLe32(d + 4, high);
    return writeValue(h, oem, kTypeEanBranded, d, 8);
}

int ParamRecordProtocol::set_max_bitrate(DeviceHandle h, uint32_t bitrate, uint16_t oem) {
    uint8_t d[4];
    putLe32(d, bitrate);
    return writeValue(h, oem, kTypeMaxBitrate, d, 4);
}

int ParamRecordProtocol::get_ean(DeviceHandle h, uint32_t* high, uint32_t* low) {
    TransceiverInfo t;
    if (!getTransceiverInfo(h, t)) {
        con_.print("GetTransceiverInfo failed, stat=%d\n", static_cast<int>(zplat::getLastError()));
        return 1;
    }
    *high = le32(&t[kTransceiverEanHigh]);
    *low = le32(&t[kTransceiverEanLow]);
    return 0;
}

int ParamRecordProtocol::get_manufacturing_date(DeviceHandle h, uint32_t* time) {
    TransceiverInfo t;
    if (!getTransceiverInfo(h, t)) {
        con_.print("GetTransceiverInfo failed, stat=%d\n", static_cast<int>(zplat::getLastError()));
        return 1;
    }
    *time = le32(&t[kTransceiverManufactured]);
    return 0;
}

uint32_t ParamRecordProtocol::get_serial_number(DeviceHandle h) {
    CardInfo c;
    if (!getCardInfo(h, c)) {
        con_.print("GetCardInfo failed, stat=%d\n", static_cast<int>(zplat::getLastError()));
        return 0;
    }
    return le32(&c[kCardSerial]);
}

int ParamRecordProtocol::get_card_info(DeviceHandle h) {
    CardInfo c;
    if (!getCardInfo(h, c)) {
        con_.print("GetCardInfo failed, stat=%d\n", static_cast<int>(zplat::getLastError()));
        return 1;
    }
    uint32_t high = 0, low = 0;
    if (get_ean(h, &high, &low) != 0)
        return 1;
    uint32_t v = packFirmwareVersion(le32(&c[kCardFirmwareMajor]), le32(&c[kCardFirmwareMinor]),
                                     le32(&c[kCardFirmwareBuild]));
    con_.print("Serial Number:            %07d\nCurrent Firmware Version: %d.%02lx.%03lx\n",
               static_cast<int>(le32(&c[kCardSerial])), static_cast<int>(v >> 20),
               static_cast<unsigned long>(v >> 12 & 0xFF), static_cast<unsigned long>(v & 0xFFF));
    con_.print("EAN %08x%08x)\n", high, low);
    return 0;
}

int ParamRecordProtocol::print_device_info(DeviceHandle h) {
    con_.print("Verify\n");
    CardInfo c;
    bool card = getCardInfo(h, c);
    con_.print("Serial number: ");
    if (card)
        con_.print("%u\n", le32(&c[kCardSerial]));
    else
        con_.print("Error!\n");
    uint32_t high = 0, low = 0;
    con_.print("EAN number: ");
    if (get_ean(h, &high, &low) == 0)
        con_.print("%08x %08x\n", high, low);
    else
        con_.print("Error!\n");
    uint32_t time = 0;
    con_.print("Manufacturing date: ");
    if (get_manufacturing_date(h, &time) == 0)
        con_.write(formatTime(time));
    else
        con_.print("Error!\n");
    const struct {
        const char* label;
        size_t offset;
    } items[] = {{"Hardware revision: ", kCardHwVersion},
                 {"Hardware type: ", kCardHwType},
                 {"Number of channels: ", kCardChannels}};
    for (const auto& item : items) {
        con_.print("%s", item.label);
        if (card)
            con_.print("%u\n", le32(&c[item.offset]));
        else
            con_.print("Error!\n");
    }
    return card ? 0 : -1;
}

int ParamRecordProtocol::print_firmware_version(const std::string& driver, int card) {
    DeviceHandle h = open_device(driver, card, true, 5);
    if (h == kInvalidDevice) {
        con_.error("Open USB driver failed: %d %s %d!\n", static_cast<int>(zplat::getLastError()),
                   driver.c_str(), card);
        return -6;
    }
    CardInfo c;
    bool ok = getCardInfo(h, c);
    zplat::closeDevice(h);
    if (!ok)
        return -6;
    uint32_t major = le32(&c[kCardFirmwareMajor]), minor = le32(&c[kCardFirmwareMinor]);
    con_.print("Firmware version is %d.%d.%d\n", static_cast<int>(major), static_cast<int>(minor),
               static_cast<int>(le32(&c[kCardFirmwareBuild])));
    if (major == 0 || (major == 1 && minor < 5))
        return -4;
    return 0;
}

void ParamRecordProtocol::list_parameters(DeviceHandle h) {
    for (int32_t type = 1; type <= 255; ++type) {
        ParamRequest r;
        r.oem = kChannelNameUser;
        r.type = type;
        r.length = 24;
        uint32_t returned = 0;
        if (!request(h, kIoctlParamRead, &r, &returned))
            break;
        if (r.status != 0)
            continue;
        con_.print("list(%3.u): ", static_cast<unsigned>(type));
        con_.hexBytes(r.data.data(), 24, true);
        con_.print("\n");
    }
}

int commitAndEndSession(ParamRecordProtocol& rec, Console& con, DeviceHandle h) {
    if (rec.commit_parameters(h) != 0) {
        con.print("\n-- Failed to commit parameters %d-- \n", kExitRange);
        rec.end_parameter_session(h);
        con.print("\n-- ERROR %d -- \n", kExitRange);
        return kExitRange;
    }
    if (rec.end_parameter_session(h) != 0) {
        con.print("\n-- Failed to close handle --\n");
        con.print("\n-- ERROR %d -- \n", kExitRange);
        return kExitRange;
    }
    return 0;
}

} // namespace paramtools
