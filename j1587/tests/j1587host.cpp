// A host application for the tests that need a second process: loads
// j1587bus by name, opens a cable on a channel, takes it on bus, writes the
// messages given, then reads until a file appears, printing what happens one
// line at a time.
//
//   j1587host <stop file> <channel> [write <hex bytes>]...
//
// Lines: "open=<handle>", "buson=<result>", "write=<result>", "ready",
// "read=<hex bytes> mid=<MID> flags=<flags>", "close=<result>".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zplat/api.h"
#include "zplat/cformat.h"
#include "zplat/dynlib.h"
#include "zplat/files.h"

namespace {

using Initialize = void(ZK_STDCALL*)();
using Open = int(ZK_STDCALL*)(int, int);
using Handle = int(ZK_STDCALL*)(int);
using Write = int(ZK_STDCALL*)(int, uint8_t*, uint32_t, uint32_t, uint32_t);
using Read = int(ZK_STDCALL*)(int, uint8_t*, int*, uint8_t*, uint32_t);

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::vector<uint8_t> bytesOf(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: j1587host <stop file> <channel> [write <hex bytes>]...\n", stderr);
        return 2;
    }
    std::string stop = argv[1];
    void* lib = zplat::loadLibrary("j1587bus");
    if (!lib) {
        say("load=failed");
        return 1;
    }
    auto initialize =
        reinterpret_cast<Initialize>(zplat::findSymbol(lib, "j1587InitializeLibrary"));
    auto open = reinterpret_cast<Open>(zplat::findSymbol(lib, "j1587OpenChannel"));
    auto busOn = reinterpret_cast<Handle>(zplat::findSymbol(lib, "j1587BusOn"));
    auto close = reinterpret_cast<Handle>(zplat::findSymbol(lib, "j1587Close"));
    auto write = reinterpret_cast<Write>(zplat::findSymbol(lib, "j1587WriteMessageWait"));
    auto read = reinterpret_cast<Read>(zplat::findSymbol(lib, "j1587ReadMessageWait"));
    if (!initialize || !open || !busOn || !close || !write || !read) {
        say("load=incomplete");
        return 1;
    }
    initialize();
    int h = open(std::atoi(argv[2]), 1 | 4 | 8);
    say("open=" + std::to_string(h));
    if (h < 0)
        return 1;
    say("buson=" + std::to_string(busOn(h)));
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "write") {
            std::vector<uint8_t> m = bytesOf(argv[i + 1]);
            say("write=" +
                std::to_string(write(h, m.data(), static_cast<uint32_t>(m.size()), 3, 1000)));
        }
    }
    say("ready");
    std::vector<uint8_t> buffer(4095);
    uint8_t info[16];
    while (!zplat::fileExists(stop)) {
        int length = 0;
        if (read(h, buffer.data(), &length, info, 100) != 0)
            continue;
        std::string line = "read=";
        for (int i = 0; i < length; ++i)
            line += zplat::cformat("%02x", buffer[static_cast<size_t>(i)]);
        say(line + zplat::cformat(" mid=%u flags=0x%02x", info[2], info[1]));
    }
    say("close=" + std::to_string(close(h)));
    zplat::freeLibrary(lib);
    return 0;
}
