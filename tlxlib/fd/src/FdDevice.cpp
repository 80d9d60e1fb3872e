// Services of a connected logger: clock, configuration mode, LEDs, hardware
// state, file-system and card data, versions, and the two version probes.
#include <cmath>
#include <cstring>

#include "FdInternal.h"

namespace tlx::fd {

namespace {

TlxVolume& vol() {
    return library().volume;
}

int32_t command(TlxContext& ctx, bool set, uint32_t sub, uint32_t length, TlxCommand& c) {
    std::memset(&c, 0, sizeof c);
    c.subCommand = sub;
    c.length = length;
    return vol().sendCommand(ctx, set, c);
}

int32_t configModeRequest(TlxContext& ctx, uint32_t mode) {
    TlxConfigModeRequest r;
    std::memset(&r, 0, sizeof r);
    r.mode = mode;
    return os_device_io_control(ctx.device, ZCANY_IOCTL_TLX_CONFIG_MODE, &r, sizeof r)
               ? 0
               : TlxStatusERR_DEVICE_COMM;
}

int32_t ledRequest(TlxContext& ctx, uint32_t state, uint32_t duration) {
    TlxLedRequest r{state, duration};
    return os_device_io_control(ctx.device, kIoctlLed, &r, sizeof r) ? 0 : TlxStatusERR_DEVICE_COMM;
}

uint32_t ztfMajorFromFirmware(uint32_t firmwareMajor) {
    return firmwareMajor > 3 ? 3 : 5;
}
uint32_t lifMajorFromZtf(uint32_t ztfMajor) {
    return ztfMajor >= 5 ? 6 : 5;
}

} // namespace

// The thermistor or kelvin reading of the status reply, in whole degrees.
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

int32_t configModeSetInterval(TlxContext& ctx, int32_t interval) {
    return configModeRequest(ctx, interval != 0 ? kConfigModeOn : 0);
}

int32_t getSoftwareVersionInfo(TlxContext& ctx, int32_t item, uint32_t* major, uint32_t* minor,
                               uint32_t* build, uint32_t* flag) {
    CardInfo card;
    const bool cardOk = vol().getCardInfo(ctx, card) == 0;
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

} // namespace tlx::fd

using namespace tlx;
using namespace tlx::fd;

extern "C" {

int32_t ZK_STDCALL tlxGetRTC(TlxHandle handle, uint32_t* unixTime) {
    return guarded([&] {
        if (!handle || !unixTime)
            return TlxStatusERR_PARAM;
        TlxCommand c;
        int32_t s = command(*context(handle), false, TLX_SUBCMD_CLOCK_READ, 8, c);
        if (s != 0)
            return s;
        *unixTime = le32(c.payload);
        return 0;
    });
}

int32_t ZK_STDCALL tlxSetRTC(TlxHandle handle, uint32_t unixTime) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        TlxCommand c;
        std::memset(&c, 0, sizeof c);
        c.subCommand = TLX_SUBCMD_CLOCK_SET;
        c.length = 4;
        putLe32(c.payload, unixTime);
        return vol().sendCommand(*context(handle), true, c);
    });
}

int32_t ZK_STDCALL tlxConfigModeSetInterval(TlxHandle handle, int32_t interval) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return configModeSetInterval(*context(handle), interval);
    });
}

int32_t ZK_STDCALL tlxConfigModeGetInterval(TlxHandle handle, int32_t* /*interval*/) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        dbg_printf("tlxConfigModeGetInterval NOT IMPLEMENTED\n");
        return TlxStatusERR_GENERIC;
    });
}

int32_t ZK_STDCALL tlxConfigModeRefresh(TlxHandle handle) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        int32_t s = configModeRequest(*context(handle), kConfigModeOn);
        dbg_printf("RefreshInterval ZCANY_IOCTL_TLX_CONFIG_MODE ret=%d\n", s == 0 ? 1 : 0);
        return s;
    });
}

int32_t ZK_STDCALL tlxConfigModeSetAutomatic(TlxHandle handle, int32_t /*on*/) {
    return guarded([&] { return handle ? TlxStatusERR_NOT_SUPPORTED : TlxStatusERR_PARAM; });
}

int32_t ZK_STDCALL tlxConfigModeGetDiskStatus(TlxHandle handle, uint32_t* status) {
    return guarded([&] {
        if (!handle || !status)
            return TlxStatusERR_PARAM;
        TlxCommand c;
        int32_t s = command(*context(handle), false, TLX_SUBCMD_STATUS, 20, c);
        if (s != 0)
            return s;
        *status = c.payload[0];
        return 0;
    });
}

int32_t ZK_STDCALL tlxConfigModeGetMode(TlxHandle handle, uint32_t* mode) {
    return guarded([&] {
        dbg_printf("tlxConfigModeGetMode\n");
        if (!handle || !mode)
            return TlxStatusERR_PARAM;
        TlxCommand c;
        int32_t s = command(*context(handle), false, TLX_SUBCMD_STATUS, 0, c);
        if (s != 0)
            return s;
        *mode = c.payload[1];
        return 0;
    });
}

int32_t ZK_STDCALL tlxFlashAllLeds(TlxHandle handle) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        TlxContext& ctx = *context(handle);
        for (int cycle = 0; cycle < 15; ++cycle) {
            if (ledRequest(ctx, 0, 0) != 0)
                return TlxStatusERR_DEVICE_COMM;
            os_sleep(100);
            if (ledRequest(ctx, 1, 100) != 0)
                return TlxStatusERR_DEVICE_COMM;
            os_sleep(100);
        }
        return 0;
    });
}

int32_t ZK_STDCALL tlxGetHardwareInfo(TlxHandle handle, TlxHardwareInfo* info) {
    return guarded([&] {
        dbg_printf("tlxGetHardwareInfo\n");
        if (!handle || !info)
            return TlxStatusERR_PARAM;
        TlxContext& ctx = *context(handle);
        if (!vol().isLogger(ctx))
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
    });
}

int32_t ZK_STDCALL tlxReadFilesystemInfo(TlxHandle handle, TlxFilesystemInfo* info) {
    return guarded([&] {
        if (!handle || !info)
            return TlxStatusERR_PARAM;
        return vol().readFilesystemInfo(*context(handle), info);
    });
}

int32_t ZK_STDCALL tlxReadDiskInfo(TlxHandle handle, TlxDiskInfo* info) {
    return guarded([&] {
        if (!handle || !info)
            return TlxStatusERR_PARAM;
        return vol().readDiskInfo(*context(handle), info);
    });
}

int32_t ZK_STDCALL tlxGetSerialNumber(TlxHandle handle, uint32_t* serial) {
    return guarded([&] {
        if (!handle || !serial)
            return TlxStatusERR_PARAM;
        CardInfo card;
        int32_t s = vol().getCardInfo(*context(handle), card);
        if (s != 0)
            return s;
        *serial = card.serialNumber;
        return 0;
    });
}

int32_t ZK_STDCALL tlxGetSoftwareVersionInfo(TlxHandle handle, int32_t item, uint32_t* major,
                                             uint32_t* minor, uint32_t* build, uint32_t* flag) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return getSoftwareVersionInfo(*context(handle), item, major, minor, build, flag);
    });
}

int32_t ZK_STDCALL tlxProbeDeviceVersion(int32_t deviceType, int32_t deviceIndex,
                                         uint32_t* firmwareVersion, uint32_t* ztfVersion,
                                         uint32_t* lifVersion) {
    return guarded([&] {
        if (deviceType != kLoggerType)
            return TlxStatusERR_GENERIC;
        TlxContext probe;
        probe.device = os_open_device(deviceIndex);
        if (!os_valid_handle(probe.device))
            return TlxStatusERR_GENERIC;
        uint32_t major = 0, minor = 0;
        int32_t s = getSoftwareVersionInfo(probe, 3, &major, &minor, nullptr, nullptr);
        if (s == 0) {
            const uint32_t ztf = ztfMajorFromFirmware(major);
            if (firmwareVersion)
                *firmwareVersion = (major << 24) + (minor << 16);
            if (ztfVersion)
                *ztfVersion = packVersion(ztf, 0);
            if (lifVersion)
                *lifVersion = packVersion(lifMajorFromZtf(ztf), 0);
        }
        return s;
    });
}

int32_t ZK_STDCALL tlxProbeFileVersion(const char* path, uint32_t* ztfVersion,
                                       uint32_t* lifVersion) {
    return guarded([&] {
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
        uint32_t major, minor;
        unpackVersion(le16(block), &major, &minor);
        const uint32_t lif = lifMajorFromZtf(major);
        if (ztfVersion)
            *ztfVersion = packVersion(major, minor);
        if (lifVersion)
            *lifVersion = packVersion(lif, 0);
        dbg_printf("ZTF version = %u.%u\n", major, minor);
        dbg_printf("LIF version = %u.%u\n", lif, 0u);
        return 0;
    });
}

} // extern "C"
