#include "ChannelLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zplat/cformat.h"
#include "zplat/files.h"
#include "zplat/paths.h"
#include "zsim/devicestate.h"

namespace ostrel {

namespace {

constexpr int32_t kMaxHandles = 128;
constexpr uint32_t kDefaultTimeScaleUs = 1000;

uint32_t readU32(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void writeU32(void* p, uint32_t v) {
    auto* b = static_cast<uint8_t*>(p);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Whether seq is at or after since (sequence numbers wrap).
bool atOrAfter(uint32_t seq, uint32_t since) {
    return seq - since < 0x80000000u;
}

const char* errorMessage(canStatus s) {
    switch (s) {
    case canOK:
        return "No error";
    case canERR_BADARG:
        return "Bad argument";
    case canERR_NOMSG:
        return "No message waiting";
    case canERR_NOSUCHCHANNEL:
        return "No such channel";
    case canERR_OUTOFMEMORY:
        return "Out of memory";
    case canERR_DEVICEGONE:
        return "The device is not attached";
    case canERR_BUSOFF:
        return "The channel is bus off";
    case canERR_TIMEOUT:
        return "Timed out";
    case canERR_NOLIBRARY:
        return "The library is not initialised";
    case canERR_BADHANDLE:
        return "Not an open handle";
    case canERR_NOTONBUS:
        return "The channel is not on bus";
    case canERR_BADIOCTL:
        return "Unknown I/O control function";
    case canERR_SILENT:
        return "The channel is in silent mode";
    case canERR_DRIVER:
        return "The driver refused the request";
    case canERR_NOHANDLES:
        return "No free handle";
    case canERR_NOTSUPPORTED:
        return "The device does not support this";
    case canERR_SCRIPTSTATE:
        return "The script slot is empty or not running";
    case canERR_NOENVVAR:
        return "No such environment variable";
    case canERR_ENVVARTYPE:
        return "The environment variable has another type";
    case canERR_FILENOTFOUND:
        return "File not found";
    case canERR_DEVICEFULL:
        return "The device's storage is full";
    case canERR_HOSTFILE:
        return "Cannot write the file on the PC";
    case canERR_SCRIPTBUSY:
        return "The slot is busy or the script is corrupt";
    default:
        return nullptr;
    }
}

// A text item into the caller's buffer, with its terminating zero.
canStatus putText(void* buffer, uint32_t size, const std::string& text) {
    if (text.size() + 1 > size)
        return canERR_BADARG;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return canOK;
}

canStatus putNumber(void* buffer, uint32_t size, uint64_t value, uint32_t natural,
                    uint32_t minimum) {
    if (size < minimum)
        return canERR_BADARG;
    uint32_t n = std::min(size, natural);
    auto* b = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(value >> (8 * i));
    return canOK;
}

int32_t statusOfStore(zsim::StoreResult r) {
    switch (r) {
    case zsim::StoreResult::Ok:
        return canOK;
    case zsim::StoreResult::NotFound:
        return canERR_FILENOTFOUND;
    case zsim::StoreResult::BadName:
        return canERR_BADARG;
    case zsim::StoreResult::Full:
        return canERR_DEVICEFULL;
    case zsim::StoreResult::NoStore:
        return canERR_NOTSUPPORTED;
    default:
        return canERR_DRIVER;
    }
}

std::string quoted(const char* s) {
    return s ? std::string("\"") + s + "\"" : "null";
}

} // namespace

bool validContainer(const std::string& bytes) {
    constexpr uint32_t kMagic = 0xEBA7ACA4u;
    size_t total = bytes.size();
    if (total < 36 || readU32(bytes.data()) != 36 || readU32(bytes.data() + 4) != 1 ||
        readU32(bytes.data() + 8) != kMagic)
        return false;
    bool code = false;
    size_t offset = 0;
    while (offset + 8 <= total) {
        uint32_t size = readU32(bytes.data() + offset);
        uint32_t type = readU32(bytes.data() + offset + 4);
        if (size < 8 || size % 4 != 0 || size > total - offset)
            return false;
        if (type == 5)
            code = true;
        offset += size;
        if (type == 255)
            return code && offset == total;
    }
    return false;
}

Handle::Handle(zsim::Machine& m, int32_t handleId, ChannelRef channel, int32_t flags)
    : machine(m), id(handleId), ref(channel), bus(m.channelBus(channel.device, channel.channel)),
      openFlags(flags), endpoint(m.newEndpoint()) {}

void Handle::poll() {
    zmNotifyCallback cb = nullptr;
    void* ctx = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (rxEvent) {
            uint32_t head = machine.busHead(bus);
            if (head != seenHead) {
                seenHead = head;
                rxEvent->set();
            }
        }
        if (!callback)
            return;
        uint32_t changes = machine.envvarChanges(ref.device);
        if (changes == seenChanges)
            return;
        seenChanges = changes;
        cb = callback;
        ctx = context;
        inCallback = true;
        callbackThread = std::this_thread::get_id();
    }
    cb(id, ctx, zmNOTIFY_ENVVAR);
    {
        std::lock_guard<std::mutex> lock(mutex);
        inCallback = false;
    }
    callbackDone.notify_all();
}

ChannelLibrary& ChannelLibrary::instance() {
    // Never destroyed: the notification thread may still run at exit.
    static ChannelLibrary* library = new ChannelLibrary;
    return *library;
}

std::shared_ptr<Handle> ChannelLibrary::find(canHandle h) {
    auto it = handles_.find(h);
    return it == handles_.end() ? nullptr : it->second;
}

template <typename Body>
canStatus ChannelLibrary::deviceCall(const char* function, canHandle h, std::string args,
                                     Body body) {
    std::lock_guard<std::mutex> lock(mutex_);
    zsim::Machine& m = zsim::Machine::current();
    zsim::RequestRecord rec;
    rec.kind = "call";
    rec.key = function;
    rec.target = "handle " + std::to_string(h);
    rec.args = std::move(args);
    rec.device = "-";
    canStatus st;
    auto handle = find(h);
    if (!initialized_) {
        st = canERR_NOLIBRARY;
    } else if (!handle) {
        st = canERR_BADHANDLE;
    } else {
        size_t dev = handle->ref.device;
        rec.device = m.hardware().devices[dev].name;
        int64_t injected = 0;
        if (m.deviceMissing(dev))
            st = canERR_DEVICEGONE;
        else if (m.takeRequestFault(dev, function, &injected))
            st = injected ? static_cast<canStatus>(injected) : canERR_DRIVER;
        else
            st = body(*handle, m, rec);
    }
    rec.result = std::to_string(st);
    m.logRequest(std::move(rec));
    return st;
}

canStatus ChannelLibrary::frameCheck(const Handle& handle, const char* function) {
    zsim::Machine& m = handle.machine;
    if (m.deviceMissing(handle.ref.device))
        return canERR_DEVICEGONE;
    int64_t injected = 0;
    if (m.takeRequestFault(handle.ref.device, function, &injected))
        return injected ? static_cast<canStatus>(injected) : canERR_DRIVER;
    return canOK;
}

void ChannelLibrary::listen(const std::shared_ptr<Handle>& handle) {
    if (!handle->listening) {
        handle->listening = true;
        handle->machine.addListener(handle.get());
    }
}

void ChannelLibrary::closeHandles(std::vector<std::shared_ptr<Handle>> handles) {
    // Outside the library lock: a callback running now may need it.
    zsim::Machine& m = zsim::Machine::current();
    bool fromCallback = m.onWatcherThread();
    for (const auto& h : handles) {
        if (h->listening)
            m.removeListener(h.get());
    }
    std::vector<std::shared_ptr<Handle>> retired;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fromCallback) {
            retired_.insert(retired_.end(), handles.begin(), handles.end());
            return;
        }
        retired.swap(retired_);
    }
    // Waits until no poll of a handle retired in a callback runs any more;
    // then the handles are freed, outside the lock.
    for (const auto& h : retired)
        m.removeListener(h.get());
}

void ChannelLibrary::initialize() {
    std::lock_guard<std::mutex> lock(mutex_);
    zsim::Machine& m = zsim::Machine::current();
    if (initialized_ && !handles_.empty())
        return;
    channels_.clear();
    if (m.ok()) {
        const zsim::Hardware& hw = m.hardware();
        for (size_t d = 0; d < hw.devices.size(); ++d) {
            if (m.deviceMissing(d))
                continue;
            for (uint32_t c = 0; c < hw.devices[d].channels.size(); ++c)
                channels_.push_back({d, c});
        }
    }
    initialized_ = true;
}

canStatus ChannelLibrary::unload() {
    std::vector<std::shared_ptr<Handle>> closing;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [id, h] : handles_)
            closing.push_back(h);
        handles_.clear();
        envvars_.clear();
        channels_.clear();
        initialized_ = false;
    }
    closeHandles(std::move(closing));
    return canOK;
}

canStatus ChannelLibrary::numberOfChannels(int32_t* count) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialized_)
        return canERR_NOLIBRARY;
    if (!count)
        return canERR_BADARG;
    *count = static_cast<int32_t>(channels_.size());
    return canOK;
}

canStatus ChannelLibrary::channelData(int32_t channel, int32_t item, void* buffer, uint32_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialized_)
        return canERR_NOLIBRARY;
    if (channel < 0 || static_cast<size_t>(channel) >= channels_.size())
        return canERR_NOSUCHCHANNEL;
    if (!buffer || size == 0)
        return canERR_BADARG;
    zsim::Machine& m = zsim::Machine::current();
    ChannelRef ref = channels_[static_cast<size_t>(channel)];
    const zsim::DeviceDesc& d = m.hardware().devices[ref.device];
    switch (item) {
    case canITEM_HW_TYPE:
        return putNumber(buffer, size, d.hwType, 4, 4);
    case canITEM_CHANNEL_ON_CARD:
        return putNumber(buffer, size, ref.channel, 4, 4);
    case canITEM_SERIAL:
        return putNumber(buffer, size, d.serial, 8, 4);
    case canITEM_FIRMWARE: {
        uint64_t v = uint64_t(d.firmware[0] & 0xFFFF) | uint64_t(d.firmware[1] & 0xFFFF) << 16 |
                     uint64_t(d.firmware[2] & 0xFFFF) << 32;
        return putNumber(buffer, size, v, 8, 8);
    }
    case canITEM_EAN:
        return putNumber(buffer, size, uint64_t(d.eanLow) | uint64_t(d.eanHigh) << 32, 8, 8);
    case canITEM_NAME:
        return putText(buffer, size, zsim::channelName(d, ref.channel));
    case canITEM_DESCRIPTION:
        return putText(buffer, size, d.product);
    case canITEM_USER_NAME: {
        std::string name = d.channels[ref.channel].userName;
        zsim::Machine::Lock machineLock(m);
        zsim::DeviceState st = zsim::DeviceStore(m, ref.device).load();
        if (ref.channel < st.userNames.size() && !st.userNames[ref.channel].empty())
            name = st.userNames[ref.channel];
        return putText(buffer, size, name);
    }
    default:
        return canERR_BADARG;
    }
}

canHandle ChannelLibrary::open(int32_t channel, int32_t flags) {
    std::lock_guard<std::mutex> lock(mutex_);
    zsim::Machine& m = zsim::Machine::current();
    zsim::RequestRecord rec;
    rec.kind = "call";
    rec.key = "canOpenChannel";
    rec.target = "channel " + std::to_string(channel);
    rec.args = zplat::cformat("flags=0x%X", static_cast<unsigned>(flags));
    rec.device = "-";
    canHandle result;
    if (!initialized_) {
        result = canERR_NOLIBRARY;
    } else if (channel < 0 || static_cast<size_t>(channel) >= channels_.size()) {
        result = canERR_NOSUCHCHANNEL;
    } else {
        ChannelRef ref = channels_[static_cast<size_t>(channel)];
        rec.device = m.hardware().devices[ref.device].name;
        int64_t injected = 0;
        int32_t id = 0;
        while (id < kMaxHandles && handles_.count(id))
            ++id;
        if (m.deviceMissing(ref.device)) {
            result = canERR_DEVICEGONE;
        } else if (m.takeRequestFault(ref.device, "canOpenChannel", &injected)) {
            result = injected ? static_cast<canStatus>(injected) : canERR_DRIVER;
        } else if (id == kMaxHandles) {
            result = canERR_NOHANDLES;
        } else {
            auto h = std::make_shared<Handle>(m, id, ref, flags);
            h->textCursor = m.textHead(ref.device);
            h->cursor = m.busHead(h->bus);
            handles_[id] = h;
            result = id;
        }
    }
    rec.result = std::to_string(result);
    m.logRequest(std::move(rec));
    return result;
}

canStatus ChannelLibrary::close(canHandle h) {
    std::shared_ptr<Handle> closing;
    canStatus st =
        deviceCall("canClose", h, "", [&](Handle& handle, zsim::Machine&, auto&) -> canStatus {
            closing = handles_[handle.id];
            return canOK;
        });
    // A missing device or an injected fault does not keep the handle open.
    if (st != canOK && st != canERR_BADHANDLE && st != canERR_NOLIBRARY) {
        std::lock_guard<std::mutex> lock(mutex_);
        closing = find(h);
    }
    if (closing) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            handles_.erase(closing->id);
            for (auto it = envvars_.begin(); it != envvars_.end();) {
                it = it->second.handle == closing->id ? envvars_.erase(it) : std::next(it);
            }
        }
        closeHandles({closing});
    }
    return st;
}

canStatus ChannelLibrary::errorText(canStatus status, char* buffer, uint32_t size) {
    if (!buffer || size == 0)
        return canERR_BADARG;
    const char* text = errorMessage(status);
    std::string s = text ? text : zplat::cformat("Unknown error (%d)", status);
    size_t n = std::min<size_t>(s.size(), size - 1);
    std::memcpy(buffer, s.data(), n);
    buffer[n] = 0;
    return canOK;
}

canStatus ChannelLibrary::setBusParams(canHandle h, int32_t freq, uint32_t tseg1, uint32_t tseg2,
                                       uint32_t sjw, uint32_t samples, uint32_t syncMode) {
    std::string args = zplat::cformat("freq=%d tseg1=%u tseg2=%u sjw=%u samples=%u sync=%u", freq,
                                      tseg1, tseg2, sjw, samples, syncMode);
    return deviceCall(
        "canSetBusParams", h, args, [&](Handle& handle, zsim::Machine& m, auto&) -> canStatus {
            static const struct {
                int32_t preset;
                uint32_t rate;
            } presets[] = {
                {canBITRATE_1M, 1000000},  {canBITRATE_500K, 500000}, {canBITRATE_250K, 250000},
                {canBITRATE_125K, 125000}, {canBITRATE_100K, 100000}, {canBITRATE_62K, 62500},
                {canBITRATE_50K, 50000},   {canBITRATE_83K, 83333},   {canBITRATE_10K, 10000}};
            uint32_t rate = 0;
            if (freq < 0) {
                for (const auto& p : presets) {
                    if (p.preset == freq)
                        rate = p.rate;
                }
            } else if (freq >= 5000 && freq <= 1000000 && tseg1 >= 1 && tseg1 <= 16 && tseg2 >= 1 &&
                       tseg2 <= 8 && sjw >= 1 && sjw <= 4 && (samples == 1 || samples == 3)) {
                rate = static_cast<uint32_t>(freq);
            }
            const zsim::DeviceDesc& d = m.hardware().devices[handle.ref.device];
            if (rate == 0 || rate > d.maxBitRate)
                return canERR_BADARG;
            m.setChannelBitRate(handle.ref.device, handle.ref.channel, rate);
            return canOK;
        });
}

canStatus ChannelLibrary::setBusParamsC200(canHandle h, uint8_t btr0, uint8_t btr1) {
    std::string args = zplat::cformat("btr0=0x%02X btr1=0x%02X", btr0, btr1);
    return deviceCall("canSetBusParamsC200", h, args,
                      [&](Handle& handle, zsim::Machine& m, auto&) -> canStatus {
                          // The registers of a controller with an 8 MHz CAN clock: prescaler and
                          // the two time segments (plus the synchronisation segment) per bit.
                          uint32_t prescaler = (btr0 & 0x3Fu) + 1;
                          uint32_t tseg1 = (btr1 & 0x0Fu) + 1;
                          uint32_t tseg2 = ((btr1 >> 4) & 0x07u) + 1;
                          uint32_t quanta = 1 + tseg1 + tseg2;
                          if (quanta < 8)
                              return canERR_BADARG;
                          double rate = 8000000.0 / (prescaler * quanta);
                          const zsim::DeviceDesc& d = m.hardware().devices[handle.ref.device];
                          if (rate > 1000000.0 || rate > d.maxBitRate)
                              return canERR_BADARG;
                          m.setChannelBitRate(handle.ref.device, handle.ref.channel,
                                              static_cast<uint32_t>(std::lround(rate)));
                          return canOK;
                      });
}

canStatus ChannelLibrary::busOn(canHandle h) {
    return deviceCall("canBusOn", h, "", [&](Handle& handle, zsim::Machine& m, auto&) -> canStatus {
        if (!handle.onBus) {
            handle.onBus = true;
            handle.cursor = m.busHead(handle.bus);
            handle.pendingOverrun = false;
        }
        return canOK;
    });
}

canStatus ChannelLibrary::busOff(canHandle h) {
    return deviceCall("canBusOff", h, "", [&](Handle& handle, zsim::Machine&, auto&) -> canStatus {
        handle.onBus = false;
        return canOK;
    });
}

canStatus ChannelLibrary::resetBus(canHandle h) {
    return deviceCall("canResetBus", h, "",
                      [&](Handle& handle, zsim::Machine&, auto&) -> canStatus {
                          handle.pendingOverrun = false;
                          handle.overruns = 0;
                          return canOK;
                      });
}

canStatus ChannelLibrary::setOutputControl(canHandle h, uint32_t mode) {
    return deviceCall("canSetBusOutputControl", h, "mode=" + std::to_string(mode),
                      [&](Handle& handle, zsim::Machine&, auto&) -> canStatus {
                          if (mode != canOUTPUT_NORMAL && mode != canOUTPUT_SILENT)
                              return canERR_BADARG;
                          handle.silent = mode == canOUTPUT_SILENT;
                          return canOK;
                      });
}

canStatus ChannelLibrary::setDriverMode(canHandle h, int32_t lineMode, int32_t resNet) {
    std::string args = zplat::cformat("lineMode=%d resNet=%d", lineMode, resNet);
    return deviceCall("canSetDriverMode", h, args,
                      [&](Handle& handle, zsim::Machine&, auto&) -> canStatus {
                          handle.lineMode = lineMode;
                          handle.resNet = resNet;
                          return canOK;
                      });
}

canStatus ChannelLibrary::readStatus(canHandle h, uint32_t* flags) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto handle = find(h);
    if (!handle)
        return canERR_BADHANDLE;
    if (canStatus st = frameCheck(*handle, "canReadStatus"))
        return st;
    if (!flags)
        return canERR_BADARG;
    zsim::Machine& m = handle->machine;
    uint32_t f = 0;
    if (m.busOff(handle->ref.device, handle->ref.channel))
        f |= canSTATUS_BUS_OFF;
    if (handle->onBus)
        f |= canSTATUS_ON_BUS;
    if (handle->onBus && m.busHead(handle->bus) != handle->cursor)
        f |= canSTATUS_RX_PENDING;
    *flags = f;
    return canOK;
}

canStatus ChannelLibrary::readErrorCounters(canHandle h, uint32_t* tx, uint32_t* rx,
                                            uint32_t* overruns) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto handle = find(h);
    if (!handle)
        return canERR_BADHANDLE;
    if (canStatus st = frameCheck(*handle, "canReadErrorCounters"))
        return st;
    bool off = handle->machine.busOff(handle->ref.device, handle->ref.channel);
    if (tx)
        *tx = off ? 256 : 0;
    if (rx)
        *rx = 0;
    if (overruns)
        *overruns = handle->overruns;
    return canOK;
}

uint32_t ChannelLibrary::readTimer(canHandle h) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto handle = find(h);
    if (!handle)
        return static_cast<uint32_t>(canERR_BADHANDLE);
    if (canStatus st = frameCheck(*handle, "canReadTimer"))
        return static_cast<uint32_t>(st);
    zsim::Machine& m = handle->machine;
    uint64_t us = m.deviceClockUs(handle->ref.device, zsim::Machine::nowUs());
    return static_cast<uint32_t>(us / kDefaultTimeScaleUs);
}

canStatus ChannelLibrary::ioCtl(canHandle h, uint32_t function, void* buffer, uint32_t size) {
    std::string args = zplat::cformat("function=%u size=%u", function, size);
    std::shared_ptr<Handle> listenTo;
    canStatus st = deviceCall(
        "canIoCtl", h, args,
        [&](Handle& handle, zsim::Machine& m, zsim::RequestRecord& rec) -> canStatus {
            uint32_t wanted;
            switch (function) {
            case canIOCTL_ECHO_SENT:
            case canIOCTL_TIME_SCALE:
            case canIOCTL_RECEIVE_EVENT:
                wanted = 4;
                break;
            case canIOCTL_SET_USER_IOPORT:
            case canIOCTL_GET_USER_IOPORT:
                wanted = 8;
                break;
            default:
                return canERR_BADIOCTL;
            }
            if (!buffer || size != wanted)
                return canERR_BADARG;
            rec.in.assign(static_cast<const char*>(buffer), size);
            const zsim::DeviceDesc& d = m.hardware().devices[handle.ref.device];
            switch (function) {
            case canIOCTL_ECHO_SENT: {
                uint32_t v = readU32(buffer);
                if (v > 1)
                    return canERR_BADARG;
                handle.echo = v == 1;
                return canOK;
            }
            case canIOCTL_TIME_SCALE:
                writeU32(buffer, kDefaultTimeScaleUs);
                break;
            case canIOCTL_RECEIVE_EVENT: {
                std::lock_guard<std::mutex> hl(handle.mutex);
                if (!handle.rxEvent) {
                    handle.ownedEvent_ = std::make_unique<zplat::Event>();
                    if (!handle.ownedEvent_->create(false, false))
                        return canERR_OUTOFMEMORY;
                    handle.rxEvent = handle.ownedEvent_.get();
                    handle.seenHead = handle.cursor;
                    listenTo = handles_[handle.id];
                }
                writeU32(buffer, handle.rxEvent->handleValue());
                break;
            }
            case canIOCTL_SET_USER_IOPORT:
            case canIOCTL_GET_USER_IOPORT: {
                if (d.ioPorts == 0)
                    return canERR_NOTSUPPORTED;
                auto port = static_cast<int32_t>(readU32(buffer));
                if (port < 0 || static_cast<uint32_t>(port) >= d.ioPorts)
                    return canERR_BADARG;
                zsim::Machine::Lock machineLock(m);
                zsim::DeviceStore store(m, handle.ref.device);
                zsim::DeviceState state = store.load();
                auto* words = static_cast<uint8_t*>(buffer);
                if (function == canIOCTL_SET_USER_IOPORT) {
                    state.ioPorts[static_cast<size_t>(port)] =
                        static_cast<int32_t>(readU32(words + 4));
                    if (!store.save(state))
                        return canERR_DRIVER;
                } else {
                    writeU32(words + 4,
                             static_cast<uint32_t>(state.ioPorts[static_cast<size_t>(port)]));
                }
                break;
            }
            }
            rec.out.assign(static_cast<const char*>(buffer), size);
            return canOK;
        });
    if (listenTo) {
        std::lock_guard<std::mutex> lock(mutex_);
        listen(listenTo);
    }
    return st;
}

bool ChannelLibrary::readOne(Handle& handle, zsim::Frame* frame, uint32_t* flags) {
    zsim::Machine& m = handle.machine;
    if (!handle.onBus)
        return false;
    uint32_t rate = m.channelBitRate(handle.ref.device, handle.ref.channel);
    bool off = m.busOff(handle.ref.device, handle.ref.channel);
    for (;;) {
        uint32_t lost = 0;
        if (!m.readFrame(handle.bus, handle.cursor, frame, &lost))
            return false;
        if (lost) {
            handle.overruns += lost;
            handle.pendingOverrun = true;
        }
        uint32_t extra = 0;
        if (frame->sender == handle.endpoint) {
            if (!handle.echo)
                continue;
            extra = canFRAME_TXACK;
        } else {
            // A controller that is bus off, or runs at another bit rate, hears nothing;
            // a classic controller takes no CAN FD frames.
            if (off || (frame->bitRate && frame->bitRate != rate) ||
                (frame->flags & zsim::kFrameFd))
                continue;
        }
        *flags = (frame->flags &
                  (canFRAME_REMOTE | canFRAME_EXTENDED | canFRAME_ERROR | canFRAME_TXREQUEST)) |
                 extra;
        if (handle.pendingOverrun) {
            *flags |= canFRAME_SW_OVERRUN;
            handle.pendingOverrun = false;
        }
        return true;
    }
}

canStatus ChannelLibrary::read(canHandle h, int32_t* id, void* data, uint32_t* dlc, uint32_t* flags,
                               uint32_t* time, uint32_t timeoutMs, bool wait) {
    const char* function = wait ? "canReadWait" : "canRead";
    std::shared_ptr<Handle> handle;
    zsim::Frame frame;
    uint32_t frameFlags = 0;
    canStatus st = canERR_NOMSG;
    auto attempt = [&]() -> bool {
        std::lock_guard<std::mutex> lock(mutex_);
        handle = find(h);
        if (!handle) {
            st = canERR_BADHANDLE;
            return true;
        }
        if (canStatus check = frameCheck(*handle, function)) {
            st = check;
            return true;
        }
        if (readOne(*handle, &frame, &frameFlags)) {
            st = canOK;
            return true;
        }
        return false;
    };
    if (!attempt() && wait && timeoutMs > 0)
        handle->machine.waitUntil(attempt, timeoutMs);
    if (st != canOK)
        return st;
    if (id)
        *id = static_cast<int32_t>(frame.id);
    if (dlc)
        *dlc = frame.dlc;
    if (data && !(frame.flags & canFRAME_REMOTE))
        std::memcpy(data, frame.data, std::min<uint32_t>(frame.dlc, 8));
    if (flags)
        *flags = frameFlags;
    if (time) {
        uint64_t us = handle->machine.deviceClockUs(handle->ref.device, frame.timeUs);
        *time = static_cast<uint32_t>(us / kDefaultTimeScaleUs);
    }
    return canOK;
}

canStatus ChannelLibrary::write(canHandle h, int32_t id, const void* data, uint32_t dlc,
                                uint32_t flags, uint32_t timeoutMs, bool wait) {
    const char* function = wait ? "canWriteWait" : "canWrite";
    std::shared_ptr<Handle> handle;
    zsim::Frame frame;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        handle = find(h);
        if (!handle)
            return canERR_BADHANDLE;
        if (canStatus st = frameCheck(*handle, function))
            return st;
        constexpr uint32_t kSendFlags = canFRAME_REMOTE | canFRAME_STANDARD | canFRAME_EXTENDED;
        bool extended = (flags & canFRAME_EXTENDED) != 0;
        if ((flags & ~kSendFlags) || (extended && (flags & canFRAME_STANDARD)) || dlc > 8 ||
            (dlc && !data && !(flags & canFRAME_REMOTE)) ||
            static_cast<uint32_t>(id) > (extended ? 0x1FFFFFFFu : 0x7FFu))
            return canERR_BADARG;
        if (!handle->onBus)
            return canERR_NOTONBUS;
        if (handle->silent)
            return canERR_SILENT;
        zsim::Machine& m = handle->machine;
        frame.id = static_cast<uint32_t>(id);
        frame.flags = flags & (canFRAME_REMOTE | canFRAME_EXTENDED);
        frame.dlc = dlc;
        if (!(flags & canFRAME_REMOTE) && dlc)
            std::memcpy(frame.data, data, dlc);
        frame.bitRate = m.channelBitRate(handle->ref.device, handle->ref.channel);
        frame.sender = handle->endpoint;
        if (m.busOff(handle->ref.device, handle->ref.channel) && !wait)
            return canERR_BUSOFF;
    }
    zsim::Machine& m = handle->machine;
    // A bus-off controller cannot send; a waiting send gives up at its time-out.
    if (m.busOff(handle->ref.device, handle->ref.channel) &&
        !m.waitUntil([&] { return !m.busOff(handle->ref.device, handle->ref.channel); }, timeoutMs))
        return canERR_TIMEOUT;
    m.writeFrame(handle->bus, frame);
    return canOK;
}

canStatus ChannelLibrary::writeSync(canHandle h, uint32_t timeoutMs) {
    std::shared_ptr<Handle> handle;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        handle = find(h);
        if (!handle)
            return canERR_BADHANDLE;
        if (canStatus st = frameCheck(*handle, "canWriteSync"))
            return st;
    }
    // Frames leave at once; only a bus-off controller keeps them.
    zsim::Machine& m = handle->machine;
    if (m.busOff(handle->ref.device, handle->ref.channel) &&
        !m.waitUntil([&] { return !m.busOff(handle->ref.device, handle->ref.channel); }, timeoutMs))
        return canERR_TIMEOUT;
    return canOK;
}

canStatus ChannelLibrary::flushTransmit(canHandle h) {
    return deviceCall("canFlushTransmitQueue", h, "",
                      [](Handle&, zsim::Machine&, auto&) -> canStatus { return canOK; });
}

canStatus ChannelLibrary::flushReceive(canHandle h) {
    return deviceCall("canFlushReceiveQueue", h, "",
                      [](Handle& handle, zsim::Machine& m, auto&) -> canStatus {
                          handle.cursor = m.busHead(handle.bus);
                          handle.pendingOverrun = false;
                          return canOK;
                      });
}

namespace {

// The common checks of the script calls; the slot's number when it is valid.
canStatus checkSlot(const zsim::DeviceDesc& d, int32_t slot) {
    if (d.scriptSlots == 0)
        return canERR_NOTSUPPORTED;
    if (slot < 0 || static_cast<uint32_t>(slot) >= d.scriptSlots)
        return canERR_BADARG;
    return canOK;
}

} // namespace

canStatus ChannelLibrary::scriptLoad(canHandle h, int32_t slot, const char* path, bool onDevice) {
    const char* function = onDevice ? "zmScriptLoadFileOnDevice" : "zmScriptLoadFile";
    std::string args = "slot=" + std::to_string(slot) + " file=" + quoted(path);
    return deviceCall(
        function, h, args,
        [&](Handle& handle, zsim::Machine& m, zsim::RequestRecord& rec) -> canStatus {
            const zsim::DeviceDesc& d = m.hardware().devices[handle.ref.device];
            if (canStatus st = checkSlot(d, slot))
                return st;
            if (!path)
                return canERR_BADARG;
            zsim::Machine::Lock machineLock(m);
            zsim::DeviceStore store(m, handle.ref.device);
            std::string bytes;
            if (onDevice) {
                if (canStatus st = statusOfStore(store.getFile(path, &bytes)))
                    return st;
            } else if (!zplat::readFile(path, bytes)) {
                return canERR_FILENOTFOUND;
            }
            rec.args += " bytes=" + std::to_string(bytes.size());
            zsim::DeviceState state = store.load();
            zsim::SlotState& s = state.slots[static_cast<size_t>(slot)];
            if (s.status == zsim::SlotStatus::Running)
                return canERR_SCRIPTBUSY;
            if (bytes.size() > d.scriptBytes)
                return canERR_OUTOFMEMORY;
            if (!validContainer(bytes))
                return canERR_SCRIPTBUSY;
            if (!zplat::makeDirectories(store.folder()) ||
                !zplat::writeFileAtomic(store.slotPath(static_cast<uint32_t>(slot)), bytes))
                return canERR_DRIVER;
            s.status = zsim::SlotStatus::Loaded;
            s.source = zplat::baseName(path);
            s.bytes = static_cast<uint32_t>(bytes.size());
            return store.save(state) ? canOK : canERR_DRIVER;
        });
}

canStatus ChannelLibrary::scriptStart(canHandle h, int32_t slot) {
    return deviceCall("zmScriptStart", h, "slot=" + std::to_string(slot),
                      [&](Handle& handle, zsim::Machine& m, auto&) -> canStatus {
                          const zsim::DeviceDesc& d = m.hardware().devices[handle.ref.device];
                          if (canStatus st = checkSlot(d, slot))
                              return st;
                          zsim::Machine::Lock machineLock(m);
                          zsim::DeviceStore store(m, handle.ref.device);
                          zsim::DeviceState state = store.load();
                          zsim::SlotState& s = state.slots[static_cast<size_t>(slot)];
                          if (s.status == zsim::SlotStatus::Empty)
                              return canERR_SCRIPTSTATE;
                          if (s.status == zsim::SlotStatus::Running)
                              return canERR_SCRIPTBUSY;
                          s.status = zsim::SlotStatus::Running;
                          return store.save(state) ? canOK : canERR_DRIVER;
                      });
}

canStatus ChannelLibrary::scriptStop(canHandle h, int32_t slot, int32_t mode) {
    std::string args = "slot=" + std::to_string(slot) + " mode=" + std::to_string(mode);
    return deviceCall(
        "zmScriptStop", h, args, [&](Handle& handle, zsim::Machine& m, auto&) -> canStatus {
            const zsim::DeviceDesc& d = m.hardware().devices[handle.ref.device];
            if (canStatus st = checkSlot(d, slot))
                return st;
            if (mode != zmSCRIPT_STOP_NORMAL && mode != zmSCRIPT_STOP_FORCED)
                return canERR_BADARG;
            zsim::Machine::Lock machineLock(m);
            zsim::DeviceStore store(m, handle.ref.device);
            zsim::DeviceState state = store.load();
            zsim::SlotState& s = state.slots[static_cast<size_t>(slot)];
            // A normal stop needs a running script; a forced one also takes a stopped one.
            if (s.status == zsim::SlotStatus::Empty ||
                (mode == zmSCRIPT_STOP_NORMAL && s.status != zsim::SlotStatus::Running))
                return canERR_SCRIPTSTATE;
            s.status = zsim::SlotStatus::Loaded;
            return store.save(state) ? canOK : canERR_DRIVER;
        });
}

canStatus ChannelLibrary::scriptUnload(canHandle h, int32_t slot) {
    return deviceCall("zmScriptUnload", h, "slot=" + std::to_string(slot),
                      [&](Handle& handle, zsim::Machine& m, auto&) -> canStatus {
                          const zsim::DeviceDesc& d = m.hardware().devices[handle.ref.device];
                          if (canStatus st = checkSlot(d, slot))
                              return st;
                          zsim::Machine::Lock machineLock(m);
                          zsim::DeviceStore store(m, handle.ref.device);
                          zsim::DeviceState state = store.load();
                          zsim::SlotState& s = state.slots[static_cast<size_t>(slot)];
                          if (s.status == zsim::SlotStatus::Running)
                              return canERR_SCRIPTBUSY;
                          if (s.status == zsim::SlotStatus::Empty)
                              return canOK;
                          zplat::removeFile(store.slotPath(static_cast<uint32_t>(slot)));
                          s = zsim::SlotState{};
                          return store.save(state) ? canOK : canERR_DRIVER;
                      });
}

canStatus ChannelLibrary::scriptStatus(canHandle h, int32_t slot, uint32_t* status) {
    return deviceCall("zmScriptStatus", h, "slot=" + std::to_string(slot),
                      [&](Handle& handle, zsim::Machine& m, zsim::RequestRecord& rec) -> canStatus {
                          const zsim::DeviceDesc& d = m.hardware().devices[handle.ref.device];
                          if (canStatus st = checkSlot(d, slot))
                              return st;
                          if (!status)
                              return canERR_BADARG;
                          zsim::Machine::Lock machineLock(m);
                          zsim::DeviceState state = zsim::DeviceStore(m, handle.ref.device).load();
                          zsim::SlotStatus s = state.slots[static_cast<size_t>(slot)].status;
                          *status = s == zsim::SlotStatus::Running
                                        ? zmSCRIPT_STATUS_LOADED | zmSCRIPT_STATUS_RUNNING
                                    : s == zsim::SlotStatus::Loaded
                                        ? uint32_t(zmSCRIPT_STATUS_LOADED)
                                        : 0u;
                          rec.args += zplat::cformat(" -> status=0x%X", *status);
                          return canOK;
                      });
}

canStatus ChannelLibrary::scriptSendEvent(canHandle h, int32_t slot, int32_t type, int32_t number,
                                          uint32_t data) {
    std::string args =
        zplat::cformat("slot=%d type=%d number=%d data=%u", slot, type, number, data);
    return deviceCall(
        "zmScriptSendEvent", h, args, [&](Handle& handle, zsim::Machine& m, auto&) -> canStatus {
            const zsim::DeviceDesc& d = m.hardware().devices[handle.ref.device];
            if (canStatus st = checkSlot(d, slot))
                return st;
            if (type != zmEVENT_TYPE_KEY)
                return canERR_BADARG;
            zsim::Machine::Lock machineLock(m);
            zsim::DeviceState state = zsim::DeviceStore(m, handle.ref.device).load();
            if (state.slots[static_cast<size_t>(slot)].status != zsim::SlotStatus::Running)
                return canERR_SCRIPTSTATE;
            return canOK;
        });
}

canStatus ChannelLibrary::requestText(canHandle h, uint32_t target, uint32_t mode) {
    std::string args = zplat::cformat("target=0x%X mode=%u", target, mode);
    return deviceCall("zmScriptRequestText", h, args,
                      [&](Handle& handle, zsim::Machine& m, auto&) -> canStatus {
                          const zsim::DeviceDesc& d = m.hardware().devices[handle.ref.device];
                          if (d.scriptSlots == 0)
                              return canERR_NOTSUPPORTED;
                          size_t sub;
                          if (target == zmTEXT_ALL_SLOTS)
                              sub = kSubAll;
                          else if (target == zmTEXT_ERRORS)
                              sub = kSubErrors;
                          else if (target == zmTEXT_DEBUG)
                              sub = kSubDebug;
                          else if (target < d.scriptSlots)
                              sub = target;
                          else
                              return canERR_BADARG;
                          if (mode == zmTEXT_SUBSCRIBE) {
                              if (!handle.subscribed[sub]) {
                                  handle.subscribed[sub] = true;
                                  handle.since[sub] = m.textHead(handle.ref.device);
                              }
                          } else if (mode == zmTEXT_UNSUBSCRIBE) {
                              handle.subscribed[sub] = false;
                          } else {
                              return canERR_BADARG;
                          }
                          return canOK;
                      });
}

canStatus ChannelLibrary::getText(canHandle h, int32_t* slot, uint32_t* time, uint32_t* flags,
                                  char* buffer, uint32_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialized_)
        return canERR_NOLIBRARY;
    auto handle = find(h);
    if (!handle)
        return canERR_BADHANDLE;
    if (canStatus st = frameCheck(*handle, "zmScriptGetText"))
        return st;
    zsim::Machine& m = handle->machine;
    const zsim::DeviceDesc& d = m.hardware().devices[handle->ref.device];
    if (d.scriptSlots == 0)
        return canERR_NOTSUPPORTED;
    if (!buffer || size == 0)
        return canERR_BADARG;
    zsim::ScriptText t;
    while (m.readText(handle->ref.device, handle->textCursor, &t)) {
        handle->textCursor = t.seq + 1;
        auto wants = [&](size_t sub) {
            return handle->subscribed[sub] && atOrAfter(t.seq, handle->since[sub]);
        };
        bool deliver = false;
        uint32_t f = 0;
        if (t.kind == zsim::kTextError) {
            deliver = wants(kSubErrors);
            f = zmTEXT_FLAG_ERROR;
        } else if (t.kind == zsim::kTextDebug) {
            deliver = wants(kSubDebug);
            f = zmTEXT_FLAG_DEBUG;
        } else {
            deliver = wants(kSubAll) || (t.slot < d.scriptSlots && wants(t.slot));
        }
        if (!deliver)
            continue;
        size_t n = std::min<size_t>(t.text.size(), size - 1);
        std::memcpy(buffer, t.text.data(), n);
        buffer[n] = 0;
        if (slot)
            *slot = static_cast<int32_t>(t.slot);
        if (time)
            *time = static_cast<uint32_t>(m.deviceClockUs(handle->ref.device, t.timeUs) / 1000);
        if (flags)
            *flags = f;
        return canOK;
    }
    return canERR_NOMSG;
}

int64_t ChannelLibrary::envvarOpen(canHandle h, const char* name, int32_t* type, int32_t* size) {
    int64_t result = 0;
    canStatus st =
        deviceCall("zmScriptEnvvarOpen", h, "name=" + quoted(name),
                   [&](Handle& handle, zsim::Machine& m, zsim::RequestRecord& rec) -> canStatus {
                       const zsim::DeviceDesc& d = m.hardware().devices[handle.ref.device];
                       if (d.scriptSlots == 0)
                           return canERR_NOTSUPPORTED;
                       if (!name)
                           return canERR_BADARG;
                       zsim::Machine::Lock machineLock(m);
                       zsim::DeviceState state = zsim::DeviceStore(m, handle.ref.device).load();
                       const zsim::Envvar* e = state.findEnvvar(name);
                       if (!e)
                           return canERR_NOENVVAR;
                       int32_t serial = nextEnvvar_++;
                       if (nextEnvvar_ <= 0)
                           nextEnvvar_ = 1;
                       result = (int64_t(handle.id) << 32) | serial;
                       envvars_[result] = {handle.id, handle.ref.device, name};
                       if (type)
                           *type = static_cast<int32_t>(e->type);
                       if (size)
                           *size = static_cast<int32_t>(e->size);
                       rec.args += zplat::cformat(" -> %lld type=%u size=%u",
                                                  static_cast<long long>(result), e->type, e->size);
                       return canOK;
                   });
    return st == canOK ? result : st;
}

canStatus ChannelLibrary::envvarClose(int64_t e) {
    std::lock_guard<std::mutex> lock(mutex_);
    zsim::Machine& m = zsim::Machine::current();
    zsim::RequestRecord rec;
    rec.kind = "call";
    rec.key = "zmScriptEnvvarClose";
    rec.target = "envvar " + std::to_string(e);
    auto it = envvars_.find(e);
    canStatus st = canOK;
    if (it == envvars_.end()) {
        rec.device = "-";
        st = canERR_BADHANDLE;
    } else {
        rec.device = m.hardware().devices[it->second.device].name;
        envvars_.erase(it);
    }
    rec.result = std::to_string(st);
    m.logRequest(std::move(rec));
    return st;
}

template <typename Copy>
canStatus ChannelLibrary::envvarAccess(int64_t e, uint32_t type, bool haveValue, int32_t start,
                                       int32_t length, bool write, const char* function,
                                       Copy copy) {
    canHandle h;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = envvars_.find(e);
        if (it == envvars_.end())
            return canERR_BADHANDLE;
        h = it->second.handle;
    }
    std::string args = zplat::cformat("envvar=%lld", static_cast<long long>(e));
    if (type == zsim::kEnvvarBytes)
        args += zplat::cformat(" start=%d length=%d", start, length);
    return deviceCall(function, h, args,
                      [&](Handle& handle, zsim::Machine& m, zsim::RequestRecord& rec) -> canStatus {
                          auto it = envvars_.find(e);
                          if (it == envvars_.end())
                              return canERR_BADHANDLE;
                          if (!haveValue && (type != zsim::kEnvvarBytes || length > 0))
                              return canERR_BADARG;
                          zsim::Machine::Lock machineLock(m);
                          zsim::DeviceStore store(m, handle.ref.device);
                          zsim::DeviceState state = store.load();
                          zsim::Envvar* v = state.findEnvvar(it->second.name);
                          if (!v)
                              return canERR_NOENVVAR;
                          if (v->type != type)
                              return canERR_ENVVARTYPE;
                          if (type != zsim::kEnvvarBytes) {
                              start = 0;
                              length = 4;
                          }
                          if (start < 0 || length < 0 ||
                              static_cast<uint64_t>(start) + length > v->size)
                              return canERR_BADARG;
                          copy(*v, static_cast<size_t>(start), static_cast<size_t>(length), rec);
                          if (!write)
                              return canOK;
                          if (!store.save(state))
                              return canERR_DRIVER;
                          m.noteEnvvarChange(handle.ref.device);
                          return canOK;
                      });
}

canStatus ChannelLibrary::envvarGet(int64_t e, uint32_t type, void* value, int32_t start,
                                    int32_t length, const char* function) {
    return envvarAccess(e, type, value != nullptr, start, length, false, function,
                        [&](zsim::Envvar& v, size_t from, size_t n, zsim::RequestRecord& rec) {
                            if (n)
                                std::memcpy(value, v.value.data() + from, n);
                            rec.out.assign(reinterpret_cast<const char*>(v.value.data()) + from, n);
                        });
}

canStatus ChannelLibrary::envvarSet(int64_t e, uint32_t type, const void* value, int32_t start,
                                    int32_t length, const char* function) {
    return envvarAccess(e, type, value != nullptr, start, length, true, function,
                        [&](zsim::Envvar& v, size_t from, size_t n, zsim::RequestRecord& rec) {
                            if (n)
                                std::memcpy(v.value.data() + from, value, n);
                            rec.in.assign(static_cast<const char*>(value), n);
                        });
}

canStatus ChannelLibrary::fileToDevice(canHandle h, const char* host, const char* device) {
    std::string args = "host=" + quoted(host) + " device=" + quoted(device);
    return deviceCall("zmFileCopyToDevice", h, args,
                      [&](Handle& handle, zsim::Machine& m, auto&) -> canStatus {
                          if (!host || !device)
                              return canERR_BADARG;
                          std::string bytes;
                          if (!zplat::readFile(host, bytes))
                              return canERR_FILENOTFOUND;
                          zsim::Machine::Lock machineLock(m);
                          zsim::DeviceStore store(m, handle.ref.device);
                          return statusOfStore(store.putFile(device, bytes));
                      });
}

canStatus ChannelLibrary::fileFromDevice(canHandle h, const char* device, const char* host) {
    std::string args = "device=" + quoted(device) + " host=" + quoted(host);
    return deviceCall("zmFileCopyFromDevice", h, args,
                      [&](Handle& handle, zsim::Machine& m, auto&) -> canStatus {
                          if (!host || !device)
                              return canERR_BADARG;
                          std::string bytes;
                          zsim::Machine::Lock machineLock(m);
                          zsim::DeviceStore store(m, handle.ref.device);
                          if (canStatus st = statusOfStore(store.getFile(device, &bytes)))
                              return st;
                          return zplat::writeFileAtomic(host, bytes) ? canOK : canERR_HOSTFILE;
                      });
}

canStatus ChannelLibrary::fileDelete(canHandle h, const char* device) {
    return deviceCall("zmFileDelete", h, "device=" + quoted(device),
                      [&](Handle& handle, zsim::Machine& m, auto&) -> canStatus {
                          if (!device)
                              return canERR_BADARG;
                          zsim::Machine::Lock machineLock(m);
                          zsim::DeviceStore store(m, handle.ref.device);
                          return statusOfStore(store.removeFile(device));
                      });
}

canStatus ChannelLibrary::fileCount(canHandle h, int32_t* count) {
    return deviceCall("zmFileGetCount", h, "",
                      [&](Handle& handle, zsim::Machine& m, zsim::RequestRecord& rec) -> canStatus {
                          const zsim::DeviceDesc& d = m.hardware().devices[handle.ref.device];
                          if (d.fileStoreBytes == 0)
                              return canERR_NOTSUPPORTED;
                          if (!count)
                              return canERR_BADARG;
                          zsim::Machine::Lock machineLock(m);
                          *count = static_cast<int32_t>(
                              zsim::DeviceStore(m, handle.ref.device).listFiles().size());
                          rec.args = "-> " + std::to_string(*count);
                          return canOK;
                      });
}

canStatus ChannelLibrary::fileName(canHandle h, int32_t index, char* buffer, int32_t size) {
    return deviceCall("zmFileGetName", h, "index=" + std::to_string(index),
                      [&](Handle& handle, zsim::Machine& m, auto&) -> canStatus {
                          const zsim::DeviceDesc& d = m.hardware().devices[handle.ref.device];
                          if (d.fileStoreBytes == 0)
                              return canERR_NOTSUPPORTED;
                          if (!buffer || size <= 0)
                              return canERR_BADARG;
                          zsim::Machine::Lock machineLock(m);
                          auto files = zsim::DeviceStore(m, handle.ref.device).listFiles();
                          if (index < 0 || static_cast<size_t>(index) >= files.size())
                              return canERR_BADARG;
                          return putText(buffer, static_cast<uint32_t>(size),
                                         files[static_cast<size_t>(index)]);
                      });
}

canStatus ChannelLibrary::setMode(canHandle h, int32_t mode) {
    return deviceCall("zmDeviceSetMode", h, "mode=" + std::to_string(mode),
                      [&](Handle& handle, zsim::Machine& m, auto&) -> canStatus {
                          const zsim::DeviceDesc& d = m.hardware().devices[handle.ref.device];
                          if (!d.hasModes)
                              return canERR_NOTSUPPORTED;
                          if (mode != 0 && mode != 1)
                              return canERR_BADARG;
                          zsim::Machine::Lock machineLock(m);
                          zsim::DeviceStore store(m, handle.ref.device);
                          zsim::DeviceState state = store.load();
                          state.mode = static_cast<uint32_t>(mode);
                          return store.save(state) ? canOK : canERR_DRIVER;
                      });
}

canStatus ChannelLibrary::getMode(canHandle h, int32_t* mode) {
    return deviceCall("zmDeviceGetMode", h, "",
                      [&](Handle& handle, zsim::Machine& m, zsim::RequestRecord& rec) -> canStatus {
                          const zsim::DeviceDesc& d = m.hardware().devices[handle.ref.device];
                          if (!d.hasModes)
                              return canERR_NOTSUPPORTED;
                          if (!mode)
                              return canERR_BADARG;
                          zsim::Machine::Lock machineLock(m);
                          *mode = static_cast<int32_t>(
                              zsim::DeviceStore(m, handle.ref.device).load().mode);
                          rec.args = "-> " + std::to_string(*mode);
                          return canOK;
                      });
}

canStatus ChannelLibrary::setNotifyCallback(canHandle h, zmNotifyCallback callback, void* context,
                                            uint32_t flags) {
    std::shared_ptr<Handle> target;
    std::string args = zplat::cformat("callback=%s flags=%u", callback ? "set" : "null", flags);
    canStatus st = deviceCall("zmSetNotifyCallback", h, args,
                              [&](Handle& handle, zsim::Machine&, auto&) -> canStatus {
                                  if (flags != zmNOTIFY_ENVVAR && (callback || flags != 0))
                                      return canERR_BADARG;
                                  target = handles_[handle.id];
                                  return canOK;
                              });
    if (st != canOK)
        return st;
    // Outside the library lock: a callback that runs now may be waiting for it.
    {
        std::unique_lock<std::mutex> hl(target->mutex);
        if (!callback) {
            if (target->callbackThread != std::this_thread::get_id())
                target->callbackDone.wait(hl, [&] { return !target->inCallback; });
            target->callback = nullptr;
            target->context = nullptr;
            return canOK;
        }
        target->callback = callback;
        target->context = context;
        target->seenChanges = target->machine.envvarChanges(target->ref.device);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (handles_.count(target->id))
        listen(target);
    return canOK;
}

canStatus ChannelLibrary::announceIdentity(canHandle h, const void* buffer, uint32_t size) {
    return deviceCall("zmAnnounceIdentity", h, "size=" + std::to_string(size),
                      [&](Handle& handle, zsim::Machine&, zsim::RequestRecord& rec) -> canStatus {
                          if (!buffer || size == 0 || size > 64)
                              return canERR_BADARG;
                          handle.identity.assign(static_cast<const char*>(buffer), size);
                          rec.in = handle.identity;
                          return canOK;
                      });
}

} // namespace ostrel
