// The J1939 network layer of a process: 15 stacks, each bound to one CAN
// channel through the CAN hardware layer. A stack sorts received frames by
// parameter group, claims a source address, runs the transport protocol in
// both directions (broadcast and connection mode) and queues complete
// messages for its connection. Time runs in ticks of the 10 ms timer
// (zmTickJ1939); the connection's J1939 thread runs the service pass
// (zmServiceJ1939Stack) about every millisecond.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "CanHal.h"
#include "zplat/sync.h"

namespace rp {

enum : int16_t {
    kJ1939Ok = 0,
    kJ1939NotSetUp = -64,
    kJ1939NoObject = -65,
    kJ1939BadArgument = -66,
    kJ1939NoFreeStack = -67,
    kJ1939BadStack = -68,
    kJ1939QueueEmpty = -70,
    kJ1939NoAddress = -254,
    kJ1939Claiming = -255,
    kJ1939EventFailed = -256,
};

constexpr uint8_t kJ1939NullAddress = 254;
constexpr uint8_t kJ1939Global = 255;
constexpr int kJ1939StackCount = 15;
constexpr int kJ1939SinglePool = 32;
constexpr int kJ1939TransportPool = 8;
constexpr int kJ1939MaxData = 1785;
// Group count that, without a list, accepts every parameter group.
constexpr uint16_t kJ1939AllGroups = 0xFFFF;

enum : uint8_t { kJ1939SingleFrame = 1, kJ1939Transport = 2 };

// Transfer states and phases of transport objects.
enum : uint8_t {
    kTpIdle = 0,
    kTpComplete = 1,
    kTpQueued = 2,
    kTpReceiving = 3,
    kTpAborted = 7,
};
enum : uint8_t {
    kPhBamAnnounce = 0,
    kPhBamSending = 1,
    kPhBamReceiving = 2,
    kPhRtsPending = 5,
    kPhRtsSending = 6,
    kPhCtsPending = 7,
    kPhRtsReceiving = 8,
    kPhWaitCts = 9,
    kPhWaitEom = 10,
    kPhNone = 255,
};

// A message object of a stack's pools.
struct J1939Msg {
    uint8_t priority = 0;
    // PDU specific, PDU format, data page (bit 0), 0.
    uint8_t pgn[4] = {0, 0, 0, 0};
    uint8_t source = 0;
    uint8_t destination = 0;
    uint16_t length = 0;
    uint8_t* data = nullptr;
    uint8_t kind = 0;
    uint32_t time = 0;
    J1939Msg* next = nullptr;

    // Transport objects only.
    uint8_t state = kTpIdle;
    uint8_t phase = kPhNone;
    uint32_t total = 0;
    uint16_t received = 0;
    uint16_t timer = 0;
    uint8_t packets = 0;
    uint32_t window = 0;
    uint8_t peer = 0;

    // The 17-bit group number with the PDU specific byte.
    uint32_t group() const { return pgn[0] | uint32_t(pgn[1]) << 8 | uint32_t(pgn[2] & 1) << 16; }
    void setGroup(uint32_t g) {
        pgn[0] = uint8_t(g);
        pgn[1] = uint8_t(g >> 8);
        pgn[2] = uint8_t((g >> 16) & 1);
        pgn[3] = 0;
    }
};

class J1939Stacks {
  public:
    explicit J1939Stacks(CanHal& hal);
    ~J1939Stacks();
    J1939Stacks(const J1939Stacks&) = delete;
    J1939Stacks& operator=(const J1939Stacks&) = delete;

    int16_t zmInitJ1939Stacks();
    bool isSetUp() const { return setUp_; }
    int16_t zmOpenJ1939Stack(int32_t channel, uint8_t address, const uint8_t* name,
                             const uint32_t* groups, uint16_t groupCount, int32_t* stackOut,
                             uint8_t btr0, uint8_t btr1, uint16_t packetizing);
    int16_t zmCloseJ1939Stack(int32_t stack);
    int16_t zmGetJ1939RxEvent(int32_t stack, zplat::Event** event);
    int16_t zmGetJ1939TxMsgObject(int32_t stack, uint8_t kind, J1939Msg** object);
    int16_t zmFreeJ1939RxMsgObject(int32_t stack, J1939Msg* object, bool abort);
    int16_t zmGetJ1939RxMsgObject(int32_t stack, J1939Msg** object);
    int16_t zmSendJ1939SingleFrame(int32_t stack, J1939Msg* object);
    int16_t zmSendJ1939Transport(int32_t stack, J1939Msg* object, uint8_t destination);
    uint8_t zmGetJ1939Address(int32_t stack);
    int16_t zmClaimJ1939Address(int32_t stack, uint8_t address, const uint8_t* name);
    int16_t zmReleaseJ1939Address(int32_t stack);
    int16_t zmSetJ1939BamInterval(int32_t stack, uint32_t milliseconds);
    int16_t zmReadJ1939BusStatus(int32_t stack, uint32_t* flags);
    void zmServiceJ1939Stack(int32_t stack);
    void zmTickJ1939();

    // Free objects of a pool (kind 1 or 2); -1 for a stack out of range.
    int freeObjects(int32_t stack, uint8_t kind);

  private:
    struct Stack;
    enum class ClaimEvent { Step, Claimed, Request };

    Stack* usable(int32_t stack);
    J1939Msg* takeObject(Stack& s, uint8_t kind);
    void giveBack(Stack& s, J1939Msg* m);
    void queueForClient(Stack& s, J1939Msg* m);
    int32_t sendFrame(Stack& s, uint32_t id, const uint8_t* data);
    bool accepted(const Stack& s, uint32_t group, bool networkManagement) const;
    void dispatch(Stack& s, uint32_t id, uint32_t group, const uint8_t* data, uint8_t length,
                  uint32_t time);
    void queueRaw(Stack& s, uint32_t id, const uint8_t* data, uint8_t length, uint32_t time);
    void claimStep(Stack& s, ClaimEvent event, const uint8_t* otherName);
    uint8_t randomDelay(Stack& s);
    void closeTransfers(Stack& s);

    // Transport protocol (J1939Transport.cpp).
    void bamTransmitStep(Stack& s);
    void rtsTransmitSweep(Stack& s);
    void rtsReceiveSweep(Stack& s);
    void bamReceiveSweep(Stack& s);
    void onBamAnnounce(Stack& s, uint32_t id, const uint8_t* data);
    void onBamData(Stack& s, uint8_t source, const uint8_t* data, uint32_t time);
    void onRts(Stack& s, uint32_t id, const uint8_t* data);
    void onCts(Stack& s, uint8_t source, const uint8_t* data);
    void onEndOfMessage(Stack& s, uint8_t source, const uint8_t* data);
    void onAbort(Stack& s, uint8_t source, const uint8_t* data);
    void onRtsData(Stack& s, uint8_t source, const uint8_t* data, uint32_t time);
    bool sendCts(Stack& s, J1939Msg* m);
    int32_t sendDataPacket(Stack& s, J1939Msg* m, uint8_t destination);
    int32_t sendControl(Stack& s, uint8_t peer, const uint8_t* data);
    void sendAbort(Stack& s, uint8_t peer, const J1939Msg* m);
    void abortAllTransfers(Stack& s);

    CanHal& hal_;
    bool setUp_ = false;
    std::unique_ptr<Stack[]> stacks_;
};

} // namespace rp
