// The J1939 transport protocol of a stack: broadcast transfers (BAM) and
// connection-mode transfers (RTS/CTS), both directions. Everything here runs
// under the stack's mutex.
#include <cstring>

#include "J1939Stack.h"
#include "J1939StackState.h"
#include "Trace.h"

namespace rp {

namespace {

constexpr uint8_t kCtlRts = 16;
constexpr uint8_t kCtlCts = 17;
constexpr uint8_t kCtlEndOfMessage = 19;
constexpr uint8_t kCtlBam = 32;
constexpr uint8_t kCtlAbort = 255;

constexpr uint16_t kTicksBetweenPackets = 26; // receive: data packet to data packet
constexpr uint16_t kTicksResponse = 126;      // transmit: CTS or acknowledgement; receive: data
constexpr uint16_t kTicksHold = 56;           // transmit: after a CTS for 0 packets

int packetCount(uint32_t size) {
    return static_cast<int>((static_cast<int32_t>(size) - 1) / 7 + 1);
}

bool sameGroup(const J1939Msg* m, const uint8_t* frame) {
    return m->pgn[0] == frame[5] && m->pgn[1] == frame[6] && m->pgn[2] == frame[7];
}

J1939Msg* findPeer(MsgList& list, uint8_t address) {
    for (J1939Msg* m = list.head; m; m = m->next)
        if (m->peer == address)
            return m;
    return nullptr;
}

// Frame data of the connection-management messages that carry a size.
void sizedControl(uint8_t* out, uint8_t control, uint32_t size, uint8_t packets,
                  const J1939Msg* m) {
    out[0] = control;
    out[1] = static_cast<uint8_t>(size);
    out[2] = static_cast<uint8_t>(size >> 8);
    out[3] = packets;
    out[4] = 255;
    out[5] = m->pgn[0];
    out[6] = m->pgn[1];
    out[7] = m->pgn[2];
}

} // namespace

int16_t J1939Stacks::zmSendJ1939Transport(int32_t stack, J1939Msg* m, uint8_t destination) {
    Stack* s = usable(stack);
    if (!s)
        return kJ1939BadStack;
    std::lock_guard<std::mutex> hold(s->mutex);
    if (!m || !s->owns(m) || m->kind != kJ1939Transport)
        return kJ1939BadArgument;
    if (s->claiming())
        return kJ1939Claiming;
    if (s->ownAddress == kJ1939NullAddress)
        return kJ1939NoAddress;
    if (destination == kJ1939NullAddress ||
        (destination == kJ1939Global && m->length > kJ1939MaxData))
        return kJ1939BadArgument;
    if (m->phase != kPhNone)
        return kJ1939BadArgument;
    m->total = m->length;
    m->received = m->length;
    m->packets = 0;
    m->window = 0;
    m->state = kTpQueued;
    m->timer = 0;
    if (destination == kJ1939Global) {
        m->destination = kJ1939Global;
        m->phase = kPhBamAnnounce;
        s->bamTx.pushBack(m);
    } else {
        m->peer = m->destination = destination;
        m->phase = kPhRtsPending;
        s->rtsTx.insertSorted(m, [](const J1939Msg* x) { return x->peer; });
    }
    return kJ1939Ok;
}

int32_t J1939Stacks::sendControl(Stack& s, uint8_t peer, const uint8_t* data) {
    return sendFrame(s, 0x18EC0000u | uint32_t(peer) << 8 | s.ownAddress, data);
}

void J1939Stacks::sendAbort(Stack& s, uint8_t peer, const J1939Msg* m) {
    uint8_t d[8] = {kCtlAbort, 255, 255, 255, 255, m->pgn[0], m->pgn[1], m->pgn[2]};
    sendControl(s, peer, d);
}

int32_t J1939Stacks::sendDataPacket(Stack& s, J1939Msg* m, uint8_t destination) {
    uint8_t d[8];
    uint8_t sequence = static_cast<uint8_t>(m->packets + 1);
    d[0] = sequence;
    uint32_t from = 7u * m->packets;
    for (uint32_t i = 0; i < 7; ++i)
        d[1 + i] = from + i < m->total ? m->data[from + i] : 255;
    return sendFrame(s, 0x18EB0000u | uint32_t(destination) << 8 | s.ownAddress, d);
}

void J1939Stacks::bamTransmitStep(Stack& s) {
    J1939Msg* m = s.bamTx.head;
    auto finish = [&](uint8_t state) {
        m->state = state;
        s.bamTx.popFront();
        giveBack(s, m);
    };
    if (s.claiming() || s.ownAddress == kJ1939NullAddress) {
        if (m->phase != kPhBamAnnounce)
            finish(kTpAborted);
        return;
    }
    if (m->phase == kPhBamAnnounce) {
        uint8_t d[8];
        sizedControl(d, kCtlBam, m->total, static_cast<uint8_t>(packetCount(m->total)), m);
        if (sendFrame(s, 0x18ECFF00u | s.ownAddress, d) == CANHAL_OK) {
            m->phase = kPhBamSending;
            m->packets = 0;
            m->timer = s.bamInterval;
        }
        return;
    }
    if (sendDataPacket(s, m, kJ1939Global) != CANHAL_OK) {
        finish(kTpAborted);
        return;
    }
    ++m->packets;
    if (7u * m->packets < m->total)
        m->timer = s.bamInterval;
    else
        finish(kTpComplete);
}

void J1939Stacks::rtsTransmitSweep(Stack& s) {
    for (J1939Msg* m = s.rtsTx.head; m; m = m->next) {
        if (m->phase == kPhRtsPending) {
            uint8_t d[8];
            sizedControl(d, kCtlRts, m->total, static_cast<uint8_t>(packetCount(m->total)), m);
            if (sendControl(s, m->peer, d) == CANHAL_OK) {
                m->timer = kTicksResponse;
                m->phase = kPhWaitCts;
            }
        } else if (m->phase == kPhRtsSending) {
            if (sendDataPacket(s, m, m->peer) != CANHAL_OK)
                continue;
            ++m->packets;
            if (m->window)
                --m->window;
            if (m->window == 0) {
                m->timer = kTicksResponse;
                m->phase = 7u * m->packets < m->total ? kPhWaitCts : kPhWaitEom;
            }
        }
    }
    for (J1939Msg* m = s.rtsTx.head; m;) {
        J1939Msg* next = m->next;
        if ((m->phase == kPhWaitCts || m->phase == kPhWaitEom) && m->timer == 0) {
            m->state = kTpAborted;
            s.rtsTx.remove(m);
            giveBack(s, m);
        }
        m = next;
    }
}

void J1939Stacks::onCts(Stack& s, uint8_t source, const uint8_t* data) {
    for (J1939Msg* m = s.rtsTx.head; m; m = m->next) {
        if (m->peer != source || !sameGroup(m, data))
            continue;
        int requested = data[1];
        int next = data[2];
        if (requested == 0) {
            m->window = 0;
            m->phase = kPhWaitCts;
            m->timer = kTicksHold;
        } else if ((next - 1) + requested > packetCount(m->total)) {
            sendAbort(s, m->peer, m);
            m->state = kTpAborted;
            s.rtsTx.remove(m);
            giveBack(s, m);
        } else {
            m->packets = static_cast<uint8_t>(next - 1);
            m->window = static_cast<uint32_t>(requested);
            m->phase = kPhRtsSending;
        }
        return;
    }
}

void J1939Stacks::onEndOfMessage(Stack& s, uint8_t source, const uint8_t* data) {
    uint32_t size = data[1] | uint32_t(data[2]) << 8;
    for (J1939Msg* m = s.rtsTx.head; m; m = m->next) {
        if (m->peer == source && sameGroup(m, data) && m->total == size && m->phase == kPhWaitEom) {
            m->state = kTpComplete;
            s.rtsTx.remove(m);
            giveBack(s, m);
            return;
        }
    }
}

void J1939Stacks::onAbort(Stack& s, uint8_t source, const uint8_t* data) {
    for (J1939Msg* m = s.rtsTx.head; m; m = m->next) {
        if (m->peer == source && sameGroup(m, data)) {
            m->state = kTpAborted;
            s.rtsTx.remove(m);
            giveBack(s, m);
            return;
        }
    }
}

void J1939Stacks::onBamAnnounce(Stack& s, uint32_t id, const uint8_t* data) {
    uint8_t source = static_cast<uint8_t>(id);
    if (J1939Msg* old = findPeer(s.bamRx, source)) {
        old->state = kTpAborted;
        s.bamRx.remove(old);
        queueForClient(s, old);
    }
    uint32_t group = (data[5] | uint32_t(data[6]) << 8 | uint32_t(data[7]) << 16) & 0x1FFFF;
    uint32_t size = data[1] | uint32_t(data[2]) << 8;
    if (!accepted(s, group, true) || size > static_cast<uint32_t>(kJ1939MaxData))
        return;
    J1939Msg* m = takeObject(s, kJ1939Transport);
    if (!m)
        return;
    m->priority = static_cast<uint8_t>((id >> 26) & 7);
    m->source = m->peer = source;
    m->destination = kJ1939Global;
    m->pgn[0] = data[5];
    m->pgn[1] = data[6];
    m->pgn[2] = data[7];
    m->total = size;
    m->length = static_cast<uint16_t>(size);
    m->received = 0;
    m->packets = 0;
    m->timer = kTicksBetweenPackets;
    m->phase = kPhBamReceiving;
    s.bamRx.pushBack(m);
}

// Copies a data packet's bytes while the message is short of its size;
// true when it is complete.
static bool storePacket(J1939Msg* m, const uint8_t* data, uint32_t time) {
    m->time = time;
    for (int i = 1; i <= 7 && m->received < m->total; ++i)
        m->data[m->received++] = data[i];
    return m->received >= m->total;
}

void J1939Stacks::onBamData(Stack& s, uint8_t source, const uint8_t* data, uint32_t time) {
    J1939Msg* m = findPeer(s.bamRx, source);
    if (!m)
        return;
    if (!m->data || data[0] != static_cast<uint8_t>(m->packets + 1)) {
        m->state = kTpAborted;
        s.bamRx.remove(m);
        queueForClient(s, m);
        return;
    }
    if (!storePacket(m, data, time)) {
        ++m->packets;
        m->timer = kTicksBetweenPackets;
        return;
    }
    m->state = kTpComplete;
    m->phase = kPhNone;
    s.bamRx.remove(m);
    queueForClient(s, m);
}

void J1939Stacks::bamReceiveSweep(Stack& s) {
    for (J1939Msg* m = s.bamRx.head; m;) {
        J1939Msg* next = m->next;
        if (m->timer == 0) {
            m->state = kTpAborted;
            s.bamRx.remove(m);
            queueForClient(s, m);
        }
        m = next;
    }
}

void J1939Stacks::onRts(Stack& s, uint32_t id, const uint8_t* data) {
    uint8_t source = static_cast<uint8_t>(id);
    if (J1939Msg* old = findPeer(s.rtsRx, source)) {
        old->state = kTpAborted;
        s.rtsRx.remove(old);
        queueForClient(s, old);
    }
    uint32_t group = (data[5] | uint32_t(data[6]) << 8 | uint32_t(data[7]) << 16) & 0x1FFFF;
    uint32_t size = data[1] | uint32_t(data[2]) << 8;
    J1939Msg* m = nullptr;
    if (accepted(s, group, false) && size <= static_cast<uint32_t>(kJ1939MaxData))
        m = takeObject(s, kJ1939Transport);
    if (!m) {
        // The request itself goes back, addresses swapped, as the abort.
        uint8_t d[8];
        std::memcpy(d, data, 8);
        std::memset(d, 255, 5);
        uint32_t back = (id & 0xFFFF0000u) | uint32_t(source) << 8 | ((id >> 8) & 0xFF);
        sendFrame(s, back & 0x1FFFFFFF, d);
        return;
    }
    m->priority = static_cast<uint8_t>((id >> 26) & 7);
    m->pgn[0] = data[5];
    m->pgn[1] = data[6];
    m->pgn[2] = data[7];
    m->source = m->peer = source;
    m->destination = s.ownAddress;
    m->total = size;
    m->length = static_cast<uint16_t>(size);
    m->received = 0;
    m->packets = 0;
    m->timer = 0;
    m->phase = kPhCtsPending;
    m->state = kTpReceiving;
    s.rtsRx.insertSorted(m, [](const J1939Msg* x) { return x->peer; });
    sendCts(s, m);
}

bool J1939Stacks::sendCts(Stack& s, J1939Msg* m) {
    int requested = m->total >= 1786 ? 255 : packetCount(m->total);
    uint8_t d[8] = {kCtlCts,
                    static_cast<uint8_t>(requested),
                    static_cast<uint8_t>(m->packets + 1),
                    255,
                    255,
                    m->pgn[0],
                    m->pgn[1],
                    m->pgn[2]};
    if (sendControl(s, m->peer, d) != CANHAL_OK)
        return false;
    m->window = static_cast<uint32_t>(requested);
    m->timer = kTicksResponse;
    m->phase = kPhRtsReceiving;
    return true;
}

void J1939Stacks::onRtsData(Stack& s, uint8_t source, const uint8_t* data, uint32_t time) {
    J1939Msg* m = findPeer(s.rtsRx, source);
    if (!m)
        return;
    if (m->phase != kPhRtsReceiving || data[0] != static_cast<uint8_t>(m->packets + 1)) {
        sendAbort(s, source, m);
        s.rtsRx.remove(m);
        m->state = kTpAborted;
        queueForClient(s, m);
        return;
    }
    if (!storePacket(m, data, time)) {
        ++m->packets;
        if (m->window)
            --m->window;
        m->timer = kTicksBetweenPackets;
        return;
    }
    uint8_t d[8];
    sizedControl(d, kCtlEndOfMessage, m->total, static_cast<uint8_t>(m->packets + 1), m);
    sendControl(s, source, d);
    m->state = kTpComplete;
    m->phase = kPhNone;
    s.rtsRx.remove(m);
    queueForClient(s, m);
}

void J1939Stacks::rtsReceiveSweep(Stack& s) {
    for (J1939Msg* m = s.rtsRx.head; m;) {
        J1939Msg* next = m->next;
        if (m->phase == kPhCtsPending) {
            sendCts(s, m);
        } else if (m->phase == kPhRtsReceiving && m->timer == 0) {
            rpTrace("ClearIncompleteRxConnectionTP: TP RX timeout");
            sendAbort(s, m->peer, m);
            s.rtsRx.remove(m);
            m->state = kTpAborted;
            queueForClient(s, m);
        }
        m = next;
    }
}

void J1939Stacks::abortAllTransfers(Stack& s) {
    while (J1939Msg* m = s.rtsRx.popFront()) {
        rpTrace("ClearIncompleteRxConnectionTP: TP RX lost SA");
        sendAbort(s, m->peer, m);
        m->state = kTpAborted;
        giveBack(s, m);
    }
    while (J1939Msg* m = s.rtsTx.popFront()) {
        rpTrace("ClearIncompleteRxConnectionTP: TP TX lost SA");
        sendAbort(s, m->peer, m);
        m->state = kTpAborted;
        giveBack(s, m);
    }
    for (MsgList* list : {&s.bamRx, &s.bamTx}) {
        while (J1939Msg* m = list->popFront()) {
            m->state = kTpAborted;
            giveBack(s, m);
        }
    }
}

} // namespace rp
