// The extended device services of the device I/O layer.
#include "canio/CanioExtended.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "canio/CanioRequests.h"
#include "ncd/NcdRecords.h"
#include "ncd/NcdTexts.h"
#include "zplat/files.h"
#include "zplat/lasterror.h"

namespace canio {

using ncd::ncdTrace;

namespace {

unsigned hnd(Handle h) {
    return static_cast<unsigned>(h);
}

// One request; on failure *mapped receives the mapped status at once, before
// anything else can touch the thread's last error.
bool send(Handle h, uint32_t code, void* buffer, uint32_t size, int* mapped,
          uint32_t* returned = nullptr) {
    if (canio_request(h, code, buffer, size, returned))
        return true;
    if (mapped)
        *mapped = canio_map_last_error();
    return false;
}

int32_t getInt(const void* b, uint32_t offset) {
    return static_cast<int32_t>(getWord(b, offset));
}

size_t nameLength(const char* name) {
    return name ? std::strlen(name) : 0;
}

// A device-file command: the record zero-filled, sub-command, payload length
// and the time-out set; the payload is the caller's to fill.
struct TlxCommand {
    uint8_t bytes[kTlxCommandBytes] = {};
    TlxCommand(uint32_t subCommand, uint32_t payloadLength) {
        putWord(bytes, 0, subCommand);
        putWord(bytes, 16, payloadLength);
        putWord(bytes, 20, kDeviceFileTimeoutMs);
    }
    uint8_t* payload() { return bytes + kTlxPayload; }
    void putName(uint32_t offset, const char* name) {
        size_t n = std::min<size_t>(nameLength(name), 12);
        std::memcpy(payload() + offset, name, n);
    }
};

// Sends a device-file command with ZCANL_IOCTL_TLX_PUT_DATA (or the get code);
// false when the request failed, with *mapped set.
bool sendCommand(Handle h, TlxCommand& cmd, int* mapped, bool get = false) {
    return send(h, get ? kIoctlTlxGetData : kIoctlTlxPutData, cmd.bytes, kTlxCommandBytes, mapped);
}

struct ScriptReply {
    bool sent = false;
    int mapped = 0;
    int32_t status = 0;
    uint8_t buffer[28] = {};
};

ScriptReply scriptRequest(Handle h, uint32_t slot, uint32_t sub, uint32_t argument, uint32_t a,
                          uint32_t b, const void* data, uint32_t length, uint8_t byteValue) {
    ScriptReply r;
    putWord(r.buffer, 0, slot);
    putWord(r.buffer, 4, sub);
    putWord(r.buffer, 8, argument);
    uint8_t* payload = r.buffer + 16;
    if (sub == 4 && data) {
        putWord(payload, 0, a);
        putWord(payload, 4, b);
        std::memcpy(payload + 8, data, std::min<uint32_t>(length, 4));
    } else if (sub == 2) {
        payload[0] = byteValue;
    } else if (data) {
        std::memcpy(payload, data, std::min<uint32_t>(length, 12));
    }
    uint32_t returned = 0;
    r.sent = send(h, kIoctlScriptControl, r.buffer, sizeof r.buffer, &r.mapped, &returned);
    ncdTrace("hnd: 0x%x, canio_script_control(%x) -> %d, %d\n", hnd(h), sub, r.sent ? 1 : 0,
             returned);
    r.status = getInt(r.buffer, 12);
    return r;
}

bool tooLong(const char* name, const char* message) {
    if (nameLength(name) <= 12)
        return false;
    ncdTrace("%s", message);
    ncdTrace("%s\n", name);
    return true;
}

int configRequest(Handle h, uint32_t first, uint32_t item, uint32_t second, uint8_t* data,
                  size_t size, bool set) {
    uint8_t b[36] = {};
    putWord(b, 0, item);
    putWord(b, 8, first);
    putWord(b, 12, second);
    if (set)
        std::memcpy(b + 16, data, size);
    int mapped = 0;
    if (!send(h, kIoctlConfig, b, sizeof b, &mapped))
        return mapped;
    int status = canio_config_status(getInt(b, 4));
    if (!set && getInt(b, 4) == 0)
        std::memcpy(data, b + 16, std::min<size_t>(size, 20));
    return status;
}

int configGetWord(Handle h, uint32_t first, uint32_t item, uint32_t* out) {
    return canio_config_get(h, first, item, 0, out, 4);
}

int configSetWord(Handle h, uint32_t first, uint32_t item, uint32_t value) {
    uint8_t b[4];
    putWord(b, 0, value);
    return canio_config_set(h, first, item, 0, b, 4);
}

// Device-information request 0x800028A8: word 0 sub-command, word 1 item or
// kind, word 2 reply size, word 3 the device's answer, word 4 the part asked
// for; the reply from offset 16.
struct DeviceInfoReply {
    bool sent = false;
    int mapped = 0;
    uint32_t answer = 0;
    uint8_t buffer[128] = {};
};

DeviceInfoReply deviceInfoRequest(Handle h, uint32_t sub, uint32_t item, uint32_t part) {
    DeviceInfoReply r;
    putWord(r.buffer, 0, sub);
    putWord(r.buffer, 4, item);
    putWord(r.buffer, 8, 32);
    putWord(r.buffer, 16, part);
    r.sent = send(h, kIoctlDeviceInfo, r.buffer, sizeof r.buffer, &r.mapped);
    r.answer = getWord(r.buffer, 12);
    return r;
}

} // namespace

int canio_device_file_status(const uint8_t* cmd) {
    if (getWord(cmd, 4) != 3)
        return 0;
    uint32_t dio = getWord(cmd, 8), lio = getWord(cmd, 12);
    if (dio) {
        switch (dio) {
        case 1:
            return 207;
        case 2:
        case 10:
        case 12:
        case 13:
        case 15:
            return 206;
        case 4:
            return 101;
        case 5:
            return 11;
        case 6:
        case 7:
            return 204;
        case 8:
            return 15;
        case 11:
            return 121;
        case 14:
            return 120;
        case 16:
            return 167;
        case 18:
            return 203;
        case 19:
            return 208;
        default:
            return 209;
        }
    }
    if (lio) {
        switch (lio) {
        case 1:
            return 11;
        case 2:
            return 207;
        case 3:
        case 5:
        case 6:
        case 7:
        case 11:
            return 206;
        case 4:
        case 8:
            return 204;
        case 9:
        case 10:
        case 14:
            return 255;
        case 12:
        case 13:
            return 15;
        default:
            return 209;
        }
    }
    return 209;
}

int canio_script_status(int32_t s) {
    switch (s) {
    case 0:
        return 0;
    case 1:
    case 4:
    case 7:
        return 167;
    case 2:
    case 3:
    case 5:
    case 6:
    case 8:
        return 204;
    case 16:
        return 120;
    case 20:
    case 43:
        return 15;
    case 22:
        return 211;
    case 23:
        return 101;
    default:
        return 210;
    }
}

int canio_envvar_status(int32_t s) {
    return s == 0 ? 0 : s == 3 ? 167 : 210;
}

int canio_config_status(int32_t s) {
    switch (s) {
    case 0:
        return 0;
    case -16:
    case -8:
    case -6:
    case -5:
    case -4:
    case -3:
        return 101;
    case -15:
    case -14:
    case -13:
    case -12:
    case -10:
        return 203;
    case -11:
        return 213;
    case -9:
        return 15;
    case -7:
        return 215;
    case -2:
        return 216;
    case -1:
        return 214;
    default:
        return 255;
    }
}

int canio_get_device_identity(Handle h, CanioDeviceIdentity* id) {
    if (!id)
        return -1;
    std::memset(id, 0, sizeof *id);
    uint8_t t[kTransceiverInfoBytes] = {};
    if (!canio_request(h, kIoctlTransceiverInfo, t, sizeof t))
        return -1;
    id->transferClass = getWord(t, 16);
    id->identityFlag = getWord(t, 20);
    for (uint32_t i = 0; i < 3; ++i)
        id->identityWords[i] = id->identityFlag ? getWord(t, 24 + 4 * i) : 0;
    id->identityWord80 = getWord(t, 80);
    id->identityWords36[0] = getWord(t, 36);
    id->identityWords36[1] = getWord(t, 40);
    size_t n = 0;
    while (n < 31 && t[44 + n])
        ++n;
    std::memcpy(id->identityText, t + 44, n);
    id->manufacturingTime = getWord(t, 76);
    id->identityWord84 = getWord(t, 84);
    std::memcpy(id->ean, t, 8);
    return 0;
}

int canio_get_device_texts(Handle h, uint8_t record[128]) {
    uint8_t b[128] = {};
    if (!record || !canio_request(h, kIoctlDeviceTexts, b, sizeof b))
        return -1;
    std::memcpy(record, b, 32);
    std::memcpy(record + 32, b + 32, 32);
    std::memcpy(record + 64, b + 64, 64);
    return 0;
}

int canio_get_status_word(Handle h, uint32_t* out) {
    uint8_t b[4] = {};
    if (!canio_request(h, kIoctlGetStatusWord, b, sizeof b))
        return -1;
    if (out)
        *out = getWord(b, 0);
    return 0;
}

int canio_led_control(Handle h, uint32_t state, uint32_t durationMs) {
    ncdTrace("ledctrl: hnd: 0x%x\n", hnd(h));
    uint8_t b[8] = {};
    putWord(b, 0, state);
    putWord(b, 4, durationMs);
    return canio_request(h, kIoctlLedControl, b, sizeof b) ? 0 : -1;
}

int canio_set_open_mode(CanioChannel* c, uint32_t mode) {
    if (!c)
        return -1;
    uint8_t b[48] = {};
    putWord(b, 0, mode);
    putWord(b, 4, 1);
    if (!canio_request(c->handle, kIoctlOpenMode, b, sizeof b))
        return 0; // a driver without the request opens any channel
    int32_t status = getInt(b, 12);
    if (status == 0)
        return 0;
    ncdTrace("CAN FD / CAN Mismatch -> can't open channel. %d %d\n", status,
             static_cast<int>(mode));
    return -1;
}

int canio_get_open_mode(CanioChannel* c, uint32_t* out) {
    if (!c)
        return -1;
    uint8_t b[48] = {};
    putWord(b, 4, 2);
    if (!canio_request(c->handle, kIoctlOpenMode, b, sizeof b))
        return 0;
    int32_t status = getInt(b, 12);
    if (status != 0) {
        ncdTrace("Could not read can open mode. Status: %d", status);
        return -1;
    }
    if (out)
        *out = getWord(b, 0);
    return 0;
}

int canio_throttle(Handle h, uint32_t* value, uint32_t mode) {
    if (mode > 2)
        return -2;
    uint8_t b[40] = {};
    uint32_t v = value ? *value : 0;
    putWord(b, 0, v);
    putWord(b, 4, mode);
    if (!canio_request(h, kIoctlThrottle, b, sizeof b))
        return -1;
    ncdTrace("Scaled throttle value: %u (%u)\n", getWord(b, 0), v);
    if (mode == 1 && value)
        *value = getWord(b, 0);
    return 0;
}

int canio_set_throttle(Handle h, uint32_t value) {
    return canio_throttle(h, &value, 0);
}

int canio_set_word_2864(Handle h, uint32_t value) {
    uint8_t b[4];
    putWord(b, 0, value);
    return canio_request(h, kIoctlWord2864, b, sizeof b) ? 0 : -1;
}

int canio_set_word_28f8(Handle h, uint32_t value) {
    uint8_t b[32] = {};
    putWord(b, 0, value);
    return canio_request(h, kIoctlWord28f8, b, sizeof b) ? 0 : -1;
}

int canio_set_words_286c(Handle h, uint32_t a, uint32_t v) {
    uint8_t b[40] = {};
    putWord(b, 0, a);
    putWord(b, 4, v);
    return canio_request(h, kIoctlWords286c, b, sizeof b) ? 0 : -1;
}

int canio_get_word_2870(Handle h, uint32_t* out) {
    uint8_t b[4] = {};
    if (!canio_request(h, kIoctlWord2870, b, sizeof b))
        return -1;
    if (out)
        *out = getWord(b, 0);
    return 0;
}

int canio_get_word_2874(Handle h, uint32_t* out) {
    uint32_t word = 0;
    if (!canio_request(h, kIoctlWord2874, &word, sizeof word))
        return -1;
    if (out)
        *out = word;
    return 0;
}

int canio_request_2954(Handle h) {
    uint8_t b[28] = {};
    int mapped = 0;
    return send(h, kIoctlRequest2954, b, sizeof b, &mapped) ? 0 : mapped;
}

int canio_script_control(Handle h, uint32_t slot, uint32_t sub, uint32_t argument, uint32_t a,
                         uint32_t b, void* data, uint32_t length, uint8_t byteValue) {
    ScriptReply r = scriptRequest(h, slot, sub, argument, a, b, data, length, byteValue);
    if (!r.sent)
        return r.mapped;
    if (sub == 6 && data && r.status == 0) {
        std::memcpy(data, r.buffer + 16, 4);
        ncdTrace("canio_script_control: status = %d\n", r.status);
    }
    return canio_script_status(r.status);
}

int canio_script_envvar_request(Handle h, uint32_t a, uint32_t b, uint32_t c, void* data,
                                uint32_t length) {
    uint8_t buffer[44] = {};
    putWord(buffer, 0, b);
    putWord(buffer, 4, c);
    putWord(buffer, 8, a);
    uint32_t n = std::min<uint32_t>(length, 24);
    if (data)
        std::memcpy(buffer + 12, data, n);
    putWord(buffer, 36, n);
    int mapped = 0;
    if (!send(h, kIoctlScriptEnvvarRequest, buffer, sizeof buffer, &mapped))
        return mapped;
    if (data)
        std::memcpy(data, buffer + 12, std::min(n, getWord(buffer, 36)));
    return canio_envvar_status(getInt(buffer, 40));
}

int canio_script_set_envvar(Handle h, uint32_t variable, const void* data, uint32_t length) {
    std::vector<uint8_t> b(4108, 0);
    uint32_t n = std::min<uint32_t>(length, 4096);
    putWord(b.data(), 0, variable);
    if (data)
        std::memcpy(b.data() + 4, data, n);
    putWord(b.data(), 4100, n);
    ncdTrace("hnd: 0x%x, canio_script_set_envvar(%x), len: %d\n", hnd(h), variable,
             static_cast<int>(n));
    int mapped = 0;
    if (!send(h, kIoctlScriptSetEnvvar, b.data(), 4108, &mapped))
        return mapped;
    return canio_envvar_status(getInt(b.data(), 4104));
}

int canio_script_get_envvar(Handle h, uint32_t variable, void* buffer, uint32_t offset,
                            uint32_t length) {
    std::vector<uint8_t> b(4112, 0);
    putWord(b.data(), 0, variable);
    putWord(b.data(), 4100, length);
    ncdTrace("hnd: 0x%x, canio_script_get_envvar(%x), len: %d\n", hnd(h), variable,
             static_cast<int>(length));
    int mapped = 0;
    if (!send(h, kIoctlScriptGetEnvvar, b.data(), 4112, &mapped))
        return mapped;
    int32_t status = getInt(b.data(), 4108);
    if (status == 0 && buffer && offset < 4096)
        std::memcpy(buffer, b.data() + 4 + offset, std::min<uint32_t>(length, 4096 - offset));
    return canio_envvar_status(status);
}

int canio_script_load_remote(Handle h, uint32_t slot, uint32_t channel, const char* hostPath) {
    ncdTrace("hnd: 0x%x, canio_script_load_remote %s -> scriptNo %d, channel = %d\n", hnd(h),
             hostPath ? hostPath : "", static_cast<int>(slot), static_cast<int>(channel));
    zplat::File file;
    if (!hostPath || !file.open(hostPath, zplat::OpenMode::Read)) {
        ncdTrace("Could not open the file '%s'\n", hostPath ? hostPath : "");
        return 205;
    }
    auto failed = [&](const ScriptReply& r) {
        ncdTrace("DeviceIoControl ZCAN_IOCTL_SCRIPT_CONTROL error, stat=%d\n", r.mapped);
        return r.mapped;
    };
    ScriptReply r = scriptRequest(h, slot, 7, channel, 0, 0, nullptr, 0, 0);
    if (!r.sent)
        return failed(r);
    if (r.status != 0)
        return canio_script_status(r.status);
    size_t count;
    do {
        uint8_t chunk[12] = {};
        count = file.read(chunk + 1, 11);
        chunk[0] = static_cast<uint8_t>(count);
        r = scriptRequest(h, slot, 8, channel, 0, 0, chunk, sizeof chunk, 0);
        if (!r.sent)
            return failed(r);
        if (r.status != 0)
            return canio_script_status(r.status);
    } while (count == 11);
    file.close();
    r = scriptRequest(h, slot, 9, channel, 0, 0, nullptr, 0, 0);
    if (!r.sent)
        return failed(r);
    return canio_script_status(r.status);
}

int canio_file_copy_to(Handle h, const char* hostPath, const char* deviceName) {
    ncdTrace("hnd: 0x%x, canio_file_copy_to %s ->%s\n", hnd(h), hostPath ? hostPath : "",
             deviceName ? deviceName : "");
    if (!deviceName || tooLong(deviceName, "Filenames are limited to 8+1+3 bytes.\n"))
        return 101;
    zplat::File file;
    if (!hostPath || !file.open(hostPath, zplat::OpenMode::Read)) {
        ncdTrace("Could not open the file '%s'\n", hostPath ? hostPath : "");
        return 205;
    }
    ncdTrace("CANIO_TLX_SUBCMD_DELETE_FILE\n");
    TlxCommand del(kSubDeleteFile, 14);
    del.putName(0, deviceName);
    sendCommand(h, del, nullptr);

    int status = 0;
    TlxCommand open(kSubOpenFile, 14);
    open.payload()[0] = 2;
    open.putName(1, deviceName);
    int mapped = 0;
    if (!sendCommand(h, open, &mapped)) {
        ncdTrace("DeviceIoControl ZCANL_IOCTL_TLX_PUT_DATA error, stat=%d\n", mapped);
        return mapped;
    }
    status = canio_device_file_status(open.bytes);
    if (status)
        ncdTrace("CANIO_TLX_SUBCMD_OPEN_FILE error %d\n", open.payload()[0]);

    ncdTrace("CANIO_TLX_SUBCMD_WRITE_FILE\n");
    while (status == 0) {
        uint8_t data[512];
        size_t n = file.read(data, sizeof data);
        if (n == 0)
            break;
        TlxCommand write(kSubWriteFile, static_cast<uint32_t>(n) + 4);
        putWord(write.payload(), 0, static_cast<uint32_t>(n));
        std::memcpy(write.payload() + 4, data, n);
        if (!sendCommand(h, write, &mapped)) {
            status = mapped;
        } else if (int s = canio_device_file_status(write.bytes)) {
            ncdTrace("CANIO_TLX_SUBCMD_WRITE_FILE failed.\n");
            status = s;
        }
    }
    file.close();
    TlxCommand close(kSubCloseFile, 12);
    if (!sendCommand(h, close, &mapped)) {
        status = mapped;
    } else if (status == 0) {
        if (int s = canio_device_file_status(close.bytes)) {
            ncdTrace("CANIO_TLX_SUBCMD_CLOSE_FILE failed.\n");
            status = s;
        }
    }
    return status;
}

int canio_file_copy_from(Handle h, const char* deviceName, const char* hostPath) {
    if (!deviceName || tooLong(deviceName, "Tallix filenames are limited to 8+1+3 bytes.\n"))
        return 101;
    ncdTrace("CANIO_TLX_SUBCMD_OPEN_FILE\n");
    TlxCommand open(kSubOpenFile, 14);
    open.payload()[0] = 1;
    open.putName(1, deviceName);
    int mapped = 0;
    if (!sendCommand(h, open, &mapped)) {
        ncdTrace("DeviceIoControl ZCANL_IOCTL_TLX_PUT_DATA error, stat=%d\n", mapped);
        return mapped;
    }
    int status = canio_device_file_status(open.bytes);
    if (status) {
        ncdTrace("CANIO_TLX_SUBCMD_OPEN_FILE error %d\n", open.payload()[0]);
        return status;
    }
    uint32_t size = getWord(open.payload(), 2);
    ncdTrace("%s contains %u bytes.\n", deviceName, size);
    zplat::File file;
    if (!hostPath || !file.open(hostPath, zplat::OpenMode::Write)) {
        ncdTrace("Could not create the file '%s'\n", hostPath ? hostPath : "");
        status = 205;
    }
    uint32_t last = size;
    while (status == 0 && last != 0) {
        TlxCommand read(kSubReadData, 1000);
        if (!sendCommand(h, read, &mapped, true)) {
            status = mapped;
            break;
        }
        if (getWord(read.bytes, 4) != 0) {
            status = canio_device_file_status(read.bytes);
            break;
        }
        last = std::min<uint32_t>(getWord(read.payload(), 0), 1000 - 4);
        if (last && file.write(read.payload() + 4, last) != last)
            status = 205;
    }
    if (file.isOpen())
        file.close();
    ncdTrace("CANIO_TLX_SUBCMD_CLOSE_FILE\n");
    TlxCommand close(kSubCloseFile, 14);
    if (!sendCommand(h, close, &mapped)) {
        if (status == 0)
            status = mapped;
    } else if (status == 0) {
        if (int s = canio_device_file_status(close.bytes)) {
            ncdTrace("CANIO_TLX_SUBCMD_CLOSE_FILE failed.\n");
            status = s;
        }
    }
    return status;
}

int canio_file_delete(Handle h, const char* deviceName) {
    if (!deviceName || tooLong(deviceName, "Tallix filenames are limited to 8+1+3 bytes.\n"))
        return 101;
    ncdTrace("CANIO_TLX_SUBCMD_DELETE_FILE\n");
    TlxCommand del(kSubDeleteFile, 14);
    del.putName(0, deviceName);
    int mapped = 0;
    if (!sendCommand(h, del, &mapped)) {
        ncdTrace("DeviceIoControl ZCANL_IOCTL_TLX_PUT_DATA error, stat=%d\n", mapped);
        return mapped;
    }
    int status = canio_device_file_status(del.bytes);
    if (status)
        ncdTrace("CANIO_TLX_SUBCMD_DELETE_FILE error %d\n", status);
    return status;
}

int canio_count_files(Handle h, uint32_t* out) {
    if (!out)
        return 101;
    *out = 0;
    uint8_t b[32] = {};
    int mapped = 0;
    if (!send(h, kIoctlCountFiles, b, sizeof b, &mapped)) {
        ncdTrace("DeviceIoControl ZCAN_IOCTL_COUNT_FILES error, stat=%d\n", mapped);
        return mapped;
    }
    *out = getWord(b, 4);
    return 0;
}

int canio_get_file_name(Handle h, uint32_t index, char* buffer, size_t size) {
    if (!buffer || size < 13)
        return 101;
    uint8_t b[32] = {};
    b[0] = static_cast<uint8_t>(index);
    b[1] = static_cast<uint8_t>(index >> 8);
    int mapped = 0;
    if (!send(h, kIoctlGetFileName, b, sizeof b, &mapped)) {
        ncdTrace("DeviceIoControl ZCAN_IOCTL_GET_FILE_NAME error, stat=%d\n", mapped);
        return mapped;
    }
    std::memcpy(buffer, b + 16, 13);
    return 0;
}

int canio_device_set_mode(Handle h, uint32_t mode) {
    ncdTrace("hnd: 0x%x, canio_device_set_mode(%d)\n", hnd(h), static_cast<int>(mode));
    uint8_t b[32] = {};
    putWord(b, 0, mode);
    int mapped = 0;
    return send(h, kIoctlDeviceSetMode, b, sizeof b, &mapped) ? 0 : mapped;
}

int canio_device_get_mode(Handle h, uint32_t* out) {
    uint8_t b[32] = {};
    int mapped = 0;
    if (!send(h, kIoctlDeviceGetMode, b, sizeof b, &mapped))
        return mapped;
    ncdTrace("hnd: 0x%x, canio_device_get_mode(), result: %d\n", hnd(h),
             static_cast<int>(getWord(b, 0)));
    if (out)
        *out = getWord(b, 0);
    return 0;
}

int canio_device_message_subscription(Handle h, uint32_t a, uint32_t v) {
    uint8_t b[24] = {};
    putWord(b, 0, a);
    putWord(b, 4, v);
    int mapped = 0;
    uint32_t returned = 0;
    bool ok = send(h, kIoctlMessageSubscription, b, sizeof b, &mapped, &returned);
    ncdTrace("canio_device_message_subscription(%x %x)->%d, %d\n", a, v, ok ? 1 : 0, returned);
    return ok ? 0 : mapped;
}

int canio_set_txecho(Handle h, uint32_t on) {
    ncdTrace("hnd: 0x%x, canio_set_txecho(%d)\n", hnd(h), static_cast<int>(on));
    uint8_t b[16] = {};
    putWord(b, 0, on);
    return canio_request(h, kIoctlSetTxEcho, b, sizeof b) ? 0 : -1;
}

int canio_get_channel_quality(Handle h, uint32_t* quality, uint32_t* rtt, uint32_t* busType,
                              uint32_t* lastSeen, uint32_t* timeStamp) {
    ncdTrace("hnd: 0x%x, canio_get_channel_quality() ", hnd(h));
    uint8_t b[32] = {};
    for (uint32_t offset = 4; offset <= 16; offset += 4)
        putWord(b, offset, 0xFFFFFFFFu);
    if (!canio_request(h, kIoctlChannelQuality, b, sizeof b))
        return 255;
    uint32_t valid = getWord(b, 28);
    int result = 0;
    const struct {
        uint32_t* out;
        uint32_t bit;
        uint32_t offset;
        const char* name;
    } items[] = {{quality, 0x02, 4, "quality"},
                 {rtt, 0x10, 16, "rtt"},
                 {busType, 0x04, 8, "bus_type"},
                 {timeStamp, 0x40, 24, "timestamp"},
                 {lastSeen, 0x20, 20, "last_seen"}};
    for (const auto& item : items) {
        if (!item.out)
            continue;
        if (valid & item.bit) {
            *item.out = getWord(b, item.offset);
            ncdTrace("canio_get_channel_quality(%s) %d\n", item.name, static_cast<int>(*item.out));
        } else {
            ncdTrace("canio_get_channel_quality(%s) failed\n", item.name);
            result = 15;
        }
    }
    return result;
}

int canio_get_device_name(Handle h, char* buffer, size_t size) {
    ncdTrace("hnd: 0x%x, canio_get_device_name() ", hnd(h));
    uint8_t b[32] = {};
    if (!canio_request(h, kIoctlGetDeviceName, b, sizeof b)) {
        ncdTrace("canio_get_device_name: failed %d\n", static_cast<int>(zplat::getLastError()));
        return -1;
    }
    if (!buffer || size < 32)
        return -1;
    std::memcpy(buffer, b, 32);
    return 0;
}

int canio_ping_request(Handle h, uint32_t* out) {
    ncdTrace("hnd: 0x%x, canio_ping_request() ", hnd(h));
    uint8_t b[8] = {};
    if (!canio_request(h, kIoctlPingRequest, b, sizeof b)) {
        ncdTrace("canio_ping_request: failed\n");
        return -1;
    }
    if (out) {
        ncdTrace("canio_ping_request() t:%u", getWord(b, 0));
        *out = getWord(b, 0);
    }
    return 0;
}

int canio_ping_get_latest(Handle h, uint32_t* a, uint32_t* v) {
    ncdTrace("hnd: 0x%x, canio_ping_get_latest() ", hnd(h));
    uint8_t b[8] = {};
    if (!canio_request(h, kIoctlPingGetLatest, b, sizeof b)) {
        ncdTrace("canio_ping_get_latest: failed\n");
        return -1;
    }
    if (a)
        *a = getWord(b, 0);
    if (v)
        *v = getWord(b, 4);
    return 0;
}

int canio_read_treflist(Handle h, uint8_t* buffer, size_t size) {
    if (!buffer || size < 256)
        return 101;
    uint8_t b[256] = {};
    int mapped = 0;
    uint32_t returned = 0;
    if (!send(h, kIoctlReadTreflist, b, sizeof b, &mapped, &returned)) {
        ncdTrace("canio_read_treflist() -> %d, %d\n", 0, returned);
        return mapped;
    }
    std::memcpy(buffer, b, sizeof b);
    return 0;
}

int canio_tx_interval(Handle h, uint32_t* value) {
    if (!value)
        return 101;
    uint8_t b[16] = {};
    putWord(b, 0, *value);
    if (!canio_request(h, kIoctlTxInterval, b, sizeof b))
        return -1;
    *value = getWord(b, 0);
    ncdTrace("hnd: 0x%x, canio_tx_interval(), result: %d\n", hnd(h), static_cast<int>(*value));
    return 0;
}

int read_user_param(Handle h, uint32_t a, uint32_t v, uint8_t* data, uint32_t length) {
    if (!data)
        return 101;
    uint8_t b[144] = {};
    uint32_t n = std::min<uint32_t>(length, 8);
    putWord(b, 0, a);
    putWord(b, 4, v);
    putWord(b, 12, n);
    std::memcpy(b + 16, data, n);
    uint32_t returned = 0;
    bool ok = canio_request(h, kIoctlReadUserParam, b, sizeof b, &returned);
    ncdTrace("read_user_param() -> %d, %d, %d\n", ok ? 1 : 0, returned,
             static_cast<int>(zplat::getLastError()));
    if (!ok)
        return 15;
    uint32_t status = getWord(b, 8);
    if (status == 0) {
        std::memcpy(data, b + 16, n);
        return 0;
    }
    return status == 4 || status == 10 ? 101 : 15;
}

int get_cust_channel_name(Handle h, uint32_t channel, char* buffer, size_t size) {
    if (!buffer || size == 0)
        return 101;
    ncdTrace("get_cust_channel_name(%d)\n", static_cast<int>(channel));
    uint8_t b[72] = {};
    putWord(b, 4, channel);
    uint32_t returned = 0;
    bool ok = canio_request(h, kIoctlCustChannelName, b, sizeof b, &returned);
    ncdTrace("get_cust_channel_name() -> %d, %d, %d\n", ok ? 1 : 0, returned,
             static_cast<int>(getWord(b, 0)));
    std::memset(buffer, 0, size);
    if (!ok || getWord(b, 0) != 0)
        return 15;
    std::memcpy(buffer, b + 8, std::min<size_t>(size - 1, 64));
    return 0;
}

int canio_get_misc_info(Handle h, uint32_t, uint8_t record[128], size_t size) {
    if (!record || size < 4)
        return 101;
    putWord(record, 4, 0);
    int mapped = 0;
    bool ok = send(h, kIoctlMiscInfo, record, 128, &mapped);
    ncdTrace("canio_get_misc_info: %d - %u %u, %u, %u\n", ok ? 1 : 0, getWord(record, 0),
             getWord(record, 4), getWord(record, 8), getWord(record, 12));
    if (ok)
        return 0;
    uint32_t word = getWord(record, 4);
    return word == 2 ? 121 : word == 1 ? 15 : mapped;
}

int canio_get_device_info(Handle h, uint32_t item, uint32_t* out, size_t size) {
    if (!out || size < 4)
        return 101;
    if (item != 1)
        return 15;
    DeviceInfoReply r = deviceInfoRequest(h, 20, item, 0);
    if (!r.sent)
        return r.mapped;
    if (r.answer == 15) {
        *out = 1;
        return 15;
    }
    if (r.answer != 0)
        return 255;
    uint32_t first = getWord(r.buffer, 16);
    *out = first ? getWord(r.buffer, 20) : 1;
    return 0;
}

int canio_get_device_info_text(Handle h, uint32_t kind, char* buffer, size_t size) {
    if (!buffer || size < 4)
        return 101;
    if (kind < 1 || kind > 3)
        return 15;
    size_t remaining = size - 1;
    size_t used = 0;
    int result = 0;
    for (uint32_t part = 0; part < 500 && remaining > 0; ++part) {
        DeviceInfoReply r = deviceInfoRequest(h, 22, kind, part);
        if (!r.sent) {
            result = r.mapped;
            break;
        }
        if (r.answer == 15) {
            result = 15;
            break;
        }
        // Reply: part length, continuation flag, up to 24 bytes of text.
        size_t n = std::min<size_t>({getWord(r.buffer, 16), remaining, 24});
        std::memcpy(buffer + used, r.buffer + 24, n);
        used += n;
        remaining -= n;
        if (getWord(r.buffer, 20) == 0)
            break;
    }
    buffer[used] = 0;
    return result;
}

int canio_get_device_description(Handle h, char* buffer, size_t size) {
    if (!buffer || size < 2)
        return -1;
    std::vector<uint8_t> wide(2 * size, 0);
    int mapped = 0;
    uint32_t returned = 0;
    if (!send(h, kIoctlDeviceDescription, wide.data(), static_cast<uint32_t>(wide.size()), &mapped,
              &returned)) {
        ncdTrace("ZCAN_IOCTL_GET_DEVICE_DESCR_STRING -> %d, %d, 0x%x\n", 0, returned,
                 static_cast<unsigned>(mapped));
        return mapped;
    }
    // Characters beyond the 8-bit range have no single-byte form here.
    size_t chars = size / 2 - 1;
    size_t n = 0;
    for (; n < chars && n + 1 < size; ++n) {
        uint16_t c = static_cast<uint16_t>(wide[2 * n] | wide[2 * n + 1] << 8);
        if (c == 0)
            break;
        buffer[n] = c < 0x100 ? static_cast<char>(c) : '?';
    }
    buffer[n] = 0;
    buffer[size - 1] = 0;
    return 0;
}

namespace {

int fiveWords(const char* name, Handle h, uint32_t code, uint32_t out[5]) {
    uint8_t b[20] = {};
    int mapped = 0;
    uint32_t returned = 0;
    bool ok = send(h, code, b, sizeof b, &mapped, &returned);
    ncdTrace("%s() 1 -> %d   %d   %d\n", name, ok ? 1 : 0, returned, ok ? 0 : mapped);
    if (!ok)
        return mapped;
    for (uint32_t i = 0; i < 5; ++i) {
        if (out)
            out[i] = getWord(b, 4 * i);
    }
    return 0;
}

} // namespace

int get_clock_freq_mhz(Handle h, uint32_t out[5]) {
    return fiveWords("get_clock_freq_mhz", h, kIoctlClockFreq, out);
}

int get_bus_param_limits(Handle h, uint32_t out[5]) {
    return fiveWords("get_bus_param_limits", h, kIoctlBusParamLimits, out);
}

int canio_config_get(Handle h, uint32_t first, uint32_t item, uint32_t second, void* buffer,
                     size_t size) {
    if (!buffer || size == 0)
        return 101;
    std::memset(buffer, 0, size);
    return configRequest(h, first, item, second, static_cast<uint8_t*>(buffer), size, false);
}

int canio_config_set(Handle h, uint32_t first, uint32_t item, uint32_t second, const void* data,
                     size_t size) {
    if (!data || size < 1 || size > 20)
        return 101;
    uint8_t copy[20] = {};
    std::memcpy(copy, data, size);
    return configRequest(h, first, item, second, copy, size, true);
}

int canio_hardware_status_text(uint32_t code, char* buffer, size_t size) {
    const char* text;
    int known = 1;
    switch (code) {
    case 0:
        text = "Hardware OK";
        break;
    case 1:
        text = "Radio Malfunction";
        break;
    case 2:
        text = "Battery problem";
        break;
    default:
        text = "Undefined hardware problem";
        known = code == 0xFFFF ? 1 : 0;
    }
    if (buffer && size) {
        size_t n = std::min(std::strlen(text), size);
        std::memcpy(buffer, text, n);
        if (n < size)
            buffer[n] = 0;
    }
    return known;
}

int canio_config_get_item1(Handle h, uint32_t* out) {
    return configGetWord(h, 0, 1, out);
}
int canio_config_get_item2(Handle h, uint32_t a, uint32_t b, void* buffer, size_t size) {
    return canio_config_get(h, a, 2, b, buffer, size);
}
int canio_config_set_item3(Handle h, uint32_t a, uint32_t b, const void* data, size_t size) {
    return canio_config_set(h, a, 3, b, data, size);
}
int canio_config_get_item10(Handle h, uint32_t a, uint32_t* out) {
    return configGetWord(h, a, 10, out);
}
int canio_config_set_item11(Handle h, uint32_t a, uint32_t value) {
    return configSetWord(h, a, 11, value);
}
int canio_config_get_item12(Handle h, uint32_t a, uint32_t* out) {
    return configGetWord(h, a, 12, out);
}
int canio_config_set_item13(Handle h, uint32_t a, uint32_t value) {
    return configSetWord(h, a, 13, value);
}
int canio_config_set_item16(Handle h, uint32_t a, uint32_t value) {
    return configSetWord(h, a, 16, value);
}
int canio_config_set_item22(Handle h) {
    return configSetWord(h, 0, 22, 0);
}
int canio_config_get_item23(Handle h, uint32_t a, uint32_t* out) {
    return configGetWord(h, a, 23, out);
}
int canio_config_get_item24(Handle h, uint32_t a, uint32_t* out) {
    return configGetWord(h, a, 24, out);
}
int canio_config_get_item25(Handle h, uint32_t a, uint32_t* out) {
    return configGetWord(h, a, 25, out);
}
int canio_config_get_item26(Handle h, uint32_t a, uint32_t b, void* buffer, size_t size) {
    return canio_config_get(h, a, 26, b, buffer, size);
}
int canio_config_set_item27(Handle h, uint32_t a, uint32_t b, const void* data, size_t size) {
    return canio_config_set(h, a, 27, b, data, size);
}

} // namespace canio
