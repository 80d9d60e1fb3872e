// The channel requests of the simulated drivers: what a channel device of the
// maker's drivers answers on its init path and numbered instances (bit timing,
// activation, acceptance filters, modes, clocks, timers, statistics, the
// receive queue that the driver maps into the caller, events, application
// names and the further device services), and what a card's information
// device answers besides the card information.
//
// A channel handle keeps its state in a ChannelState of this family. Frames
// travel on the machine's virtual buses, so they meet the channel library's
// clients on the same bus. Events go into a receive queue laid out as the
// driver lays out its mapped ring (indices at 60, 64 and 68, slots of 22 bytes
// from 76); one queue can serve several channels of a port. The family's
// listener moves frames from the buses into the queues and sets the
// notification events; requests that look at a queue bring it up to date
// first.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "zplat/cformat.h"
#include "zplat/files.h"
#include "zplat/sync.h"
#include "zsim/devicestate.h"
#include "zsim/driver.h"
#include "zsim/machine.h"

#include "bytes.h"
#include "event_record.h"
#include "pumped_states.h"

namespace zsim {

namespace {

constexpr const char* kFamily = "channel";

// Error numbers beyond driver.h's.
constexpr uint32_t kWinAlreadyExists = 183;
constexpr uint32_t kWinNoMoreItems = 259;

// The event record.
using namespace events;

// Mapped ring layout.
constexpr uint32_t kRingWrite = 60, kRingRead = 64, kRingSize = 68, kRingSlots = 76;
constexpr uint32_t kDefaultQueueEvents = 256;
constexpr uint32_t kMaxQueueEvents = 65536;

// A receive queue: the ring memory (a mapping of its owner's handle), its
// notification, and whether it is locked.
struct Queue {
    uint32_t id = 0;
    uint8_t* ring = nullptr; // null once the owner closed
    uint32_t token = 0;      // the owner handle's mapping
    uint32_t slots = 0;
    bool mapped = false;
    bool locked = false;
    bool overrun = false; // an event was lost: the next one carries OVERRUN
    uint32_t notifyEvent = 0;
    uint32_t notifyLevel = 1;

    uint32_t level() const {
        if (!ring)
            return 0;
        uint32_t w = ringLoad<uint32_t>(ring, kRingWrite), r = ringLoad<uint32_t>(ring, kRingRead);
        return w >= r ? w - r : slots - r + w;
    }
    void push(Event e) {
        if (!ring)
            return;
        if (level() + 1 >= slots) {
            overrun = true;
            return;
        }
        if (overrun && e.bytes[0] == kTagRx) {
            e.bytes[12] |= kMsgOverrun;
            overrun = false;
        }
        uint32_t w = ringLoad<uint32_t>(ring, kRingWrite);
        std::memcpy(ring + kRingSlots + kEventBytes * w, e.bytes, kEventBytes);
        ringStore<uint32_t>(ring, kRingWrite, (w + 1) % slots);
    }
    bool pop(uint8_t* out) {
        if (!ring || level() == 0)
            return false;
        uint32_t r = ringLoad<uint32_t>(ring, kRingRead);
        std::memcpy(out, ring + kRingSlots + kEventBytes * r, kEventBytes);
        ringStore<uint32_t>(ring, kRingRead, (r + 1) % slots);
        return true;
    }
    void flush() {
        if (ring)
            ringStore<uint32_t>(ring, kRingRead, ringLoad<uint32_t>(ring, kRingWrite));
    }
};

struct ObjectBuffer {
    bool allocated = false;
    uint8_t words[kEventBytes * 12] = {};
};

struct ChannelState {
    Machine* machine = nullptr;
    size_t device = 0;
    uint32_t channel = 0;
    uint32_t bus = 0;
    bool init = false; // opened with init access
    uint64_t endpoint = 0;
    std::shared_ptr<Queue> queue;
    bool ownsQueue = false;

    bool active = false;
    bool silent = false;
    uint32_t channelIndex = 0;
    uint32_t txConfirm = 1, txRequest = 0; // channel mode
    uint32_t receiveMode[2] = {};
    uint32_t transceiverMode[2] = {};
    uint32_t tseg1 = 13, tseg2 = 2, sjw = 1, sam = 1;
    uint32_t fd[4] = {2000000, 15, 4, 4};
    uint8_t busParamsTq[56] = {};
    uint32_t secondarySamplePoint = 0;
    // Acceptance: one bit per standard identifier, a code and mask for
    // extended ones (set mask bits must match the code).
    std::vector<bool> standard = std::vector<bool>(2048, true);
    uint32_t extCode = 0, extMask = 0;
    int64_t clockOffsetUs = 0;
    uint32_t timerMs = 0;
    uint64_t nextTimerUs = 0;
    uint32_t cursor = 0;
    bool lost = false;
    uint32_t counters[7] = {}; // std data, std remote, errors, ext data, ext remote, overruns
    uint32_t openMode = 0;
    uint32_t txEcho = 0;
    uint32_t words[8] = {}; // pass-through words of the bare requests
    uint32_t extNotify[6] = {};
    uint64_t exitEvent = 0;
    std::string appName;
    int appEntry = -1; // the open-table entry that reserves the name
    ObjectBuffer objbufs[32];
    std::string scriptUpload;
    int scriptSlot = -1;
};

// A channel handle's link to its state.
struct ChannelData : HandleData {
    std::shared_ptr<ChannelState> state;
};

// Every channel state of this process. One listener per machine moves the
// frames of that machine's buses into the queues of its channels.
class Channels : public PumpedStates<ChannelState> {
  public:
    static Channels& get() {
        static Channels* c = new Channels; // the watchers may poll until the process ends
        return *c;
    }

    std::shared_ptr<Queue> queueById(uint32_t id) {
        std::shared_ptr<Queue> found;
        forEachLocked([&](const std::shared_ptr<ChannelState>& s) {
            if (!found && s->queue && s->queue->id == id && s->queue->ring)
                found = s->queue;
        });
        return found;
    }
    uint32_t newQueueId() { return nextQueue_.fetch_add(1); }

    static void pump(Machine& m, ChannelState& s);

  private:
    Channels() : PumpedStates(&Channels::pump) {}

    std::atomic<uint32_t> nextQueue_{0x51000};
};

uint64_t clockUs(Machine& m, const ChannelState& s, uint64_t machineUs) {
    int64_t t = static_cast<int64_t>(m.deviceClockUs(s.device, machineUs)) + s.clockOffsetUs;
    return t > 0 ? static_cast<uint64_t>(t) : 0;
}

// Driver time stamps count 10 microseconds.
uint32_t stamp(Machine& m, const ChannelState& s, uint64_t machineUs) {
    return static_cast<uint32_t>(clockUs(m, s, machineUs) / 10);
}

Event header(Machine& m, const ChannelState& s, uint8_t tag, uint64_t machineUs) {
    Event e;
    e.bytes[0] = tag;
    e.bytes[1] = static_cast<uint8_t>(s.channelIndex);
    putWord(e.bytes, 4, stamp(m, s, machineUs));
    return e;
}

void notify(ChannelState& s) {
    Queue* q = s.queue.get();
    if (q && q->notifyEvent && q->level() >= std::max<uint32_t>(q->notifyLevel, 1))
        zplat::Event::setByHandle(q->notifyEvent);
}

void pushEvent(ChannelState& s, const Event& e) {
    if (s.queue) {
        s.queue->push(e);
        notify(s);
    }
}

bool accepted(const ChannelState& s, const Frame& f) {
    if (f.flags & kFrameExtended)
        return ((f.id ^ s.extCode) & s.extMask & 0x7FFFFFFFu) == 0;
    return f.id < 2048 && s.standard[f.id];
}

void Channels::pump(Machine& m, ChannelState& s) {
    if (!s.active || !s.queue || !s.queue->ring || s.queue->locked)
        return;
    bool off = m.busOff(s.device, s.channel);
    uint32_t rate = m.channelBitRate(s.device, s.channel);
    Frame f;
    uint32_t lost = 0;
    while (m.readFrame(s.bus, s.cursor, &f, &lost)) {
        if (lost)
            s.lost = true;
        bool own = f.sender == s.endpoint;
        if (own) {
            if (!s.txConfirm)
                continue;
        } else if (off || (f.bitRate && f.bitRate != rate) || (f.flags & kFrameFd) ||
                   (!(f.flags & kFrameErrorFrame) && !accepted(s, f))) {
            continue;
        }
        Event e = header(m, s, kTagRx, f.timeUs);
        uint8_t flags = 0;
        uint32_t id = f.id;
        if (f.flags & kFrameExtended)
            id |= kExtendedBit;
        if (f.flags & kFrameRemote)
            flags |= kMsgRemote;
        if (f.flags & kFrameErrorFrame) {
            flags |= kMsgError;
            id = 0;
        }
        if (own)
            flags |= kMsgTx;
        if (s.lost) {
            flags |= kMsgOverrun;
            s.lost = false;
        }
        putWord(e.bytes, 8, id);
        e.bytes[12] = flags;
        e.bytes[13] = static_cast<uint8_t>(std::min<uint32_t>(f.dlc, 8));
        if (!(f.flags & kFrameRemote))
            std::memcpy(e.bytes + 14, f.data, std::min<uint32_t>(f.dlc, 8));
        if (!own) {
            if (f.flags & kFrameErrorFrame)
                ++s.counters[2];
            else if (f.flags & kFrameExtended)
                ++s.counters[(f.flags & kFrameRemote) ? 4 : 3];
            else
                ++s.counters[(f.flags & kFrameRemote) ? 1 : 0];
        }
        pushEvent(s, e);
    }
    if (s.timerMs) {
        uint64_t now = Machine::nowUs();
        if (s.nextTimerUs == 0)
            s.nextTimerUs = now + uint64_t(s.timerMs) * 1000;
        if (now >= s.nextTimerUs) {
            pushEvent(s, header(m, s, kTagTimer, now));
            s.nextTimerUs += uint64_t(s.timerMs) * 1000;
            if (s.nextTimerUs < now)
                s.nextTimerUs = now + uint64_t(s.timerMs) * 1000;
        }
    }
}

std::shared_ptr<ChannelState> makeState(Machine& m, OpenHandle& h) {
    auto& data = h.dataFor<ChannelData>(kFamily);
    if (!data.state) {
        auto s = std::make_shared<ChannelState>();
        s->machine = &m;
        s->device = static_cast<size_t>(h.device);
        s->channel = static_cast<uint32_t>(h.path.channel);
        s->bus = m.channelBus(s->device, s->channel);
        s->init = h.path.kind == kPathChannelInit;
        s->endpoint = m.newEndpoint();
        s->cursor = m.busHead(s->bus);
        data.state = s;
        Channels::get().add(m, s);
    }
    return data.state;
}

ChannelState& stateOf(RequestContext& ctx) {
    return *makeState(ctx.machine, ctx.handle);
}

// The handle's own queue, made with the default size when it has none.
Queue& ensureQueue(OpenHandle& h, ChannelState& s, uint32_t events = 0) {
    if (s.queue && (events == 0 || !s.ownsQueue))
        return *s.queue;
    uint32_t slots = (events ? events : kDefaultQueueEvents) + 1;
    auto memory = std::make_unique<uint8_t[]>(kRingSlots + kEventBytes * size_t(slots));
    std::memset(memory.get(), 0, kRingSlots + kEventBytes * size_t(slots));
    auto q = std::make_shared<Queue>();
    q->id = Channels::get().newQueueId();
    q->ring = memory.get();
    q->slots = slots;
    putWord(q->ring, kRingSize, slots);
    q->token = h.nextToken++;
    h.mappings[q->token] = std::move(memory);
    if (s.queue && s.ownsQueue)
        s.queue->ring = nullptr; // the old queue's memory stays with the handle, unused
    s.queue = q;
    s.ownsQueue = true;
    return *q;
}

void chipState(Machine& m, ChannelState& s, uint8_t status) {
    Event e = header(m, s, kTagChipState, Machine::nowUs());
    e.bytes[8] = status;
    e.bytes[9] = (status & kBusOff) ? 255 : 0;
    pushEvent(s, e);
}

bool needInit(RequestContext& ctx, ChannelState& s) {
    if (s.init)
        return true;
    return ctx.fail(kWinAccessDenied);
}

// A bit timing an 8 MHz controller can run: a whole prescaler of 1 to 64.
bool realizable(uint32_t rate, uint32_t tseg1, uint32_t tseg2, uint32_t sjw, uint32_t sam,
                const DeviceDesc& d) {
    if (rate < 5000 || rate > std::min<uint32_t>(d.maxBitRate, 1000000) || tseg1 < 1 ||
        tseg1 > 16 || tseg2 < 1 || tseg2 > 8 || sjw < 1 || sjw > 4 || sam > 3)
        return false;
    uint64_t perPrescaler = uint64_t(rate) * (1 + tseg1 + tseg2);
    return 8000000 % perPrescaler == 0 && 8000000 / perPrescaler >= 1 &&
           8000000 / perPrescaler <= 64;
}

// Request specs.
RequestSpec spec(uint32_t code, const char* name, uint32_t size, uint32_t paths,
                 std::function<bool(RequestContext&)> handler) {
    RequestSpec r;
    r.code = code;
    r.name = name;
    r.inSize = r.outSize = size;
    r.paths = paths;
    r.handler = std::move(handler);
    return r;
}

RequestSpec channelRequest(uint32_t code, const char* name, uint32_t size,
                           std::function<bool(RequestContext&, ChannelState&)> handler) {
    return spec(code, name, size, kPathChannel, [handler](RequestContext& ctx) {
        ChannelState& s = stateOf(ctx);
        return handler(ctx, s);
    });
}

// A request that only stores or answers pass-through words.
RequestSpec wordRequest(uint32_t code, const char* name, uint32_t size, int slot, bool answer) {
    return channelRequest(code, name, size, [slot, answer](RequestContext& ctx, ChannelState& s) {
        if (answer)
            ctx.putWord(0, s.words[slot]);
        else
            s.words[slot] = ctx.inWord(0);
        return true;
    });
}

std::string lower(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::string channelPathBase(const DeviceDesc& d, uint32_t channel) {
    return zplat::cformat("%s%u%c", d.driver.c_str(), d.card, static_cast<char>('a' + channel));
}

void releaseName(Machine& m, ChannelState& s) {
    if (s.appEntry >= 0)
        m.unregisterOpen(s.appEntry);
    s.appEntry = -1;
    s.appName.clear();
}

// The texts of the device-information request, by kind.
std::string deviceInfoText(const DeviceDesc& d, uint32_t kind) {
    switch (kind) {
    case 1:
        return d.product;
    case 2:
        return d.cardText;
    default:
        return d.identityText;
    }
}

void addChannelRequests(std::vector<RequestSpec>& r) {
    r.push_back(channelRequest(0x800020A0, "channel information", 320,
                               [](RequestContext& ctx, ChannelState& s) {
                                   const DeviceDesc& d = *ctx.device;
                                   std::memset(ctx.out, 0, 320);
                                   ctx.putText(0, channelName(d, s.channel), 32);
                                   ctx.putWord(32, s.channel);
                                   ctx.putWord(36, d.channels[s.channel].transceiverType);
                                   ctx.putWord(52, d.canFd ? 0x3 : 0x1);
                                   ctx.putWord(56, 0x1 | (d.canFd ? 0x4 : 0));
                                   return true;
                               }));
    r.push_back(
        channelRequest(0x8000200C, "set bit rate", 8, [](RequestContext& ctx, ChannelState& s) {
            if (!needInit(ctx, s))
                return false;
            uint32_t rate = ctx.inWord(0);
            if (s.active)
                return ctx.fail(kWinBusy);
            if (!realizable(rate, s.tseg1, s.tseg2, s.sjw, s.sam == 0 ? 1 : s.sam, *ctx.device))
                return ctx.fail(kWinInvalidParameter);
            ctx.machine.setChannelBitRate(s.device, s.channel, rate);
            return true;
        }));
    r.push_back(channelRequest(
        0x80002010, "set chip parameters", 24, [](RequestContext& ctx, ChannelState& s) {
            if (!needInit(ctx, s))
                return false;
            if (s.active)
                return ctx.fail(kWinBusy);
            uint32_t rate = ctx.inWord(0), t1 = ctx.inWord(4), t2 = ctx.inWord(8),
                     sjw = ctx.inWord(12), sam = ctx.inWord(16);
            if (ctx.inWord(20) != 0 || !realizable(rate, t1, t2, sjw, sam, *ctx.device))
                return ctx.fail(kWinInvalidParameter);
            s.tseg1 = t1;
            s.tseg2 = t2;
            s.sjw = sjw;
            s.sam = sam;
            ctx.machine.setChannelBitRate(s.device, s.channel, rate);
            return true;
        }));
    r.push_back(channelRequest(0x80002014, "get chip parameters", 24,
                               [](RequestContext& ctx, ChannelState& s) {
                                   std::memset(ctx.out, 0, 24);
                                   ctx.putWord(0, ctx.machine.channelBitRate(s.device, s.channel));
                                   ctx.putWord(4, s.tseg1);
                                   ctx.putWord(8, s.tseg2);
                                   ctx.putWord(12, s.sjw);
                                   ctx.putWord(16, s.sam);
                                   return true;
                               }));
    r.push_back(channelRequest(0x800020E4, "set FD chip parameters", 24,
                               [](RequestContext& ctx, ChannelState& s) {
                                   if (!ctx.device->canFd)
                                       return ctx.fail(kWinInvalidFunction);
                                   if (!needInit(ctx, s))
                                       return false;
                                   uint32_t rate = ctx.inWord(0);
                                   if (rate < 100000 || rate > ctx.device->maxBitRate)
                                       return ctx.fail(kWinInvalidParameter);
                                   for (uint32_t i = 0; i < 4; ++i)
                                       s.fd[i] = ctx.inWord(4 * i);
                                   return true;
                               }));
    r.push_back(channelRequest(0x800020E8, "get FD chip parameters", 24,
                               [](RequestContext& ctx, ChannelState& s) {
                                   if (!ctx.device->canFd)
                                       return ctx.fail(kWinInvalidFunction);
                                   std::memset(ctx.out, 0, 24);
                                   for (uint32_t i = 0; i < 4; ++i)
                                       ctx.putWord(4 * i, s.fd[i]);
                                   return true;
                               }));
    r.push_back(channelRequest(0x800020F8, "set bus parameters in time quanta", 56,
                               [](RequestContext& ctx, ChannelState& s) {
                                   if (!needInit(ctx, s))
                                       return false;
                                   std::memcpy(s.busParamsTq, ctx.in.data(), 56);
                                   return true;
                               }));
    r.push_back(channelRequest(0x800020FC, "get bus parameters in time quanta", 56,
                               [](RequestContext& ctx, ChannelState& s) {
                                   std::memcpy(ctx.out, s.busParamsTq, 56);
                                   return true;
                               }));
    r.push_back(channelRequest(0x800020EC, "secondary sample point", 8,
                               [](RequestContext& ctx, ChannelState& s) {
                                   if (!ctx.device->canFd)
                                       return ctx.fail(kWinInvalidFunction);
                                   if (ctx.inWord(4) == 0)
                                       s.secondarySamplePoint = ctx.inWord(0);
                                   ctx.putWord(0, s.secondarySamplePoint);
                                   return true;
                               }));
    r.push_back(
        channelRequest(0x80002084, "set notification", 8, [](RequestContext& ctx, ChannelState& s) {
            Queue& q = ensureQueue(ctx.handle, s);
            q.notifyEvent = ctx.inWord(0);
            q.notifyLevel = ctx.inWord(4);
            notify(s);
            return true;
        }));
    r.push_back(channelRequest(0x80002804, "set extended notification", 24,
                               [](RequestContext& ctx, ChannelState& s) {
                                   for (uint32_t i = 0; i < 6; ++i)
                                       s.extNotify[i] = ctx.inWord(4 * i);
                                   return true;
                               }));
    r.push_back(
        channelRequest(0x800028E4, "set exit event", 32, [](RequestContext& ctx, ChannelState& s) {
            s.exitEvent = ctx.inWord(0) | uint64_t(ctx.inWord(4)) << 32;
            return true;
        }));
    r.push_back(
        channelRequest(0x80002058, "set timer rate", 4, [](RequestContext& ctx, ChannelState& s) {
            s.timerMs = ctx.inWord(0);
            s.nextTimerUs = 0;
            ctx.machine.kick();
            return true;
        }));
    r.push_back(channelRequest(0x80002070, "set receive queue size", 4,
                               [](RequestContext& ctx, ChannelState& s) {
                                   uint32_t n = ctx.inWord(0);
                                   if (n < 1 || n > kMaxQueueEvents)
                                       return ctx.fail(kWinInvalidParameter);
                                   if (s.queue && (s.queue->mapped || !s.ownsQueue))
                                       return ctx.fail(kWinBusy);
                                   ensureQueue(ctx.handle, s, n);
                                   return true;
                               }));
    r.push_back(channelRequest(0x80002090, "set channel index", 4,
                               [](RequestContext& ctx, ChannelState& s) {
                                   uint32_t i = ctx.inWord(0);
                                   if (i > 63)
                                       return ctx.fail(kWinInvalidParameter);
                                   s.channelIndex = i;
                                   return true;
                               }));
    r.push_back(channelRequest(0x80002048, "activate", 0, [](RequestContext& ctx, ChannelState& s) {
        ensureQueue(ctx.handle, s);
        if (!s.active) {
            s.active = true;
            s.cursor = ctx.machine.busHead(s.bus);
            std::fill(std::begin(s.counters), std::end(s.counters), 0);
            s.nextTimerUs = 0;
        }
        return true;
    }));
    r.push_back(
        channelRequest(0x8000204C, "deactivate", 0, [](RequestContext& ctx, ChannelState& s) {
            if (s.active) {
                Channels::pump(ctx.machine, s);
                s.active = false;
                // The controller leaves the bus.
                chipState(ctx.machine, s, kBusOff);
            }
            return true;
        }));
    r.push_back(channelRequest(0x8000202C, "request statistic", 0,
                               [](RequestContext& ctx, ChannelState& s) {
                                   ensureQueue(ctx.handle, s);
                                   Channels::pump(ctx.machine, s);
                                   uint64_t now = Machine::nowUs();
                                   Event std = header(ctx.machine, s, kTagStatStd, now);
                                   putWord(std.bytes, 8, s.counters[0]);
                                   putWord(std.bytes, 12, s.counters[1]);
                                   putWord(std.bytes, 16, s.counters[2]);
                                   Event ext = header(ctx.machine, s, kTagStatExt, now);
                                   putWord(ext.bytes, 8, s.counters[3]);
                                   putWord(ext.bytes, 12, s.counters[4]);
                                   putWord(ext.bytes, 16, s.counters[5]);
                                   pushEvent(s, std);
                                   pushEvent(s, ext);
                                   return true;
                               }));
    r.push_back(channelRequest(0x80002038, "request chip state", 0,
                               [](RequestContext& ctx, ChannelState& s) {
                                   ensureQueue(ctx.handle, s);
                                   bool off = ctx.machine.busOff(s.device, s.channel);
                                   chipState(ctx.machine, s, off ? kBusOff : kBusActive);
                                   return true;
                               }));
    r.push_back(
        channelRequest(0x8000203C, "reset clock", 0, [](RequestContext& ctx, ChannelState& s) {
            s.clockOffsetUs =
                -static_cast<int64_t>(ctx.machine.deviceClockUs(s.device, Machine::nowUs()));
            return true;
        }));
    r.push_back(
        channelRequest(0x800020D8, "read clock", 44, [](RequestContext& ctx, ChannelState& s) {
            std::memset(ctx.out, 0, 44);
            ctx.putWord(0, stamp(ctx.machine, s, Machine::nowUs()));
            return true;
        }));
    r.push_back(
        channelRequest(0x80002040, "get clock offset", 8, [](RequestContext& ctx, ChannelState& s) {
            auto v = static_cast<uint64_t>(s.clockOffsetUs);
            ctx.putWord(0, static_cast<uint32_t>(v));
            ctx.putWord(4, static_cast<uint32_t>(v >> 32));
            return true;
        }));
    r.push_back(
        channelRequest(0x80002044, "set clock offset", 8, [](RequestContext& ctx, ChannelState& s) {
            uint64_t v = ctx.inWord(0) | uint64_t(ctx.inWord(4)) << 32;
            s.clockOffsetUs = static_cast<int64_t>(v);
            return true;
        }));
    r.push_back(channelRequest(0x8000207C, "receive queue level", 4,
                               [](RequestContext& ctx, ChannelState& s) {
                                   Queue& q = ensureQueue(ctx.handle, s);
                                   Channels::pump(ctx.machine, s);
                                   ctx.putWord(0, q.level());
                                   return true;
                               }));
    r.push_back(channelRequest(0x80002074, "flush receive queue", 0,
                               [](RequestContext& ctx, ChannelState& s) {
                                   Channels::pump(ctx.machine, s);
                                   ensureQueue(ctx.handle, s).flush();
                                   return true;
                               }));
    r.push_back(channelRequest(0x80002078, "flush transmit queue", 0,
                               [](RequestContext&, ChannelState&) { return true; }));
    r.push_back(
        channelRequest(0x80002018, "set acceptance", 8, [](RequestContext& ctx, ChannelState& s) {
            uint32_t code = ctx.inWord(0), mask = ctx.inWord(4);
            if ((code | mask) & kExtendedBit) {
                s.extCode = code & 0x7FFFFFFFu;
                s.extMask = mask & 0x7FFFFFFFu;
            } else {
                for (uint32_t id = 0; id < 2048; ++id)
                    s.standard[id] = ((id ^ code) & mask) == 0;
            }
            return true;
        }));
    r.push_back(channelRequest(0x8000201C, "reset standard acceptance", 0,
                               [](RequestContext&, ChannelState& s) {
                                   std::fill(s.standard.begin(), s.standard.end(), true);
                                   return true;
                               }));
    r.push_back(channelRequest(0x80002020, "reset extended acceptance", 0,
                               [](RequestContext&, ChannelState& s) {
                                   s.extCode = s.extMask = 0;
                                   return true;
                               }));
    for (uint32_t code : {0x800020D4u, 0x800020CCu}) {
        r.push_back(channelRequest(code,
                                   code == 0x800020D4u ? "add filter range" : "remove filter range",
                                   8, [code](RequestContext& ctx, ChannelState& s) {
                                       uint32_t first = ctx.inWord(0), last = ctx.inWord(4);
                                       if (first > last || last > 0x7FF)
                                           return ctx.fail(kWinInvalidParameter);
                                       for (uint32_t id = first; id <= last; ++id)
                                           s.standard[id] = code == 0x800020D4u;
                                       return true;
                                   }));
    }
    r.push_back(
        channelRequest(0x800020BC, "set output mode", 4, [](RequestContext& ctx, ChannelState& s) {
            if (!needInit(ctx, s))
                return false;
            uint32_t mode = ctx.inWord(0);
            if (mode > 1)
                return ctx.fail(kWinInvalidParameter);
            s.silent = mode == 1;
            return true;
        }));
    r.push_back(channelRequest(0x80002050, "set transceiver mode", 12,
                               [](RequestContext& ctx, ChannelState& s) {
                                   if (ctx.inWord(0) != 0)
                                       return ctx.fail(kWinInvalidParameter);
                                   s.transceiverMode[0] = ctx.inWord(4);
                                   s.transceiverMode[1] = ctx.inWord(8);
                                   return true;
                               }));
    r.push_back(channelRequest(0x80002054, "get transceiver mode", 12,
                               [](RequestContext& ctx, ChannelState& s) {
                                   ctx.putWord(0, 0);
                                   ctx.putWord(4, s.transceiverMode[0]);
                                   ctx.putWord(8, s.transceiverMode[1]);
                                   return true;
                               }));
    r.push_back(channelRequest(0x800020A4, "transceiver information", 32,
                               [](RequestContext& ctx, ChannelState& s) {
                                   std::memset(ctx.out, 0, 32);
                                   ctx.putWord(0, ctx.device->channels[s.channel].transceiverType);
                                   ctx.putWord(4, 0x20); // powered
                                   return true;
                               }));
    r.push_back(
        channelRequest(0x800020A8, "lock queue", 0, [](RequestContext& ctx, ChannelState& s) {
            ensureQueue(ctx.handle, s).locked = true;
            return true;
        }));
    r.push_back(
        channelRequest(0x800020AC, "unlock queue", 0, [](RequestContext& ctx, ChannelState& s) {
            ensureQueue(ctx.handle, s).locked = false;
            ctx.machine.kick();
            return true;
        }));
    r.push_back(
        channelRequest(0x800020B0, "set channel mode", 8, [](RequestContext& ctx, ChannelState& s) {
            s.txConfirm = ctx.inWord(0);
            s.txRequest = ctx.inWord(4);
            return true;
        }));
    r.push_back(
        channelRequest(0x800020B4, "get channel mode", 8, [](RequestContext& ctx, ChannelState& s) {
            ctx.putWord(0, s.txConfirm);
            ctx.putWord(4, s.txRequest);
            return true;
        }));
    r.push_back(
        channelRequest(0x800020C4, "set receive mode", 8, [](RequestContext& ctx, ChannelState& s) {
            s.receiveMode[0] = ctx.inWord(0);
            s.receiveMode[1] = ctx.inWord(4);
            return true;
        }));
    r.push_back(channelRequest(
        0x80002094, "set application name", 65, [](RequestContext& ctx, ChannelState& s) {
            if (ctx.in[64] != 0)
                return ctx.fail(kWinInvalidParameter);
            std::string name(ctx.in.data(), strnlen(ctx.in.data(), 64));
            releaseName(ctx.machine, s);
            if (name.empty())
                return true;
            // A name is one application's on a channel, in every process.
            std::string key =
                "appname " + channelPathBase(*ctx.device, s.channel) + " " + lower(name);
            uint32_t error = 0;
            int entry = ctx.machine.registerOpen(key, 0, 3, true, &error);
            if (entry < 0)
                return ctx.fail(kWinAlreadyExists);
            s.appEntry = entry;
            s.appName = name;
            return true;
        }));
    // Object buffers.
    auto objbufIndex = [](RequestContext& ctx, ChannelState& s) -> ObjectBuffer* {
        uint32_t i = ctx.inWord(0);
        if (i >= 32 || !s.objbufs[i].allocated) {
            ctx.fail(kWinInvalidParameter);
            return nullptr;
        }
        return &s.objbufs[i];
    };
    r.push_back(channelRequest(0x80002818, "free all object buffers", 0,
                               [](RequestContext&, ChannelState& s) {
                                   for (ObjectBuffer& b : s.objbufs)
                                       b = ObjectBuffer{};
                                   return true;
                               }));
    r.push_back(channelRequest(0x8000281C, "allocate object buffer", 88,
                               [](RequestContext& ctx, ChannelState& s) {
                                   for (uint32_t i = 0; i < 32; ++i) {
                                       if (!s.objbufs[i].allocated) {
                                           s.objbufs[i].allocated = true;
                                           std::memset(ctx.out, 0, 88);
                                           ctx.putWord(0, i);
                                           return true;
                                       }
                                   }
                                   return ctx.fail(kWinNotEnoughMemory);
                               }));
    r.push_back(channelRequest(0x80002820, "free object buffer", 88,
                               [objbufIndex](RequestContext& ctx, ChannelState& s) {
                                   ObjectBuffer* b = objbufIndex(ctx, s);
                                   if (!b)
                                       return false;
                                   *b = ObjectBuffer{};
                                   return true;
                               }));
    for (auto [code, name] : {std::pair{0x80002828u, "object buffer filter"},
                              std::pair{0x8000282Cu, "object buffer flags"},
                              std::pair{0x80002830u, "enable object buffer"},
                              std::pair{0x80002834u, "disable object buffer"},
                              std::pair{0x80002858u, "object buffer period"},
                              std::pair{0x8000285Cu, "object buffer burst"},
                              std::pair{0x80002888u, "object buffer message count"}}) {
        r.push_back(
            channelRequest(code, name, 88, [objbufIndex](RequestContext& ctx, ChannelState& s) {
                return objbufIndex(ctx, s) != nullptr;
            }));
    }
    r.push_back(channelRequest(0x80002920, "write object buffer", 256,
                               [objbufIndex](RequestContext& ctx, ChannelState& s) {
                                   ObjectBuffer* b = objbufIndex(ctx, s);
                                   if (!b)
                                       return false;
                                   std::memcpy(b->words, ctx.in.data() + 16, 64);
                                   return true;
                               }));
    // The receive queue shared by a port's channels.
    auto tokenSize = static_cast<uint32_t>(sizeof(void*));
    r.push_back(channelRequest(0x80002068, "get receive queue", tokenSize,
                               [tokenSize](RequestContext& ctx, ChannelState& s) {
                                   Queue& q = ensureQueue(ctx.handle, s);
                                   std::memset(ctx.out, 0, tokenSize);
                                   ctx.putWord(0, q.id);
                                   return true;
                               }));
    r.push_back(channelRequest(0x8000206C, "reuse receive queue", tokenSize,
                               [](RequestContext& ctx, ChannelState& s) {
                                   auto q = Channels::get().queueById(ctx.inWord(0));
                                   if (!q || q == s.queue)
                                       return ctx.fail(kWinInvalidParameter);
                                   if (s.queue && s.ownsQueue)
                                       s.queue->ring = nullptr;
                                   s.queue = q;
                                   s.ownsQueue = false;
                                   return true;
                               }));
    r.push_back(channelRequest(0x80002060, "map receive queue", 4,
                               [](RequestContext& ctx, ChannelState& s) {
                                   Queue& q = ensureQueue(ctx.handle, s);
                                   if (!s.ownsQueue)
                                       return ctx.fail(kWinInvalidParameter);
                                   q.mapped = true;
                                   ctx.putWord(0, q.token);
                                   return true;
                               }));
}

void addInfoRequests(std::vector<RequestSpec>& r) {
    r.push_back(spec(0x800020B8, "driver information", 81, kPathInfo, [](RequestContext& ctx) {
        const Hardware& hw = ctx.machine.hardware();
        std::memset(ctx.out, 0, 81);
        ctx.putText(0,
                    zplat::cformat("%s driver %u.%u.%u", ctx.device->driver.c_str(),
                                   hw.driverVersion[0], hw.driverVersion[1], hw.driverVersion[2]),
                    81);
        return true;
    }));
    r.push_back(spec(0x800020DC, "debug texts", 10000, kPathInfo, [](RequestContext& ctx) {
        std::memset(ctx.out, 0, 10000);
        ctx.putText(0, zplat::cformat("%s: no debug messages\n", ctx.device->driver.c_str()),
                    10000);
        return true;
    }));
    r.push_back(
        spec(0x800020E0, "signal card", 0, kPathInfo, [](RequestContext&) { return true; }));
    r.push_back(spec(0x80002098, "application record", 92, kPathInfo, [](RequestContext& ctx) {
        // The application names set on this card's channels by this process.
        std::vector<std::shared_ptr<ChannelState>> named;
        for (const auto& s : Channels::get().all()) {
            if (s->device == static_cast<size_t>(ctx.handle.device) && !s->appName.empty())
                named.push_back(s);
        }
        uint32_t index = ctx.inWord(0);
        if (index >= named.size())
            return ctx.fail(kWinNoMoreItems);
        const ChannelState& s = *named[index];
        std::memset(ctx.out, 0, 92);
        ctx.putWord(0, index);
        ctx.putText(4, s.appName, 68);
        ctx.putWord(72, s.channel);
        ctx.putWord(76, ctx.device->hwType);
        ctx.putWord(80, ctx.device->card);
        ctx.putWord(84, 0);
        ctx.putWord(88, s.channelIndex);
        return true;
    }));
}

// The further device services.
void addDeviceServices(std::vector<RequestSpec>& r) {
    r.push_back(
        channelRequest(0x8000291C, "device texts", 128, [](RequestContext& ctx, ChannelState&) {
            std::memset(ctx.out, 0, 128);
            ctx.putText(0, ctx.device->product, 32);
            ctx.putText(32, ctx.device->cardText, 32);
            ctx.putText(64, ctx.device->identityText, 64);
            return true;
        }));
    r.push_back(
        channelRequest(0x800020C0, "status word", 4, [](RequestContext& ctx, ChannelState& s) {
            ctx.putWord(0, ctx.machine.busOff(s.device, s.channel) ? 1 : 0);
            return true;
        }));
    r.push_back(
        channelRequest(0x80002914, "open mode", 48, [](RequestContext& ctx, ChannelState& s) {
            uint32_t mode = ctx.inWord(0), op = ctx.inWord(4);
            std::memset(ctx.out, 0, 48);
            if (op == 1) {
                bool fd = mode != 0;
                ctx.putWord(0, mode);
                ctx.putWord(12, fd && !ctx.device->canFd ? 1 : 0);
                if (!fd || ctx.device->canFd)
                    s.openMode = mode;
            } else if (op == 2) {
                ctx.putWord(0, s.openMode);
            } else {
                return ctx.fail(kWinInvalidParameter);
            }
            return true;
        }));
    r.push_back(
        channelRequest(0x80002868, "throttle", 40, [](RequestContext& ctx, ChannelState& s) {
            uint32_t mode = ctx.inWord(4);
            if (mode > 2)
                return ctx.fail(kWinInvalidParameter);
            if (mode == 0)
                s.words[6] = ctx.inWord(0);
            std::memset(ctx.out, 0, 40);
            ctx.putWord(0, s.words[6]);
            return true;
        }));
    r.push_back(wordRequest(0x80002864, "word 2864", 4, 0, false));
    r.push_back(wordRequest(0x800028F8, "word 28f8", 32, 1, false));
    r.push_back(
        channelRequest(0x8000286C, "words 286c", 40, [](RequestContext& ctx, ChannelState& s) {
            s.words[2] = ctx.inWord(0);
            s.words[3] = ctx.inWord(4);
            return true;
        }));
    r.push_back(wordRequest(0x80002870, "word 2870", 4, 2, true));
    r.push_back(wordRequest(0x80002874, "word 2874", 4, 3, true));
    r.push_back(channelRequest(0x80002954, "request 2954", 28,
                               [](RequestContext&, ChannelState&) { return true; }));
    r.push_back(
        channelRequest(0x800028BC, "script control", 28, [](RequestContext& ctx, ChannelState& s) {
            uint32_t slot = ctx.inWord(0), sub = ctx.inWord(4);
            const DeviceDesc& d = *ctx.device;
            auto status = [&](int32_t v) {
                ctx.putWord(12, static_cast<uint32_t>(v));
                return true;
            };
            if (d.scriptSlots == 0)
                return status(20);
            if (slot >= d.scriptSlots)
                return status(23);
            DeviceStore store = ctx.store();
            DeviceState state = store.load();
            SlotState& st = state.slots[slot];
            switch (sub) {
            case 6:
                ctx.putWord(16, st.status == SlotStatus::Empty     ? 0u
                                : st.status == SlotStatus::Running ? 3u
                                                                   : 1u);
                return status(0);
            case 7:
                if (st.status == SlotStatus::Running)
                    return status(8);
                s.scriptSlot = static_cast<int>(slot);
                s.scriptUpload.clear();
                return status(0);
            case 8: {
                if (s.scriptSlot != static_cast<int>(slot))
                    return status(5);
                uint32_t n = static_cast<uint8_t>(ctx.in[16]);
                if (n > 11)
                    return status(23);
                s.scriptUpload.append(ctx.in.data() + 17, n);
                if (s.scriptUpload.size() > d.scriptBytes)
                    return status(4);
                return status(0);
            }
            case 9: {
                if (s.scriptSlot != static_cast<int>(slot))
                    return status(5);
                s.scriptSlot = -1;
                if (!zplat::makeDirectories(store.folder()) ||
                    !zplat::writeFileAtomic(store.slotPath(slot), s.scriptUpload))
                    return status(1);
                st.status = SlotStatus::Loaded;
                st.source = "remote";
                st.bytes = static_cast<uint32_t>(s.scriptUpload.size());
                store.save(state);
                return status(0);
            }
            default:
                return status(0);
            }
        }));
    r.push_back(channelRequest(0x800028C0, "script environment variable request", 44,
                               [](RequestContext& ctx, ChannelState&) {
                                   ctx.putWord(40, 0);
                                   return true;
                               }));
    r.push_back(channelRequest(
        0x800028C4, "set environment variable", 4108, [](RequestContext& ctx, ChannelState&) {
            DeviceStore store = ctx.store();
            DeviceState state = store.load();
            uint32_t index = ctx.inWord(0), length = ctx.inWord(4100);
            if (index >= state.envvars.size() || length > 4096) {
                ctx.putWord(4104, 3);
                return true;
            }
            Envvar& v = state.envvars[index];
            v.value.assign(v.size, 0);
            std::memcpy(v.value.data(), ctx.in.data() + 4, std::min<uint32_t>(length, v.size));
            store.save(state);
            ctx.machine.noteEnvvarChange(static_cast<size_t>(ctx.handle.device));
            ctx.putWord(4104, 0);
            return true;
        }));
    r.push_back(channelRequest(
        0x800028C8, "get environment variable", 4112, [](RequestContext& ctx, ChannelState&) {
            DeviceState state = ctx.store().load();
            uint32_t index = ctx.inWord(0);
            if (index >= state.envvars.size()) {
                ctx.putWord(4108, 3);
                return true;
            }
            const Envvar& v = state.envvars[index];
            std::memset(ctx.out + 4, 0, 4096);
            std::memcpy(ctx.out + 4, v.value.data(), std::min<size_t>(v.value.size(), 4096));
            ctx.putWord(4108, 0);
            return true;
        }));
    r.push_back(
        channelRequest(0x800028FC, "count files", 32, [](RequestContext& ctx, ChannelState&) {
            if (ctx.device->fileStoreBytes == 0)
                return ctx.fail(kWinInvalidFunction);
            std::memset(ctx.out, 0, 32);
            ctx.putWord(4, static_cast<uint32_t>(ctx.store().listFiles().size()));
            return true;
        }));
    r.push_back(channelRequest(0x80002900, "file name", 32, [](RequestContext& ctx, ChannelState&) {
        if (ctx.device->fileStoreBytes == 0)
            return ctx.fail(kWinInvalidFunction);
        auto files = ctx.store().listFiles();
        uint32_t index = ctx.inWord(0) & 0xFFFF;
        if (index >= files.size())
            return ctx.fail(kWinInvalidParameter);
        std::memset(ctx.out, 0, 32);
        ctx.putText(16, files[index], 13);
        return true;
    }));
    r.push_back(
        channelRequest(0x800028D8, "set device mode", 32, [](RequestContext& ctx, ChannelState&) {
            if (!ctx.device->hasModes)
                return ctx.fail(kWinInvalidFunction);
            DeviceStore store = ctx.store();
            DeviceState state = store.load();
            state.mode = ctx.inWord(0);
            return store.save(state) || ctx.fail(kWinGenFailure);
        }));
    r.push_back(
        channelRequest(0x800028DC, "get device mode", 32, [](RequestContext& ctx, ChannelState&) {
            if (!ctx.device->hasModes)
                return ctx.fail(kWinInvalidFunction);
            std::memset(ctx.out, 0, 32);
            ctx.putWord(0, ctx.store().load().mode);
            return true;
        }));
    r.push_back(channelRequest(0x800028D0, "message subscription", 24,
                               [](RequestContext&, ChannelState&) { return true; }));
    r.push_back(
        channelRequest(0x800028E0, "transmit echo", 16, [](RequestContext& ctx, ChannelState& s) {
            s.txEcho = ctx.inWord(0);
            return true;
        }));
    r.push_back(
        channelRequest(0x800028EC, "channel quality", 32, [](RequestContext& ctx, ChannelState&) {
            std::memset(ctx.out, 0, 32);
            ctx.putWord(4, 100); // a wired device: full quality
            ctx.putWord(8, 1);   // bus type
            ctx.putWord(28, 0x02 | 0x04);
            return true;
        }));
    r.push_back(
        channelRequest(0x800028E8, "device name", 32, [](RequestContext& ctx, ChannelState&) {
            std::memset(ctx.out, 0, 32);
            ctx.putText(0, ctx.device->product, 32);
            return true;
        }));
    r.push_back(channelRequest(0x800028F0, "ping", 8, [](RequestContext& ctx, ChannelState&) {
        ctx.putWord(0, 0);
        ctx.putWord(4, 0);
        return true;
    }));
    r.push_back(
        channelRequest(0x800028F4, "latest ping", 8, [](RequestContext& ctx, ChannelState&) {
            ctx.putWord(0, 0);
            ctx.putWord(4, 0);
            return true;
        }));
    r.push_back(channelRequest(0x8000290C, "trigger reference list", 256,
                               [](RequestContext& ctx, ChannelState&) {
                                   std::memset(ctx.out, 0, 256);
                                   return true;
                               }));
    r.push_back(channelRequest(0x80002910, "transmit interval", 16,
                               [](RequestContext& ctx, ChannelState& s) {
                                   s.words[4] = ctx.inWord(0);
                                   ctx.putWord(0, s.words[4]);
                                   return true;
                               }));
    r.push_back(
        channelRequest(0x800028CC, "user parameter", 144, [](RequestContext& ctx, ChannelState&) {
            if (ctx.inWord(12) > 8) {
                ctx.putWord(8, 4);
                return true;
            }
            ctx.putWord(8, 0);
            std::memset(ctx.out + 16, 0, 8);
            return true;
        }));
    r.push_back(channelRequest(
        0x80002924, "customer channel name", 72, [](RequestContext& ctx, ChannelState&) {
            uint32_t channel = ctx.inWord(4);
            const DeviceDesc& d = *ctx.device;
            std::memset(ctx.out, 0, 72);
            if (channel >= d.channels.size()) {
                ctx.putWord(0, 1);
                return true;
            }
            DeviceState state = ctx.store().load();
            std::string name = channel < state.userNames.size() && !state.userNames[channel].empty()
                                   ? state.userNames[channel]
                                   : d.channels[channel].userName;
            ctx.putWord(4, channel);
            ctx.putText(8, name, 64);
            return true;
        }));
    r.push_back(channelRequest(0x80002928, "miscellaneous information", 128,
                               [](RequestContext& ctx, ChannelState&) {
                                   std::memset(ctx.out, 0, 128);
                                   return true;
                               }));
    r.push_back(channelRequest(
        0x800028A8, "device information", 128, [](RequestContext& ctx, ChannelState&) {
            // Word 0 sub-command, 1 item or kind, 2 reply size, 3 answer, 4 part;
            // the reply from 16.
            uint32_t sub = ctx.inWord(0), item = ctx.inWord(4), part = ctx.inWord(16);
            std::memset(ctx.out + 12, 0, 128 - 12);
            if (ctx.inWord(8) != 32)
                return ctx.fail(kWinInvalidParameter);
            if (sub == 20 && item == 1) {
                ctx.putWord(16, 1);
                ctx.putWord(20, ctx.device->hwType);
            } else if (sub == 22 && item >= 1 && item <= 3) {
                std::string text = deviceInfoText(*ctx.device, item);
                size_t from = size_t(part) * 24;
                size_t n = from < text.size() ? std::min<size_t>(24, text.size() - from) : 0;
                ctx.putWord(16, static_cast<uint32_t>(n));
                ctx.putWord(20, from + n < text.size() ? 1 : 0);
                std::memcpy(ctx.out + 24, text.data() + std::min(from, text.size()), n);
            } else {
                ctx.putWord(12, 15);
            }
            return true;
        }));
    RequestSpec description =
        spec(0x80002850, "device description", 0, kPathChannel, [](RequestContext& ctx) {
            std::string text = ctx.device->product;
            std::memset(ctx.out, 0, ctx.outSize);
            for (size_t i = 0; i < text.size() && 2 * i + 2 < ctx.outSize; ++i)
                ctx.out[2 * i] = static_cast<uint8_t>(text[i]);
            return true;
        });
    description.sizesOk = [](uint32_t in, uint32_t out) {
        return in == out && out >= 4 && out <= 4096 && out % 2 == 0;
    };
    r.push_back(description);
    r.push_back(
        channelRequest(0x800020F0, "clock frequency", 20, [](RequestContext& ctx, ChannelState&) {
            const uint32_t mhz = ctx.device->canFd ? 80 : 8;
            for (uint32_t i = 0; i < 5; ++i)
                ctx.putWord(4 * i, i == 0 ? mhz : 0);
            return true;
        }));
    r.push_back(channelRequest(
        0x800020F4, "bus parameter limits", 20, [](RequestContext& ctx, ChannelState&) {
            const uint32_t limits[5] = {64, 16, 8, 4, ctx.device->maxBitRate};
            for (uint32_t i = 0; i < 5; ++i)
                ctx.putWord(4 * i, limits[i]);
            return true;
        }));
    r.push_back(
        channelRequest(0x8000294C, "configuration", 36, [](RequestContext& ctx, ChannelState& s) {
            // Items 1 to 32, each 20 bytes; items that set store, others read.
            static const std::set<uint32_t> sets = {3, 11, 13, 16, 22, 27};
            uint32_t item = ctx.inWord(0);
            if (item < 1 || item > 32) {
                ctx.putWord(4, static_cast<uint32_t>(-3));
                return true;
            }
            static std::map<std::pair<size_t, uint32_t>, std::string> items;
            // A set item's value reads back through its get item (11 -> 10 ...).
            uint32_t key = sets.count(item) ? item - 1 : item;
            auto& value = items[{s.device, key}];
            value.resize(20, '\0');
            if (sets.count(item))
                value.assign(ctx.in.data() + 16, 20);
            else
                std::memcpy(ctx.out + 16, value.data(), 20);
            ctx.putWord(4, 0);
            return true;
        }));
}

bool readEvent(TransferContext& ctx) {
    if (ctx.size != kEventBytes)
        return ctx.fail(kWinInvalidParameter);
    auto& data = ctx.handle.dataFor<ChannelData>(kFamily);
    if (!data.state) {
        ctx.bytes = 0;
        return true;
    }
    ChannelState& s = *data.state;
    Channels::pump(ctx.machine, s);
    ctx.bytes = s.queue && s.queue->pop(ctx.buffer) ? kEventBytes : 0;
    return true;
}

bool writeEvent(TransferContext& ctx) {
    if (ctx.size != kEventBytes)
        return ctx.fail(kWinInvalidParameter);
    Machine& m = ctx.machine;
    ChannelState& s = *makeState(m, ctx.handle);
    const uint8_t* e = ctx.buffer;
    uint32_t id = word(e, 8);
    uint8_t flags = e[12], dlc = e[13];
    bool extended = (id & kExtendedBit) != 0;
    uint32_t raw = id & ~kExtendedBit;
    if (e[0] != kTagTx || dlc > 8 || raw > (extended ? 0x1FFFFFFFu : 0x7FFu))
        return ctx.fail(kWinInvalidParameter);
    if (!s.active || s.silent)
        return ctx.fail(kWinNotReady);
    if (m.busOff(s.device, s.channel)) {
        ctx.bytes = 0; // the controller keeps it: the transmit queue fills
        return true;
    }
    Frame f;
    f.id = raw;
    f.flags = (extended ? kFrameExtended : 0) | ((flags & kMsgRemote) ? kFrameRemote : 0) |
              ((flags & kMsgError) ? kFrameErrorFrame : 0);
    if (!(flags & (kMsgRemote | kMsgError)))
        f.setData(e + 14, dlc);
    f.dlc = dlc;
    f.bitRate = m.channelBitRate(s.device, s.channel);
    f.sender = s.endpoint;
    if (s.txRequest) {
        Event rq = header(m, s, kTagRx, Machine::nowUs());
        putWord(rq.bytes, 8, id);
        rq.bytes[12] = static_cast<uint8_t>(kMsgTxrq | (flags & kMsgRemote));
        rq.bytes[13] = dlc;
        std::memcpy(rq.bytes + 14, e + 14, 8);
        pushEvent(s, rq);
    }
    m.writeFrame(s.bus, f);
    Channels::pump(m, s);
    ctx.bytes = kEventBytes;
    return true;
}

void closeChannel(Machine& m, OpenHandle& h) {
    auto& data = h.dataFor<ChannelData>(kFamily);
    if (!data.state)
        return;
    ChannelState& s = *data.state;
    releaseName(m, s);
    if (s.queue && s.ownsQueue)
        s.queue->ring = nullptr; // the mapping goes with the handle
    s.active = false;
    Channels::get().remove(data.state);
    data.state.reset();
}

} // namespace

void registerChannelFamily(DriverRegistry& registry) {
    DriverFamily f;
    f.name = kFamily;
    f.drivers = {"zcany", "zcanyr", "zcanf", "zcanl", "zcanlr"};
    addChannelRequests(f.requests);
    addInfoRequests(f.requests);
    addDeviceServices(f.requests);
    f.transferPaths = kPathChannel;
    f.read = readEvent;
    f.write = writeEvent;
    f.onClose = closeChannel;
    registry.add(std::move(f));
}

} // namespace zsim
