// The legacy kernel device "\\.\V_CAN": the older driver that keeps ports
// itself. Every operation of its clients is one I/O control request
// 0x08nn2000 (request number nn) on the one device; the driver groups the
// channels a port asks for, maps a receive ring of its own layout into the
// caller (uint16 mask, write index, read index, reserved, then 22-byte event
// slots from offset 8) and keeps a status per port that the state request
// reports.
//
// The driver serves every channel of the hardware description, in description
// order (channel index 0 for the first device's channel a), at most 32. Its
// ports belong to the device handle that opened them and close with it; init
// access to a channel is one port's at a time across all processes. Frames
// travel on the machine's virtual buses, so they meet the channel library's
// clients and the current drivers' channels on the same bus.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "zplat/cformat.h"
#include "zplat/sync.h"
#include "zsim/driver.h"
#include "zsim/machine.h"

#include "bytes.h"
#include "event_record.h"
#include "pumped_states.h"

namespace zsim {

namespace {

constexpr const char* kFamily = "legacy";

constexpr uint32_t kPorts = 32;
constexpr uint32_t kChannels = 32;

// Error numbers beyond driver.h's.
constexpr uint32_t kWinMoreData = 234;
constexpr uint32_t kWinIoPending = 997;

// Port statuses as the driver reports them (the ncd status codes).
constexpr uint16_t kStatusQueueFull = 11;
constexpr uint16_t kStatusWrongParameter = 101;
constexpr uint16_t kStatusInvalidAccess = 112;
constexpr uint16_t kStatusPortOffline = 113;
constexpr uint16_t kStatusHwNotReady = 120;

// The event record.
using namespace events;

// Ring layout.
constexpr uint32_t kRingMask = 0, kRingWrite = 2, kRingRead = 4, kRingSlots = 8;
constexpr uint32_t kDefaultRingSlots = 256;
constexpr uint32_t kMinRingSlots = 16;
constexpr uint32_t kMaxRingSlots = 32768;

// Request codes: CTL_CODE(0x0800 + n, 0x800, METHOD_BUFFERED, FILE_ANY_ACCESS).
constexpr uint32_t code(uint32_t n) {
    return 0x08002000u + (n << 16);
}

// A channel of the driver: a channel of the hardware description.
struct ChannelRef {
    size_t device = 0;
    uint32_t channel = 0;
};

std::vector<ChannelRef> channelsOf(const Hardware& hw) {
    std::vector<ChannelRef> list;
    for (size_t d = 0; d < hw.devices.size(); ++d) {
        for (uint32_t c = 0; c < hw.devices[d].channels.size() && list.size() < kChannels; ++c)
            list.push_back({d, c});
    }
    return list;
}

// One channel as a port sees it.
struct PortChannel {
    bool inPort = false;
    bool init = false;
    int initEntry = -1; // the open-table entry that holds init access
    bool active = false;
    bool silent = false;
    uint32_t txConfirm = 1, txRequest = 0; // first and second channel-mode word
    uint8_t transceiver[3] = {};           // type, line mode, resistor network
    uint32_t stdCode = 0, stdMask = 0, extCode = 0, extMask = 0;
    uint64_t endpoint = 0;
    uint32_t cursor = 0;
    bool lost = false;
    uint32_t counters[6] = {}; // std data, std remote, errors, ext data, ext remote, overruns
};

struct Port {
    bool open = false;
    std::string appName;
    uint32_t accessMask = 0;
    uint32_t initMask = 0;
    uint8_t* ring = nullptr; // a mapping of the device handle
    uint16_t mask = 0;
    bool overrun = false; // an event was lost: the next received message carries OVERRUN
    uint32_t notifyEvent = 0;
    uint32_t notifyLevel = 1;
    uint16_t status = 0;
    uint64_t clockBaseUs = 0;
    uint32_t timerRate = 0; // in 10 microseconds
    uint64_t nextTimerUs = 0;
    uint8_t receiveMode[2] = {};
    PortChannel channels[kChannels];

    uint32_t level() const {
        if (!ring)
            return 0;
        return static_cast<uint32_t>(ringLoad<uint16_t>(ring, kRingWrite) -
                                     ringLoad<uint16_t>(ring, kRingRead)) &
               mask;
    }
    bool push(Event e) {
        if (!ring)
            return false;
        if (level() == mask) {
            overrun = true;
            return false;
        }
        if (overrun && e.bytes[0] == kTagRx) {
            e.bytes[12] |= kMsgOverrun;
            overrun = false;
        }
        uint16_t w = ringLoad<uint16_t>(ring, kRingWrite);
        std::memcpy(ring + kRingSlots + kEventBytes * w, e.bytes, kEventBytes);
        ringStore<uint16_t>(ring, kRingWrite, static_cast<uint16_t>((w + 1) & mask));
        return true;
    }
    bool pop(uint8_t* out) {
        if (!ring || level() == 0)
            return false;
        uint16_t r = ringLoad<uint16_t>(ring, kRingRead);
        std::memcpy(out, ring + kRingSlots + kEventBytes * (r & mask), kEventBytes);
        ringStore<uint16_t>(ring, kRingRead, static_cast<uint16_t>((r + 1) & mask));
        return true;
    }
};

// Bit timing of a controller, kept by the driver of this process.
struct Timing {
    uint32_t tseg1 = 13, tseg2 = 2, sjw = 1, sam = 1;
};

// What one V_CAN handle holds.
struct LegacyState {
    Machine* machine = nullptr;
    Port ports[kPorts];
    Timing timing[kChannels];
    uint16_t debugLevel = 0;
    // Transceiver probes whose first step was sent, by card and channel.
    std::set<std::pair<uint32_t, uint32_t>> probing;
};

struct LegacyData : HandleData {
    std::shared_ptr<LegacyState> state;
};

void pump(Machine& m, LegacyState& s);

// Every legacy handle of this process; one listener per machine moves frames
// from the buses into the rings and sets the notification events.
class LegacyHandles : public PumpedStates<LegacyState> {
  public:
    static LegacyHandles& get() {
        static LegacyHandles* h = new LegacyHandles; // the watchers may poll until the end
        return *h;
    }

  private:
    LegacyHandles() : PumpedStates(&pump) {}
};

LegacyState& stateOf(RequestContext& ctx) {
    auto& data = ctx.handle.dataFor<LegacyData>(kFamily);
    if (!data.state) {
        data.state = std::make_shared<LegacyState>();
        data.state->machine = &ctx.machine;
        LegacyHandles::get().add(ctx.machine, data.state);
    }
    return *data.state;
}

// Driver time stamps count 10 microseconds from the port's clock base.
uint32_t stamp(const Port& p, uint64_t machineUs) {
    return static_cast<uint32_t>(machineUs > p.clockBaseUs ? (machineUs - p.clockBaseUs) / 10 : 0);
}

Event header(const Port& p, uint32_t port, uint32_t channel, uint8_t tag, uint64_t machineUs) {
    Event e;
    e.bytes[0] = tag;
    e.bytes[1] = static_cast<uint8_t>(channel);
    e.bytes[3] = static_cast<uint8_t>(port);
    putWord(e.bytes, 4, stamp(p, machineUs));
    return e;
}

void notify(Port& p) {
    if (p.notifyEvent && p.level() >= std::max<uint32_t>(p.notifyLevel, 1))
        zplat::Event::setByHandle(p.notifyEvent);
}

bool accepted(const PortChannel& c, const Frame& f) {
    if (f.flags & kFrameExtended)
        return ((f.id ^ c.extCode) & c.extMask & 0x1FFFFFFFu) == 0;
    return ((f.id ^ c.stdCode) & c.stdMask & 0x7FFu) == 0;
}

// Moves the frames a channel of a port hears into the port's ring.
bool pumpChannel(Machine& m, Port& p, uint32_t port, uint32_t index, PortChannel& c,
                 const ChannelRef& ref) {
    bool pushed = false;
    bool off = m.busOff(ref.device, ref.channel);
    uint32_t rate = m.channelBitRate(ref.device, ref.channel);
    uint32_t bus = m.channelBus(ref.device, ref.channel);
    Frame f;
    uint32_t lost = 0;
    while (m.readFrame(bus, c.cursor, &f, &lost)) {
        if (lost)
            c.lost = true;
        bool own = f.sender == c.endpoint;
        if (own) {
            if (!c.txConfirm)
                continue;
        } else if (off || (f.bitRate && f.bitRate != rate) || (f.flags & kFrameFd) ||
                   (!(f.flags & kFrameErrorFrame) && !accepted(c, f))) {
            continue;
        }
        Event e = header(p, port, index, kTagRx, f.timeUs);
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
        if (c.lost) {
            flags |= kMsgOverrun;
            ++c.counters[5];
            c.lost = false;
        }
        putWord(e.bytes, 8, id);
        e.bytes[12] = flags;
        e.bytes[13] = static_cast<uint8_t>(std::min<uint32_t>(f.dlc, 8));
        if (!(f.flags & (kFrameRemote | kFrameErrorFrame)))
            std::memcpy(e.bytes + 14, f.data, std::min<uint32_t>(f.dlc, 8));
        if (!own) {
            if (f.flags & kFrameErrorFrame)
                ++c.counters[2];
            else if (f.flags & kFrameExtended)
                ++c.counters[(f.flags & kFrameRemote) ? 4 : 3];
            else
                ++c.counters[(f.flags & kFrameRemote) ? 1 : 0];
        }
        pushed |= p.push(e);
    }
    return pushed;
}

void pumpPort(Machine& m, Port& p, uint32_t port, const std::vector<ChannelRef>& channels) {
    if (!p.open || !p.ring)
        return;
    bool pushed = false;
    for (uint32_t i = 0; i < channels.size(); ++i) {
        PortChannel& c = p.channels[i];
        if (c.inPort && c.active)
            pushed |= pumpChannel(m, p, port, i, c, channels[i]);
    }
    if (p.timerRate) {
        uint64_t now = Machine::nowUs();
        uint64_t period = uint64_t(p.timerRate) * 10;
        if (p.nextTimerUs == 0)
            p.nextTimerUs = now + period;
        if (now >= p.nextTimerUs) {
            pushed |= p.push(header(p, port, 0, kTagTimer, now));
            p.nextTimerUs += period;
            if (p.nextTimerUs < now)
                p.nextTimerUs = now + period;
        }
    }
    if (pushed)
        notify(p);
}

void pump(Machine& m, LegacyState& s) {
    std::vector<ChannelRef> channels = channelsOf(m.hardware());
    for (uint32_t i = 0; i < kPorts; ++i)
        pumpPort(m, s.ports[i], i, channels);
}

// The port a request names at offset 0; null (the request fails with an
// invalid handle) when it is not open.
Port* portOf(RequestContext& ctx, LegacyState& s) {
    uint32_t n = ctx.inWord(0);
    if (n >= kPorts || !s.ports[n].open) {
        ctx.fail(kWinInvalidHandle);
        return nullptr;
    }
    return &s.ports[n];
}

// A failure of a port request: the request fails with the Windows error and
// the port keeps the status for the state request.
bool failPort(RequestContext& ctx, Port& p, uint32_t error, uint16_t status) {
    p.status = status;
    return ctx.fail(error);
}

// What a request does to one channel of a port; error 0 for success.
struct Outcome {
    uint32_t error = 0;
    uint16_t status = 0;
};

// Runs op on the channels of the port that the mask selects; the last
// failing channel decides the request's failure and the port's status.
template <class Op> bool forMask(RequestContext& ctx, Port& p, uint32_t mask, Op op) {
    std::vector<ChannelRef> channels = channelsOf(ctx.machine.hardware());
    Outcome last;
    for (uint32_t i = 0; i < channels.size(); ++i) {
        if (!(mask & (1u << i)) || !p.channels[i].inPort)
            continue;
        Outcome o = op(p.channels[i], i, channels[i]);
        if (o.error)
            last = o;
    }
    if (last.error)
        return failPort(ctx, p, last.error, last.status);
    p.status = 0;
    return true;
}

RequestSpec request(uint32_t n, const char* name, uint32_t size,
                    std::function<bool(RequestContext&, LegacyState&)> handler) {
    RequestSpec r;
    r.code = code(n);
    r.name = name;
    r.inSize = r.outSize = size;
    r.paths = kPathLegacy;
    r.handler = [handler](RequestContext& ctx) { return handler(ctx, stateOf(ctx)); };
    return r;
}

RequestSpec portRequest(uint32_t n, const char* name, uint32_t inSize, uint32_t outSize,
                        std::function<bool(RequestContext&, LegacyState&, Port&)> handler) {
    RequestSpec r = request(n, name, inSize, [handler](RequestContext& ctx, LegacyState& s) {
        Port* p = portOf(ctx, s);
        return p && handler(ctx, s, *p);
    });
    r.outSize = outSize;
    return r;
}

// A request on the channels of a port that the mask at offset 4 selects.
RequestSpec maskRequest(
    uint32_t n, const char* name, uint32_t inSize,
    std::function<Outcome(RequestContext&, Port&, PortChannel&, uint32_t, const ChannelRef&)> op) {
    return portRequest(n, name, inSize, 0, [op](RequestContext& ctx, LegacyState&, Port& p) {
        return forMask(ctx, p, ctx.inWord(4),
                       [&](PortChannel& c, uint32_t i, const ChannelRef& ref) {
                           return op(ctx, p, c, i, ref);
                       });
    });
}

// A timing an 8 MHz controller runs with a whole prescaler of 1 to 64.
bool realizable(uint32_t rate, uint32_t tseg1, uint32_t tseg2, uint32_t sjw, uint32_t sam,
                const DeviceDesc& d) {
    if (rate < 5000 || rate > std::min<uint32_t>(d.maxBitRate, 1000000) || tseg1 < 1 ||
        tseg1 > 16 || tseg2 < 1 || tseg2 > 8 || sjw < 1 || sjw > 4 || sam > 3)
        return false;
    uint32_t quanta = 1 + tseg1 + tseg2;
    uint32_t prescaler = 8000000 / (rate * quanta);
    return prescaler >= 1 && prescaler <= 64 && 8000000 / (prescaler * quanta) == rate;
}

uint32_t packedFirmware(const DeviceDesc& d) {
    uint32_t minor = d.firmware[1], build = d.firmware[2];
    return d.firmware[0] << 20 | (minor / 10 % 10) << 16 | (minor % 10) << 12 |
           (build / 100 % 10) << 8 | (build / 10 % 10) << 4 | build % 10;
}

void putChannelName(uint8_t* out, const DeviceDesc& d, uint32_t channel) {
    std::string name = channelName(d, channel);
    std::memset(out, 0, 32);
    std::memcpy(out, name.data(), std::min<size_t>(name.size(), 31));
}

void putChipParams(uint8_t* out, Machine& m, const ChannelRef& ref, const Timing& t) {
    putWord(out, 0, m.channelBitRate(ref.device, ref.channel));
    out[4] = static_cast<uint8_t>(t.sjw);
    out[5] = static_cast<uint8_t>(t.tseg1);
    out[6] = static_cast<uint8_t>(t.tseg2);
    out[7] = static_cast<uint8_t>(t.sam);
}

// A request size of a record the caller sizes: s bytes from minimum to maximum.
std::function<bool(uint32_t, uint32_t)> sized(uint32_t minimum, uint32_t maximum) {
    return [minimum, maximum](uint32_t in, uint32_t out) {
        return in == out && in >= minimum && in <= maximum;
    };
}

void releasePort(Machine& m, Port& p) {
    for (PortChannel& c : p.channels) {
        if (c.initEntry >= 0)
            m.unregisterOpen(c.initEntry);
    }
    p = Port{};
}

void addDriverRequests(std::vector<RequestSpec>& r) {
    RequestSpec config =
        request(0x01, "driver configuration", 0, [](RequestContext& ctx, LegacyState& s) {
            Machine& m = ctx.machine;
            uint32_t capacity = (ctx.outSize - 39) / 52;
            std::vector<ChannelRef> channels = channelsOf(m.hardware());
            std::memcpy(ctx.out, "VCANDRV", 8); // the rest of the name field stays as sent
            ctx.out[32] = 0x00;
            ctx.out[33] = 0x03; // version 3.00
            putWord(ctx.out, 34, 0);
            uint32_t present = 0, written = 0;
            for (uint32_t i = 0; i < channels.size(); ++i) {
                const ChannelRef& ref = channels[i];
                if (m.deviceMissing(ref.device))
                    continue;
                ++present;
                if (written >= capacity)
                    continue;
                const DeviceDesc& d = m.hardware().devices[ref.device];
                uint8_t* e = ctx.out + 39 + 52 * written++;
                std::memset(e, 0, 52);
                putChannelName(e, d, ref.channel);
                e[32] = static_cast<uint8_t>(d.hwType);
                e[33] = static_cast<uint8_t>(d.card);
                e[34] = static_cast<uint8_t>(ref.channel);
                e[35] = static_cast<uint8_t>(d.channels[ref.channel].transceiverType);
                e[36] = static_cast<uint8_t>(i);
                putWord(e, 37, 1u << i);
                e[41] = d.canFd ? 1 : 0;
                putChipParams(e + 42, m, ref, s.timing[i]);
            }
            // The count of every channel the driver has; the entries that fit follow.
            ctx.out[38] = static_cast<uint8_t>(present);
            return true;
        });
    config.sizesOk = [](uint32_t in, uint32_t out) {
        return in == out && in >= 91 && (in - 39) % 52 == 0;
    };
    r.push_back(config);

    r.push_back(request(0x37, "debug level and driver information", 81,
                        [](RequestContext& ctx, LegacyState& s) {
                            uint16_t level = static_cast<uint16_t>(ctx.inWord(0) & 0xFFFF);
                            std::memset(ctx.out, 0, 81);
                            if (level == 0xFFFF)
                                ctx.putText(0, "V_CAN legacy driver 3.00", 81);
                            else
                                s.debugLevel = level;
                            return true;
                        }));

    RequestSpec status =
        request(0x1F, "channel status", 0, [](RequestContext& ctx, LegacyState& s) {
            Machine& m = ctx.machine;
            uint32_t size = ctx.outSize;
            std::vector<ChannelRef> channels = channelsOf(m.hardware());
            uint32_t index = ctx.inWord(0);
            if (ctx.inWord(4) != size || index >= channels.size())
                return ctx.fail(kWinInvalidParameter);
            const ChannelRef& ref = channels[index];
            if (m.deviceMissing(ref.device))
                return ctx.fail(kWinDeviceNotConnected);
            const DeviceDesc& d = m.hardware().devices[ref.device];
            uint8_t record[100] = {};
            putWord(record, 0, size);
            putChannelName(record + 4, d, ref.channel);
            record[36] = static_cast<uint8_t>(d.hwType);
            record[37] = static_cast<uint8_t>(d.card);
            record[38] = static_cast<uint8_t>(ref.channel);
            record[39] = static_cast<uint8_t>(d.channels[ref.channel].transceiverType);
            record[40] = static_cast<uint8_t>(index);
            record[57] = d.canFd ? 1 : 0;
            putChipParams(record + 58, m, ref, s.timing[index]);
            record[67] = 0x40; // transmit confirmations on
            putWord(record, 68, packedFirmware(d));
            putWord(record, 72, d.hwVersion[0] * 256 + d.hwVersion[1]);
            putWord(record, 76, d.serial);
            putWord(record, 92, 1);
            std::memcpy(ctx.out, record, size);
            return true;
        });
    status.sizesOk = sized(8, 100);
    r.push_back(status);

    RequestSpec transceiver =
        request(0x32, "transceiver information", 48, [](RequestContext& ctx, LegacyState& s) {
            const uint8_t* in = reinterpret_cast<const uint8_t*>(ctx.in.data());
            uint32_t card = in[1], channel = in[9];
            uint32_t rate = uint32_t(in[2]) | uint32_t(in[3]) << 8 | uint32_t(in[4]) << 16 |
                            uint32_t(in[5]) << 24;
            bool first = in[6] == 0x83 && in[7] == 0x55;
            bool second = in[6] == 0x84 && in[7] == 0x50;
            if (in[0] != 2 || rate != 200000 || in[8] != 0xFF || !(first || second) || in[10] != 0)
                return ctx.fail(kWinInvalidParameter);
            const Hardware& hw = ctx.machine.hardware();
            const DeviceDesc* found = nullptr;
            for (const ChannelRef& ref : channelsOf(hw)) {
                const DeviceDesc& d = hw.devices[ref.device];
                if (d.card == card && ref.channel == channel) {
                    found = &d;
                    break;
                }
            }
            if (!found)
                return ctx.fail(kWinInvalidParameter);
            auto key = std::make_pair(card, channel);
            std::memset(ctx.out, 0, 48);
            if (first) {
                s.probing.insert(key);
                return true;
            }
            // The answer comes only after the transceiver was asked.
            if (!s.probing.erase(key))
                return ctx.fail(kWinGenFailure);
            ctx.out[28] = 0x20; // powered
            ctx.out[30] = static_cast<uint8_t>(found->channels[channel].transceiverType);
            return true;
        });
    r.push_back(transceiver);
}

void addPortRequests(std::vector<RequestSpec>& r) {
    r.push_back(request(0x02, "open port", 45, [](RequestContext& ctx, LegacyState& s) {
        Machine& m = ctx.machine;
        const uint8_t* in = reinterpret_cast<const uint8_t*>(ctx.in.data());
        if (in[32] != 0)
            return ctx.fail(kWinInvalidParameter);
        std::string name(reinterpret_cast<const char*>(in), strnlen(ctx.in.data(), 32));
        uint32_t access = word(in, 33), wantInit = word(in, 37);
        auto queue = static_cast<int32_t>(word(in, 41));
        std::vector<ChannelRef> channels = channelsOf(m.hardware());
        uint32_t existing = channels.size() >= 32 ? 0xFFFFFFFFu : (1u << channels.size()) - 1;
        if ((access & existing) == 0)
            return ctx.fail(kWinInvalidParameter);
        uint32_t n = 0;
        while (n < kPorts && s.ports[n].open)
            ++n;
        if (n == kPorts)
            return ctx.fail(kWinTooManyOpenFiles);
        Port& p = s.ports[n];
        p = Port{};
        p.open = true;
        p.appName = name;
        p.accessMask = access & existing;
        p.clockBaseUs = Machine::nowUs();
        for (uint32_t i = 0; i < channels.size(); ++i) {
            PortChannel& c = p.channels[i];
            if (!(p.accessMask & (1u << i)))
                continue;
            c.inPort = true;
            c.endpoint = m.newEndpoint();
            c.cursor = m.busHead(m.channelBus(channels[i].device, channels[i].channel));
            if (wantInit & (1u << i)) {
                // Init access is one port's at a time, in every process.
                uint32_t error = 0;
                c.initEntry =
                    m.registerOpen(zplat::cformat("v_can init %u", i), 0, 3, true, &error);
                c.init = c.initEntry >= 0;
                if (c.init)
                    p.initMask |= 1u << i;
            }
        }
        uint32_t slots = kDefaultRingSlots;
        if (queue > 0) {
            slots = kMinRingSlots;
            while (slots < static_cast<uint32_t>(queue) && slots < kMaxRingSlots)
                slots *= 2;
        }
        uint32_t token = ctx.mapMemory(kRingSlots + kEventBytes * size_t(slots), &p.ring);
        p.mask = static_cast<uint16_t>(slots - 1);
        ringStore<uint16_t>(p.ring, kRingMask, p.mask);
        std::memset(ctx.out, 0, 45);
        ctx.putWord(0, n);
        ctx.putWord(4, p.initMask);
        ctx.putWord(8, token);
        return true;
    }));
    r.push_back(
        portRequest(0x12, "close port", 4, 0, [](RequestContext& ctx, LegacyState&, Port& p) {
            releasePort(ctx.machine, p);
            return true;
        }));
    RequestSpec info =
        portRequest(0x20, "port information", 0, 0, [](RequestContext& ctx, LegacyState&, Port& p) {
            uint32_t size = ctx.outSize;
            if (ctx.inWord(4) != size)
                return failPort(ctx, p, kWinInvalidParameter, kStatusWrongParameter);
            uint8_t record[648] = {};
            putWord(record, 0, size);
            putWord(record, 4, ctx.inWord(0));
            putWord(record, 8, p.accessMask);
            putWord(record, 12, p.initMask);
            putWord(record, 16, uint32_t(p.mask) + 1);
            putWord(record, 20, p.level());
            std::memcpy(record + 24, p.appName.data(), std::min<size_t>(p.appName.size(), 32));
            std::memcpy(ctx.out, record, size);
            p.status = 0;
            return true;
        });
    info.sizesOk = sized(8, 648);
    r.push_back(info);
    r.push_back(portRequest(0x0C, "state", 4, 4, [](RequestContext& ctx, LegacyState&, Port& p) {
        ctx.putWord(0, p.status);
        return true;
    }));
    r.push_back(portRequest(0x0B, "receive queue level", 4, 4,
                            [](RequestContext& ctx, LegacyState& s, Port& p) {
                                pump(ctx.machine, s);
                                ctx.putWord(0, p.level());
                                p.status = 0;
                                return true;
                            }));
    r.push_back(portRequest(
        0x0A, "flush receive queue", 4, 0, [](RequestContext& ctx, LegacyState& s, Port& p) {
            pump(ctx.machine, s);
            ringStore<uint16_t>(p.ring, kRingRead, ringLoad<uint16_t>(p.ring, kRingWrite));
            p.status = 0;
            return true;
        }));

    RequestSpec receive =
        portRequest(0x08, "receive", 22, 0, [](RequestContext& ctx, LegacyState& s, Port& p) {
            uint32_t mode = static_cast<uint8_t>(ctx.in[4]);
            uint32_t count = ctx.inWord(5);
            if (count == 0 || ctx.outSize != count * kEventBytes)
                return failPort(ctx, p, kWinInvalidParameter, kStatusWrongParameter);
            pump(ctx.machine, s);
            uint32_t n = 0;
            while (n < count && p.pop(ctx.out + kEventBytes * n))
                ++n;
            p.status = 0;
            if (n == 0 && mode != 1)
                return ctx.fail(kWinIoPending); // only mode 1 polls; the others wait
            ctx.bytesReturned = n * kEventBytes;
            return true;
        });
    receive.sizesOk = [](uint32_t in, uint32_t out) {
        return in == 22 && out >= kEventBytes && out % kEventBytes == 0;
    };
    r.push_back(receive);

    r.push_back(
        portRequest(0x14, "set timer rate", 8, 0, [](RequestContext& ctx, LegacyState&, Port& p) {
            p.timerRate = ctx.inWord(4);
            p.nextTimerUs = 0;
            p.status = 0;
            ctx.machine.kick();
            return true;
        }));
    r.push_back(portRequest(0x15, "reset clock", 4, 0, [](RequestContext&, LegacyState&, Port& p) {
        p.clockBaseUs = Machine::nowUs();
        p.status = 0;
        return true;
    }));
    r.push_back(portRequest(
        0x17, "set notification", 13, 13, [](RequestContext& ctx, LegacyState&, Port& p) {
            if (ctx.in[8] != 0)
                return failPort(ctx, p, kWinInvalidParameter, kStatusWrongParameter);
            p.notifyLevel = ctx.inWord(4);
            p.notifyEvent = ctx.inWord(9);
            p.status = 0;
            notify(p);
            return true;
        }));
    r.push_back(request(0x21, "set receive mode", 1028, [](RequestContext& ctx, LegacyState& s) {
        // The value 1 first, then the port.
        uint32_t n = ctx.inWord(4);
        if (n >= kPorts || !s.ports[n].open)
            return ctx.fail(kWinInvalidHandle);
        Port& p = s.ports[n];
        if (ctx.inWord(0) != 1)
            return failPort(ctx, p, kWinInvalidParameter, kStatusWrongParameter);
        p.receiveMode[0] = static_cast<uint8_t>(ctx.in[8]);
        p.receiveMode[1] = static_cast<uint8_t>(ctx.in[9]);
        p.status = 0;
        return true;
    }));
}

void addChannelRequests(std::vector<RequestSpec>& r) {
    r.push_back(maskRequest(
        0x05, "set chip parameters", 16,
        [](RequestContext& ctx, Port&, PortChannel& c, uint32_t i, const ChannelRef& ref) {
            Machine& m = ctx.machine;
            const uint8_t* in = reinterpret_cast<const uint8_t*>(ctx.in.data());
            uint32_t rate = word(in, 8), sjw = in[12], tseg1 = in[13], tseg2 = in[14], sam = in[15];
            if (!c.init)
                return Outcome{kWinAccessDenied, kStatusInvalidAccess};
            if (c.active)
                return Outcome{kWinBusy, kStatusHwNotReady};
            if (!realizable(rate, tseg1, tseg2, sjw, sam, m.hardware().devices[ref.device]))
                return Outcome{kWinInvalidParameter, kStatusWrongParameter};
            LegacyState& s = stateOf(ctx);
            s.timing[i] = {tseg1, tseg2, sjw, sam};
            m.setChannelBitRate(ref.device, ref.channel, rate);
            return Outcome{};
        }));
    r.push_back(
        maskRequest(0x06, "set acceptance", 16,
                    [](RequestContext& ctx, Port&, PortChannel& c, uint32_t, const ChannelRef&) {
                        uint32_t code = ctx.inWord(8), mask = ctx.inWord(12);
                        if ((code | mask) & kExtendedBit) {
                            c.extCode = code & 0x1FFFFFFFu;
                            c.extMask = mask & 0x1FFFFFFFu;
                        } else {
                            c.stdCode = code & 0x7FFu;
                            c.stdMask = mask & 0x7FFu;
                        }
                        return Outcome{};
                    }));
    r.push_back(maskRequest(
        0x07, "transmit", 30,
        [](RequestContext& ctx, Port& p, PortChannel& c, uint32_t i, const ChannelRef& ref) {
            Machine& m = ctx.machine;
            const uint8_t* e = reinterpret_cast<const uint8_t*>(ctx.in.data()) + 8;
            uint32_t id = word(e, 8);
            uint8_t flags = e[12], dlc = e[13];
            bool extended = (id & kExtendedBit) != 0;
            uint32_t raw = id & ~kExtendedBit;
            if (e[0] != kTagTx || dlc > 8 || raw > (extended ? 0x1FFFFFFFu : 0x7FFu))
                return Outcome{kWinInvalidParameter, kStatusWrongParameter};
            if (!c.active || c.silent)
                return Outcome{kWinNotReady, kStatusPortOffline};
            if (m.busOff(ref.device, ref.channel))
                return Outcome{kWinMoreData, kStatusQueueFull};
            Frame f;
            f.id = raw;
            f.flags = (extended ? kFrameExtended : 0) | ((flags & kMsgRemote) ? kFrameRemote : 0);
            f.dlc = dlc;
            if (!(flags & kMsgRemote))
                std::memcpy(f.data, e + 14, dlc);
            f.bitRate = m.channelBitRate(ref.device, ref.channel);
            f.sender = c.endpoint;
            if (c.txRequest) {
                Event rq = header(p, ctx.inWord(0), i, kTagRx, Machine::nowUs());
                putWord(rq.bytes, 8, id);
                rq.bytes[12] = static_cast<uint8_t>(kMsgTxrq | (flags & kMsgRemote));
                rq.bytes[13] = dlc;
                std::memcpy(rq.bytes + 14, e + 14, 8);
                if (p.push(rq))
                    notify(p);
            }
            m.writeFrame(m.channelBus(ref.device, ref.channel), f);
            return Outcome{};
        }));
    r.push_back(maskRequest(0x09, "flush transmit queue", 8,
                            [](RequestContext&, Port&, PortChannel&, uint32_t, const ChannelRef&) {
                                return Outcome{};
                            }));
    r.push_back(maskRequest(
        0x0D, "activate", 8,
        [](RequestContext& ctx, Port&, PortChannel& c, uint32_t, const ChannelRef& ref) {
            if (!c.active) {
                c.active = true;
                c.cursor = ctx.machine.busHead(ctx.machine.channelBus(ref.device, ref.channel));
                std::fill(std::begin(c.counters), std::end(c.counters), 0);
            }
            return Outcome{};
        }));
    r.push_back(maskRequest(
        0x0E, "deactivate", 8,
        [](RequestContext& ctx, Port& p, PortChannel& c, uint32_t i, const ChannelRef& ref) {
            if (c.active) {
                // What the channel heard up to now stays in the ring.
                if (pumpChannel(ctx.machine, p, ctx.inWord(0), i, c, ref))
                    notify(p);
                c.active = false;
            }
            return Outcome{};
        }));
    r.push_back(maskRequest(
        0x10, "request statistic", 8,
        [](RequestContext& ctx, Port& p, PortChannel& c, uint32_t i, const ChannelRef& ref) {
            if (c.active)
                pumpChannel(ctx.machine, p, ctx.inWord(0), i, c, ref);
            uint64_t now = Machine::nowUs();
            Event std = header(p, ctx.inWord(0), i, kTagStatStd, now);
            putWord(std.bytes, 8, c.counters[0]);
            putWord(std.bytes, 12, c.counters[1]);
            putWord(std.bytes, 16, c.counters[2]);
            Event ext = header(p, ctx.inWord(0), i, kTagStatExt, now);
            putWord(ext.bytes, 8, c.counters[3]);
            putWord(ext.bytes, 12, c.counters[4]);
            putWord(ext.bytes, 16, c.counters[5]);
            p.push(std);
            p.push(ext);
            notify(p);
            return Outcome{};
        }));
    r.push_back(maskRequest(
        0x11, "request chip state", 8,
        [](RequestContext& ctx, Port& p, PortChannel& c, uint32_t i, const ChannelRef& ref) {
            bool off = ctx.machine.busOff(ref.device, ref.channel);
            Event e = header(p, ctx.inWord(0), i, kTagChipState, Machine::nowUs());
            e.bytes[8] = off ? kBusOff : kBusActive;
            e.bytes[9] = off ? 255 : 0;
            (void)c;
            p.push(e);
            notify(p);
            return Outcome{};
        }));
    r.push_back(
        maskRequest(0x18, "set output", 9,
                    [](RequestContext& ctx, Port&, PortChannel& c, uint32_t, const ChannelRef&) {
                        uint8_t mode = static_cast<uint8_t>(ctx.in[8]);
                        if (!c.init)
                            return Outcome{kWinAccessDenied, kStatusInvalidAccess};
                        if (mode > 1)
                            return Outcome{kWinInvalidParameter, kStatusWrongParameter};
                        c.silent = mode == 0; // 0 silent, 1 normal
                        return Outcome{};
                    }));
    r.push_back(
        maskRequest(0x19, "set channel mode", 10,
                    [](RequestContext& ctx, Port&, PortChannel& c, uint32_t, const ChannelRef&) {
                        // The second mode word comes first.
                        c.txRequest = static_cast<uint8_t>(ctx.in[8]);
                        c.txConfirm = static_cast<uint8_t>(ctx.in[9]);
                        return Outcome{};
                    }));
    r.push_back(
        maskRequest(0x1A, "set transceiver", 11,
                    [](RequestContext& ctx, Port&, PortChannel& c, uint32_t, const ChannelRef&) {
                        for (int k = 0; k < 3; ++k)
                            c.transceiver[k] = static_cast<uint8_t>(ctx.in[8 + k]);
                        return Outcome{};
                    }));
}

void closeHandle(Machine& m, OpenHandle& h) {
    auto& data = h.dataFor<LegacyData>(kFamily);
    if (!data.state)
        return;
    for (Port& p : data.state->ports) {
        if (p.open)
            releasePort(m, p);
    }
    LegacyHandles::get().remove(data.state);
    data.state.reset();
}

} // namespace

void registerLegacyFamily(DriverRegistry& registry) {
    DriverFamily f;
    f.name = kFamily;
    f.legacy = true;
    addDriverRequests(f.requests);
    addPortRequests(f.requests);
    addChannelRequests(f.requests);
    f.onClose = closeHandle;
    registry.add(std::move(f));
}

} // namespace zsim
