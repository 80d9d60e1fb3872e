// The handle and cable tables and the functions that open, close and set up
// a cable.
#include "Library.h"

#include "Trace.h"

namespace j1587 {

namespace {

constexpr int32_t kCanOpenExclusive = 128;
constexpr uint32_t kDefaultBitRate = 9600;

} // namespace

void Cable::clear() {
    bitRate = 0;
    configFlags = 0;
    onBus = false;
    operationMode = 0;
    clearToSend = false;
    reserved = 0;
    resendFailure = false;
    for (auto& b : bootVersion)
        b = 0;
    for (auto& b : appVersion)
        b = 0;
}

Library::Library(ChannelLibrary& can, Clock& clock) : can_(can), clock_(clock) {}

Library::~Library() = default;

HandleRecord* Library::validHandle(int handle) {
    if (handle < 0 || handle >= kHandles)
        return nullptr;
    HandleRecord& h = handles_[handle];
    return h.access.load() != 0 && h.cable ? &h : nullptr;
}

int Library::lockCable(Cable& cable, uint32_t timeout) {
    if (!cable.lock)
        return kErrArgument;
    switch (cable.lock->lock(timeout)) {
    case zplat::WaitResult::Signaled:
    case zplat::WaitResult::Abandoned:
        return kOk;
    case zplat::WaitResult::Timeout:
        return kErrTimeout;
    default:
        return kErrArgument;
    }
}

void Library::j1587InitializeLibrary() {
    std::lock_guard<std::recursive_mutex> lock(libraryLock_);
    if (initialised_)
        return;
    can_.initializeLibrary();
    for (int i = 0; i < kHandles; ++i) {
        handles_[i].access = 0;
        handles_[i].cable = nullptr;
        fifos_[i].clear();
    }
    for (Cable& c : cables_) {
        c.lock.reset();
        c.clear();
    }
    initialised_ = true;
}

int Library::j1587OpenChannel(int canChannel, int flags) {
    std::unique_lock<std::recursive_mutex> lock(libraryLock_);
    int slot = 0;
    while (slot < kHandles && handles_[slot].access.load() != 0)
        ++slot;
    if (slot == kHandles)
        return kErrNoHandle;
    HandleRecord& h = handles_[slot];
    h.canChannel = 0;
    h.canHandle = -1;
    h.index = 0;
    h.cable = nullptr;
    if (!(flags & (kAccessRead | kAccessWrite)))
        flags |= kAccessRead | kAccessWrite;
    uint32_t access = static_cast<uint32_t>(flags) & (kAccessRead | kAccessWrite);

    // Handles on one channel share its cable, one reader and one writer at most.
    Cable* cable = nullptr;
    for (HandleRecord& other : handles_) {
        uint32_t otherAccess = other.access.load();
        if (!otherAccess || other.canChannel != canChannel)
            continue;
        if (otherAccess & access)
            return kErrNoHandle;
        cable = other.cable;
    }
    int32_t openFlags = 0;
    if (!cable) {
        for (Cable& c : cables_) {
            if (!c.lock) {
                cable = &c;
                break;
            }
        }
        if (!cable)
            return kErrNoHandle;
        cable->clear();
        if (flags & kOpenMode1)
            cable->operationMode = 1;
        else if (flags & kOpenMode0)
            cable->operationMode = 0;
        else
            return kErrArgument;
        cable->clearToSend = true;
        cable->bitRate = kDefaultBitRate;
        openFlags = kCanOpenExclusive;
    }

    h.canChannel = canChannel;
    h.index = slot;
    h.cable = cable;
    int32_t canHandle = can_.openChannel(canChannel, openFlags);
    if (canHandle < 0) {
        h.cable = nullptr;
        return kErrOpen;
    }
    h.canHandle = canHandle;
    auto fail = [&](int result) {
        can_.close(canHandle);
        h.cable = nullptr;
        h.canHandle = -1;
        return result;
    };
    if (can_.setBusParams(canHandle, kCanBitrate1M, 0, 0, 0, 0, 0) < 0 || can_.busOn(canHandle) < 0)
        return fail(kErrOpen);
    int r = bootCheck(h);
    if (r != kOk) {
        fail(kErrOpen);
        lock.unlock();
        trace("j1587Openchannel err = %d\n", r);
        return kErrOpen;
    }
    r = setOperationMode(h);
    if (r != kOk)
        return fail(r);
    if (!cable->lock) {
        auto mutex = std::make_unique<zplat::NamedMutex>();
        if (!mutex->create("", false))
            return fail(kErrCreateLock);
        cable->lock = std::move(mutex);
    }
    h.access = access;
    return slot;
}

int Library::j1587Close(int handle) {
    std::lock_guard<std::recursive_mutex> lock(libraryLock_);
    HandleRecord* h = validHandle(handle);
    if (!h)
        return kErrHandle;
    int result = kOk;
    bool shared = false;
    for (const HandleRecord& other : handles_) {
        if (&other != h && other.access.load() && other.canChannel == h->canChannel)
            shared = true;
    }
    if (!shared) {
        Cable& cable = *h->cable;
        if (cable.onBus)
            result = j1587BusOff(handle);
        if (cable.lock && lockCable(cable, kWaitForever) == kOk)
            cable.lock->unlock();
        cable.lock.reset();
    }
    int closed = can_.close(h->canHandle);
    // The slot is freed even when the channel library refuses the close: the
    // handle's cable may be gone, so the handle must not stay usable.
    h->access = 0;
    h->cable = nullptr;
    h->canHandle = -1;
    fifos_[handle].clear();
    if (closed < 0) {
        trace("j1587Close: canClose failed\n");
        return kErrChannelLibrary;
    }
    return result;
}

int Library::j1587GetFirmwareVersion(int handle, uint8_t* boot0, uint8_t* boot1, uint8_t* boot2,
                                     uint8_t* app0, uint8_t* app1, uint8_t* app2) {
    HandleRecord* h = validHandle(handle);
    if (!h)
        return kErrHandle;
    const Cable& c = *h->cable;
    uint8_t* out[6] = {boot0, boot1, boot2, app0, app1, app2};
    for (int i = 0; i < 6; ++i) {
        if (out[i])
            *out[i] = i < 3 ? c.bootVersion[static_cast<size_t>(i)].load()
                            : c.appVersion[static_cast<size_t>(i - 3)].load();
    }
    return kOk;
}

template <typename Op> int Library::withCableLocked(HandleRecord& h, Op op) {
    Cable& c = *h.cable;
    if (lockCable(c, kWaitForever) != kOk)
        return kErrArgument;
    CableLockHeld held(c);
    return op(h, c);
}

template <typename Op> int Library::withCableLocked(int handle, Op op) {
    HandleRecord* h = validHandle(handle);
    if (!h)
        return kErrHandle;
    return withCableLocked(*h, op);
}

int Library::j1587SetBitrate(int handle, uint32_t bitRate) {
    HandleRecord* h = validHandle(handle);
    if (!h)
        return kErrHandle;
    // The cable takes a 16-bit divisor of its 4 MHz clock; rates that give
    // none (0 among them) are refused rather than sent cut off.
    if (bitRate == 0)
        return kErrArgument;
    auto divisor = static_cast<uint32_t>(4000000.0 / bitRate + 0.5);
    if (divisor == 0 || divisor > 0xFFFF)
        return kErrArgument;
    return withCableLocked(*h,
                           [&](HandleRecord& r, Cable&) { return setBitrateLocked(r, divisor); });
}

int Library::j1587BusOn(int handle) {
    return withCableLocked(handle, [&](HandleRecord& r, Cable&) { return busOnLocked(r); });
}

int Library::j1587BusOff(int handle) {
    return withCableLocked(handle, [&](HandleRecord& r, Cable&) { return busOffLocked(r); });
}

int Library::j1587ReadTimer(int handle) {
    return withCableLocked(handle, [&](HandleRecord& r, Cable&) {
        return static_cast<int>(can_.readTimer(r.canHandle));
    });
}

int Library::j1587Configure(int handle, uint32_t flags) {
    return withCableLocked(handle, [&](HandleRecord& h, Cable& c) -> int {
        if (!c.onBus)
            return kErrNotOnBus;
        if (flags & kConfigGaps)
            flags |= kConfigMid;
        c.configFlags = flags;
        return j1587_command(h, 8, {static_cast<uint8_t>(flags & 0xFF), 0, 0, 0, 0, 0}, nullptr,
                             1000);
    });
}

int Library::j1587GetCanHandle(int handle, int* canHandle) {
    if (!canHandle)
        return kErrArgument;
    HandleRecord* h = validHandle(handle);
    if (!h)
        return kErrHandle;
    *canHandle = h->canHandle;
    return kOk;
}

} // namespace j1587
