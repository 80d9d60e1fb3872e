#include "Commands.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <map>

#include "zplat/cformat.h"
#include "zplat/files.h"
#include "zsim/devicestate.h"
#include "zsim/driver.h"
#include "zsim/machine.h"

namespace zsimtool {

const char* const kUsage =
    "Usage: zsim [--dir DIR] COMMAND ...\n"
    "The simulated machine lives in DIR, else in ZELMAR_SIM_DIR, else in the user's\n"
    "state folder (zelmar/sim).\n"
    "\n"
    "  setup [--reset] [--hardware FILE]   write the hardware (the default without FILE);\n"
    "                                      --reset also clears every device's state,\n"
    "                                      the faults and the request log\n"
    "  show [DEVICE]                       hardware, state and faults\n"
    "  hardware                            print the hardware description\n"
    "  frame BUS ID [DATA] [--ext] [--remote] [--error] [--bitrate N]\n"
    "                                      put a frame on a bus; BUS is a number or\n"
    "                                      DEVICE:LETTER; DATA is hexadecimal (\"11 22\")\n"
    "  frames BUS [--count N]              the frames still kept on a bus, oldest first\n"
    "  text DEVICE SLOT TEXT [--error|--debug]\n"
    "                                      a script text (SLOT 0-3, or system)\n"
    "  envvar list DEVICE\n"
    "  envvar define DEVICE NAME int|float|bytes [SIZE]\n"
    "  envvar set DEVICE NAME VALUE        VALUE: a number, or for bytes [1,2,3],\n"
    "                                      0x0102 or a text\n"
    "  envvar get DEVICE NAME\n"
    "  envvar remove DEVICE NAME\n"
    "  fault list\n"
    "  fault busoff DEVICE LETTER          the channel is bus off\n"
    "  fault missing DEVICE                the device is unplugged\n"
    "  fault request DEVICE KEY [STATUS] [--count N]\n"
    "                                      requests fail; KEY is a request code\n"
    "                                      (0x8000209C), open, read, write, or a\n"
    "                                      channel library function (zmScriptStart);\n"
    "                                      STATUS is a Windows error or a library status\n"
    "  fault clear [busoff DEVICE LETTER | missing DEVICE | request DEVICE KEY]\n"
    "  log [--tail N] [--clear]            the request log, newest last\n";

namespace {

using Args = std::vector<std::string>;

struct Output {
    std::string& out;
    std::string& err;
    void print(const std::string& s) { out += s; }
    int fail(const std::string& s) {
        err += "zsim: " + s + "\n";
        return 1;
    }
    int usage(const std::string& s) {
        err += "zsim: " + s + "\n" + kUsage;
        return 2;
    }
};

template <typename T> bool parseInt(std::string_view s, T* out) {
    int base = 10;
    bool negative = !s.empty() && s[0] == '-';
    std::string_view digits = negative ? s.substr(1) : s;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    if (digits.empty())
        return false;
    std::string text = (negative ? "-" : "") + std::string(digits);
    auto r = std::from_chars(text.data(), text.data() + text.size(), *out, base);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool parseHexBytes(std::string_view s, std::string* bytes) {
    std::string digits;
    for (char c : s) {
        if (c == ' ' || c == ',' || c == ':')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        digits += c;
    }
    if (digits.size() % 2)
        return false;
    *bytes = zsim::fromHex(digits);
    return true;
}

std::string hexBytes(const uint8_t* data, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += zplat::cformat(i ? " %02X" : "%02X", data[i]);
    return s;
}

const zsim::DeviceDesc* device(zsim::Machine& m, const std::string& name, size_t* index,
                               Output& o) {
    int i = m.hardware().deviceIndex(name);
    if (i < 0) {
        o.fail("no device " + name);
        return nullptr;
    }
    *index = static_cast<size_t>(i);
    return &m.hardware().devices[*index];
}

bool channelLetter(const zsim::DeviceDesc& d, const std::string& letter, uint32_t* channel) {
    if (letter.size() != 1 || letter[0] < 'a' ||
        static_cast<size_t>(letter[0] - 'a') >= d.channels.size())
        return false;
    *channel = static_cast<uint32_t>(letter[0] - 'a');
    return true;
}

bool busOf(zsim::Machine& m, const std::string& text, uint32_t* bus, Output& o) {
    size_t colon = text.find(':');
    if (colon != std::string::npos) {
        size_t dev = 0;
        const zsim::DeviceDesc* d = device(m, text.substr(0, colon), &dev, o);
        uint32_t ch = 0;
        if (!d)
            return false;
        if (!channelLetter(*d, text.substr(colon + 1), &ch)) {
            o.fail("no channel " + text);
            return false;
        }
        *bus = d->channels[ch].bus;
        return true;
    }
    if (!parseInt(text, bus) || *bus >= m.hardware().busCount()) {
        o.fail("no bus " + text);
        return false;
    }
    return true;
}

// Options "--name value" and flags "--name" out of the arguments.
struct Options {
    Args positional;
    std::map<std::string, std::string> values;

    bool parse(const Args& args, size_t from, std::initializer_list<const char*> withValue,
               std::initializer_list<const char*> flags, Output& o) {
        for (size_t i = from; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a.rfind("--", 0) != 0 || a.size() == 2) {
                positional.push_back(a);
                continue;
            }
            bool known = false;
            for (const char* w : withValue) {
                if (a == w) {
                    if (i + 1 >= args.size()) {
                        o.usage(a + " needs a value");
                        return false;
                    }
                    values[a] = args[++i];
                    known = true;
                }
            }
            for (const char* f : flags) {
                if (a == f) {
                    values[a] = "";
                    known = true;
                }
            }
            if (!known) {
                o.usage("unknown option " + a);
                return false;
            }
        }
        return true;
    }
    bool has(const char* name) const { return values.count(name) != 0; }
};

std::string envvarValueText(const zsim::Envvar& e) {
    if (e.type == zsim::kEnvvarInt) {
        int32_t v = 0;
        std::memcpy(&v, e.value.data(), 4);
        return std::to_string(v);
    }
    if (e.type == zsim::kEnvvarFloat) {
        float v = 0;
        std::memcpy(&v, e.value.data(), 4);
        return zplat::cformat("%g", static_cast<double>(v));
    }
    return "[" + hexBytes(e.value.data(), e.value.size()) + "]";
}

const char* envvarTypeText(uint32_t t) {
    return t == zsim::kEnvvarInt ? "int" : t == zsim::kEnvvarFloat ? "float" : "bytes";
}

int cmdSetup(zsim::Machine& m, const Args& args, Output& o) {
    Options opt;
    if (!opt.parse(args, 1, {"--hardware"}, {"--reset"}, o))
        return 2;
    if (!opt.positional.empty())
        return o.usage("setup takes no further arguments");
    std::string text;
    if (opt.has("--hardware") && !zplat::readFile(opt.values["--hardware"], text, true))
        return o.fail("cannot read " + opt.values["--hardware"]);
    std::string error;
    if (!m.setup(text, opt.has("--reset"), &error))
        return o.fail(error);
    o.print("Machine in " + m.directory() + ": " + std::to_string(m.hardware().devices.size()) +
            " devices, " + std::to_string(m.hardware().busCount()) + " buses\n");
    return 0;
}

void showDevice(zsim::Machine& m, size_t index, int firstChannel, Output& o) {
    const zsim::DeviceDesc& d = m.hardware().devices[index];
    zsim::Faults faults = m.faults();
    o.print("Device " + d.name + ": " + d.product + " (hardware type " + std::to_string(d.hwType) +
            ")" + (faults.missing.count(d.name) ? " MISSING" : "") + "\n");
    if (!d.driver.empty()) {
        std::string card = "\\\\.\\" + d.driver + std::to_string(d.card);
        bool prog = d.driver.back() == 'r';
        o.print("  paths " + card + ".info, " + card + (prog ? ".prog" : ".exclusive") + ", " +
                card + "<letter>.init and " + card + "<letter>.1 to .127\n");
    }
    o.print(zplat::cformat("  serial %u, EAN %s, firmware %u.%u.%u%s%s\n", d.serial,
                           zsim::formatEan(d.eanHigh, d.eanLow).c_str(), d.firmware[0],
                           d.firmware[1], d.firmware[2], d.canFd ? ", CAN FD" : "",
                           d.logger ? ", logger" : ""));
    zsim::Machine::Lock lock(m);
    zsim::DeviceStore store(m, index);
    zsim::DeviceState st = store.load();
    for (uint32_t c = 0; c < d.channels.size(); ++c) {
        std::string user = c < st.userNames.size() && !st.userNames[c].empty()
                               ? st.userNames[c]
                               : d.channels[c].userName;
        std::string number = firstChannel < 0
                                 ? "not listed"
                                 : "library channel " + std::to_string(firstChannel + int(c));
        o.print(zplat::cformat("  channel %c: %s, bus %u, %u bit/s%s, \"%s\"%s\n", 'a' + c,
                               number.c_str(), d.channels[c].bus, m.channelBitRate(index, c),
                               faults.busOff.count({d.name, c}) ? ", BUS OFF" : "",
                               zsim::channelName(d, c).c_str(),
                               user.empty() ? "" : (" user name \"" + user + "\"").c_str()));
    }
    std::string ports;
    for (int32_t p : st.ioPorts)
        ports += zplat::cformat(" %d", p);
    o.print(zplat::cformat("  mode %u, LEDs %u%s%s\n", st.mode, st.leds,
                           ports.empty() ? "" : ", I/O ports", ports.c_str()));
    for (size_t s = 0; s < st.slots.size(); ++s) {
        const zsim::SlotState& sl = st.slots[s];
        const char* status = sl.status == zsim::SlotStatus::Running  ? "running"
                             : sl.status == zsim::SlotStatus::Loaded ? "loaded"
                                                                     : "empty";
        o.print(zplat::cformat("  slot %u: %s", unsigned(s), status));
        if (sl.status != zsim::SlotStatus::Empty)
            o.print(zplat::cformat(" %s (%u bytes)", sl.source.c_str(), sl.bytes));
        o.print("\n");
    }
    for (const zsim::Envvar& e : st.envvars) {
        o.print("  envvar " + e.name + " " + envvarTypeText(e.type) + "[" + std::to_string(e.size) +
                "] = " + envvarValueText(e) + "\n");
    }
    for (const std::string& f : st.files) {
        zplat::FileStatus fs;
        zplat::fileStatus(store.path("files/" + f), &fs);
        o.print(
            zplat::cformat("  file %s (%lld bytes)\n", f.c_str(), static_cast<long long>(fs.size)));
    }
    if (d.logger)
        o.print("  volume " + store.path("volume.img") + " (" + std::to_string(d.volumeBytes) +
                " bytes)\n");
}

int cmdShow(zsim::Machine& m, const Args& args, Output& o) {
    if (args.size() > 2)
        return o.usage("show takes at most a device");
    const zsim::Hardware& hw = m.hardware();
    if (args.size() == 1) {
        o.print("Machine in " + m.directory() + ", " + std::to_string(hw.busCount()) + " buses" +
                (hw.legacyDevice ? ", legacy device \\\\.\\V_CAN" : "") + "\n");
    }
    // The channel library lists the channels of the devices that are attached.
    int next = 0;
    for (size_t i = 0; i < hw.devices.size(); ++i) {
        int first = m.deviceMissing(i) ? -1 : next;
        if (first >= 0)
            next += static_cast<int>(hw.devices[i].channels.size());
        if (args.size() == 1 || hw.devices[i].name == args[1])
            showDevice(m, i, first, o);
    }
    if (args.size() == 2 && !hw.findDevice(args[1]))
        return o.fail("no device " + args[1]);
    for (const zsim::PeerDesc& p : hw.peers) {
        if (args.size() == 1)
            o.print("Peer " + p.name + ": " + p.type + " on bus " + std::to_string(p.bus) + "\n");
    }
    if (args.size() == 1) {
        zsim::Faults f = m.faults();
        o.print(f.empty() ? "Faults: none\n" : "Faults:\n");
        if (!f.empty()) {
            std::string text = zsim::formatFaults(f);
            o.print(text.substr(text.find('\n') + 1));
        }
    }
    return 0;
}

int cmdFrame(zsim::Machine& m, const Args& args, Output& o) {
    Options opt;
    if (!opt.parse(args, 1, {"--bitrate"}, {"--ext", "--remote", "--error"}, o))
        return 2;
    if (opt.positional.size() < 2 || opt.positional.size() > 3)
        return o.usage("frame needs BUS ID [DATA]");
    uint32_t bus = 0;
    if (!busOf(m, opt.positional[0], &bus, o))
        return 1;
    zsim::Frame f;
    bool ext = opt.has("--ext");
    if (!parseInt(opt.positional[1], &f.id) || f.id > (ext ? 0x1FFFFFFFu : 0x7FFu))
        return o.fail("bad identifier " + opt.positional[1]);
    std::string data;
    if (opt.positional.size() == 3 && (!parseHexBytes(opt.positional[2], &data) || data.size() > 8))
        return o.fail("bad data " + opt.positional[2]);
    f.flags = (ext ? zsim::kFrameExtended : 0) | (opt.has("--remote") ? zsim::kFrameRemote : 0) |
              (opt.has("--error") ? zsim::kFrameErrorFrame : 0);
    f.setData(data.data(), static_cast<uint32_t>(data.size()));
    if (opt.has("--bitrate") && !parseInt(opt.values["--bitrate"], &f.bitRate))
        return o.fail("bad bit rate");
    if (!m.writeFrame(bus, f))
        return o.fail("cannot write to bus " + std::to_string(bus));
    return 0;
}

int cmdFrames(zsim::Machine& m, const Args& args, Output& o) {
    Options opt;
    if (!opt.parse(args, 1, {"--count"}, {}, o))
        return 2;
    if (opt.positional.size() != 1)
        return o.usage("frames needs BUS");
    uint32_t bus = 0;
    size_t count = 1024;
    if (!busOf(m, opt.positional[0], &bus, o))
        return 1;
    if (opt.has("--count") && !parseInt(opt.values["--count"], &count))
        return o.fail("bad count");
    for (const zsim::Frame& f : m.recentFrames(bus, count)) {
        std::string kind = f.flags & zsim::kFrameExtended ? "ext" : "std";
        if (f.flags & zsim::kFrameRemote)
            kind += " remote";
        if (f.flags & zsim::kFrameErrorFrame)
            kind += " error";
        o.print(zplat::cformat(
            "%llu.%06llu 0x%03X %s [%u] %s", static_cast<unsigned long long>(f.timeUs / 1000000),
            static_cast<unsigned long long>(f.timeUs % 1000000), f.id, kind.c_str(), f.dlc,
            hexBytes(f.data, f.flags & zsim::kFrameRemote ? 0 : std::min<uint32_t>(f.dlc, 64))
                .c_str()));
        if (f.bitRate)
            o.print(zplat::cformat(" @%u", f.bitRate));
        o.print(f.sender == 0 ? " (zsim)\n"
                              : zplat::cformat(" (sender %016llX)\n",
                                               static_cast<unsigned long long>(f.sender)));
    }
    return 0;
}

int cmdText(zsim::Machine& m, const Args& args, Output& o) {
    Options opt;
    if (!opt.parse(args, 1, {}, {"--error", "--debug"}, o))
        return 2;
    if (opt.positional.size() != 3)
        return o.usage("text needs DEVICE SLOT TEXT");
    size_t dev = 0;
    const zsim::DeviceDesc* d = device(m, opt.positional[0], &dev, o);
    if (!d)
        return 1;
    if (d->scriptSlots == 0)
        return o.fail(d->name + " runs no scripts");
    uint32_t slot = 0;
    if (opt.positional[1] == "system")
        slot = 255;
    else if (!parseInt(opt.positional[1], &slot) || slot >= d->scriptSlots)
        return o.fail("bad slot " + opt.positional[1]);
    uint32_t kind = opt.has("--error")   ? zsim::kTextError
                    : opt.has("--debug") ? zsim::kTextDebug
                                         : zsim::kTextOutput;
    m.postText(dev, slot, kind, opt.positional[2]);
    return 0;
}

bool envvarValue(const zsim::Envvar& e, const std::string& text, std::vector<uint8_t>* value) {
    value->assign(e.size, 0);
    if (e.type == zsim::kEnvvarInt) {
        int32_t v = 0;
        if (!parseInt(text, &v))
            return false;
        std::memcpy(value->data(), &v, 4);
        return true;
    }
    if (e.type == zsim::kEnvvarFloat) {
        float v = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size())
            return false;
        std::memcpy(value->data(), &v, 4);
        return true;
    }
    std::string bytes;
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        std::string_view list(text);
        list = list.substr(1, list.size() - 2);
        while (!list.empty()) {
            size_t comma = list.find(',');
            uint32_t b = 0;
            std::string item(list.substr(0, comma));
            while (!item.empty() && item.front() == ' ')
                item.erase(0, 1);
            if (!parseInt(item, &b) || b > 255)
                return false;
            bytes += static_cast<char>(b);
            if (comma == std::string_view::npos)
                break;
            list.remove_prefix(comma + 1);
        }
    } else if (text.rfind("0x", 0) == 0) {
        if (!parseHexBytes(text.substr(2), &bytes))
            return false;
    } else {
        bytes = text;
    }
    if (bytes.size() > e.size)
        return false;
    std::memcpy(value->data(), bytes.data(), bytes.size());
    return true;
}

int cmdEnvvar(zsim::Machine& m, const Args& args, Output& o) {
    if (args.size() < 3)
        return o.usage("envvar needs a command and a device");
    const std::string& what = args[1];
    size_t dev = 0;
    const zsim::DeviceDesc* d = device(m, args[2], &dev, o);
    if (!d)
        return 1;
    if (d->scriptSlots == 0)
        return o.fail(d->name + " runs no scripts, so it has no environment variables");
    zsim::Machine::Lock lock(m);
    zsim::DeviceStore store(m, dev);
    zsim::DeviceState st = store.load();
    if (what == "list") {
        if (args.size() != 3)
            return o.usage("envvar list needs DEVICE");
        for (const zsim::Envvar& e : st.envvars) {
            o.print(e.name + " " + envvarTypeText(e.type) + " " + std::to_string(e.size) + " " +
                    envvarValueText(e) + "\n");
        }
        return 0;
    }
    if (args.size() < 4)
        return o.usage("envvar " + what + " needs a name");
    const std::string& name = args[3];
    zsim::Envvar* e = st.findEnvvar(name);
    if (what == "define") {
        if (args.size() < 5 || args.size() > 6)
            return o.usage("envvar define needs DEVICE NAME TYPE [SIZE]");
        bool identifier = !name.empty() && name.size() <= 63 && !std::isdigit(name[0]);
        for (char c : name)
            identifier = identifier && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
        if (!identifier)
            return o.fail("bad name " + name);
        if (e)
            return o.fail(name + " is defined already");
        zsim::Envvar v;
        v.name = name;
        if (args[4] == "int" || args[4] == "float") {
            v.type = args[4] == "int" ? zsim::kEnvvarInt : zsim::kEnvvarFloat;
            v.size = 4;
            if (args.size() == 6)
                return o.usage("only bytes take a size");
        } else if (args[4] == "bytes") {
            v.type = zsim::kEnvvarBytes;
            if (args.size() != 6 || !parseInt(args[5], &v.size) || v.size < 1 || v.size > 4096)
                return o.fail("bytes need a size of 1 to 4096");
        } else {
            return o.fail("bad type " + args[4]);
        }
        v.value.assign(v.size, 0);
        st.envvars.push_back(v);
    } else if (!e) {
        return o.fail(d->name + " has no variable " + name);
    } else if (what == "get") {
        if (args.size() != 4)
            return o.usage("envvar get needs DEVICE NAME");
        o.print(envvarValueText(*e) + "\n");
        return 0;
    } else if (what == "set") {
        if (args.size() != 5)
            return o.usage("envvar set needs DEVICE NAME VALUE");
        std::vector<uint8_t> value;
        if (!envvarValue(*e, args[4], &value))
            return o.fail("bad value for " + std::string(envvarTypeText(e->type)) + " " + name);
        e->value = value;
    } else if (what == "remove") {
        if (args.size() != 4)
            return o.usage("envvar remove needs DEVICE NAME");
        st.envvars.erase(st.envvars.begin() + (e - st.envvars.data()));
    } else {
        return o.usage("unknown envvar command " + what);
    }
    if (!store.save(st))
        return o.fail("cannot write the state of " + d->name);
    m.noteEnvvarChange(dev);
    return 0;
}

int cmdFault(zsim::Machine& m, const Args& args, Output& o) {
    if (args.size() < 2)
        return o.usage("fault needs a command");
    zsim::Faults f = m.faults();
    const std::string& what = args[1];
    if (what == "list") {
        std::string text = zsim::formatFaults(f);
        o.print(text.substr(text.find('\n') + 1));
        return 0;
    }
    bool clear = what == "clear";
    if (clear && args.size() == 2) {
        return m.setFaults(zsim::Faults{}) ? 0 : o.fail("cannot write the faults");
    }
    size_t at = clear ? 2 : 1;
    if (args.size() < at + 2)
        return o.usage("fault " + what + " needs a device");
    const std::string& kind = args[at];
    size_t dev = 0;
    const zsim::DeviceDesc* d = device(m, args[at + 1], &dev, o);
    if (!d)
        return 1;
    if (kind == "busoff") {
        uint32_t ch = 0;
        if (args.size() != at + 3 || !channelLetter(*d, args[at + 2], &ch))
            return o.usage("fault busoff needs DEVICE LETTER");
        if (clear)
            f.busOff.erase({d->name, ch});
        else
            f.busOff.emplace(d->name, ch);
    } else if (kind == "missing") {
        if (args.size() != at + 2)
            return o.usage("fault missing needs DEVICE");
        if (clear)
            f.missing.erase(d->name);
        else
            f.missing.insert(d->name);
    } else if (kind == "request") {
        Options opt;
        if (!opt.parse(args, at + 2, {"--count"}, {}, o))
            return 2;
        if (opt.positional.empty() || opt.positional.size() > (clear ? 1u : 2u))
            return o.usage("fault request needs DEVICE KEY [STATUS]");
        zsim::RequestFault r;
        r.device = d->name;
        r.key = opt.positional[0];
        for (auto it = f.requests.begin(); it != f.requests.end();) {
            bool same = it->device == r.device && it->key == r.key;
            it = same ? f.requests.erase(it) : std::next(it);
        }
        if (!clear) {
            if (opt.positional.size() == 2 && !parseInt(opt.positional[1], &r.status))
                return o.fail("bad status " + opt.positional[1]);
            if (opt.has("--count") && (!parseInt(opt.values["--count"], &r.count) || r.count < 1))
                return o.fail("bad count");
            f.requests.push_back(r);
        }
    } else {
        return o.usage("unknown fault " + kind);
    }
    return m.setFaults(f) ? 0 : o.fail("cannot write the faults");
}

int cmdLog(zsim::Machine& m, const Args& args, Output& o) {
    Options opt;
    if (!opt.parse(args, 1, {"--tail"}, {"--clear"}, o))
        return 2;
    if (!opt.positional.empty())
        return o.usage("log takes options only");
    if (opt.has("--clear")) {
        m.clearRequestLog();
        return 0;
    }
    auto records = m.requestLog();
    size_t from = 0, tail = 0;
    if (opt.has("--tail")) {
        if (!parseInt(opt.values["--tail"], &tail))
            return o.fail("bad tail");
        from = records.size() > tail ? records.size() - tail : 0;
    }
    for (size_t i = from; i < records.size(); ++i) {
        const zsim::RequestRecord& r = records[i];
        std::string line = zplat::cformat("%zu pid %u %s %s %s", i + 1, r.pid, r.device.c_str(),
                                          r.kind.c_str(), r.key.c_str());
        if (!r.target.empty())
            line += " " + r.target;
        if (!r.args.empty())
            line += " " + r.args;
        if (!r.in.empty())
            line += zplat::cformat(" in[%zu]=", r.in.size()) + zsim::toHex(r.in);
        if (!r.out.empty())
            line += zplat::cformat(" out[%zu]=", r.out.size()) + zsim::toHex(r.out);
        o.print(line + " -> " + r.result + "\n");
    }
    return 0;
}

int dispatch(const Args& all, Output& o) {
    Args args = all;
    std::string dir;
    if (!args.empty() && args[0] == "--dir") {
        if (args.size() < 2)
            return o.usage("--dir needs a folder");
        dir = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || args[0] == "-h" || args[0] == "--help" || args[0] == "help") {
        o.print(kUsage);
        return args.empty() ? 2 : 0;
    }
    zsim::Machine::selectDirectory(dir);
    zsim::Machine& m = zsim::Machine::current();
    if (!m.ok() && args[0] != "setup")
        return o.fail(m.error());
    if (!m.ok())
        return o.fail(m.error() + " (repair or remove hardware.txt)");
    const std::string& c = args[0];
    if (c == "setup")
        return cmdSetup(m, args, o);
    if (c == "show")
        return cmdShow(m, args, o);
    if (c == "hardware") {
        o.print(zsim::formatHardware(m.hardware()));
        return 0;
    }
    if (c == "frame")
        return cmdFrame(m, args, o);
    if (c == "frames")
        return cmdFrames(m, args, o);
    if (c == "text")
        return cmdText(m, args, o);
    if (c == "envvar")
        return cmdEnvvar(m, args, o);
    if (c == "fault")
        return cmdFault(m, args, o);
    if (c == "log")
        return cmdLog(m, args, o);
    return o.usage("unknown command " + c);
}

} // namespace

int run(const std::vector<std::string>& args, std::string& out, std::string& err) {
    Output o{out, err};
    try {
        return dispatch(args, o);
    } catch (const std::exception& e) {
        return o.fail(e.what());
    }
}

} // namespace zsimtool
