#include "zsim/devicestate.h"

#include <charconv>

#include "zplat/files.h"
#include "zplat/paths.h"
#include "zsim/machine.h"

namespace zsim {

namespace {

std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return std::string(s.substr(b, e - b));
}

template <typename T> bool number(std::string_view s, T* out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

const char* typeName(uint32_t type) {
    switch (type) {
    case kEnvvarInt:
        return "int";
    case kEnvvarFloat:
        return "float";
    default:
        return "bytes";
    }
}

bool typeFromName(std::string_view name, uint32_t* type) {
    if (name == "int")
        *type = kEnvvarInt;
    else if (name == "float")
        *type = kEnvvarFloat;
    else if (name == "bytes")
        *type = kEnvvarBytes;
    else
        return false;
    return true;
}

const char* statusName(SlotStatus s) {
    switch (s) {
    case SlotStatus::Loaded:
        return "loaded";
    case SlotStatus::Running:
        return "running";
    default:
        return "empty";
    }
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

const Envvar* DeviceState::findEnvvar(std::string_view name) const {
    for (const Envvar& e : envvars) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

Envvar* DeviceState::findEnvvar(std::string_view name) {
    return const_cast<Envvar*>(static_cast<const DeviceState*>(this)->findEnvvar(name));
}

std::string formatDeviceState(const DeviceState& st) {
    std::string s = "mode = " + std::to_string(st.mode) + "\n";
    s += "rtc_offset = " + std::to_string(st.rtcOffset) + "\n";
    s += "leds = " + std::to_string(st.leds) + "\n";
    for (size_t i = 0; i < st.ioPorts.size(); ++i)
        s += "io_port." + std::to_string(i) + " = " + std::to_string(st.ioPorts[i]) + "\n";
    for (size_t i = 0; i < st.slots.size(); ++i) {
        const SlotState& sl = st.slots[i];
        s += "slot." + std::to_string(i) + " = " + statusName(sl.status);
        if (sl.status != SlotStatus::Empty) {
            s += ' ';
            s += std::to_string(sl.bytes);
            s += ' ';
            s += sl.source;
        }
        s += "\n";
    }
    for (const Envvar& e : st.envvars) {
        s +=
            "envvar = " + e.name + " " + typeName(e.type) + " " + std::to_string(e.size) + " " +
            toHex(std::string_view(reinterpret_cast<const char*>(e.value.data()), e.value.size())) +
            "\n";
    }
    for (const std::string& f : st.files)
        s += "file = " + f + "\n";
    for (size_t i = 0; i < st.userNames.size(); ++i) {
        if (!st.userNames[i].empty())
            s += std::string("user_name.") + static_cast<char>('a' + i) + " = " + st.userNames[i] +
                 "\n";
    }
    return s;
}

std::optional<DeviceState> parseDeviceState(std::string_view text, std::string* error) {
    DeviceState st;
    size_t pos = 0, line = 0;
    auto fail = [&](const std::string& why) -> std::optional<DeviceState> {
        if (error)
            *error = "line " + std::to_string(line) + ": " + why;
        return std::nullopt;
    };
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = text.size();
        std::string l = trim(text.substr(pos, eol - pos));
        pos = eol + 1;
        ++line;
        if (l.empty() || l[0] == '#')
            continue;
        size_t eq = l.find('=');
        if (eq == std::string::npos)
            return fail("expected key = value");
        std::string key = trim(std::string_view(l).substr(0, eq));
        std::string value = trim(std::string_view(l).substr(eq + 1));
        size_t index = 0;
        if (key == "mode") {
            if (!number(value, &st.mode))
                return fail("bad mode");
        } else if (key == "rtc_offset") {
            if (!number(value, &st.rtcOffset))
                return fail("bad rtc_offset");
        } else if (key == "leds") {
            if (!number(value, &st.leds))
                return fail("bad leds");
        } else if (key.rfind("io_port.", 0) == 0 && number(key.substr(8), &index) && index < 64) {
            if (st.ioPorts.size() <= index)
                st.ioPorts.resize(index + 1);
            if (!number(value, &st.ioPorts[index]))
                return fail("bad port value");
        } else if (key.rfind("slot.", 0) == 0 && number(key.substr(5), &index) &&
                   index < kMaxScriptSlots) {
            if (st.slots.size() <= index)
                st.slots.resize(index + 1);
            SlotState& sl = st.slots[index];
            size_t b1 = value.find(' ');
            std::string status = value.substr(0, b1);
            if (status == "empty") {
                sl = SlotState{};
                continue;
            }
            sl.status = status == "running" ? SlotStatus::Running : SlotStatus::Loaded;
            if ((status != "running" && status != "loaded") || b1 == std::string::npos)
                return fail("bad slot");
            size_t b2 = value.find(' ', b1 + 1);
            if (!number(std::string_view(value).substr(b1 + 1, b2 - b1 - 1), &sl.bytes))
                return fail("bad slot size");
            sl.source = b2 == std::string::npos ? "" : value.substr(b2 + 1);
        } else if (key == "envvar") {
            Envvar e;
            std::string_view v = value;
            size_t b1 = v.find(' '), b2 = v.find(' ', b1 + 1), b3 = v.find(' ', b2 + 1);
            if (b1 == std::string_view::npos || b2 == std::string_view::npos ||
                !typeFromName(v.substr(b1 + 1, b2 - b1 - 1), &e.type) ||
                !number(v.substr(b2 + 1, b3 - b2 - 1), &e.size))
                return fail("bad envvar");
            e.name = std::string(v.substr(0, b1));
            std::string bytes =
                b3 == std::string_view::npos ? std::string() : fromHex(v.substr(b3 + 1));
            e.value.assign(bytes.begin(), bytes.end());
            e.value.resize(e.size);
            st.envvars.push_back(std::move(e));
        } else if (key == "file") {
            st.files.push_back(value);
        } else if (key.size() == 11 && key.rfind("user_name.", 0) == 0 && key[10] >= 'a' &&
                   key[10] < 'a' + static_cast<int>(kMaxChannelsPerDevice)) {
            index = static_cast<size_t>(key[10] - 'a');
            if (st.userNames.size() <= index)
                st.userNames.resize(index + 1);
            st.userNames[index] = value;
        } else {
            return fail("unknown key " + key);
        }
    }
    return st;
}

bool validDeviceFileName(std::string_view name) {
    auto ok = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::string_view("_-$~!#%&()@").find(c) != std::string_view::npos;
    };
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3)
        return false;
    if (dot != std::string_view::npos && ext.empty())
        return false;
    for (char c : base) {
        if (!ok(c))
            return false;
    }
    for (char c : ext) {
        if (!ok(c))
            return false;
    }
    return true;
}

DeviceStore::DeviceStore(Machine& machine, size_t device)
    : desc_(machine.hardware().devices.at(device)),
      folder_(zplat::joinPath(zplat::joinPath(machine.directory(), "devices"), desc_.name)) {}

std::string DeviceStore::path(std::string_view file) const {
    return zplat::joinPath(folder_, file);
}

std::string DeviceStore::slotPath(uint32_t slot) const {
    return path("slot" + std::to_string(slot) + ".qxe");
}

DeviceState DeviceStore::load() const {
    DeviceState st;
    std::string text;
    if (zplat::readFile(path("state.txt"), text, true)) {
        if (auto parsed = parseDeviceState(text, nullptr))
            st = std::move(*parsed);
    }
    st.ioPorts.resize(desc_.ioPorts);
    st.slots.resize(desc_.scriptSlots);
    st.userNames.resize(desc_.channels.size());
    return st;
}

bool DeviceStore::save(const DeviceState& state) const {
    if (!zplat::makeDirectories(folder_))
        return false;
    return zplat::writeFileAtomic(path("state.txt"), "# state of device " + desc_.name + "\n" +
                                                         formatDeviceState(state));
}

StoreResult DeviceStore::putFile(std::string_view name, std::string_view bytes) {
    if (desc_.fileStoreBytes == 0)
        return StoreResult::NoStore;
    if (!validDeviceFileName(name))
        return StoreResult::BadName;
    DeviceState st = load();
    std::string stored(name);
    uint64_t used = 0;
    bool exists = false;
    for (const std::string& f : st.files) {
        if (sameName(f, name)) {
            stored = f;
            exists = true;
            continue;
        }
        zplat::FileStatus fs;
        if (zplat::fileStatus(path(zplat::joinPath("files", f)), &fs))
            used += static_cast<uint64_t>(fs.size);
    }
    if (used + bytes.size() > desc_.fileStoreBytes)
        return StoreResult::Full;
    std::string dir = path("files");
    if (!zplat::makeDirectories(dir) ||
        !zplat::writeFileAtomic(zplat::joinPath(dir, stored), bytes))
        return StoreResult::IoError;
    if (!exists) {
        st.files.push_back(stored);
        if (!save(st))
            return StoreResult::IoError;
    }
    return StoreResult::Ok;
}

StoreResult DeviceStore::getFile(std::string_view name, std::string* bytes) const {
    if (desc_.fileStoreBytes == 0)
        return StoreResult::NoStore;
    if (!validDeviceFileName(name))
        return StoreResult::BadName;
    for (const std::string& f : load().files) {
        if (sameName(f, name)) {
            return zplat::readFile(path(zplat::joinPath("files", f)), *bytes)
                       ? StoreResult::Ok
                       : StoreResult::IoError;
        }
    }
    return StoreResult::NotFound;
}

StoreResult DeviceStore::removeFile(std::string_view name) {
    if (desc_.fileStoreBytes == 0)
        return StoreResult::NoStore;
    if (!validDeviceFileName(name))
        return StoreResult::BadName;
    DeviceState st = load();
    for (auto it = st.files.begin(); it != st.files.end(); ++it) {
        if (sameName(*it, name)) {
            zplat::removeFile(path(zplat::joinPath("files", *it)));
            st.files.erase(it);
            return save(st) ? StoreResult::Ok : StoreResult::IoError;
        }
    }
    return StoreResult::NotFound;
}

std::vector<std::string> DeviceStore::listFiles() const {
    return load().files;
}

std::string DeviceStore::readParamMemory() const {
    std::string bytes;
    if (!zplat::readFile(path("param.bin"), bytes))
        bytes.clear();
    bytes.resize(desc_.paramBytes, '\xFF');
    return bytes;
}

bool DeviceStore::writeParamMemory(std::string_view bytes) const {
    if (bytes.size() != desc_.paramBytes || !zplat::makeDirectories(folder_))
        return false;
    return zplat::writeFileAtomic(path("param.bin"), bytes);
}

std::string DeviceStore::volumePath() const {
    std::string p = path("volume.img");
    if (!desc_.logger || zplat::fileExists(p) || !zplat::makeDirectories(folder_))
        return p;
    zplat::File f;
    if (f.open(p, zplat::OpenMode::Write) && desc_.volumeBytes > 0) {
        // Seeking past the end and writing the last byte makes the file its full size.
        f.seek(static_cast<int64_t>(desc_.volumeBytes) - 1);
        f.write(std::string_view("\0", 1));
    }
    f.close();
    return p;
}

} // namespace zsim
