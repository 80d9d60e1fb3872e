// The simulated J1587/J1708 interface cable: a bus peer (type "j1587cable")
// that hangs on a CAN bus at 1 Mbit/s and on a simulated J1708 line.
//
// On the CAN side it speaks the cable's protocol: commands on 0x7FF answered
// on 0x7FE, the "LIN BOOT" announcement on 0x7FD, J1587 message segments from
// the PC on 0x780 answered by clear-to-send frames and transmit reports on
// 0x781, and the messages it hears on the line as segments on 0x770 followed
// by an end-of-message frame on 0x7F8. It keeps its state (boot mode or
// application, configuration flags, operation mode, bit-rate divisor) in the
// peer's shared state, so every process sees the same cable; the parameters
// survive a reset, as they would in the cable's own memory.
//
// Keys of its [peer NAME] section:
//   boot_version = 1.4.0     the three version bytes of the boot loader
//   app_version = 2.3.1      the three version bytes of the application
//   application = runs|stops whether the application comes up at command 16
//   silent = LIST            commands (numbers, 0x.. or decimal) that the cable
//                            never answers nor acts on, and "cts" for a cable
//                            that never sends clear to send
//
// The line side is reached through the functions below: what the cable sent
// on the line, and messages it hears there.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zsim/api.h"

namespace zsim {

class Machine;

namespace j1587cable {

// Called by registerBuiltinPeers.
ZSIM_API void registerPeer();

struct CableStatus {
    bool applicationRunning = false;
    uint8_t configuration = 0; // the flags of the last configure command
    uint8_t operationMode = 0; // parameter 16 (0 until set)
    uint16_t divisor = 0;      // bit-rate divisor (parameters 17 and 18)
    uint32_t lineBitRate = 0;  // 4 MHz / divisor, rounded
    uint32_t heard = 0;        // line messages passed to the PC
    uint32_t sent = 0;         // messages sent on the line
};

// A message the cable sent on the line: the bytes it was given (MID first)
// and the checksum it appended.
struct LineMessage {
    uint8_t priority = 0;
    uint32_t bitRate = 0;
    std::vector<uint8_t> bytes;
    uint8_t checksum = 0;
};

// A message on the line, as the cable's receiver takes it in.
struct HeardMessage {
    // The characters in line order, MID first and checksum last.
    std::vector<uint8_t> bytes;
    // With configuration flag 0x40 the cable reports, between two data bytes,
    // the gap it measured before the second one (bits 0 to 6 bit times, bit 7
    // a mark); gaps[i] belongs before data byte i + 1 (0 when missing).
    std::vector<uint8_t> gaps;
    // The time offset the end-of-message frame carries (in sixteenths of a
    // microsecond: how long before that frame the message ended).
    uint16_t timeOffset = 0;
    // The line's bit rate; the cable hears only a line that runs at its own
    // bit rate (within 2 %).
    uint32_t bitRate = 9600;
};

// The state of the cable of that name; nullopt when there is none.
ZSIM_API std::optional<CableStatus> status(Machine& machine, std::string_view cable);

// Puts a message the cable heard on its line onto the CAN bus, as the cable
// passes it on. False with *why when the cable does not exist, its
// application is not running, the line's bit rate is not its own, or the
// message does not fit the protocol (1 to 4095 bytes as sent).
ZSIM_API bool hear(Machine& machine, std::string_view cable, const HeardMessage& message,
                   std::string* why = nullptr);

// The messages the cable sent on the line, oldest first.
ZSIM_API std::vector<LineMessage> lineMessages(Machine& machine, std::string_view cable);

// Makes the next count messages fail on the line: the cable gives up
// resending them and reports status 0xFF. False when there is no such cable.
ZSIM_API bool failLineSends(Machine& machine, std::string_view cable, uint32_t count);

} // namespace j1587cable
} // namespace zsim
