// The library's process-wide state and its work: the shared tables, the
// process's 32 connection records with their worker threads, the J1939 stacks
// and the 10 ms timer, the ten API functions and the commands. The exported
// functions and the load-time entry point forward to one object of this class.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "CanHal.h"
#include "ChannelLibrary.h"
#include "Filters.h"
#include "J1939MsgBuf.h"
#include "J1939Stack.h"
#include "ProtocolDef.h"
#include "SharedTables.h"
#include "zplat/shm.h"
#include "zplat/sync.h"
#include "zplat/timer.h"
#include "zplat/window.h"

namespace rp {

extern const char kVersionText[]; // "ostrel 5.41 (BETA)"
extern const char kLockName[];    // the cross-process library lock
extern const char kSectionName[]; // the shared tables

constexpr int16_t kBlockingTimedOut = 213;

// Connection kinds.
enum : int32_t { kKindCan = 1, kKindJ1939 = 2 };

// How a blocking call's wait ended.
enum class WaitOutcome { Signaled, Closing, TimedOut };

// One process's connection on one channel (the table is indexed by channel).
struct rpChannel {
    uint8_t inUse = 0;
    int32_t handle = 0; // CAN: channel handle; J1939: stack number
    zplat::Event* rxEvent = nullptr;
    std::unique_ptr<zplat::Event> canRxEvent; // the channel library's, opened here
    std::atomic<uint8_t> busOn{0};
    zplat::WindowHandle window = nullptr;
    std::atomic<uint32_t> echo{0};
    uint32_t messageReceive = 0;
    std::atomic<uint32_t> rxSeen{0};
    std::atomic<uint32_t> busOffFlag{0};
    std::atomic<uint16_t> hwStatusNow{0};
    std::atomic<uint16_t> hwStatusSeen{0};
    uint16_t maxErrorLength = 80;
    std::atomic<uint32_t> blockingTimeout{zplat::kInfinite};
    std::unique_ptr<rpChanFilter> filters;
    std::unique_ptr<MsgBuffer> rxBuffer;
    std::unique_ptr<MsgBuffer> txBuffer;
    zplat::Event shutdownEvent;
    std::atomic<uint8_t> closing{0};
    std::atomic<int32_t> busyCount{0};
    zplat::Event rxDataEvent;
    zplat::Event txEvent;
    zplat::Event txDoneEvent;
    zplat::Event hwStatusEvent;
    uint32_t lastTxId = 0;
    std::atomic<uint32_t> lastAckTag{0};
    std::atomic<uint32_t> awaitedTag{0xFFFFFFFFu};
    std::thread rxThread;
    std::thread txThread;
    std::thread statusThread;
    std::thread j1939Thread;
    int32_t kind = 0;
    uint8_t name[8] = {};
    uint8_t stack = 0;

    // Threads are made before the record is filled and wait here to start.
    zplat::Event resumeEvent;
    // Sends of one connection from several threads take their transmit
    // identifiers one at a time.
    std::mutex sendLock;
};

// Names of the cross-process objects; tests give their own.
struct LibraryNames {
    std::string lock = kLockName;
    std::string section = kSectionName;
};

class Library {
  public:
    explicit Library(ChannelLibrary& channels, LibraryNames names = LibraryNames());
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // The load-time entry point: every call traces and chooses the INI path;
    // process attach sets up (false refuses the load), detach tears down.
    bool entryPoint(void* module, unsigned long reason, void* reserved);
    bool processAttach();
    // processEnding: the process is ending and its other threads are gone.
    void processDetach(bool processEnding);

    int16_t RP1210_ClientConnect(zplat::WindowHandle window, int16_t device, const char* protocol,
                                 int32_t txSize, int32_t rxSize, int16_t packetizing);
    int16_t RP1210_ClientDisconnect(int16_t client);
    int16_t RP1210_SendMessage(int16_t client, char* message, int16_t length, int16_t notify,
                               int16_t block);
    int16_t RP1210_ReadMessage(int16_t client, char* buffer, int16_t size, int16_t block);
    int16_t RP1210_SendCommand(int16_t command, int16_t client, char* arguments, int16_t length);
    static void RP1210_ReadVersion(char* dllMajor, char* dllMinor, char* apiMajor, char* apiMinor);
    int16_t RP1210_ReadDetailedVersion(int16_t client, char* api, char* dll, char* firmware);
    int16_t RP1210_GetHardwareStatus(int16_t client, char* buffer, int16_t size, int16_t block);
    static int16_t RP1210_GetErrorMsg(int16_t code, char* text);
    int16_t RP1210_GetLastErrorMsg(int16_t code, int32_t* subError, char* text, int16_t client);

    // Called when the process's first connection opens and when its last one
    // closes: the deliverable keeps itself loaded meanwhile, so that a host
    // that unloads it with connections open does not pull the code from under
    // their threads.
    void setModuleHold(std::function<void()> hold, std::function<void()> release) {
        hold_ = std::move(hold);
        release_ = std::move(release);
    }

    // For tests: the shared tables and a connection record.
    SharedTables* shared() const { return shared_; }
    rpChannel& channelRecord(int32_t channel) { return channels_[channel]; }
    J1939Stacks& stacks() { return stacks_; }
    const std::string& iniPath() const { return iniPath_; }

  private:
    // Holds the library lock for a scope (or until release).
    class Locked {
      public:
        explicit Locked(Library& l) : l_(l) { held_ = l_.lockLibrary(); }
        ~Locked() { release(); }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;
        void release() {
            if (held_)
                l_.unlockLibrary();
            held_ = false;
        }

      private:
        Library& l_;
        bool held_ = false;
    };

    bool lockLibrary();
    void unlockLibrary();
    bool validClient(int16_t client) const;
    // 0 when the library is initialised and the client is valid; else the
    // call's error: 128 (not initialised) or 129 (invalid client).
    int16_t clientError(int16_t client) const;
    rpChannel& recordOf(int16_t client);

    bool rpChannelTaken(zplat::WindowHandle window, int32_t channel) const;
    int16_t rpOpenChannel(int client, const ProtocolDef& def, int32_t channel, int16_t device,
                          zplat::WindowHandle window, int32_t txSize, int32_t rxSize,
                          int16_t packetizing);
    int rpCloseChannel(int16_t client);
    void releaseConnection(rpChannel& c);
    // Closes the channel handle (CAN) or the stack (J1939); false when the
    // channel library reported a failure.
    bool closeHandle(rpChannel& c);
    void stopThreads(rpChannel& c);
    int16_t rpSendCommand(int16_t command, int16_t client, const uint8_t* args, int16_t length);
    bool startTimer();
    void stopTimerIfUnused();
    WaitOutcome waitBlocking(rpChannel& c, zplat::Event& event);

    void rxThreadMain(rpChannel& c);
    void txThreadMain(rpChannel& c);
    void hwStatusThreadMain(rpChannel& c);
    void j1939ThreadMain(rpChannel& c);
    void rpTimerTick();
    void onTransmitAck(rpChannel& c, uint32_t id, const uint8_t* data, uint32_t dlc, uint32_t flags,
                       uint32_t time);
    void receiveCan(rpChannel& c, uint32_t id, const uint8_t* data, uint32_t dlc, uint32_t flags,
                    uint32_t time);
    void receiveJ1939(rpChannel& c, J1939Msg* m);
    void addReceived(rpChannel& c, bool added, bool wasEmpty, uint32_t id);
    void reportJ1939Send(rpChannel& c, uint32_t tag, bool transmitted);
    void sendJ1939(rpChannel& c, const uint8_t* header, const uint8_t* data, int dataLength);
    void post(const rpChannel& c, uint32_t message, uintptr_t wParam, intptr_t lParam);

    ChannelLibrary& can_;
    LibraryNames names_;
    zplat::NamedMutex lock_;
    zplat::SharedSection section_;
    SharedTables* shared_ = nullptr;
    std::string iniPath_;
    rpChannel channels_[kMaxChannels];
    CanHal hal_;
    J1939Stacks stacks_;
    zplat::PeriodicTimer timer_;
    uint32_t identity_ = 0;
    bool attached_ = false;
    int openConnections_ = 0;
    std::function<void()> hold_;
    std::function<void()> release_;
};

} // namespace rp
