// The J1587 bus library: the handle and cable tables, the cable's command
// protocol on CAN identifiers 0x770 to 0x7FF, J1587 message segmentation and
// the per-handle receive FIFOs. One object holds what the library keeps for
// the process; every call runs on the caller's thread.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "ChannelLibrary.h"
#include "zplat/sync.h"

namespace j1587 {

constexpr int kHandles = 64;
constexpr int kCables = 64;
constexpr size_t kFifoSlots = 32;
constexpr uint32_t kMaxMessageBytes = 4095;
constexpr size_t kInfoBytes = 16;

// Results of the exported functions.
enum : int {
    kOk = 0,
    kErrNoMessage = -1,
    kErrNotOnBus = -3,
    kErrOnBus = -4,
    kErrArgument = -7,
    kErrOpen = -8,
    kErrCreateLock = -9,
    kErrNoHandle = -10,
    kErrTimeout = -11, // j1587ERR_TIMEOUT
    kErrHandle = -14,
    kErrChannelLibrary = -15,
    kErrCableStatus = -16,
    kErrNotRunning = -17,
};

// Open flags: the cable's operation mode (1 or 0) and the handle's access.
constexpr int kOpenMode1 = 1;
constexpr int kOpenMode0 = 2;
constexpr uint32_t kAccessRead = 4;
constexpr uint32_t kAccessWrite = 8;

// Configuration flags of j1587Configure: MIDs, and gap bytes after the MID.
constexpr uint32_t kConfigMid = 0x20;
constexpr uint32_t kConfigGaps = 0x40;

// The time-out that never expires.
constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

// One cable on a CAN channel, shared by the handles open on that channel.
struct Cable {
    std::unique_ptr<zplat::NamedMutex> lock; // null: the record is free
    uint32_t bitRate = 0;
    uint32_t configFlags = 0;
    std::atomic<bool> onBus{false};
    uint32_t operationMode = 0;
    bool clearToSend = false;
    uint32_t reserved = 0;
    bool resendFailure = false;
    std::array<std::atomic<uint8_t>, 3> bootVersion{};
    std::array<std::atomic<uint8_t>, 3> appVersion{};

    // Everything but the lock back to zero.
    void clear();
};

// Holds a cable's lock from a successful Library::lockCable to the end of the scope.
class CableLockHeld {
  public:
    explicit CableLockHeld(Cable& cable) : cable_(cable) {}
    ~CableLockHeld() { cable_.lock->unlock(); }
    CableLockHeld(const CableLockHeld&) = delete;
    CableLockHeld& operator=(const CableLockHeld&) = delete;

  private:
    Cable& cable_;
};

// The messages that a handle's transfers received while they waited for
// something else, and the cable's last transmit report. The receiver running
// for the handle (under the cable lock) puts, the reader takes, possibly
// without the lock: the count is atomic and each position has one writer.
class ReceiveFifo {
  public:
    // Queues a copy of the message; a full FIFO or a failed allocation drops
    // it (a full one marks the next message queued with the overrun flag).
    void put(const uint8_t* data, uint32_t length, const uint8_t* info);
    // Takes the oldest message; false when there is none.
    bool get(uint8_t* data, int* length, uint8_t* info);
    // Frees every message and clears positions, count, overflow and report.
    void clear();

    uint8_t lastReport[kInfoBytes] = {};

  private:
    struct Slot {
        std::unique_ptr<uint8_t[]> data;
        uint32_t length = 0;
        uint8_t info[kInfoBytes] = {};
    };
    Slot slots_[kFifoSlots];
    size_t readPos_ = 0;
    size_t writePos_ = 0;
    std::atomic<int32_t> count_{0};
    bool overflow_ = false;
};

struct HandleRecord {
    std::atomic<uint32_t> access{0}; // 0: the slot is free
    int32_t canChannel = 0;
    int32_t canHandle = -1;
    int32_t index = 0;
    Cable* cable = nullptr;
};

class Library {
  public:
    Library(ChannelLibrary& can, Clock& clock);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    void j1587InitializeLibrary();
    int j1587OpenChannel(int canChannel, int flags);
    int j1587Close(int handle);
    int j1587GetFirmwareVersion(int handle, uint8_t* boot0, uint8_t* boot1, uint8_t* boot2,
                                uint8_t* app0, uint8_t* app1, uint8_t* app2);
    int j1587SetBitrate(int handle, uint32_t bitRate);
    int j1587BusOn(int handle);
    int j1587BusOff(int handle);
    int j1587ReadTimer(int handle);
    int j1587WriteMessageWait(int handle, const uint8_t* data, uint32_t length, uint32_t priority,
                              uint32_t timeout);
    int j1587ReadMessageWait(int handle, uint8_t* data, int* length, uint8_t* info,
                             uint32_t timeout);
    int j1587WriteSync(int handle, uint8_t* info, uint32_t timeout);
    int j1587Configure(int handle, uint32_t flags);
    int j1587GetCanHandle(int handle, int* canHandle);

  private:
    enum class Purpose { Read, WaitClearToSend };

    HandleRecord* validHandle(int handle);
    // Waits for the cable's lock: kOk, kErrTimeout or kErrArgument.
    int lockCable(Cable& cable, uint32_t timeout);
    // Runs op(h, cable) with the handle's cable locked, waiting as long as it
    // takes: kErrArgument when the lock cannot be had, else what op returns.
    // For a handle number, one that names no open channel is kErrHandle.
    template <typename Op> int withCableLocked(HandleRecord& h, Op op);
    template <typename Op> int withCableLocked(int handle, Op op);
    uint32_t elapsedSince(uint32_t start) { return clock_.nowMs() - start; }

    // The cable's command protocol.
    int j1587_command(HandleRecord& h, uint8_t command, std::array<uint8_t, 6> params,
                      uint8_t* reply, uint32_t timeout);
    int waitForBootAnnouncement(HandleRecord& h);
    int bootCheck(HandleRecord& h);
    int resetCable(HandleRecord& h, bool waitForBoot);
    int setOperationMode(HandleRecord& h);
    int busOnLocked(HandleRecord& h);
    int busOffLocked(HandleRecord& h);
    int setBitrateLocked(HandleRecord& h, uint32_t divisor);

    // Message transfer.
    int writeLocked(HandleRecord& h, const uint8_t* data, uint32_t length, uint32_t priority,
                    uint32_t timeout, uint32_t start);
    int receive(HandleRecord& h, uint8_t* data, int* length, uint8_t* info, uint32_t timeout,
                Purpose purpose);
    void traceFrame(const HandleRecord& h, uint32_t id, const uint8_t* data, uint32_t dlc,
                    uint32_t flags);

    ChannelLibrary& can_;
    Clock& clock_;
    std::recursive_mutex libraryLock_; // a critical section: initialise, open, close
    bool initialised_ = false;
    std::atomic<uint32_t> commandCounter_{0};
    HandleRecord handles_[kHandles];
    Cable cables_[kCables];
    ReceiveFifo fifos_[kHandles];
};

} // namespace j1587
