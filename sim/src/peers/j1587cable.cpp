// The simulated J1587/J1708 interface cable (see zsim/j1587cable.h).
//
// The cable's state lives in the peer's shared bytes; the message being put
// together from the PC's segments and the log of what went out on the line
// are files in the machine's folder (peers/<name>/), written under the
// machine lock like every other file of the machine.
#include "zsim/j1587cable.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <mutex>
#include <set>

#include "zplat/cformat.h"
#include "zplat/files.h"
#include "zplat/paths.h"
#include "zsim/machine.h"
#include "zsim/peer.h"

namespace zsim::j1587cable {

namespace {

constexpr uint32_t kCommandId = 0x7FF;
constexpr uint32_t kReplyId = 0x7FE;
constexpr uint32_t kBootId = 0x7FD;
constexpr uint32_t kSegmentId = 0x780;
constexpr uint32_t kClearToSendId = 0x781;
constexpr uint32_t kReceivedId = 0x770;
constexpr uint32_t kEndId = 0x7F8;

constexpr uint8_t kCmdReset = 0;
constexpr uint8_t kCmdVersion = 1;
constexpr uint8_t kCmdStatus = 2;
constexpr uint8_t kCmdConfigure = 8;
constexpr uint8_t kCmdStart = 16;
constexpr uint8_t kCmdBoot = 17;
constexpr uint8_t kCmdParameter = 0x51;

// Reply statuses of the cable's firmware.
constexpr uint8_t kStatusOk = 0;
constexpr uint8_t kStatusUnknownCommand = 1;
constexpr uint8_t kStatusNotRunning = 2;
constexpr uint8_t kStatusRunning = 3;
constexpr uint8_t kStatusBadFrame = 4;
constexpr uint8_t kStatusBadParameter = 5;

constexpr uint8_t kStateBoot = 0x01;
constexpr uint8_t kStateApplication = 0x81;
constexpr uint8_t kReportResendFailure = 0xFF;

constexpr uint16_t kDefaultDivisor = 417; // 9600 bit/s
constexpr uint32_t kClock = 4000000;
// After a reset the cable's processor starts again and hears nothing for a while.
constexpr uint64_t kResetQuietUs = 20000;
constexpr uint32_t kMaxMessage = 4095;

// The cable's state in the peer's shared bytes (zero: the cable as it comes
// out of the box, in boot mode).
struct State {
    uint8_t running;
    uint8_t configuration;
    uint8_t operationMode;
    uint8_t sending; // a message from the PC is being put together
    uint16_t divisor;
    uint16_t length; // of the message being put together
    uint16_t have;
    uint8_t priority;
    uint8_t nextSegment;
    uint32_t lineFailures;
    uint32_t heard;
    uint32_t sent;
    uint32_t reserved;
    uint64_t resetUs; // 0: never reset
};
static_assert(sizeof(State) <= 1024);

struct Config {
    uint8_t bootVersion[3] = {1, 4, 0};
    uint8_t appVersion[3] = {2, 3, 1};
    bool applicationStarts = true;
    std::set<uint8_t> silentCommands;
    bool silentClearToSend = false;
};

bool parseNumber(std::string_view s, uint32_t* out) {
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    auto r = std::from_chars(s.data(), s.data() + s.size(), *out, base);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool parseVersion(std::string_view s, uint8_t out[3]) {
    for (int i = 0; i < 3; ++i) {
        size_t dot = i < 2 ? s.find('.') : s.size();
        if (dot == std::string_view::npos)
            return false;
        uint32_t v = 0;
        if (!parseNumber(s.substr(0, dot), &v) || v > 255)
            return false;
        out[i] = static_cast<uint8_t>(v);
        s.remove_prefix(i < 2 ? dot + 1 : dot);
    }
    return true;
}

uint32_t lineRate(uint16_t divisor) {
    uint16_t d = divisor ? divisor : kDefaultDivisor;
    return (kClock + d / 2) / d;
}

uint8_t checksumOf(const std::vector<uint8_t>& bytes) {
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = static_cast<uint8_t>(sum + b);
    return static_cast<uint8_t>(0x100 - sum);
}

std::string peerFolder(Machine& m, std::string_view name) {
    return zplat::joinPath(zplat::joinPath(m.directory(), "peers"), name);
}

std::string hexOf(const std::vector<uint8_t>& bytes) {
    std::string s;
    for (uint8_t b : bytes)
        s += zplat::cformat("%02x", b);
    return s;
}

bool bytesOfHex(std::string_view hex, std::vector<uint8_t>* out) {
    out->clear();
    if (hex.size() % 2)
        return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        uint32_t v = 0;
        auto r = std::from_chars(hex.data() + i, hex.data() + i + 2, v, 16);
        if (r.ec != std::errc() || r.ptr != hex.data() + i + 2)
            return false;
        out->push_back(static_cast<uint8_t>(v));
    }
    return true;
}

class Cable : public BusPeer {
  public:
    static std::unique_ptr<BusPeer> make(const PeerDesc& desc, std::string* error) {
        auto c = std::make_unique<Cable>();
        for (const auto& [key, value] : desc.params) {
            if (key == "boot_version" || key == "app_version") {
                if (!parseVersion(value, key == "boot_version" ? c->config_.bootVersion
                                                               : c->config_.appVersion)) {
                    *error = "bad " + key;
                    return nullptr;
                }
            } else if (key == "application") {
                if (value != "runs" && value != "stops") {
                    *error = "application is runs or stops";
                    return nullptr;
                }
                c->config_.applicationStarts = value == "runs";
            } else if (key == "silent") {
                std::string_view rest = value;
                while (!rest.empty()) {
                    size_t comma = rest.find(',');
                    std::string_view item = trim(rest.substr(0, comma));
                    rest = comma == std::string_view::npos ? "" : rest.substr(comma + 1);
                    uint32_t command = 0;
                    if (item == "cts") {
                        c->config_.silentClearToSend = true;
                    } else if (parseNumber(item, &command) && command <= 255) {
                        c->config_.silentCommands.insert(static_cast<uint8_t>(command));
                    } else {
                        *error = "bad silent entry " + std::string(item);
                        return nullptr;
                    }
                }
            } else {
                *error = "unknown key " + key;
                return nullptr;
            }
        }
        return c;
    }

    void onFrame(PeerContext& ctx, const Frame& frame) override {
        // The cable's controller takes classic standard data frames only.
        if (frame.flags & (kFrameRemote | kFrameExtended | kFrameErrorFrame | kFrameFd))
            return;
        if (frame.id != kCommandId && frame.id != kSegmentId)
            return;
        State s;
        std::memcpy(&s, ctx.state, sizeof s);
        if (s.resetUs && ctx.nowUs - s.resetUs < kResetQuietUs)
            return;
        if (frame.id == kCommandId)
            command(ctx, s, frame);
        else
            segment(ctx, s, frame);
        std::memcpy(ctx.state, &s, sizeof s);
    }

  private:
    static Frame dataFrame(uint32_t id, const uint8_t* data, uint32_t length) {
        Frame f;
        f.id = id;
        f.setData(data, length);
        return f;
    }

    void command(PeerContext& ctx, State& s, const Frame& frame) {
        if (frame.dlc != 8)
            return;
        const uint8_t* d = frame.data;
        uint8_t cmd = d[0];
        if (config_.silentCommands.count(cmd))
            return;
        auto reply = [&](uint8_t status, uint8_t d0 = 0, uint8_t d1 = 0, uint8_t d2 = 0) {
            uint8_t r[8] = {cmd, d[1], status, d0, d1, d2, 0, 0};
            ctx.send(dataFrame(kReplyId, r, 8));
        };
        switch (cmd) {
        case kCmdReset:
            s.running = 0;
            s.configuration = 0;
            dropMessage(ctx, s);
            s.resetUs = ctx.nowUs ? ctx.nowUs : 1;
            return;
        case kCmdVersion: {
            const uint8_t* v = s.running ? config_.appVersion : config_.bootVersion;
            reply(kStatusOk, v[0], v[1], v[2]);
            return;
        }
        case kCmdStatus:
            reply(kStatusOk, s.running ? kStateApplication : kStateBoot);
            return;
        case kCmdConfigure:
            if (!s.running)
                return reply(kStatusNotRunning);
            s.configuration = d[2];
            return reply(kStatusOk);
        case kCmdStart:
            if (config_.applicationStarts)
                s.running = 1;
            return reply(kStatusOk);
        case kCmdBoot: {
            s.running = 0;
            s.configuration = 0;
            dropMessage(ctx, s);
            static const uint8_t kAnnouncement[8] = {'L', 'I', 'N', ' ', 'B', 'O', 'O', 'T'};
            ctx.send(dataFrame(kBootId, kAnnouncement, 8));
            return;
        }
        case kCmdParameter:
            if (s.running)
                return reply(kStatusRunning);
            if (d[4] != 1 || d[5] != 3 || d[6] != 0 || d[7] != 0)
                return reply(kStatusBadFrame);
            if (d[2] == 16) {
                if (d[3] != 1 && d[3] != 2)
                    return reply(kStatusBadParameter);
                s.operationMode = d[3];
            } else if (d[2] == 17 || d[2] == 18) {
                uint16_t divisor = s.divisor ? s.divisor : kDefaultDivisor;
                if (d[2] == 17)
                    divisor = static_cast<uint16_t>((divisor & 0xFF00) | d[3]);
                else
                    divisor = static_cast<uint16_t>((divisor & 0x00FF) | d[3] << 8);
                s.divisor = divisor;
            } else {
                return reply(kStatusBadParameter);
            }
            return reply(kStatusOk);
        default:
            return reply(kStatusUnknownCommand);
        }
    }

    void segment(PeerContext& ctx, State& s, const Frame& frame) {
        if (!s.running || frame.dlc == 0)
            return;
        const uint8_t* d = frame.data;
        std::string path = zplat::joinPath(peerFolder(ctx.machine, ctx.desc.name), "sending.bin");
        switch (d[0] >> 4) {
        case 0x0: { // a whole message of up to six bytes
            uint32_t length = d[0] & 0x0F;
            if (length < 1 || length > 6 || frame.dlc != length + 2)
                return;
            dropMessage(ctx, s);
            send(ctx, s, d[1], std::vector<uint8_t>(d + 2, d + 2 + length));
            return;
        }
        case 0x1: { // the first segment of a longer one
            uint32_t length = (d[0] & 0x0Fu) << 8 | d[1];
            if (frame.dlc != 8 || length < 7)
                return;
            if (!zplat::makeDirectories(zplat::dirName(path)) ||
                !zplat::writeFile(path, std::string_view(reinterpret_cast<const char*>(d + 3), 5)))
                return;
            s.sending = 1;
            s.length = static_cast<uint16_t>(length);
            s.have = 5;
            s.priority = d[2];
            s.nextSegment = 1;
            clearToSend(ctx, kStatusOk);
            return;
        }
        case 0x2: { // a following segment
            if (!s.sending)
                return;
            uint32_t expected = std::min<uint32_t>(7, s.length - s.have);
            std::string bytes;
            if ((d[0] & 0x0F) != (s.nextSegment & 0x0F) || frame.dlc != expected + 1 ||
                !zplat::readFile(path, bytes) || bytes.size() != s.have) {
                // Out of sequence or of the wrong length: the message is lost.
                dropMessage(ctx, s);
                return;
            }
            bytes.append(reinterpret_cast<const char*>(d + 1), expected);
            s.have = static_cast<uint16_t>(s.have + expected);
            ++s.nextSegment;
            if (s.have < s.length) {
                if (!zplat::writeFile(path, bytes))
                    return dropMessage(ctx, s);
                clearToSend(ctx, kStatusOk);
                return;
            }
            uint8_t priority = s.priority;
            dropMessage(ctx, s);
            send(ctx, s, priority, std::vector<uint8_t>(bytes.begin(), bytes.end()));
            return;
        }
        default:
            return;
        }
    }

    void dropMessage(PeerContext& ctx, State& s) {
        if (s.sending)
            zplat::removeFile(
                zplat::joinPath(peerFolder(ctx.machine, ctx.desc.name), "sending.bin"));
        s.sending = 0;
        s.length = s.have = 0;
        s.nextSegment = 0;
    }

    // Sends a whole message on the line and reports how that went.
    void send(PeerContext& ctx, State& s, uint8_t priority, const std::vector<uint8_t>& bytes) {
        if (s.lineFailures) {
            --s.lineFailures;
            clearToSend(ctx, kReportResendFailure);
            return;
        }
        std::string folder = peerFolder(ctx.machine, ctx.desc.name);
        std::string path = zplat::joinPath(folder, "line.txt");
        std::string log;
        zplat::readFile(path, log);
        log += zplat::cformat("%u %u ", priority, lineRate(s.divisor)) + hexOf(bytes) +
               zplat::cformat(" %02x\n", checksumOf(bytes));
        if (!zplat::makeDirectories(folder) || !zplat::writeFileAtomic(path, log)) {
            clearToSend(ctx, kReportResendFailure);
            return;
        }
        ++s.sent;
        clearToSend(ctx, kStatusOk);
    }

    void clearToSend(PeerContext& ctx, uint8_t status) {
        if (config_.silentClearToSend)
            return;
        uint8_t f[8] = {0x30, 0x01, 0x01, 0, 0, 0, 0, status};
        ctx.send(dataFrame(kClearToSendId, f, 8));
    }

    Config config_;
};

// The cable of that name: its description's index, or -1.
int findCable(Machine& m, std::string_view name) {
    const auto& peers = m.hardware().peers;
    for (size_t i = 0; i < peers.size(); ++i) {
        if (peers[i].name == name && peers[i].type == "j1587cable")
            return static_cast<int>(i);
    }
    return -1;
}

bool loadState(Machine& m, int index, State* s) {
    size_t size = 0;
    uint8_t* bytes = m.peerState(static_cast<size_t>(index), &size);
    if (!bytes || size < sizeof(State))
        return false;
    std::memcpy(s, bytes, sizeof *s);
    return true;
}

void storeState(Machine& m, int index, const State& s) {
    size_t size = 0;
    uint8_t* bytes = m.peerState(static_cast<size_t>(index), &size);
    if (bytes && size >= sizeof s)
        std::memcpy(bytes, &s, sizeof s);
}

bool failWith(std::string* why, const std::string& text) {
    if (why)
        *why = text;
    return false;
}

} // namespace

void registerPeer() {
    static std::once_flag once;
    std::call_once(once, [] { registerPeerType("j1587cable", &Cable::make); });
}

std::optional<CableStatus> status(Machine& machine, std::string_view cable) {
    int index = findCable(machine, cable);
    if (index < 0)
        return std::nullopt;
    Machine::Lock lock(machine);
    State s;
    if (!loadState(machine, index, &s))
        return std::nullopt;
    CableStatus st;
    st.applicationRunning = s.running != 0;
    st.configuration = s.configuration;
    st.operationMode = s.operationMode;
    st.divisor = s.divisor ? s.divisor : kDefaultDivisor;
    st.lineBitRate = lineRate(s.divisor);
    st.heard = s.heard;
    st.sent = s.sent;
    return st;
}

bool hear(Machine& machine, std::string_view cable, const HeardMessage& message, std::string* why) {
    int index = findCable(machine, cable);
    if (index < 0)
        return failWith(why, "no cable " + std::string(cable));
    const PeerDesc& desc = machine.hardware().peers[static_cast<size_t>(index)];
    Machine::Lock lock(machine);
    State s;
    if (!loadState(machine, index, &s))
        return failWith(why, "the machine is not open");
    if (!s.running)
        return failWith(why, "the cable's application is not running");
    uint32_t rate = lineRate(s.divisor);
    uint32_t diff = rate > message.bitRate ? rate - message.bitRate : message.bitRate - rate;
    if (uint64_t(diff) * 50 > rate)
        return failWith(why, zplat::cformat("the cable listens at %u bit/s", rate));

    // What the cable reports: the characters as heard, with the measured gaps
    // between data bytes when it was configured to report them.
    std::vector<uint8_t> bytes;
    const std::vector<uint8_t>& in = message.bytes;
    if ((s.configuration & 0x40) && in.size() > 2) {
        bytes.push_back(in[0]);
        for (size_t i = 1; i + 1 < in.size(); ++i) {
            if (i > 1)
                bytes.push_back(i - 2 < message.gaps.size() ? message.gaps[i - 2] : 0);
            bytes.push_back(in[i]);
        }
        bytes.push_back(in.back());
    } else {
        bytes = in;
    }
    if (bytes.empty() || bytes.size() > kMaxMessage)
        return failWith(why, "a message has 1 to 4095 bytes");

    auto put = [&](const uint8_t* data, uint32_t length, uint32_t id) {
        Frame f;
        f.id = id;
        f.setData(data, length);
        f.bitRate = desc.bitRate;
        machine.writeFrame(desc.bus, f);
    };
    size_t done = 0;
    uint8_t f[8];
    if (bytes.size() <= 7) {
        f[0] = static_cast<uint8_t>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), f + 1);
        put(f, static_cast<uint32_t>(1 + bytes.size()), kReceivedId);
        done = bytes.size();
    } else {
        f[0] = static_cast<uint8_t>(0x50 | bytes.size() >> 8);
        f[1] = static_cast<uint8_t>(bytes.size() & 0xFF);
        std::copy(bytes.begin(), bytes.begin() + 6, f + 2);
        put(f, 8, kReceivedId);
        done = 6;
        for (uint32_t n = 1; done < bytes.size(); ++n) {
            size_t take = std::min<size_t>(7, bytes.size() - done);
            f[0] = static_cast<uint8_t>(0x60 | (n & 0x0F));
            std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(done),
                      bytes.begin() + static_cast<std::ptrdiff_t>(done + take), f + 1);
            put(f, static_cast<uint32_t>(1 + take), kReceivedId);
            done += take;
        }
    }
    uint8_t end[2] = {static_cast<uint8_t>(message.timeOffset & 0xFF),
                      static_cast<uint8_t>(message.timeOffset >> 8)};
    put(end, 2, kEndId);
    ++s.heard;
    storeState(machine, index, s);
    return true;
}

std::vector<LineMessage> lineMessages(Machine& machine, std::string_view cable) {
    std::vector<LineMessage> out;
    if (findCable(machine, cable) < 0)
        return out;
    Machine::Lock lock(machine);
    std::string log;
    if (!zplat::readFile(zplat::joinPath(peerFolder(machine, cable), "line.txt"), log))
        return out;
    size_t start = 0;
    while (start < log.size()) {
        size_t nl = log.find('\n', start);
        std::string_view line(log.data() + start,
                              (nl == std::string::npos ? log.size() : nl) - start);
        start = nl == std::string::npos ? log.size() : nl + 1;
        // "<priority> <bit rate> <bytes> <checksum>"
        size_t a = line.find(' ');
        size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
        size_t c = b == std::string_view::npos ? b : line.find(' ', b + 1);
        if (c == std::string_view::npos)
            continue;
        LineMessage m;
        uint32_t priority = 0;
        std::vector<uint8_t> sum;
        if (!parseNumber(line.substr(0, a), &priority) ||
            !parseNumber(line.substr(a + 1, b - a - 1), &m.bitRate) ||
            !bytesOfHex(line.substr(b + 1, c - b - 1), &m.bytes) ||
            !bytesOfHex(line.substr(c + 1), &sum) || sum.size() != 1)
            continue;
        m.priority = static_cast<uint8_t>(priority);
        m.checksum = sum[0];
        out.push_back(std::move(m));
    }
    return out;
}

bool failLineSends(Machine& machine, std::string_view cable, uint32_t count) {
    int index = findCable(machine, cable);
    if (index < 0)
        return false;
    Machine::Lock lock(machine);
    State s;
    if (!loadState(machine, index, &s))
        return false;
    s.lineFailures = count;
    storeState(machine, index, s);
    return true;
}

} // namespace zsim::j1587cable
