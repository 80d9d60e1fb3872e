// The device paths and the host of the simulated drivers: the table of open
// handles of this process and the checks every request goes through.
#include "zsim/driver.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "zplat/cformat.h"
#include "zsim/machine.h"

namespace zsim {

namespace {

std::string lowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool readNumber(std::string_view s, uint32_t* out) {
    if (s.empty() || s.size() > 3 || (s.size() > 1 && s[0] == '0'))
        return false;
    uint32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    *out = v;
    return true;
}

std::string codeKey(uint32_t code) {
    return zplat::cformat("0x%08X", code);
}

} // namespace

HandleData::~HandleData() = default;

std::optional<DevicePath> parseDevicePath(std::string_view path) {
    constexpr std::string_view prefix = "\\\\.\\";
    if (path.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    DevicePath p;
    p.text = lowerCase(path);
    std::string_view rest = std::string_view(p.text).substr(prefix.size());
    if (rest == "v_can") {
        p.kind = kPathLegacy;
        return p;
    }
    size_t i = 0;
    while (i < rest.size() && ((rest[i] >= 'a' && rest[i] <= 'z') || rest[i] == '_'))
        ++i;
    if (i == 0)
        return std::nullopt;
    p.driver = std::string(rest.substr(0, i));
    size_t digits = i;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9')
        ++i;
    if (!readNumber(rest.substr(digits, i - digits), &p.card))
        return std::nullopt;
    if (i < rest.size() && rest[i] >= 'a' && rest[i] <= 'z')
        p.channel = rest[i++] - 'a';
    if (i >= rest.size() || rest[i] != '.')
        return std::nullopt;
    std::string_view suffix = rest.substr(i + 1);
    if (p.channel < 0) {
        if (suffix == "info")
            p.kind = kPathInfo;
        else if (suffix == "exclusive" || suffix == "prog")
            p.kind = kPathParam;
        else
            return std::nullopt;
    } else if (suffix == "init") {
        p.kind = kPathChannelInit;
    } else if (readNumber(suffix, &p.instance) && p.instance >= 1 && p.instance <= 127) {
        p.kind = kPathChannelInstance;
    } else {
        return std::nullopt;
    }
    return p;
}

uint32_t RequestContext::mapMemory(size_t size, uint8_t** address) {
    auto memory = std::make_unique<uint8_t[]>(size);
    std::memset(memory.get(), 0, size);
    uint32_t token = handle.nextToken++;
    *address = memory.get();
    handle.mappings[token] = std::move(memory);
    return token;
}

void RequestContext::putWord(uint32_t offset, uint32_t value) {
    if (offset + 4 > outSize)
        return;
    for (int i = 0; i < 4; ++i)
        out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void RequestContext::putText(uint32_t offset, std::string_view text, uint32_t fieldSize) {
    if (offset + fieldSize > outSize || fieldSize == 0)
        return;
    size_t n = std::min<size_t>(text.size(), fieldSize - 1);
    std::memset(out + offset, 0, fieldSize);
    std::memcpy(out + offset, text.data(), n);
}

uint32_t RequestContext::inWord(uint32_t offset) const {
    if (offset + 4 > in.size())
        return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(static_cast<uint8_t>(in[offset + i])) << (8 * i);
    return v;
}

DeviceStore RequestContext::store() const {
    return DeviceStore(machine, handle.device);
}

DriverRegistry& DriverRegistry::instance() {
    static DriverRegistry* registry = [] {
        auto* r = new DriverRegistry;
        registerBuiltinFamilies(*r);
        return r;
    }();
    return *registry;
}

void DriverRegistry::add(DriverFamily family) {
    families_.push_back(std::move(family));
}

bool DriverRegistry::serves(const DriverFamily& family, const OpenHandle& handle) const {
    if (handle.path.kind == kPathLegacy)
        return family.legacy;
    if (family.legacy)
        return false;
    return family.drivers.empty() || std::find(family.drivers.begin(), family.drivers.end(),
                                               handle.path.driver) != family.drivers.end();
}

const RequestSpec* DriverRegistry::findRequest(uint32_t code, const OpenHandle& handle) const {
    for (const DriverFamily& f : families_) {
        if (!serves(f, handle))
            continue;
        for (const RequestSpec& r : f.requests) {
            if (r.code == code && (r.paths & handle.path.kind))
                return &r;
        }
    }
    return nullptr;
}

const DriverFamily* DriverRegistry::findTransfer(const OpenHandle& handle, bool write) const {
    for (const DriverFamily& f : families_) {
        if (serves(f, handle) && (f.transferPaths & handle.path.kind) &&
            (write ? bool(f.write) : bool(f.read)))
            return &f;
    }
    return nullptr;
}

namespace {

// The open handles of this process and the checks around every call.
class DriverHost {
  public:
    static DriverHost& get() {
        static DriverHost* host = new DriverHost; // lives as long as the process
        return *host;
    }

    intptr_t open(const char* pathText, uint32_t access, uint32_t share, uint32_t flags,
                  uint32_t* error) {
        Machine& m = Machine::current();
        if (!m.ok()) {
            *error = kWinFileNotFound;
            return zplat::kInvalidDevice;
        }
        std::string text = pathText ? pathText : "";
        RequestRecord rec;
        rec.kind = "open";
        rec.key = "open";
        rec.target = text;
        rec.args = zplat::cformat("access=0x%08X share=%u flags=0x%08X", access, share, flags);
        rec.device.assign(1, '-');
        auto fail = [&](uint32_t e) {
            rec.result = zplat::cformat("error %u", e);
            m.logRequest(rec);
            *error = e;
            return zplat::kInvalidDevice;
        };
        Machine::Lock lock(m);
        auto path = parseDevicePath(text);
        if (!path)
            return fail(kWinFileNotFound);
        auto handle = std::make_shared<OpenHandle>();
        handle->path = *path;
        handle->access = access;
        handle->share = share;
        handle->flags = flags;
        const Hardware& hw = m.hardware();
        if (path->kind == kPathLegacy) {
            if (!hw.legacyDevice)
                return fail(kWinFileNotFound);
            rec.device = "V_CAN";
        } else {
            int found = -1;
            for (size_t i = 0; i < hw.devices.size(); ++i) {
                if (hw.devices[i].driver == path->driver && hw.devices[i].card == path->card)
                    found = static_cast<int>(i);
            }
            if (found < 0)
                return fail(kWinFileNotFound);
            const DeviceDesc& d = hw.devices[static_cast<size_t>(found)];
            rec.device = d.name;
            bool programmingDriver = !d.driver.empty() && d.driver.back() == 'r';
            if ((path->kind & kPathChannel) &&
                static_cast<size_t>(path->channel) >= d.channels.size())
                return fail(kWinFileNotFound);
            if (path->kind == kPathParam && (path->text.ends_with(".prog") != programmingDriver))
                return fail(kWinFileNotFound);
            if (m.deviceMissing(static_cast<size_t>(found)))
                return fail(kWinFileNotFound);
            int64_t status = 0;
            if (m.takeRequestFault(static_cast<size_t>(found), "open", &status))
                return fail(status ? static_cast<uint32_t>(status) : kWinFileNotFound);
            handle->device = found;
        }
        uint32_t e = 0;
        handle->openEntry =
            m.registerOpen(path->text, access, share, (path->kind & kPathChannel) != 0, &e);
        if (handle->openEntry < 0)
            return fail(e);
        std::lock_guard<std::mutex> hl(mutex_);
        handle->value = next_;
        next_ += 4;
        handles_[handle->value] = handle;
        rec.result = zplat::cformat("handle 0x%X", static_cast<unsigned>(handle->value));
        m.logRequest(rec);
        return handle->value;
    }

    int ioControl(intptr_t h, uint32_t code, const void* in, uint32_t inSize, void* out,
                  uint32_t outSize, uint32_t* returned, uint32_t* error) {
        *returned = 0;
        auto handle = find(h);
        if (!handle) {
            *error = kWinInvalidHandle;
            return 0;
        }
        Machine& m = Machine::current();
        Machine::Lock lock(m);
        RequestRecord rec = record(*handle, "ioctl", codeKey(code));
        if ((inSize && !in) || (outSize && !out))
            return failed(m, rec, kWinInvalidParameter, error);
        rec.in.assign(static_cast<const char*>(in), inSize);
        if (handle->device >= 0 && m.deviceMissing(static_cast<size_t>(handle->device)))
            return failed(m, rec, kWinDeviceNotConnected, error);
        const RequestSpec* spec = DriverRegistry::instance().findRequest(code, *handle);
        if (!spec)
            return failed(m, rec, kWinInvalidFunction, error);
        bool sizesOk = spec->sizesOk ? spec->sizesOk(inSize, outSize)
                                     : inSize == spec->inSize && outSize == spec->outSize;
        auto redacted = [&]() -> RequestRecord& {
            if (spec->redactLog)
                spec->redactLog(rec.in);
            return rec;
        };
        if (!sizesOk)
            return failed(m, redacted(), kWinInvalidParameter, error);
        int64_t status = 0;
        if (handle->device >= 0 &&
            m.takeRequestFault(static_cast<size_t>(handle->device), rec.key, &status))
            return failed(m, redacted(), status ? static_cast<uint32_t>(status) : kWinGenFailure,
                          error);
        // As with buffered I/O: the driver works in one system buffer that holds
        // the input first, and the caller gets the bytes it returned.
        std::vector<uint8_t> system(std::max(inSize, outSize));
        if (inSize)
            std::memcpy(system.data(), in, inSize);
        RequestContext ctx{m, *handle, deviceOf(m, *handle), code, rec.in, system.data(), outSize};
        ctx.bytesReturned = outSize;
        if (!spec->handler(ctx))
            return failed(m, redacted(), ctx.error ? ctx.error : kWinGenFailure, error);
        uint32_t n = std::min(ctx.bytesReturned, outSize);
        if (n)
            std::memcpy(out, system.data(), n);
        *returned = n;
        rec.out.assign(reinterpret_cast<const char*>(system.data()), n);
        rec.result = "ok " + std::to_string(n);
        m.logRequest(redacted());
        return 1;
    }

    int transfer(intptr_t h, bool write, void* buffer, uint32_t size, uint32_t* done,
                 uint32_t* error) {
        *done = 0;
        auto handle = find(h);
        if (!handle) {
            *error = kWinInvalidHandle;
            return 0;
        }
        Machine& m = Machine::current();
        Machine::Lock lock(m);
        RequestRecord rec = record(*handle, write ? "write" : "read", write ? "write" : "read");
        if (size && !buffer)
            return failed(m, rec, kWinInvalidParameter, error);
        if (write)
            rec.in.assign(static_cast<const char*>(buffer), size);
        if (handle->device >= 0 && m.deviceMissing(static_cast<size_t>(handle->device)))
            return failed(m, rec, kWinDeviceNotConnected, error);
        const DriverFamily* family = DriverRegistry::instance().findTransfer(*handle, write);
        if (!family)
            return failed(m, rec, kWinInvalidFunction, error);
        int64_t status = 0;
        if (handle->device >= 0 &&
            m.takeRequestFault(static_cast<size_t>(handle->device), rec.key, &status))
            return failed(m, rec, status ? static_cast<uint32_t>(status) : kWinGenFailure, error);
        std::vector<uint8_t> copy(size);
        if (write && size)
            std::memcpy(copy.data(), buffer, size);
        TransferContext ctx{m, *handle, deviceOf(m, *handle), copy.data(), size};
        bool ok = write ? family->write(ctx) : family->read(ctx);
        if (!ok)
            return failed(m, rec, ctx.error ? ctx.error : kWinGenFailure, error);
        uint32_t n = std::min(ctx.bytes, size);
        if (!write && n)
            std::memcpy(buffer, copy.data(), n);
        if (!write)
            rec.out.assign(reinterpret_cast<const char*>(copy.data()), n);
        *done = n;
        rec.result = "ok " + std::to_string(n);
        m.logRequest(rec);
        return 1;
    }

    int close(intptr_t h, uint32_t* error) {
        std::shared_ptr<OpenHandle> handle;
        {
            std::lock_guard<std::mutex> hl(mutex_);
            auto it = handles_.find(h);
            if (it == handles_.end()) {
                *error = kWinInvalidHandle;
                return 0;
            }
            handle = it->second;
            handles_.erase(it);
        }
        Machine& m = Machine::current();
        Machine::Lock lock(m);
        for (const DriverFamily& f : DriverRegistry::instance().families()) {
            if (f.onClose && handle->data.count(f.name))
                f.onClose(m, *handle);
        }
        m.unregisterOpen(handle->openEntry);
        RequestRecord rec = record(*handle, "close", "close");
        rec.result = "ok";
        m.logRequest(rec);
        return 1;
    }

    void* mappedAddress(intptr_t h, uint64_t answer, uint32_t* error) {
        auto handle = find(h);
        if (!handle) {
            *error = kWinInvalidHandle;
            return nullptr;
        }
        Machine::Lock lock(Machine::current());
        auto it = handle->mappings.find(static_cast<uint32_t>(answer));
        if (answer > 0xFFFFFFFFu || it == handle->mappings.end()) {
            *error = kWinInvalidParameter;
            return nullptr;
        }
        return it->second.get();
    }

  private:
    std::shared_ptr<OpenHandle> find(intptr_t h) {
        std::lock_guard<std::mutex> hl(mutex_);
        auto it = handles_.find(h);
        return it == handles_.end() ? nullptr : it->second;
    }

    static const DeviceDesc* deviceOf(Machine& m, const OpenHandle& handle) {
        if (handle.device < 0)
            return nullptr;
        return &m.hardware().devices[static_cast<size_t>(handle.device)];
    }

    static RequestRecord record(const OpenHandle& handle, const char* kind, std::string key) {
        RequestRecord rec;
        const DeviceDesc* d = deviceOf(Machine::current(), handle);
        rec.device = d ? d->name : "V_CAN";
        rec.kind = kind;
        rec.key = std::move(key);
        rec.target = handle.path.text;
        return rec;
    }

    static int failed(Machine& m, RequestRecord& rec, uint32_t e, uint32_t* error) {
        rec.result = zplat::cformat("error %u", e);
        m.logRequest(rec);
        *error = e;
        return 0;
    }

    std::mutex mutex_;
    std::map<intptr_t, std::shared_ptr<OpenHandle>> handles_;
    intptr_t next_ = 0x1000;
};

intptr_t providerOpen(const char* path, uint32_t access, uint32_t share, uint32_t flags,
                      uint32_t* error) {
    try {
        return DriverHost::get().open(path, access, share, flags, error);
    } catch (...) {
        *error = kWinNotEnoughMemory;
        return zplat::kInvalidDevice;
    }
}

int providerIoControl(intptr_t device, uint32_t code, const void* in, uint32_t inSize, void* out,
                      uint32_t outSize, uint32_t* returned, uint32_t* error) {
    try {
        return DriverHost::get().ioControl(device, code, in, inSize, out, outSize, returned, error);
    } catch (...) {
        *error = kWinNotEnoughMemory;
        return 0;
    }
}

int providerRead(intptr_t device, void* buffer, uint32_t size, uint32_t* done, uint32_t* error) {
    try {
        return DriverHost::get().transfer(device, false, buffer, size, done, error);
    } catch (...) {
        *error = kWinNotEnoughMemory;
        return 0;
    }
}

int providerWrite(intptr_t device, const void* buffer, uint32_t size, uint32_t* done,
                  uint32_t* error) {
    try {
        return DriverHost::get().transfer(device, true, const_cast<void*>(buffer), size, done,
                                          error);
    } catch (...) {
        *error = kWinNotEnoughMemory;
        return 0;
    }
}

int providerClose(intptr_t device, uint32_t* error) {
    try {
        return DriverHost::get().close(device, error);
    } catch (...) {
        *error = kWinNotEnoughMemory;
        return 0;
    }
}

void* providerMappedAddress(intptr_t device, uint64_t answer, uint32_t* error) {
    try {
        return DriverHost::get().mappedAddress(device, answer, error);
    } catch (...) {
        *error = kWinNotEnoughMemory;
        return nullptr;
    }
}

const zplat::DeviceProvider kProvider = {zplat::kDeviceProviderVersion,
                                         providerOpen,
                                         providerIoControl,
                                         providerRead,
                                         providerWrite,
                                         providerClose,
                                         providerMappedAddress};

} // namespace

const zplat::DeviceProvider* deviceProvider() {
    return &kProvider;
}

} // namespace zsim
