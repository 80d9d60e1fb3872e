#include "zsim/machine.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "section.h"
#include "zplat/cformat.h"
#include "zplat/clock.h"
#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/paths.h"
#include "zplat/process.h"
#include "zplat/random.h"
#include "zplat/shm.h"
#include "zplat/sync.h"
#include "zsim/peer.h"

namespace zsim {

namespace {

constexpr size_t kMutexPool = 16;
constexpr size_t kAliveSlots = 64;
constexpr uint32_t kAliveMagic = 0x56494C41u; // "ALIV"
constexpr int kPeerDepth = 8;
constexpr int64_t kLogLimit = 16 * 1024 * 1024;
constexpr uint64_t kPeerSenderBase = 0xFFFFFFFF00000000ull;

struct AliveRecord {
    uint32_t magic;
    uint32_t pid;
    uint64_t nonce;
};

std::string aliveName(size_t slot) {
    return zplat::cformat("zelmar-sim-alive-%u", unsigned(slot));
}

// Who this process is among the processes that use simulators: one of a fixed
// set of small shared sections, claimed for the process's whole life (a
// section lives while a process has it open, so a slot whose owner ended is
// free again). Open-path entries carry the slot and a random nonce; an entry
// whose slot has no section, or another nonce, belongs to a process that ended.
class ProcessIdentity {
  public:
    static ProcessIdentity& get() {
        // Never destroyed: the slot stays claimed until the process ends.
        static ProcessIdentity* identity = new ProcessIdentity;
        return *identity;
    }

    int slot = -1;
    uint64_t nonce = 0;

  private:
    ProcessIdentity() {
        if (!zplat::randomBytes(&nonce, sizeof nonce))
            nonce = zplat::monotonicMicroseconds() ^ (uint64_t(zplat::currentProcessId()) << 32);
        nonce |= 1;
        for (size_t k = 0; k < kAliveSlots; ++k) {
            bool existed = false;
            if (!section_.create(aliveName(k), sizeof(AliveRecord), &existed))
                continue;
            if (!existed) {
                auto* rec = static_cast<AliveRecord*>(section_.data());
                rec->pid = zplat::currentProcessId();
                rec->nonce = nonce;
                storeWord(rec->magic, kAliveMagic);
                slot = static_cast<int>(k);
                return;
            }
            section_.close();
        }
    }
    zplat::SharedSection section_;
};

uint64_t fnv1a(std::string_view s) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string absoluteDirectory(std::string_view dir) {
    std::string p = zplat::toNativeSeparators(dir);
    bool absolute = !p.empty() && (zplat::isSeparator(p[0]) || (p.size() > 1 && p[1] == ':'));
    if (!absolute)
        p = zplat::joinPath(zplat::currentDirectory(), p);
    while (p.size() > 1 && zplat::isSeparator(p.back()) && p[p.size() - 2] != ':')
        p.pop_back();
    return p;
}

// The name under which processes find the same machine.
std::string directoryKey(const std::string& dir) {
#if defined(_WIN32)
    std::string k = dir;
    for (char& c : k) {
        if (c == '/')
            c = '\\';
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return k;
#else
    return dir;
#endif
}

std::string lowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::mutex& currentMutex() {
    static std::mutex m;
    return m;
}
Machine* gCurrent = nullptr;

std::string environmentDirectory() {
    auto dir = zplat::getEnv("ZELMAR_SIM_DIR");
    return dir && !dir->empty() ? *dir : Machine::defaultDirectory();
}

} // namespace

// The watcher of the current machine is stopped at exit on POSIX, before the
// libraries it calls into are torn down. (On Windows the system ends the
// threads before a DLL is told that the process detaches; joining one then
// would hang, so the current machine is left as it is.)
void stopCurrentWatcher() {
    Machine* machine;
    {
        // Not held while waiting: a callback that runs now may ask for the machine.
        std::lock_guard<std::mutex> lock(currentMutex());
        machine = gCurrent;
    }
    if (machine)
        machine->stopWatcher();
}

Listener::~Listener() = default;

Machine& Machine::current() {
    std::lock_guard<std::mutex> lock(currentMutex());
    if (!gCurrent) {
        gCurrent = new Machine(environmentDirectory());
#if !defined(_WIN32)
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            std::atexit(stopCurrentWatcher);
        }
#endif
    }
    return *gCurrent;
}

void Machine::selectDirectory(std::string_view directory) {
    std::lock_guard<std::mutex> lock(currentMutex());
    delete gCurrent;
    gCurrent = new Machine(directory.empty() ? environmentDirectory() : std::string(directory));
}

std::string Machine::defaultDirectory() {
    return zplat::joinPath(zplat::joinPath(zplat::userStateDirectory(), "zelmar"), "sim");
}

Machine::Machine(std::string_view directory) : dir_(absoluteDirectory(directory)) {
    uint32_t r = 0;
    zplat::randomBytes(&r, sizeof r);
    instance_ = r ? r : 1;
    if (instance_ == 0xFFFFFFFFu)
        instance_ = 0xFFFFFFFEu;
    ok_ = open();
}

Machine::~Machine() {
    stopWatcher();
    peers_.clear();
    if (section_)
        section_->close();
    if (mutex_)
        mutex_->close();
}

bool Machine::open() {
    if (!zplat::makeDirectories(dir_)) {
        error_ = "cannot create the folder " + dir_;
        return false;
    }
    if (!loadHardware())
        return false;
    std::string key = directoryKey(dir_);
    uint64_t hash = fnv1a(key);
    mutex_ = std::make_unique<zplat::NamedMutex>();
    if (!mutex_->create(zplat::cformat("zelmar-sim-lock-%u", unsigned(hash % kMutexPool)), false)) {
        error_ = "cannot create the machine's lock";
        return false;
    }
    section_ = std::make_unique<zplat::SharedSection>();
    std::string name = zplat::cformat("zelmar-sim-%016llx-%u",
                                      static_cast<unsigned long long>(hash), kLayoutVersion);
    if (!section_->create(name, sizeof(SectionLayout))) {
        error_ = "cannot create the machine's shared section";
        return false;
    }
    layout_ = static_cast<SectionLayout*>(section_->data());
    initSection();
    return true;
}

bool Machine::loadHardware() {
    std::string path = zplat::joinPath(dir_, "hardware.txt");
    std::string text;
    if (!zplat::fileExists(path)) {
        text = defaultHardwareText();
        if (!zplat::writeFileAtomic(path, text)) {
            error_ = "cannot write " + path;
            return false;
        }
    } else if (!zplat::readFile(path, text, true)) {
        error_ = "cannot read " + path;
        return false;
    }
    std::string why;
    auto hw = parseHardware(text, &why);
    if (!hw) {
        error_ = path + ": " + why;
        return false;
    }
    registerBuiltinPeers();
    std::vector<std::unique_ptr<BusPeer>> peers;
    for (const PeerDesc& desc : hw->peers) {
        auto peer = makePeer(desc, &why);
        if (!peer) {
            error_ = path + ": peer " + desc.name + ": " + why;
            return false;
        }
        peers.push_back(std::move(peer));
    }
    hardware_ = std::move(*hw);
    peers_ = std::move(peers);
    return true;
}

void Machine::initSection() {
    Lock lock(*this);
    if (layout_->magic == kSectionMagic)
        return;
    uint64_t now = nowUs();
    for (DeviceArea& d : layout_->devices)
        d.clockOriginUs = now;
    layout_->version = kLayoutVersion;
    storeWord(layout_->magic, kSectionMagic);
}

bool Machine::setup(std::string_view hardwareText, bool resetState, std::string* error) {
    std::string text = hardwareText.empty() ? defaultHardwareText() : std::string(hardwareText);
    std::string why;
    if (!parseHardware(text, &why)) {
        if (error)
            *error = why;
        return false;
    }
    if (!layout_) {
        // A machine that could not open (a broken description) starts afresh.
        if (!zplat::makeDirectories(dir_) ||
            !zplat::writeFileAtomic(zplat::joinPath(dir_, "hardware.txt"), text) || !open()) {
            if (error)
                *error = error_.empty() ? "cannot write hardware.txt" : error_;
            return false;
        }
        error_.clear();
    }
    {
        Lock lock(*this);
        if (!zplat::writeFileAtomic(zplat::joinPath(dir_, "hardware.txt"), text)) {
            if (error)
                *error = "cannot write hardware.txt";
            return false;
        }
        if (resetState) {
            std::string devices = zplat::joinPath(dir_, "devices");
            if (zplat::isDirectory(devices))
                zplat::removeTree(devices);
            zplat::removeFile(zplat::joinPath(dir_, "requests.log"));
            setFaults(Faults{});
            // The controllers start again at their default bit rate.
            for (DeviceArea& d : layout_->devices) {
                for (uint32_t& rate : d.channelBitRate)
                    storeWord(rate, 0);
            }
        }
        if (!loadHardware()) {
            if (error)
                *error = error_;
            return false;
        }
    }
    ok_ = layout_ != nullptr;
    kick();
    return true;
}

Machine::Lock::Lock(Machine& machine) : machine_(machine), held_(false) {
    if (machine_.mutex_) {
        zplat::WaitResult r = machine_.mutex_->lock();
        held_ = r == zplat::WaitResult::Signaled || r == zplat::WaitResult::Abandoned;
    }
}

Machine::Lock::~Lock() {
    if (held_)
        machine_.mutex_->unlock();
}

uint64_t Machine::nowUs() {
    return zplat::monotonicMicroseconds();
}

uint64_t Machine::deviceClockUs(size_t device, uint64_t machineUs) {
    if (!layout_ || device >= kMaxDevices)
        return 0;
    Lock lock(*this);
    uint64_t origin = layout_->devices[device].clockOriginUs;
    return machineUs > origin ? machineUs - origin : 0;
}

void Machine::resetDeviceClock(size_t device) {
    if (!layout_ || device >= kMaxDevices)
        return;
    Lock lock(*this);
    layout_->devices[device].clockOriginUs = nowUs();
}

uint64_t Machine::newEndpoint() {
    return (uint64_t(instance_) << 32) | nextEndpoint_.fetch_add(1);
}

uint32_t Machine::busHead(uint32_t bus) const {
    if (!layout_ || bus >= kMaxBuses)
        return 0;
    return loadWord(layout_->buses[bus].head);
}

bool Machine::writeFrame(uint32_t bus, Frame frame) {
    if (!layout_ || bus >= hardware_.busCount())
        return false;
    {
        Lock lock(*this);
        writeLocked(bus, frame, 0);
    }
    kick();
    return true;
}

void Machine::writeLocked(uint32_t bus, Frame& frame, int depth) {
    if (frame.timeUs == 0)
        frame.timeUs = nowUs();
    BusArea& b = layout_->buses[bus];
    uint32_t seq = b.head;
    FrameSlot& s = b.slots[seq % kBusSlots];
    s.seq = seq;
    s.id = frame.id;
    s.flags = frame.flags;
    s.dlc = frame.dlc;
    s.timeUs = frame.timeUs;
    s.sender = frame.sender;
    s.bitRate = frame.bitRate;
    std::memcpy(s.data, frame.data, sizeof s.data);
    storeWord(b.head, seq + 1);
    runPeers(bus, frame, depth);
}

void Machine::runPeers(uint32_t bus, const Frame& frame, int depth) {
    if (depth >= kPeerDepth)
        return;
    for (size_t i = 0; i < peers_.size(); ++i) {
        const PeerDesc& desc = hardware_.peers[i];
        uint64_t self = kPeerSenderBase | i;
        if (desc.bus != bus || frame.sender == self)
            continue;
        if (desc.bitRate && frame.bitRate && desc.bitRate != frame.bitRate)
            continue;
        PeerContext ctx{*this, desc, layout_->peerState[i], kPeerStateBytes, nowUs(), {}};
        peers_[i]->onFrame(ctx, frame);
        for (Frame reply : ctx.replies) {
            reply.sender = self;
            reply.timeUs = 0;
            if (!reply.bitRate)
                reply.bitRate = desc.bitRate ? desc.bitRate : frame.bitRate;
            writeLocked(bus, reply, depth + 1);
        }
    }
}

bool Machine::readFrame(uint32_t bus, uint32_t& cursor, Frame* frame, uint32_t* lost) {
    if (lost)
        *lost = 0;
    if (!layout_ || bus >= kMaxBuses || loadWord(layout_->buses[bus].head) == cursor)
        return false;
    Lock lock(*this);
    BusArea& b = layout_->buses[bus];
    uint32_t head = b.head;
    if (head == cursor)
        return false;
    if (head - cursor > kBusSlots) {
        if (lost)
            *lost = head - cursor - kBusSlots;
        cursor = head - kBusSlots;
    }
    const FrameSlot& s = b.slots[cursor % kBusSlots];
    frame->id = s.id;
    frame->flags = s.flags;
    frame->dlc = s.dlc;
    frame->timeUs = s.timeUs;
    frame->sender = s.sender;
    frame->bitRate = s.bitRate;
    std::memcpy(frame->data, s.data, sizeof frame->data);
    ++cursor;
    return true;
}

std::vector<Frame> Machine::recentFrames(uint32_t bus, size_t limit) {
    std::vector<Frame> frames;
    if (!layout_ || bus >= kMaxBuses)
        return frames;
    Lock lock(*this);
    uint32_t head = layout_->buses[bus].head;
    size_t kept = std::min<size_t>({head, kBusSlots, limit});
    uint32_t cursor = head - static_cast<uint32_t>(kept);
    frames.resize(kept);
    for (Frame& f : frames)
        readFrame(bus, cursor, &f, nullptr);
    return frames;
}

uint32_t Machine::channelBitRate(size_t device, uint32_t channel) const {
    if (!layout_ || device >= kMaxDevices || channel >= kMaxChannelsPerDevice)
        return kDefaultBitRate;
    uint32_t v = loadWord(layout_->devices[device].channelBitRate[channel]);
    return v ? v : kDefaultBitRate;
}

void Machine::setChannelBitRate(size_t device, uint32_t channel, uint32_t bitRate) {
    if (!layout_ || device >= kMaxDevices || channel >= kMaxChannelsPerDevice)
        return;
    storeWord(layout_->devices[device].channelBitRate[channel], bitRate);
}

uint32_t Machine::channelBus(size_t device, uint32_t channel) const {
    if (device >= hardware_.devices.size() || channel >= hardware_.devices[device].channels.size())
        return 0;
    return hardware_.devices[device].channels[channel].bus;
}

void Machine::postText(size_t device, uint32_t slot, uint32_t kind, std::string_view text) {
    if (!layout_ || device >= kMaxDevices)
        return;
    {
        Lock lock(*this);
        DeviceArea& d = layout_->devices[device];
        uint32_t seq = d.textHead;
        TextSlot& t = d.texts[seq % kTextSlots];
        t.seq = seq;
        t.slot = slot;
        t.kind = kind;
        t.timeUs = nowUs();
        size_t n = std::min(text.size(), kTextBytes - 1);
        std::memcpy(t.text, text.data(), n);
        t.text[n] = 0;
        t.length = static_cast<uint32_t>(n);
        storeWord(d.textHead, seq + 1);
    }
    kick();
}

uint32_t Machine::textHead(size_t device) const {
    if (!layout_ || device >= kMaxDevices)
        return 0;
    return loadWord(layout_->devices[device].textHead);
}

bool Machine::readText(size_t device, uint32_t seq, ScriptText* text) {
    if (!layout_ || device >= kMaxDevices || textHead(device) == seq)
        return false;
    Lock lock(*this);
    const DeviceArea& d = layout_->devices[device];
    uint32_t head = d.textHead;
    if (head == seq)
        return false;
    if (head - seq > kTextSlots)
        seq = head - kTextSlots;
    const TextSlot& t = d.texts[seq % kTextSlots];
    text->seq = t.seq;
    text->slot = t.slot;
    text->kind = t.kind;
    text->timeUs = t.timeUs;
    text->text.assign(t.text, t.length);
    return true;
}

uint32_t Machine::envvarChanges(size_t device) const {
    if (!layout_ || device >= kMaxDevices)
        return 0;
    return loadWord(layout_->devices[device].envvarChanges);
}

void Machine::noteEnvvarChange(size_t device) {
    if (!layout_ || device >= kMaxDevices)
        return;
    std::atomic_ref<uint32_t>(layout_->devices[device].envvarChanges)
        .fetch_add(1, std::memory_order_acq_rel);
    kick();
}

std::shared_ptr<const Faults> Machine::currentFaults() {
    static const auto none = std::make_shared<const Faults>();
    if (!layout_)
        return none;
    // The file is replaced whole, so it can be read without the machine lock;
    // a change after the generation was read raises it again.
    uint32_t generation = loadWord(layout_->faultGeneration);
    std::lock_guard<std::mutex> lock(faultMutex_);
    if (generation != faultGeneration_ || !faults_) {
        std::string text;
        zplat::readFile(zplat::joinPath(dir_, "faults.txt"), text, true);
        faults_ = std::make_shared<const Faults>(parseFaults(text));
        faultGeneration_ = generation;
    }
    return faults_;
}

Faults Machine::faults() {
    return *currentFaults();
}

bool Machine::setFaults(const Faults& faults) {
    if (!layout_)
        return false;
    bool ok;
    {
        Lock lock(*this);
        ok = zplat::writeFileAtomic(zplat::joinPath(dir_, "faults.txt"), formatFaults(faults));
        std::atomic_ref<uint32_t>(layout_->faultGeneration).fetch_add(1);
    }
    kick();
    return ok;
}

bool Machine::deviceMissing(size_t device) {
    if (device >= hardware_.devices.size())
        return true;
    return currentFaults()->missing.count(hardware_.devices[device].name) != 0;
}

bool Machine::busOff(size_t device, uint32_t channel) {
    if (device >= hardware_.devices.size())
        return false;
    return currentFaults()->busOff.count({hardware_.devices[device].name, channel}) != 0;
}

bool Machine::takeRequestFault(size_t device, std::string_view key, int64_t* status) {
    if (device >= hardware_.devices.size() || currentFaults()->requests.empty())
        return false;
    const std::string& name = hardware_.devices[device].name;
    std::string wanted = lowerCase(key);
    Lock lock(*this);
    Faults f = faults();
    for (auto it = f.requests.begin(); it != f.requests.end(); ++it) {
        if (it->device != name || lowerCase(it->key) != wanted)
            continue;
        *status = it->status;
        if (it->count > 0) {
            if (--it->count == 0)
                f.requests.erase(it);
            setFaults(f);
        }
        return true;
    }
    return false;
}

void Machine::logRequest(RequestRecord record) {
    if (!ok_)
        return;
    if (record.timeUs == 0)
        record.timeUs = nowUs();
    if (record.pid == 0)
        record.pid = zplat::currentProcessId();
    std::string line = formatRecordLine(record) + "\n";
    std::string path = zplat::joinPath(dir_, "requests.log");
    Lock lock(*this);
    zplat::FileStatus st;
    if (zplat::fileStatus(path, &st) && st.size > kLogLimit) {
        // Keep the newer half, from a line start on.
        std::string all;
        if (zplat::readFile(path, all)) {
            size_t from = all.find('\n', all.size() / 2);
            zplat::writeFileAtomic(path, from == std::string::npos ? "" : all.substr(from + 1));
        }
    }
    zplat::File file;
    if (file.open(path, zplat::OpenMode::Append))
        file.write(line);
}

std::vector<RequestRecord> Machine::requestLog() {
    std::vector<RequestRecord> records;
    std::string all;
    {
        Lock lock(*this);
        zplat::readFile(zplat::joinPath(dir_, "requests.log"), all);
    }
    size_t pos = 0;
    while (pos < all.size()) {
        size_t eol = all.find('\n', pos);
        if (eol == std::string::npos)
            eol = all.size();
        RequestRecord r;
        if (parseRecordLine(std::string_view(all).substr(pos, eol - pos), &r))
            records.push_back(std::move(r));
        pos = eol + 1;
    }
    return records;
}

void Machine::clearRequestLog() {
    Lock lock(*this);
    zplat::removeFile(zplat::joinPath(dir_, "requests.log"));
}

bool Machine::ownerAlive(uint32_t slot, uint64_t nonce) {
    ProcessIdentity& me = ProcessIdentity::get();
    if (slot == 0xFFFFFFFFu)
        return true; // a process without a slot: assume it lives
    if (static_cast<int>(slot) == me.slot)
        return nonce == me.nonce;
    zplat::SharedSection probe;
    bool existed = false;
    if (!probe.create(aliveName(slot), sizeof(AliveRecord), &existed))
        return true;
    bool alive = false;
    if (existed) {
        auto* rec = static_cast<AliveRecord*>(probe.data());
        alive = loadWord(rec->magic) != kAliveMagic || rec->nonce == nonce;
    }
    probe.close();
    return alive;
}

int Machine::registerOpen(std::string_view path, uint32_t access, uint32_t share, bool exclusiveUse,
                          uint32_t* error) {
    constexpr uint32_t kRead = 0x80000000u, kWrite = 0x40000000u;
    constexpr uint32_t kShareRead = 1, kShareWrite = 2;
    if (!layout_) {
        *error = 2;
        return -1;
    }
    std::string key = lowerCase(path);
    if (key.size() >= kOpenPathBytes) {
        *error = 2;
        return -1;
    }
    Lock lock(*this);
    int free = -1;
    for (size_t i = 0; i < kOpenEntries; ++i) {
        OpenEntry& e = layout_->opens[i];
        // Only an entry that stands in the way is checked for a process that ended.
        if (e.inUse && key == e.path && !ownerAlive(e.ownerSlot, e.ownerNonce))
            e.inUse = 0;
        if (!e.inUse) {
            if (free < 0)
                free = static_cast<int>(i);
            continue;
        }
        if (key != e.path)
            continue;
        if (exclusiveUse && e.exclusiveUse) {
            *error = 5;
            return -1;
        }
        bool conflict = ((access & kRead) && !(e.share & kShareRead)) ||
                        ((access & kWrite) && !(e.share & kShareWrite)) ||
                        ((e.access & kRead) && !(share & kShareRead)) ||
                        ((e.access & kWrite) && !(share & kShareWrite));
        if (conflict) {
            *error = 32;
            return -1;
        }
    }
    for (size_t i = 0; free < 0 && i < kOpenEntries; ++i) {
        OpenEntry& e = layout_->opens[i];
        if (!ownerAlive(e.ownerSlot, e.ownerNonce)) {
            e.inUse = 0;
            free = static_cast<int>(i);
        }
    }
    if (free < 0) {
        *error = 4;
        return -1;
    }
    ProcessIdentity& me = ProcessIdentity::get();
    OpenEntry& e = layout_->opens[free];
    e.ownerSlot = me.slot < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(me.slot);
    e.ownerNonce = me.nonce;
    e.access = access;
    e.share = share;
    e.exclusiveUse = exclusiveUse ? 1 : 0;
    std::memset(e.path, 0, sizeof e.path);
    std::memcpy(e.path, key.data(), key.size());
    e.inUse = 1;
    return free;
}

void Machine::unregisterOpen(int entry) {
    if (!layout_ || entry < 0 || entry >= static_cast<int>(kOpenEntries))
        return;
    Lock lock(*this);
    layout_->opens[entry].inUse = 0;
}

uint8_t* Machine::peerState(size_t peer, size_t* size) {
    if (!layout_ || peer >= kMaxPeers)
        return nullptr;
    if (size)
        *size = kPeerStateBytes;
    return layout_->peerState[peer];
}

void Machine::addListener(Listener* listener) {
    std::lock_guard<std::mutex> lock(watchMutex_);
    listeners_.insert(listener);
    if (!watcher_.joinable() && !stop_) {
        watcher_ = std::thread([this] { watch(); });
        watcherId_ = watcher_.get_id();
    }
    kicked_ = true;
    watchCv_.notify_all();
}

void Machine::removeListener(Listener* listener) {
    std::unique_lock<std::mutex> lock(watchMutex_);
    listeners_.erase(listener);
    if (std::this_thread::get_id() != watcherId_)
        roundDone_.wait(lock, [this] { return !polling_; });
}

bool Machine::onWatcherThread() const {
    std::lock_guard<std::mutex> lock(watchMutex_);
    return watcher_.joinable() && std::this_thread::get_id() == watcherId_;
}

void Machine::kick() {
    std::lock_guard<std::mutex> lock(watchMutex_);
    kicked_ = true;
    ++changes_;
    watchCv_.notify_all();
    changed_.notify_all();
}

bool Machine::waitUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
    uint64_t deadline = nowUs() + uint64_t(timeoutMs) * 1000u;
    for (;;) {
        if (done())
            return true;
        uint64_t now = nowUs();
        if (now >= deadline)
            return false;
        uint64_t wait = std::min<uint64_t>(deadline - now, 1000);
        std::unique_lock<std::mutex> lock(watchMutex_);
        uint64_t seen = changes_;
        changed_.wait_for(lock, std::chrono::microseconds(wait), [&] { return changes_ != seen; });
    }
}

void Machine::watch() {
    std::unique_lock<std::mutex> lock(watchMutex_);
    while (!stop_) {
        if (listeners_.empty()) {
            watchCv_.wait(lock, [this] { return stop_ || !listeners_.empty(); });
            continue;
        }
        kicked_ = false;
        polling_ = true;
        std::vector<Listener*> round(listeners_.begin(), listeners_.end());
        for (Listener* l : round) {
            // A listener removed during the round (by a poll on this thread) is skipped.
            if (!listeners_.count(l))
                continue;
            lock.unlock();
            l->poll();
            lock.lock();
        }
        polling_ = false;
        roundDone_.notify_all();
        watchCv_.wait_for(lock, std::chrono::milliseconds(1), [this] { return stop_ || kicked_; });
    }
}

void Machine::stopWatcher() {
    {
        std::lock_guard<std::mutex> lock(watchMutex_);
        stop_ = true;
        watchCv_.notify_all();
    }
    if (watcher_.joinable() && std::this_thread::get_id() != watcher_.get_id())
        watcher_.join();
    else if (watcher_.joinable())
        watcher_.detach();
}

} // namespace zsim
