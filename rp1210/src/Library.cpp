// Load-time set-up and tear-down, the library lock and client validation.
#include "Library.h"

#include <cstring>

#include "Trace.h"
#include "zplat/clock.h"

namespace rp {

const char kVersionText[] = "ostrel 5.41 (BETA)";
const char kLockName[] = "Zelmar_RP1210_MUTEX_ostrel 5.41 (BETA)";
const char kSectionName[] = "Zelmar_RP1210_SHARED_ostrel 5.41 (BETA)";

Library::Library(ChannelLibrary& channels, LibraryNames names)
    : can_(channels), names_(std::move(names)), hal_(channels), stacks_(hal_) {}

Library::~Library() {
    if (attached_)
        processDetach(false);
}

bool Library::entryPoint(void* module, unsigned long reason, void* reserved) {
    rpTrace("DllMain(%ld, %ld, %p)\n", static_cast<long>(reinterpret_cast<intptr_t>(module)),
            static_cast<long>(reason), reserved);
    iniPath_ = chooseIniPath();
    return true;
}

bool Library::processAttach() {
    rpTrace("canInitializeLibrary()\n");
    can_.initializeLibrary();
    rpTrace("canInitializeLibrary() returned\n");

    bool existed = false;
    if (!lock_.create(names_.lock, true, &existed))
        return false;
    if (existed) {
        zplat::WaitResult r = lock_.lock(5000);
        if (r != zplat::WaitResult::Signaled && r != zplat::WaitResult::Abandoned) {
            lock_.close();
            return false;
        }
    }
    rpTrace("mutex taken\n");
    bool sectionExisted = false;
    if (!section_.create(names_.section, sizeof(SharedTables), &sectionExisted)) {
        lock_.unlock();
        lock_.close();
        return false;
    }
    shared_ = static_cast<SharedTables*>(section_.data());
    if (!existed) {
        rpTrace("Calling rpDllInit()\n");
        rpDllInit(*shared_, iniPath_, can_);
    }
    rpTrace("Done rpDllInit()\n");
    ++shared_->dllProcCount;
    rpDumpSharedTables(*shared_);
    rpTrace("Calling rpProcInit()\n");
    for (rpChannel& c : channels_)
        c.inUse = 0;
    rpTrace("Done rpProcInit()\n");
    attached_ = true;
    lock_.unlock();
    return true;
}

void Library::processDetach(bool processEnding) {
    if (!attached_)
        return;
    lock_.lock();
    rpTrace("---- rpProcExit()\n");
    // Connections the process left open keep their client slots and user
    // counts, but their threads and channel handles cannot outlive the
    // library's code.
    for (rpChannel& c : channels_) {
        if (!c.inUse)
            continue;
        if (processEnding) {
            // The system has ended the threads already.
            for (std::thread* t : {&c.rxThread, &c.txThread, &c.statusThread, &c.j1939Thread})
                if (t->joinable())
                    t->detach();
            continue;
        }
        stopThreads(c);
        closeHandle(c);
        releaseConnection(c);
    }
    openConnections_ = 0;
    timer_.stop();
    rpTrace("canUnloadLibrary()\n");
    can_.unloadLibrary();
    rpTrace("canUnloadLibrary() end\n");
    if (--shared_->dllProcCount == 0)
        rpTrace("---- rpDllExit()\n");
    attached_ = false;
    shared_ = nullptr;
    section_.close();
    lock_.unlock();
    lock_.close();
}

bool Library::lockLibrary() {
    zplat::WaitResult r = lock_.lock(zplat::kInfinite);
    return r == zplat::WaitResult::Signaled || r == zplat::WaitResult::Abandoned;
}

void Library::unlockLibrary() {
    lock_.unlock();
}

bool Library::validClient(int16_t client) const {
    if (!shared_ || client < 0 || client >= kMaxClients)
        return false;
    const rpClient& slot = shared_->clients[client];
    if (!slot.inUse || slot.channel < 0 || slot.channel >= kMaxChannels)
        return false;
    const rpChannel& c = channels_[slot.channel];
    return c.inUse && !c.closing;
}

int16_t Library::clientError(int16_t client) const {
    if (!shared_ || !shared_->libraryInitialized)
        return 128;
    return validClient(client) ? 0 : 129;
}

rpChannel& Library::recordOf(int16_t client) {
    return channels_[shared_->clients[client].channel];
}

bool Library::rpChannelTaken(zplat::WindowHandle window, int32_t channel) const {
    if (channels_[channel].inUse)
        return true;
    if (!window)
        return false;
    for (const rpChannel& c : channels_)
        if (c.inUse && c.window == window)
            return true;
    return false;
}

void Library::post(const rpChannel& c, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (c.window)
        zplat::postMessage(c.window, message, wParam, lParam);
}

} // namespace rp
