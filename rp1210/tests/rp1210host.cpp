// A host application for the tests that need a second process: loads
// zm121032 by name, connects one client and keeps the connection until a
// file appears, printing what happens one line at a time.
//
//   rp1210host <stop file> <device> <protocol> [claim <address>] [read]
//
// claim: command 19 (wait for the outcome) with the address; read: pass all
// messages and print each one ("read=" and its bytes in hexadecimal).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zplat/api.h"
#include "zplat/clock.h"
#include "zplat/dynlib.h"
#include "zplat/files.h"

namespace {

using Connect = int16_t(ZK_STDCALL*)(void*, int16_t, const char*, int32_t, int32_t, int16_t);
using Disconnect = int16_t(ZK_STDCALL*)(int16_t);
using Read = int16_t(ZK_STDCALL*)(int16_t, char*, int16_t, int16_t);
using Command = int16_t(ZK_STDCALL*)(int16_t, int16_t, char*, int16_t);

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: rp1210host <stop file> <device> <protocol> [claim <address>] [read]\n",
                   stderr);
        return 2;
    }
    std::string stop = argv[1];
    void* lib = zplat::loadLibrary("zm121032");
    if (!lib) {
        say("load=failed");
        return 1;
    }
    auto connect = reinterpret_cast<Connect>(zplat::findSymbol(lib, "RP1210_ClientConnect"));
    auto disconnect =
        reinterpret_cast<Disconnect>(zplat::findSymbol(lib, "RP1210_ClientDisconnect"));
    auto read = reinterpret_cast<Read>(zplat::findSymbol(lib, "RP1210_ReadMessage"));
    auto command = reinterpret_cast<Command>(zplat::findSymbol(lib, "RP1210_SendCommand"));
    if (!connect || !disconnect || !read || !command) {
        say("load=incomplete");
        return 1;
    }
    int16_t client = connect(nullptr, static_cast<int16_t>(std::atoi(argv[2])), argv[3], 0, 0, 0);
    say("connect=" + std::to_string(client));
    bool reading = false;
    for (int i = 4; i < argc && client >= 0 && client < 32; ++i) {
        std::string a = argv[i];
        if (a == "claim" && i + 1 < argc) {
            char args[10] = {static_cast<char>(std::strtol(argv[++i], nullptr, 0)),
                             9,
                             8,
                             7,
                             6,
                             5,
                             4,
                             3,
                             0x70,
                             0};
            say("claim=" + std::to_string(command(19, client, args, 10)));
        } else if (a == "read") {
            reading = true;
            say("pass=" + std::to_string(command(3, client, nullptr, 0)));
            char timeout[2] = {50, 1}; // block 50 ms at a time
            command(215, client, timeout, 2);
        }
    }
    say("ready");
    for (int waited = 0; waited < 60000 && !zplat::fileExists(stop);) {
        if (reading && client >= 0 && client < 32) {
            char buffer[2048];
            int16_t n = read(client, buffer, sizeof buffer, 1);
            if (n > 0) {
                std::string hex;
                for (int k = 0; k < n; ++k)
                    hex += "0123456789abcdef"[(buffer[k] >> 4) & 15],
                        hex += "0123456789abcdef"[buffer[k] & 15];
                say("read=" + hex);
            }
            waited += 50;
        } else {
            zplat::sleepMilliseconds(10);
            waited += 10;
        }
    }
    if (client >= 0 && client < 32)
        say("disconnect=" + std::to_string(disconnect(client)));
    zplat::freeLibrary(lib);
    return 0;
}
