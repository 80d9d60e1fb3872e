// Services of a connected logger: clock, configuration mode, LEDs, hardware
// state, card data, versions, and the two version probes.
#include <cmath>
#include <cstring>

#include "TlxServices.h"
#include "TlxStatus.h"
#include "TlxVolume.h"
#include "zplat/files.h"
#include "zplat/lasterror.h"

namespace tlx {

namespace {

int32_t ledRequest(const TlxContextCore& ctx, uint32_t state, uint32_t duration) {
    TlxLedRequest r{state, duration};
    return os_device_io_control(ctx.device, kIoctlLed, &r, sizeof r) ? 0 : TlxStatusERR_DEVICE_COMM;
}

} // namespace

uint32_t ztfMajorFromFirmware(uint32_t firmwareMajor) {
    return firmwareMajor > 3 ? 3 : 5;
}

uint32_t lifMajorFromZtf(uint32_t ztfMajor) {
    return ztfMajor >= 5 ? 6 : 5;
}

int32_t temperatureFromStatus(uint8_t sensorKind, uint16_t raw) {
    if (sensorKind == 2) {
        const double x = raw / 256.0;
        const double r = (1.0 / (1.0 - x) - 1.0) * 1.1;
        double t = -273.15;
        if (r > 0)
            t = 1.0 / (0.003355704697986577 - std::log(1.0 / r) / 4141.0) - 273.15;
        return static_cast<int32_t>(std::floor(t + 0.5));
    }
    if (sensorKind == 3)
        return static_cast<int32_t>(raw) - 273;
    return -273;
}

int32_t TlxVolume::command(const TlxContextCore& ctx, bool set, uint32_t subCommand,
                           uint32_t length, TlxCommand& reply) {
    std::memset(&reply, 0, sizeof reply);
    reply.subCommand = subCommand;
    reply.length = length;
    return sendCommand(ctx, set, reply);
}

int32_t TlxVolume::configModeRequest(const TlxContextCore& ctx, uint32_t mode) {
    TlxConfigModeRequest r;
    std::memset(&r, 0, sizeof r);
    r.mode = mode;
    return os_device_io_control(ctx.device, ZCANY_IOCTL_TLX_CONFIG_MODE, &r, sizeof r)
               ? 0
               : TlxStatusERR_DEVICE_COMM;
}

int32_t TlxVolume::getRTC(TlxContextCore& ctx, uint32_t* unixTime) {
    if (!unixTime)
        return TlxStatusERR_PARAM;
    TlxCommand c;
    std::memset(&c, 0, sizeof c);
    c.subCommand = TLX_SUBCMD_CLOCK_READ;
    c.length = 8;
    if (!os_device_io_control(ctx.device, kIoctlTlxCommandGet, &c, sizeof c)) {
        if (gen.olderRules) {
            const uint32_t error = zplat::getLastError();
            dbg_printf("%s failed with error %d: %s\n", "tlxGetRTC", static_cast<int>(error),
                       os_error_text(error).c_str());
        }
        return TlxStatusERR_DEVICE_COMM;
    }
    int32_t s = checkCommandReply(c);
    if (s != 0)
        return s;
    *unixTime = le32(c.payload);
    return 0;
}

int32_t TlxVolume::setRTC(TlxContextCore& ctx, uint32_t unixTime) {
    TlxCommand c;
    std::memset(&c, 0, sizeof c);
    c.subCommand = TLX_SUBCMD_CLOCK_SET;
    c.length = 4;
    putLe32(c.payload, unixTime);
    return sendCommand(ctx, true, c);
}

int32_t TlxVolume::configModeRefresh(TlxContextCore& ctx) {
    int32_t s = configModeRequest(ctx, kConfigModeOn);
    dbg_printf("RefreshInterval ZCANY_IOCTL_TLX_CONFIG_MODE ret=%d\n", s == 0 ? 1 : 0);
    return s;
}

int32_t TlxVolume::configModeGetDiskStatus(TlxContextCore& ctx, uint32_t* status) {
    if (!status)
        return TlxStatusERR_PARAM;
    TlxCommand c;
    int32_t s = command(ctx, false, TLX_SUBCMD_STATUS, 20, c);
    if (s != 0)
        return s;
    *status = c.payload[0];
    return 0;
}

int32_t TlxVolume::configModeGetMode(TlxContextCore& ctx, uint32_t* mode) {
    if (!mode)
        return TlxStatusERR_PARAM;
    TlxCommand c;
    int32_t s = command(ctx, false, TLX_SUBCMD_STATUS, 0, c);
    if (s != 0)
        return s;
    *mode = c.payload[1];
    return 0;
}

int32_t TlxVolume::flashAllLeds(TlxContextCore& ctx) {
    for (int cycle = 0; cycle < 15; ++cycle) {
        if (ledRequest(ctx, 0, 0) != 0)
            return TlxStatusERR_DEVICE_COMM;
        os_sleep(100);
        if (ledRequest(ctx, 1, 100) != 0)
            return TlxStatusERR_DEVICE_COMM;
        os_sleep(100);
    }
    return 0;
}

int32_t TlxVolume::getHardwareInfo(TlxContextCore& ctx, TlxHardwareInfo* info) {
    if (!info || !isLogger(ctx))
        return TlxStatusERR_PARAM;
    TlxCommand c;
    int32_t s = command(ctx, false, TLX_SUBCMD_STATUS, 20, c);
    if (s != 0)
        return s;
    const uint8_t* p = c.payload;
    std::memset(info, 0, sizeof *info);
    info->stateFlags = (p[0] ? 0x1u : 0u) | (p[2] ? 0x2u : 0u);
    info->featureFlags = le16(p + 4) & 0x3Fu;
    info->temperature = temperatureFromStatus(p[3], le16(p + 6));
    info->hardwareWord = le16(p + 12);
    return 0;
}

int32_t TlxVolume::getSerialNumber(TlxContextCore& ctx, uint32_t* serial) {
    if (!serial)
        return TlxStatusERR_PARAM;
    CardInfo card;
    int32_t s = getCardInfo(ctx, card);
    if (s != 0)
        return s;
    *serial = card.serialNumber;
    return 0;
}

int32_t TlxVolume::getSoftwareVersionInfo(TlxContextCore& ctx, int32_t item, uint32_t* major,
                                          uint32_t* minor, uint32_t* build, uint32_t* flag) {
    CardInfo card;
    const bool cardOk = getCardInfo(ctx, card) == 0;
    uint32_t v[4] = {0, 0, 0, 0};
    switch (item) {
    case 1:
        v[0] = 8, v[1] = 41, v[2] = 305, v[3] = 1;
        break;
    case 2:
        if (!cardOk)
            return TlxStatusERR_DEVICE_COMM;
        v[0] = card.driverMajor, v[1] = card.driverMinor, v[2] = card.driverBuild;
        break;
    case 3:
        if (!cardOk)
            return TlxStatusERR_DEVICE_COMM;
        v[0] = card.firmwareMajor, v[1] = card.firmwareMinor, v[2] = card.firmwareBuild;
        v[3] = card.firmwareBuild == 0 ? 1 : 0;
        break;
    case 4:
        if (!cardOk)
            return TlxStatusERR_DEVICE_COMM;
        v[0] = card.softwareItem4First, v[1] = card.softwareItem4Second;
        v[3] = (card.softwareItem4First == 0 && card.softwareItem4Second == 0) ? 1 : 0;
        break;
    case 5:
        if (!cardOk)
            return TlxStatusERR_DEVICE_COMM;
        v[0] = lifMajorFromZtf(ztfMajorFromFirmware(card.firmwareMajor));
        break;
    case 6: {
        TlxCommand c;
        int32_t s = command(ctx, false, TLX_SUBCMD_STATUS, 0, c);
        if (s != 0)
            return s;
        v[0] = c.payload[8];
        break;
    }
    default:
        return TlxStatusERR_PARAM;
    }
    if (major)
        *major = v[0];
    if (minor)
        *minor = v[1];
    if (build)
        *build = v[2];
    if (flag)
        *flag = v[3];
    return 0;
}

int32_t TlxVolume::probeDeviceVersion(int32_t deviceType, int32_t deviceIndex,
                                      uint32_t* firmwareVersion, uint32_t* ztfVersion,
                                      uint32_t* lifVersion) {
    if (deviceType != gen.loggerType)
        return TlxStatusERR_GENERIC;
    TlxContextCore probe;
    probe.deviceType = gen.loggerType;
    probe.device = os_open_device(deviceIndex, gen.olderRules);
    if (!os_valid_handle(probe.device))
        return TlxStatusERR_GENERIC;
    uint32_t major = 0, minor = 0, build = 0;
    int32_t s = getSoftwareVersionInfo(probe, 3, &major, &minor, &build, nullptr);
    if (s == 0) {
        const uint32_t ztf = ztfMajorFromFirmware(major);
        const uint32_t lif = lifMajorFromZtf(ztf);
        if (firmwareVersion)
            *firmwareVersion = (major << 24) + (minor << 16);
        if (ztfVersion)
            *ztfVersion = packVersion(ztf, 0);
        if (lifVersion)
            *lifVersion = packVersion(lif, 0);
        if (gen.olderRules) {
            dbg_printf("FW  version = %u.%u.%u\n", major, minor, build);
            dbg_printf("ZTF version = %u.%u\n", ztf, 0u);
            dbg_printf("LIF version = %u.%u\n", lif, 0u);
        }
    }
    return s;
}

int32_t TlxVolume::probeFileVersion(const char* path, uint32_t* ztfVersion, uint32_t* lifVersion) {
    if (ztfVersion)
        *ztfVersion = 0;
    if (lifVersion)
        *lifVersion = 0;
    SplitPath parts;
    if (!path || !os_split_path(path, parts))
        return TlxStatusERR_PARAM;
    zplat::File file;
    if (file.open(path, zplat::OpenMode::Read) && !zplat::isDirectory(path)) {
        dbg_printf("%s is an old ZTF-file.\n", path);
    } else {
        file.close();
        const std::string folder = parts.drive + parts.folder;
        for (const char* name : {"LOGDAT00.ZTF", "LOG00000.ZTF"}) {
            std::string candidate = folder + name;
            dbg_printf("tlxProbeFileVersion: %s\n", candidate.c_str());
            if (file.open(candidate, zplat::OpenMode::Read))
                break;
        }
    }
    if (!file.isOpen())
        return TlxStatusERR_GENERIC;
    uint8_t block[kSectorSize];
    size_t got = 0;
    while (got < sizeof block) {
        size_t r = file.read(block + got, sizeof block - got);
        if (r == 0)
            break;
        got += r;
    }
    file.close();
    if (got < sizeof block)
        return TlxStatusERR_GENERIC;
    const uint16_t word = le16(block);
    if (gen.olderRules)
        dbg_printf("vol.version = %d\n", static_cast<int>(word));
    uint32_t major, minor;
    unpackVersion(word, &major, &minor);
    const uint32_t lif = lifMajorFromZtf(major);
    if (ztfVersion)
        *ztfVersion = packVersion(major, minor);
    if (lifVersion)
        *lifVersion = packVersion(lif, 0);
    dbg_printf("ZTF version = %u.%u\n", major, minor);
    dbg_printf("LIF version = %u.%u\n", lif, 0u);
    return 0;
}

} // namespace tlx
