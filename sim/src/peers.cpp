// The registry of bus peer types and the peers that come with the simulator.
#include <charconv>
#include <map>
#include <mutex>

#include "zsim/j1587cable.h"
#include "zsim/peer.h"

namespace zsim {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, PeerFactory, std::less<>> factories;
};

Registry& registry() {
    static Registry r;
    return r;
}

bool parseNumber(std::string_view s, uint32_t* out) {
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    auto r = std::from_chars(s.data(), s.data() + s.size(), *out, base);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Bytes written as hexadecimal pairs, optionally separated by blanks.
bool parseBytes(std::string_view s, std::vector<uint8_t>* out) {
    out->clear();
    std::string digits;
    for (char c : s) {
        if (c != ' ')
            digits += c;
    }
    if (digits.size() % 2 != 0 || digits.size() > 16)
        return false;
    for (size_t i = 0; i < digits.size(); i += 2) {
        uint32_t v = 0;
        if (!parseNumber("0x" + digits.substr(i, 2), &v))
            return false;
        out->push_back(static_cast<uint8_t>(v));
    }
    return true;
}

class Responder : public BusPeer {
  public:
    static std::unique_ptr<BusPeer> make(const PeerDesc& desc, std::string* error) {
        auto r = std::make_unique<Responder>();
        auto get = [&](const char* key) -> const std::string* {
            auto it = desc.params.find(key);
            return it == desc.params.end() ? nullptr : &it->second;
        };
        for (const auto& [key, value] : desc.params) {
            if (key != "request_id" && key != "reply_id" && key != "reply_data" &&
                key != "match_data" && key != "extended") {
                *error = "unknown key " + key;
                return nullptr;
            }
        }
        const std::string* req = get("request_id");
        const std::string* rep = get("reply_id");
        if (!req || !rep || !parseNumber(*req, &r->request_) || !parseNumber(*rep, &r->reply_)) {
            *error = "needs request_id and reply_id";
            return nullptr;
        }
        if (const std::string* ext = get("extended"))
            r->extended_ = *ext == "yes";
        uint32_t limit = r->extended_ ? 0x1FFFFFFFu : 0x7FFu;
        if (r->request_ > limit || r->reply_ > limit) {
            *error = "identifier out of range";
            return nullptr;
        }
        if (const std::string* data = get("reply_data")) {
            r->hasReplyData_ = true;
            if (!parseBytes(*data, &r->replyData_)) {
                *error = "bad reply_data";
                return nullptr;
            }
        }
        if (const std::string* match = get("match_data")) {
            if (!parseBytes(*match, &r->match_)) {
                *error = "bad match_data";
                return nullptr;
            }
        }
        return r;
    }

    void onFrame(PeerContext& ctx, const Frame& frame) override {
        bool extended = (frame.flags & kFrameExtended) != 0;
        if (frame.id != request_ || extended != extended_ ||
            (frame.flags & (kFrameRemote | kFrameErrorFrame)))
            return;
        if (match_.size() > frame.dlc)
            return;
        for (size_t i = 0; i < match_.size(); ++i) {
            if (frame.data[i] != match_[i])
                return;
        }
        Frame reply;
        reply.id = reply_;
        reply.flags = extended_ ? kFrameExtended : 0;
        if (hasReplyData_)
            reply.setData(replyData_.data(), static_cast<uint32_t>(replyData_.size()));
        else
            reply.setData(frame.data, frame.dlc);
        ctx.send(reply);
        if (ctx.stateSize >= 4) {
            uint32_t n = uint32_t(ctx.state[0]) | uint32_t(ctx.state[1]) << 8 |
                         uint32_t(ctx.state[2]) << 16 | uint32_t(ctx.state[3]) << 24;
            ++n;
            for (int i = 0; i < 4; ++i)
                ctx.state[i] = static_cast<uint8_t>(n >> (8 * i));
        }
    }

  private:
    uint32_t request_ = 0, reply_ = 0;
    bool extended_ = false;
    bool hasReplyData_ = false;
    std::vector<uint8_t> replyData_, match_;
};

} // namespace

BusPeer::~BusPeer() = default;

void registerPeerType(std::string_view type, PeerFactory factory) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.factories[std::string(type)] = std::move(factory);
}

std::unique_ptr<BusPeer> makePeer(const PeerDesc& desc, std::string* error) {
    PeerFactory factory;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.factories.find(desc.type);
        if (it == r.factories.end()) {
            *error = "unknown peer type " + desc.type;
            return nullptr;
        }
        factory = it->second;
    }
    return factory(desc, error);
}

std::vector<std::string> peerTypes() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<std::string> types;
    for (const auto& entry : r.factories)
        types.push_back(entry.first);
    return types;
}

void registerBuiltinPeers() {
    static std::once_flag once;
    std::call_once(once, [] { registerPeerType("responder", &Responder::make); });
    j1587cable::registerPeer();
}

} // namespace zsim
