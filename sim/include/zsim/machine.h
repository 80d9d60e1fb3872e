// The simulated machine: the hardware description, the virtual buses, the
// faults, the request log and the per-device state, kept in a state directory
// (ZELMAR_SIM_DIR, default <user state folder>/zelmar/sim) so that separate
// processes share one machine.
//
// What lasts lives in files (hardware.txt, faults.txt, requests.log,
// devices/<name>/...). What is live - the frames on each bus, the script texts
// waiting to be fetched, change counters, the table of open device paths, the
// bus peers' state - lives in a shared section named after the directory,
// which exists while some process has the machine open. One named mutex
// guards both (Machine::Lock).
//
// Cross-process waits poll the shared section every millisecond up to their
// time-out; changes made in this process wake the waiters at once.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "zsim/api.h"
#include "zsim/frame.h"
#include "zsim/hardware.h"

namespace zplat {
class NamedMutex;
class SharedSection;
} // namespace zplat

namespace zsim {

struct SectionLayout;
class BusPeer;

// Faults injected with the control tool; they last until cleared.
struct RequestFault {
    std::string device;
    std::string key;    // request code ("0x8000209C"), "read", "write", "open" or a library
                        // function name ("zmScriptStart")
    int64_t status = 0; // a Windows error number for driver requests, a channel library
                        // status for library functions; 0: the default of each
    int32_t count = -1; // how many more requests fail; -1: all
};

struct Faults {
    std::set<std::pair<std::string, uint32_t>> busOff; // device, channel
    std::set<std::string> missing;                     // devices
    std::vector<RequestFault> requests;

    bool empty() const { return busOff.empty() && missing.empty() && requests.empty(); }
};

ZSIM_API std::string formatFaults(const Faults& faults);
ZSIM_API Faults parseFaults(std::string_view text);

// One entry of the request log.
struct RequestRecord {
    uint64_t timeUs = 0; // machine time
    uint32_t pid = 0;
    std::string device;
    std::string kind;   // "open", "ioctl", "read", "write", "close", "call"
    std::string key;    // request code in hexadecimal, or the function's name
    std::string target; // device path, or the channel handle
    std::string args;   // arguments in words (library calls)
    std::string in;     // raw bytes sent
    std::string out;    // raw bytes answered
    std::string result;
};

ZSIM_API std::string formatRecordLine(const RequestRecord& record);
ZSIM_API bool parseRecordLine(std::string_view line, RequestRecord* record);
// Hexadecimal text of bytes ("01a0ff") and back.
ZSIM_API std::string toHex(std::string_view bytes);
ZSIM_API std::string fromHex(std::string_view hex);

// Script text kinds: the script's own text output, and the device's error and
// debug messages.
enum : uint32_t { kTextOutput = 0, kTextError = 1, kTextDebug = 2 };

struct ScriptText {
    uint32_t seq = 0;
    uint32_t slot = 0; // 0..3, or 255 for the device itself
    uint32_t kind = kTextOutput;
    uint64_t timeUs = 0;
    std::string text;
};

// Something the machine's watcher thread looks at every cycle (about every
// millisecond, and at once after a change in this process): for example
// whether a bus has new frames for a reader, to set its receive event.
class ZSIM_API Listener {
  public:
    virtual ~Listener();
    virtual void poll() = 0;
};

class ZSIM_API Machine {
  public:
    // The machine of this process: the one in ZELMAR_SIM_DIR (or the default
    // folder), opened on first use.
    static Machine& current();
    // Re-targets current() to another directory (empty: ZELMAR_SIM_DIR or the
    // default again); the old machine is closed. Nothing may use the old one.
    static void selectDirectory(std::string_view directory);
    static std::string defaultDirectory();

    // Opens the machine in directory, creating the folder and the default
    // hardware when there is none. ok() tells whether that worked.
    explicit Machine(std::string_view directory);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    const std::string& directory() const { return dir_; }
    const Hardware& hardware() const { return hardware_; }

    // Writes a new hardware description (or the default when text is empty)
    // and, with resetState, removes every device's state, the faults and the
    // request log and sets the controllers back to their default bit rate.
    // Other processes see the new hardware when they next open the machine.
    bool setup(std::string_view hardwareText, bool resetState, std::string* error);

    // The machine lock: held around every change of files or the section.
    // Recursive within one thread.
    class ZSIM_API Lock {
      public:
        explicit Lock(Machine& machine);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

      private:
        Machine& machine_;
        bool held_;
    };

    // Machine time in microseconds (one clock for every process).
    static uint64_t nowUs();
    // A device's timestamp clock in microseconds (it starts when the machine
    // is first opened and runs while some process has it open).
    uint64_t deviceClockUs(size_t device, uint64_t machineUs);
    void resetDeviceClock(size_t device);

    // A new sender identity for frames, unique among all processes.
    uint64_t newEndpoint();

    // Buses. The head counts the frames ever written; a reader keeps its own
    // cursor and reads the frames from it to the head.
    uint32_t busHead(uint32_t bus) const;
    // Puts a frame on the bus (stamping its time unless it has one) and lets the
    // bus peers answer it. False for a bus that does not exist.
    bool writeFrame(uint32_t bus, Frame frame);
    // The frame at cursor (advanced past it); false when there is none. When
    // the reader fell behind by more than the ring holds, *lost tells how many
    // frames it missed and the cursor moves to the oldest frame kept.
    bool readFrame(uint32_t bus, uint32_t& cursor, Frame* frame, uint32_t* lost);
    // The frames still in the ring, oldest first.
    std::vector<Frame> recentFrames(uint32_t bus, size_t limit);

    // The bit rate a device's channel runs at (500 kbit/s until set).
    uint32_t channelBitRate(size_t device, uint32_t channel) const;
    void setChannelBitRate(size_t device, uint32_t channel, uint32_t bitRate);
    uint32_t channelBus(size_t device, uint32_t channel) const;

    // Script texts of a device, kept until the ring wraps (32 texts).
    void postText(size_t device, uint32_t slot, uint32_t kind, std::string_view text);
    uint32_t textHead(size_t device) const;
    // The text with sequence number seq or the oldest one after it; false when
    // there is none from seq on.
    bool readText(size_t device, uint32_t seq, ScriptText* text);

    // Counts the changes of a device's environment variables.
    uint32_t envvarChanges(size_t device) const;
    void noteEnvvarChange(size_t device);

    // Faults (cached; re-read when another process changed them).
    Faults faults();
    bool setFaults(const Faults& faults);
    bool deviceMissing(size_t device);
    bool busOff(size_t device, uint32_t channel);
    // When a fault makes this request fail, takes one of its count and gives
    // the status to answer with (0 means the default of the caller).
    bool takeRequestFault(size_t device, std::string_view key, int64_t* status);

    void logRequest(RequestRecord record);
    std::vector<RequestRecord> requestLog();
    void clearRequestLog();

    // The table of open device paths, for the sharing rules across processes.
    // exclusiveUse paths (channel instances, init access) admit one opener.
    // Returns the entry, or -1 with *error (32 sharing violation, 5 in use).
    int registerOpen(std::string_view path, uint32_t access, uint32_t share, bool exclusiveUse,
                     uint32_t* error);
    void unregisterOpen(int entry);

    // A bus peer's state: bytes shared by every process, zero at first.
    uint8_t* peerState(size_t peer, size_t* size);

    // The watcher thread.
    void addListener(Listener* listener);
    // When it returns, the listener is not being polled (unless it is called
    // from the listener's own poll).
    void removeListener(Listener* listener);
    // True on the watcher thread (inside a listener's poll).
    bool onWatcherThread() const;
    // Wakes the watcher and the waiters after a change made in this process.
    void kick();
    // Waits until done() holds or timeoutMs passed, checking at least every
    // millisecond. True when done() held.
    bool waitUntil(const std::function<bool()>& done, uint32_t timeoutMs);

    // Internal: the section once opened (null when the machine is not ok).
    SectionLayout* section() const { return layout_; }

  private:
    friend class Lock;
    bool open();
    bool loadHardware();
    void initSection();
    void writeLocked(uint32_t bus, Frame& frame, int depth);
    void runPeers(uint32_t bus, const Frame& frame, int depth);
    void stopWatcher();
    friend void stopCurrentWatcher();
    void watch();
    bool ownerAlive(uint32_t slot, uint64_t nonce);

    std::string dir_;
    std::string error_;
    bool ok_ = false;
    Hardware hardware_;
    std::unique_ptr<zplat::NamedMutex> mutex_;
    std::unique_ptr<zplat::SharedSection> section_;
    SectionLayout* layout_ = nullptr;
    uint32_t instance_ = 0;
    std::atomic<uint32_t> nextEndpoint_{1};
    std::vector<std::unique_ptr<BusPeer>> peers_;

    std::shared_ptr<const Faults> currentFaults();

    uint32_t faultGeneration_ = 0xFFFFFFFFu;
    std::shared_ptr<const Faults> faults_;
    std::mutex faultMutex_;

    mutable std::mutex watchMutex_;
    std::condition_variable watchCv_;
    std::condition_variable roundDone_;
    std::condition_variable changed_;
    std::set<Listener*> listeners_;
    bool kicked_ = false;
    bool stop_ = false;
    bool polling_ = false;
    uint64_t changes_ = 0;
    std::thread watcher_;
    std::thread::id watcherId_;
};

} // namespace zsim
