// The channel library's logic behind the exports of ostrel32.h: channels of the
// simulated machine, handles, frames, script slots, texts, environment
// variables, device files and the notification callback. One object per
// process (the library's state is process-wide, as the library's is).
#pragma once
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ostrel32.h"
#include "zplat/sync.h"
#include "zsim/machine.h"

namespace ostrel {

struct ChannelRef {
    size_t device = 0;
    uint32_t channel = 0;
};

// Text subscriptions: per slot, all slots, errors, debug.
enum : size_t { kSubAll = 4, kSubErrors = 5, kSubDebug = 6, kSubCount = 7 };

class Handle : public zsim::Listener {
  public:
    Handle(zsim::Machine& machine, int32_t id, ChannelRef ref, int32_t flags);
    void poll() override;

    zsim::Machine& machine;
    const int32_t id;
    const ChannelRef ref;
    const uint32_t bus;
    const int32_t openFlags;
    const uint64_t endpoint;

    // Guarded by the library lock.
    bool onBus = false;
    bool silent = false;
    bool echo = false;
    int32_t lineMode = 0, resNet = 0;
    uint32_t cursor = 0;
    uint32_t overruns = 0;
    bool pendingOverrun = false;
    uint32_t textCursor = 0;
    bool subscribed[kSubCount] = {};
    uint32_t since[kSubCount] = {};
    std::string identity;
    bool listening = false; // registered with the machine's watcher

    // Guarded by mutex: what the watcher thread looks at.
    std::mutex mutex;
    std::condition_variable callbackDone;
    zplat::Event* rxEvent = nullptr;
    uint32_t seenHead = 0;
    zmNotifyCallback callback = nullptr;
    void* context = nullptr;
    uint32_t seenChanges = 0;
    bool inCallback = false;
    std::thread::id callbackThread;

  private:
    std::unique_ptr<zplat::Event> ownedEvent_;
    friend class ChannelLibrary;
};

struct EnvvarRef {
    int32_t handle;
    size_t device;
    std::string name;
};

class ChannelLibrary {
  public:
    static ChannelLibrary& instance();

    void initialize();
    canStatus unload();
    canStatus numberOfChannels(int32_t* count);
    canStatus channelData(int32_t channel, int32_t item, void* buffer, uint32_t size);
    canHandle open(int32_t channel, int32_t flags);
    canStatus close(canHandle handle);
    canStatus errorText(canStatus status, char* buffer, uint32_t size);

    canStatus setBusParams(canHandle h, int32_t freq, uint32_t tseg1, uint32_t tseg2, uint32_t sjw,
                           uint32_t samples, uint32_t syncMode);
    canStatus setBusParamsC200(canHandle h, uint8_t btr0, uint8_t btr1);
    canStatus busOn(canHandle h);
    canStatus busOff(canHandle h);
    canStatus resetBus(canHandle h);
    canStatus setOutputControl(canHandle h, uint32_t mode);
    canStatus setDriverMode(canHandle h, int32_t lineMode, int32_t resNet);
    canStatus readStatus(canHandle h, uint32_t* flags);
    canStatus readErrorCounters(canHandle h, uint32_t* tx, uint32_t* rx, uint32_t* overruns);
    uint32_t readTimer(canHandle h);
    canStatus ioCtl(canHandle h, uint32_t function, void* buffer, uint32_t size);

    canStatus read(canHandle h, int32_t* id, void* data, uint32_t* dlc, uint32_t* flags,
                   uint32_t* time, uint32_t timeoutMs, bool wait);
    canStatus write(canHandle h, int32_t id, const void* data, uint32_t dlc, uint32_t flags,
                    uint32_t timeoutMs, bool wait);
    canStatus writeSync(canHandle h, uint32_t timeoutMs);
    canStatus flushTransmit(canHandle h);
    canStatus flushReceive(canHandle h);

    canStatus scriptLoad(canHandle h, int32_t slot, const char* path, bool onDevice);
    canStatus scriptStart(canHandle h, int32_t slot);
    canStatus scriptStop(canHandle h, int32_t slot, int32_t mode);
    canStatus scriptUnload(canHandle h, int32_t slot);
    canStatus scriptStatus(canHandle h, int32_t slot, uint32_t* status);
    canStatus scriptSendEvent(canHandle h, int32_t slot, int32_t type, int32_t number,
                              uint32_t data);
    canStatus requestText(canHandle h, uint32_t target, uint32_t mode);
    canStatus getText(canHandle h, int32_t* slot, uint32_t* time, uint32_t* flags, char* buffer,
                      uint32_t size);

    int64_t envvarOpen(canHandle h, const char* name, int32_t* type, int32_t* size);
    canStatus envvarClose(int64_t e);
    canStatus envvarGet(int64_t e, uint32_t type, void* value, int32_t start, int32_t length,
                        const char* function);
    canStatus envvarSet(int64_t e, uint32_t type, const void* value, int32_t start, int32_t length,
                        const char* function);

    canStatus fileToDevice(canHandle h, const char* host, const char* device);
    canStatus fileFromDevice(canHandle h, const char* device, const char* host);
    canStatus fileDelete(canHandle h, const char* device);
    canStatus fileCount(canHandle h, int32_t* count);
    canStatus fileName(canHandle h, int32_t index, char* buffer, int32_t size);
    canStatus setMode(canHandle h, int32_t mode);
    canStatus getMode(canHandle h, int32_t* mode);
    canStatus setNotifyCallback(canHandle h, zmNotifyCallback callback, void* context,
                                uint32_t flags);
    canStatus announceIdentity(canHandle h, const void* buffer, uint32_t size);

  private:
    ChannelLibrary() = default;
    std::shared_ptr<Handle> find(canHandle h);
    // Runs a call on the handle's device under the library lock: checks the
    // handle, the device's presence and injected faults, and logs the call.
    template <typename Body>
    canStatus deviceCall(const char* function, canHandle h, std::string args, Body body);
    // What reading and writing an envvar share: the envvar's handle, the
    // arguments logged, the device's envvar of that type with the range
    // checked (a value that is not bytes is 4 bytes from 0). copy(envvar,
    // start, length, record) moves the bytes; a write then saves the state.
    template <typename Copy>
    canStatus envvarAccess(int64_t e, uint32_t type, bool haveValue, int32_t start, int32_t length,
                           bool write, const char* function, Copy copy);
    canStatus frameCheck(const Handle& handle, const char* function);
    bool readOne(Handle& handle, zsim::Frame* frame, uint32_t* flags);
    void listen(const std::shared_ptr<Handle>& handle);
    void closeHandles(std::vector<std::shared_ptr<Handle>> handles);

    std::mutex mutex_;
    bool initialized_ = false;
    std::vector<ChannelRef> channels_;
    std::map<int32_t, std::shared_ptr<Handle>> handles_;
    std::map<int64_t, EnvvarRef> envvars_;
    // Handles closed from a callback: the watcher may still be in their poll,
    // so they are freed by the next close or unload made elsewhere.
    std::vector<std::shared_ptr<Handle>> retired_;
    int32_t nextEnvvar_ = 1;
};

// Checks the block chain of a compiled-script container: the version block
// with its magic number first, blocks of sizes that are multiples of 4 inside
// the file, a code block, and the end block last.
bool validContainer(const std::string& bytes);

} // namespace ostrel
