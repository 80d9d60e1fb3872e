// A host application for the tests that need a process of their own: loads
// cpcglue32 by name, starts a board at 500 kbit/s on both channels and walks
// through sending and receiving, printing what happens one line at a time.
//
//   cpcglue32host
//
// It sends a standard data frame 0x123 on the first channel and reports the
// board's events until an extended data frame arrives; sends an extended
// remote frame 0x1FFFFFFF on the second channel and reports until its
// confirmation; runs the board's timer until a timer event; reads the board
// clock; closes the board.
#include <cstdint>
#include <cstdio>
#include <string>

#include "zplat/api.h"
#include "zplat/cformat.h"
#include "zplat/clock.h"
#include "zplat/dynlib.h"

namespace {

#pragma pack(push, 1)
struct Record {
    uint32_t identifier, dataLength, reserved8, lostCount;
    uint8_t data[8];
    uint32_t reserved24[3], busState, reserved40, canNumber, time;
};
#pragma pack(pop)

using Fn0 = int(ZK_STDCALL*)();
using InitBoard = int(ZK_STDCALL*)(int);
using InitChip = int(ZK_STDCALL*)(int, int, int, int, uint8_t);
using ReadAc = int(ZK_STDCALL*)(Record*);
using SendData = int(ZK_STDCALL*)(uint32_t, int, int, uint8_t*);
using SendRemote = int(ZK_STDCALL*)(uint32_t, int, uint8_t);
using TimerRate = int(ZK_STDCALL*)(uint32_t);
using GetWord = int(ZK_STDCALL*)(uint32_t*);

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void* gLib = nullptr;

template <class F> F fn(const char* name) {
    return reinterpret_cast<F>(zplat::findSymbol(gLib, name));
}

// Reports the board's events until one of the wanted kind (false after 10 s).
bool until(ReadAc readAc, int wanted) {
    for (int i = 0; i < 10000; ++i) {
        Record r{};
        int kind = readAc(&r);
        if (kind == 0) {
            zplat::sleepMilliseconds(1);
            continue;
        }
        std::string data;
        for (uint32_t b = 0; b < r.dataLength && b < 8 && kind != 2 && kind < 11; ++b)
            data += zplat::cformat("%02x", r.data[b]);
        say(zplat::cformat("event kind=%d id=%x len=%u can=%u data=%s", kind, r.identifier,
                           r.dataLength, r.canNumber, data.c_str()));
        if (kind == wanted)
            return true;
    }
    say("timeout");
    return false;
}

} // namespace

int main() {
    gLib = zplat::loadLibrary("cpcglue32");
    if (!gLib) {
        say("load=failed");
        return 1;
    }
    auto initBoard = fn<InitBoard>("INIPC_initialize_board");
    auto closeBoard = fn<Fn0>("INIPC_close_board");
    auto resetChip = fn<Fn0>("CANPC_reset_chip");
    auto initChip = fn<InitChip>("CANPC_initialize_chip");
    auto initChip2 = fn<InitChip>("CANPC_initialize_chip2");
    auto startChip = fn<Fn0>("CANPC_start_chip");
    auto readAc = fn<ReadAc>("CANPC_read_ac");
    auto sendData = fn<SendData>("CANPC_send_data");
    auto sendRemote2 = fn<SendRemote>("CANPC_send_remote2");
    auto timerRate = fn<TimerRate>("CANPC_SetTimerRate");
    auto getTime = fn<GetWord>("CANPC_get_time");
    auto serial = fn<GetWord>("CANPC_get_serial_number");
    if (!initBoard || !closeBoard || !resetChip || !initChip || !initChip2 || !startChip ||
        !readAc || !sendData || !sendRemote2 || !timerRate || !getTime || !serial) {
        say("load=incomplete");
        return 1;
    }
    uint32_t number = 0;
    initBoard(0);
    serial(&number);
    int results[4] = {resetChip(), initChip(1, 1, 13, 2, 1), initChip2(1, 1, 13, 2, 1),
                      startChip()};
    say(zplat::cformat("start=%d,%d,%d,%d serial=%u", results[0], results[1], results[2],
                       results[3], number));
    uint8_t data[3] = {0x11, 0x22, 0x33};
    say(zplat::cformat("send=%d", sendData(0x123, 0, 3, data)));
    if (!until(readAc, 9))
        return 1;
    say(zplat::cformat("remote=%d", sendRemote2(0x1FFFFFFF, 1, 4)));
    if (!until(readAc, 11))
        return 1;
    say(zplat::cformat("timer=%d", timerRate(10000)));
    if (!until(readAc, 1000))
        return 1;
    timerRate(0);
    uint32_t time = 0;
    say(zplat::cformat("time=%d", getTime(&time)));
    say(zplat::cformat("close=%d", closeBoard()));
    zplat::freeLibrary(gLib);
    return 0;
}
