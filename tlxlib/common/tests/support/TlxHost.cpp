// A host application for the end-to-end tests: loads a logger library by name
// (zmatlxlib, zmatlxlib0600 or zmatlxlib0700), resolves its exports by name
// and works through the commands of its command line, printing one line per
// result:
//   tlxhost <library> <command>...
//   init | zmtinit              tlxInitializeLibrary / zmtInitializeLibrary
//   open <index> <type>         tlxOpen: "open <status> <1 with a handle, else 0>"
//   opendrv <driver> <type>     tlxOpenDrv (the loader's own)
//   openquiet <index> <type>    tlxOpen without a status: "openquiet <1 with a handle, else 0>"
//   disk <path>                 tlxOpenDiskFile: "disk <status> <version>"
//   count                       tlxGetLogFileCountEx: "count <status> <files>"
//   events <file>               tlxLogOpenFile, then every event and the end status
//   serial                      tlxGetSerialNumber
//   close                       tlxClose (the handle is kept for later commands)
// The exit code is 0, or 2 when the library or one of its names is missing.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TlxApi.h"
#include "zplat/dynlib.h"

namespace {

void* gLibrary = nullptr;
TlxHandle gHandle = nullptr;

template <typename F> F resolve(const char* name) {
    void* p = zplat::findSymbol(gLibrary, name);
    if (!p) {
        std::printf("missing %s\n", name);
        std::fflush(stdout);
        std::exit(2);
    }
    return reinterpret_cast<F>(p);
}

#define CALL(name) resolve<TlxFn_##name>(#name)

typedef int32_t(ZK_STDCALL* ZmtInitFn)(void);
typedef TlxHandle(ZK_STDCALL* OpenDrvFn)(int32_t*, const char*, uint32_t, int32_t);

void printEvent(const TlxLogEvent& e) {
    switch (e.kind) {
    case TLX_EVENT_CLOCK:
        std::printf("clock %u %" PRIu64 "\n", e.clock.unixSeconds, e.clock.timeNs);
        break;
    case TLX_EVENT_CAN:
        std::printf("can %u %" PRIu64 " ch%u dlc%u flags%x %02x%02x%02x%02x%02x%02x%02x%02x\n",
                    e.can.id, e.can.timeNs, e.can.channel, e.can.dlc, e.can.flags, e.can.data[0],
                    e.can.data[1], e.can.data[2], e.can.data[3], e.can.data[4], e.can.data[5],
                    e.can.data[6], e.can.data[7]);
        break;
    case TLX_EVENT_TRIGGER:
        std::printf("trigger %u %" PRIu64 "\n", e.trigger.triggerWord, e.trigger.timeNs);
        break;
    case TLX_EVENT_VERSION:
        std::printf("version %u.%u fw %u.%u.%u serial %u\n", e.version.lioMajor, e.version.lioMinor,
                    e.version.firmwareMajor, e.version.firmwareMinor, e.version.firmwareBuild,
                    e.version.serial);
        break;
    default:
        std::printf("event %u\n", e.kind);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tlxhost <library> <command>...\n");
        return 1;
    }
    gLibrary = zplat::loadLibrary(argv[1]);
    if (!gLibrary) {
        std::printf("no library %s\n", argv[1]);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        std::string c = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (c == "init") {
            std::printf("init %d\n", CALL(tlxInitializeLibrary)());
        } else if (c == "zmtinit") {
            std::printf("zmtinit %d\n", resolve<ZmtInitFn>("zmtInitializeLibrary")());
        } else if (c == "open" || c == "opendrv") {
            const char* first = next();
            const int32_t type = std::atoi(next());
            int32_t status = 99;
            gHandle = c == "open" ? CALL(tlxOpen)(&status, std::atoi(first), 0, type)
                                  : resolve<OpenDrvFn>("tlxOpenDrv")(&status, first, 0, type);
            std::printf("%s %d %d\n", c.c_str(), status, gHandle ? 1 : 0);
        } else if (c == "openquiet") {
            const int32_t index = std::atoi(next());
            gHandle = CALL(tlxOpen)(nullptr, index, 0, std::atoi(next()));
            std::printf("openquiet %d\n", gHandle ? 1 : 0);
        } else if (c == "disk") {
            uint32_t version = 0;
            int32_t s = CALL(tlxOpenDiskFile)(gHandle, next(), &version);
            std::printf("disk %d 0x%04x\n", s, version);
        } else if (c == "count") {
            uint32_t files = 0;
            int32_t s = CALL(tlxGetLogFileCountEx)(gHandle, &files);
            std::printf("count %d %u\n", s, files);
        } else if (c == "events") {
            int32_t s = CALL(tlxLogOpenFile)(gHandle, std::atoi(next()), nullptr);
            std::printf("logopen %d\n", s);
            auto read = CALL(tlxLogReadEventEx);
            for (int n = 0; s == 0 && n < 10000; ++n) {
                TlxLogEvent e;
                std::memset(&e, 0, sizeof e);
                s = read(gHandle, &e);
                if (s == 0)
                    printEvent(e);
            }
            std::printf("end %d\n", s);
        } else if (c == "serial") {
            uint32_t serial = 0;
            int32_t s = CALL(tlxGetSerialNumber)(gHandle, &serial);
            std::printf("serial %d %u\n", s, serial);
        } else if (c == "close") {
            // The handle stays: the loader answers a closed one without using it.
            std::printf("close %d\n", CALL(tlxClose)(gHandle));
        } else {
            std::printf("unknown %s\n", c.c_str());
            return 1;
        }
        std::fflush(stdout);
    }
    return 0;
}
