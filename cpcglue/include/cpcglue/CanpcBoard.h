// The board of the CANPC_*/INIPC_* board API: one two-channel board made of
// the first two suitable CAN channels of the maker's devices, on one ncd* port
// (application name "CPCGLUE32") that holds both channels. The functions
// without a suffix work on the board's first channel, those ending in 2 on its
// second. Results are 0 for success, -1 for a bad argument or missing board
// state and -4 for a failure of the driver below.
//
// No threads and no locks: the board is used on the caller's thread, as the
// API requires. The notification event lets an application wait for received
// events.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "cpcglue/CpcNcdFront.h"
#include "zplat/sync.h"

namespace cpcglue {

#pragma pack(push, 1)
// What CANPC_read_ac fills; the fields an event does not set stay as they were.
struct CanpcRecord {
    uint32_t identifier; // without the extended bit; 0 for an error frame
    uint32_t dataLength;
    uint32_t reserved8;
    uint32_t lostCount; // 9999 after an overrun
    uint8_t data[8];
    uint32_t reserved24[3];
    uint32_t busState;
    uint32_t reserved40;
    uint32_t canNumber; // the channel's 1-based position on the board's list
    uint32_t time;      // board time: ten times the driver's time-stamp unit
};
#pragma pack(pop)
static_assert(sizeof(CanpcRecord) == 52);

// The event kinds CANPC_read_ac returns.
enum : int {
    kCanpcNone = 0,
    kCanpcStdData = 1,
    kCanpcStdRemote = 2,
    kCanpcStdDataSent = 3,
    kCanpcChipState = 5,
    kCanpcStdRemoteSent = 8,
    kCanpcExtData = 9,
    kCanpcExtDataSent = 10,
    kCanpcExtRemoteSent = 11,
    kCanpcExtRemote = 12,
    kCanpcErrorFrame = 15,
    kCanpcTimer = 1000,
};

constexpr int kCanNumberEntries = 32;

// Fills the record from an event (the CAN-number table indexed by channel
// index); the event's kind, 0 for a kind the board does not report.
int canpcConvertEvent(const NcdEvent& event, uint32_t startTime,
                      const uint32_t (&canNumbers)[kCanNumberEntries], CanpcRecord* record);

// The bit timing CANPC_initialize_chip asks for; false when an argument is out
// of its range (tseg1 1-16, tseg2 1-8, presc 1-32, sjw 1-4).
bool canpcChipParams(int presc, int sjw, int tseg1, int tseg2, uint8_t sam, NcdChipParams* params);

// The registry switch that numbers the channels whose transceiver type is 19
// (HKEY_LOCAL_MACHINE, REG_DWORD).
constexpr const char* kEnumModeKey = "Software\\ZELMAR AB\\OSTREL32";
constexpr const char* kEnumModeValue = "CpcglueEnumMode";

class CanpcBoard {
  public:
    CanpcBoard(CpcVcanLayer& layer, CpcNcdFront& ncd);

    int initializeBoard();
    int resetBoard();
    int closeBoard();
    int resetChip();
    int initializeChip(int channel, int presc, int sjw, int tseg1, int tseg2, uint8_t sam);
    int setAcceptance(int channel, uint32_t stdCode, uint32_t stdMask, uint32_t extCode,
                      uint32_t extMask);
    int setOutputControl(int channel, uint8_t value);
    int startChip();
    int readAc(CanpcRecord* record);
    int sendData(int channel, uint32_t identifier, int extended, int length, const uint8_t* data);
    int sendRemote(int channel, uint32_t identifier, int extended, uint8_t length);
    int reinitialize();
    int resetReceiveFifo();
    int resetTransmitFifo();
    int receiveFifoLevel();
    int getTime(uint32_t* time);
    int getSerialNumber(uint32_t* serial);
    int getEventHandle(void** event);
    int setTimerRate(uint32_t rate);
    int setChannelMap(uint32_t a, uint32_t b);

    // The board's state, for tests.
    int boardPort() const { return port_; }
    uint32_t channelMask(int channel) const { return channel == 2 ? secondMask_ : firstMask_; }
    uint32_t initMask() const { return initMask_; }
    uint32_t grantedMask() const { return grantedMask_; }
    uint32_t canNumber(int channelIndex) const {
        return channelIndex >= 0 && channelIndex < kCanNumberEntries ? canNumbers_[channelIndex]
                                                                     : 0;
    }
    bool initialised() const { return initialised_; }

  private:
    int initialize();
    // Whether the channel's transceiver is of type 19.
    bool transceiverIs19(int channelIndex);
    uint32_t boardMask() const { return firstMask_ | secondMask_; }
    uint32_t maskOf(int channel) const { return channelMask(channel); }
    int send(int channel, uint32_t identifier, int extended, uint8_t flags, int length,
             const uint8_t* data);

    CpcVcanLayer& layer_;
    CpcNcdFront& ncd_;
    int port_ = -1;
    uint32_t firstMask_ = 0, secondMask_ = 0;
    bool firstTaken_ = false, secondTaken_ = false;
    uint32_t initMask_ = 0;
    uint32_t grantedMask_ = 0;
    uint32_t serial_ = 0;
    uint32_t startTime_ = 0;
    bool initialised_ = false;
    uint32_t canNumbers_[kCanNumberEntries] = {};
    // Each initialisation creates the event anew; an application may still
    // wait on an earlier one, so none is closed while the library lives.
    std::vector<std::unique_ptr<zplat::Event>> events_;
    zplat::Event* event_ = nullptr;
    uint32_t channelMap_[2] = {};
};

} // namespace cpcglue
