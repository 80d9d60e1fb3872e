// Bus peers: simulated devices on a virtual bus that answer frames (a J1587
// cable commanded through CAN frames, a test responder). A peer is listed in
// the hardware description ([peer <name>] with type, bus, bit_rate and its own
// keys) and runs in whichever process puts a frame on its bus: the machine
// hands it each frame under the machine lock, and what it sends goes onto the
// bus right after the frame that caused it. Its state lives in bytes of the
// shared section, so that every process sees the same peer.
//
// Adding a peer type: derive from BusPeer, write a factory, and register it in
// registerBuiltinPeers (peers.cpp).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zsim/api.h"
#include "zsim/frame.h"
#include "zsim/hardware.h"

namespace zsim {

class Machine;

struct PeerContext {
    Machine& machine;
    const PeerDesc& desc;
    uint8_t* state; // shared, zero when the machine's section is new
    size_t stateSize;
    uint64_t nowUs;
    std::vector<Frame> replies;

    // Queues a frame to go onto the bus after the one being handled.
    void send(const Frame& frame) { replies.push_back(frame); }
};

class ZSIM_API BusPeer {
  public:
    virtual ~BusPeer();
    // Called for every frame on the peer's bus that another sender put there
    // and that the peer hears (its bit rate is 0, the frame's is 0, or both agree).
    virtual void onFrame(PeerContext& context, const Frame& frame) = 0;
};

// Makes a peer from its description; null with *error for bad parameters.
using PeerFactory =
    std::function<std::unique_ptr<BusPeer>(const PeerDesc& desc, std::string* error)>;

ZSIM_API void registerPeerType(std::string_view type, PeerFactory factory);
ZSIM_API std::unique_ptr<BusPeer> makePeer(const PeerDesc& desc, std::string* error);
ZSIM_API std::vector<std::string> peerTypes();

// The peer types that come with the simulator:
//   responder: answers each frame whose identifier is request_id (and, with
//   match_data, whose leading bytes equal it) with a frame of reply_id that
//   carries reply_data, or the request's own data when reply_data is not
//   given. Standard identifiers unless extended = yes. It counts its answers
//   in its state (first 4 bytes, little-endian).
ZSIM_API void registerBuiltinPeers();

} // namespace zsim
