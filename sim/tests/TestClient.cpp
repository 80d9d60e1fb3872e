// zsim_testclient: a small host program of the channel library for the tests
// that need a second process. It runs its arguments as commands, one after the
// other, on one channel handle, and prints one line per command:
//   open CH | buson | bitrate PRESET | write ID HEX | read TIMEOUT_MS
//   load SLOT FILE | start SLOT | stop SLOT | status SLOT
//   ready (prints "ready": what follows runs after that line was printed)
//   holddevice PATH (opens a device path exclusively and never closes it)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ostrel32.h"
#include "zplat/cformat.h"
#include "zplat/device.h"

namespace {

int number(const char* s) {
    return static_cast<int>(std::strtol(s, nullptr, 0));
}

void line(const std::string& s) {
    std::fputs((s + "\n").c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    canInitializeLibrary();
    canHandle h = -1;
    for (int i = 1; i < argc; ++i) {
        std::string c = argv[i];
        auto arg = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        canStatus st = canOK;
        if (c == "open") {
            h = canOpenChannel(number(arg()), 0x20);
            st = h < 0 ? h : canOK;
        } else if (c == "buson") {
            st = canBusOn(h);
        } else if (c == "bitrate") {
            st = canSetBusParams(h, number(arg()), 0, 0, 0, 0, 0);
        } else if (c == "write") {
            int id = number(arg());
            std::string hex = arg();
            unsigned char data[8] = {};
            uint32_t n = 0;
            for (size_t k = 0; k + 1 < hex.size() && n < 8; k += 2)
                data[n++] =
                    static_cast<unsigned char>(std::strtol(hex.substr(k, 2).c_str(), nullptr, 16));
            st = canWrite(h, id, data, n, canFRAME_STANDARD);
        } else if (c == "read") {
            int32_t id = 0;
            unsigned char data[8] = {};
            uint32_t dlc = 0, flags = 0, time = 0;
            st = canReadWait(h, &id, data, &dlc, &flags, &time,
                             static_cast<uint32_t>(number(arg())));
            if (st == canOK) {
                std::string s = zplat::cformat("frame 0x%X %u", static_cast<unsigned>(id), dlc);
                for (uint32_t k = 0; k < dlc && k < 8; ++k)
                    s += zplat::cformat(" %02X", data[k]);
                line(s);
            }
        } else if (c == "load") {
            int slot = number(arg());
            st = zmScriptLoadFile(h, slot, arg());
        } else if (c == "start") {
            st = zmScriptStart(h, number(arg()));
        } else if (c == "stop") {
            st = zmScriptStop(h, number(arg()), zmSCRIPT_STOP_NORMAL);
        } else if (c == "status") {
            uint32_t status = 0;
            st = zmScriptStatus(h, number(arg()), &status);
            line("slot status " + std::to_string(status));
        } else if (c == "ready") {
            line("ready");
        } else if (c == "holddevice") {
            zplat::DeviceHandle d =
                zplat::openDevice(arg(), zplat::kDeviceRead | zplat::kDeviceWrite, 0);
            st = d == zplat::kInvalidDevice ? -1 : canOK;
        } else {
            line("unknown command " + c);
            return 2;
        }
        line(c + " -> " + std::to_string(st));
    }
    return 0;
}
