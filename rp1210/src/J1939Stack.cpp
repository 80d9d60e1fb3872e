#include "J1939Stack.h"

#include <algorithm>
#include <cstring>

#include "J1939StackState.h"
#include "Trace.h"
#include "zplat/lasterror.h"

namespace rp {

namespace {

constexpr uint32_t kGroupTpData = 0xEB00;
constexpr uint32_t kGroupTpControl = 0xEC00;
constexpr uint32_t kGroupRequest = 0xEA00;
constexpr uint32_t kGroupAddressClaimed = 0xEE00;
constexpr uint32_t kNetworkGroups[] = {0xE800, 0xEA00, 0xEB00, 0xEC00, 0xEE00, 0xFED8};

constexpr uint8_t kTicksAddressClaim = 26;

bool pduOne(uint32_t group) {
    return ((group >> 8) & 0xFF) < 240;
}

// Ours wins when it is smaller at the first differing byte, from byte 7 down.
bool nameWins(const uint8_t* ours, const uint8_t* theirs) {
    for (int i = 7; i >= 0; --i)
        if (ours[i] != theirs[i])
            return ours[i] < theirs[i];
    return false;
}

void resetObject(J1939Msg& m) {
    m.priority = 0;
    std::memset(m.pgn, 0, sizeof m.pgn);
    m.source = m.destination = 0;
    m.length = 0;
    m.time = 0;
    m.next = nullptr;
    m.state = kTpIdle;
    m.phase = kPhNone;
    m.total = 0;
    m.received = 0;
    m.timer = 0;
    m.packets = 0;
    m.window = 0;
    m.peer = 0;
}

} // namespace

J1939Stacks::J1939Stacks(CanHal& hal) : hal_(hal) {}

J1939Stacks::~J1939Stacks() = default;

int16_t J1939Stacks::zmInitJ1939Stacks() {
    if (setUp_)
        return kJ1939Ok;
    stacks_ = std::make_unique<Stack[]>(kJ1939StackCount);
    for (int i = 0; i < kJ1939StackCount; ++i) {
        Stack& s = stacks_[i];
        s.transportData = std::make_unique<uint8_t[]>(size_t(kJ1939TransportPool) * kJ1939MaxData);
        for (int k = 0; k < kJ1939SinglePool; ++k) {
            resetObject(s.singles[k]);
            s.singles[k].kind = kJ1939SingleFrame;
            s.singles[k].data = s.singleData[k];
            s.freeSingles.pushBack(&s.singles[k]);
        }
        for (int k = 0; k < kJ1939TransportPool; ++k) {
            resetObject(s.transports[k]);
            s.transports[k].kind = kJ1939Transport;
            s.transports[k].data = s.transportData.get() + size_t(k) * kJ1939MaxData;
            s.freeTransports.pushBack(&s.transports[k]);
        }
    }
    hal_.init();
    setUp_ = true;
    return kJ1939Ok;
}

J1939Stacks::Stack* J1939Stacks::usable(int32_t stack) {
    if (!setUp_ || stack < 0 || stack >= kJ1939StackCount)
        return nullptr;
    return &stacks_[stack];
}

int J1939Stacks::freeObjects(int32_t stack, uint8_t kind) {
    Stack* s = usable(stack);
    if (!s)
        return -1;
    std::lock_guard<std::mutex> hold(s->mutex);
    int n = 0;
    for (J1939Msg* m = (kind == kJ1939SingleFrame ? s->freeSingles : s->freeTransports).head; m;
         m = m->next)
        ++n;
    return n;
}

J1939Msg* J1939Stacks::takeObject(Stack& s, uint8_t kind) {
    J1939Msg* m = (kind == kJ1939SingleFrame ? s.freeSingles : s.freeTransports).popFront();
    if (m) {
        uint8_t* data = m->data;
        resetObject(*m);
        m->data = data;
    }
    return m;
}

void J1939Stacks::giveBack(Stack& s, J1939Msg* m) {
    uint8_t* data = m->data;
    resetObject(*m);
    m->data = data;
    (m->kind == kJ1939SingleFrame ? s.freeSingles : s.freeTransports).pushBack(m);
}

void J1939Stacks::queueForClient(Stack& s, J1939Msg* m) {
    s.received.pushBack(m);
    if (s.rxEvent && !s.rxEvent->set())
        rpTrace("Error setting receive event %d", static_cast<int>(zplat::getLastError()));
}

int32_t J1939Stacks::sendFrame(Stack& s, uint32_t id, const uint8_t* data) {
    return hal_.write(s.channel, id | kHalExtended, data, 8);
}

int16_t J1939Stacks::zmOpenJ1939Stack(int32_t channel, uint8_t address, const uint8_t* name,
                                      const uint32_t* groups, uint16_t groupCount,
                                      int32_t* stackOut, uint8_t btr0, uint8_t btr1,
                                      uint16_t packetizing) {
    if (!setUp_)
        return kJ1939NotSetUp;
    int32_t number = -1;
    for (int i = 0; i < kJ1939StackCount; ++i) {
        if (!stacks_[i].inUse()) {
            number = i;
            break;
        }
    }
    if (number < 0)
        return kJ1939NoFreeStack;
    bool countFits = groups ? groupCount != 0 : (groupCount == 0 || groupCount == kJ1939AllGroups);
    if (address >= 253 || !stackOut || !countFits)
        return kJ1939BadArgument;

    int32_t stat = hal_.canSetup(channel, btr0, btr1);
    if (stat == CANHAL_OK) {
        stat = hal_.outputControl(channel, 0);
        if (stat == CANHAL_OK)
            stat = hal_.busOn(channel);
        // Only a channel this open set up is closed again: a refused set-up
        // may be another stack's channel.
        if (stat != CANHAL_OK)
            hal_.close(channel);
    }
    if (stat != CANHAL_OK)
        return static_cast<int16_t>(stat);

    Stack& s = stacks_[number];
    std::lock_guard<std::mutex> hold(s.mutex);
    s.bamInterval = 6;
    s.packetizing = packetizing;
    s.claimActive = 0;
    s.claimState = 0;
    s.claimCountdown = 0;
    s.channel = channel;
    s.channelByte = static_cast<uint8_t>(channel);
    s.ownAddress = kJ1939NullAddress;
    s.preferredAddress = address;
    if (name)
        std::memcpy(s.name, name, 8);
    s.hasGroupList = groups != nullptr;
    s.groupCount = groupCount;
    s.groups.assign(groups, groups ? groups + groupCount : groups);
    std::sort(s.groups.begin(), s.groups.end());
    s.flags = Stack::kInUse;
    *stackOut = number;
    return kJ1939Ok;
}

void J1939Stacks::closeTransfers(Stack& s) {
    // What a closed stack still holds would otherwise reach the next
    // connection that gets it, and its objects would be lost to the pools.
    for (MsgList* list : {&s.received, &s.bamTx, &s.bamRx, &s.rtsTx, &s.rtsRx})
        while (J1939Msg* m = list->popFront())
            giveBack(s, m);
}

int16_t J1939Stacks::zmCloseJ1939Stack(int32_t stack) {
    Stack* s = usable(stack);
    if (!s)
        return kJ1939BadStack;
    std::lock_guard<std::mutex> hold(s->mutex);
    if (!s->inUse())
        return kJ1939BadStack;
    int32_t stat = hal_.close(s->channel);
    closeTransfers(*s);
    s->claimActive = 0;
    s->ownAddress = kJ1939NullAddress;
    s->flags = 0;
    return static_cast<int16_t>(stat);
}

int16_t J1939Stacks::zmGetJ1939RxEvent(int32_t stack, zplat::Event** event) {
    Stack* s = usable(stack);
    if (!s || !event)
        return kJ1939BadStack;
    auto e = std::make_unique<zplat::Event>();
    if (!e->create(false, false)) {
        rpTrace("Error creating event %d", static_cast<int>(zplat::getLastError()));
        return kJ1939EventFailed;
    }
    std::lock_guard<std::mutex> hold(s->mutex);
    s->rxEvent = std::move(e);
    *event = s->rxEvent.get();
    return kJ1939Ok;
}

int16_t J1939Stacks::zmGetJ1939TxMsgObject(int32_t stack, uint8_t kind, J1939Msg** object) {
    Stack* s = usable(stack);
    if (!s)
        return kJ1939BadStack;
    if (kind != kJ1939SingleFrame && kind != kJ1939Transport)
        return kJ1939BadArgument;
    std::lock_guard<std::mutex> hold(s->mutex);
    if (!s->inUse())
        return kJ1939BadStack;
    J1939Msg* m = takeObject(*s, kind);
    if (!m)
        return kJ1939NoObject;
    *object = m;
    return kJ1939Ok;
}

int16_t J1939Stacks::zmFreeJ1939RxMsgObject(int32_t stack, J1939Msg* m, bool abort) {
    Stack* s = usable(stack);
    if (!s)
        return kJ1939BadStack;
    std::lock_guard<std::mutex> hold(s->mutex);
    if (!m || !s->owns(m))
        return kJ1939BadArgument;
    if (m->kind == kJ1939SingleFrame) {
        giveBack(*s, m);
        return kJ1939Ok;
    }
    switch (m->state) {
    case kTpIdle:
    case kTpComplete:
    case kTpAborted:
        giveBack(*s, m);
        return kJ1939Ok;
    case kTpQueued:
        if (!abort)
            return kJ1939BadArgument;
        if (!(m->phase < kPhRtsPending ? s->bamTx : s->rtsTx).remove(m))
            return kJ1939BadArgument;
        giveBack(*s, m);
        return kJ1939Ok;
    default:
        return kJ1939BadArgument;
    }
}

int16_t J1939Stacks::zmGetJ1939RxMsgObject(int32_t stack, J1939Msg** object) {
    Stack* s = usable(stack);
    if (!s)
        return kJ1939BadStack;
    std::lock_guard<std::mutex> hold(s->mutex);
    J1939Msg* m = s->received.popFront();
    if (!m)
        return kJ1939QueueEmpty;
    *object = m;
    return kJ1939Ok;
}

int16_t J1939Stacks::zmSendJ1939SingleFrame(int32_t stack, J1939Msg* m) {
    Stack* s = usable(stack);
    if (!s)
        return kJ1939BadStack;
    std::lock_guard<std::mutex> hold(s->mutex);
    if (!m || !s->owns(m))
        return kJ1939BadArgument;
    if (m->kind != kJ1939SingleFrame) {
        giveBack(*s, m);
        return kJ1939BadArgument;
    }
    m->pgn[2] = static_cast<uint8_t>((m->pgn[2] & ~0x1C) | (m->priority & 7) << 2);
    uint32_t group = m->pgn[0] | uint32_t(m->pgn[1]) << 8 | uint32_t(m->pgn[2]) << 16 |
                     uint32_t(m->pgn[3]) << 24;
    uint32_t id = group << 8 | m->source;
    int32_t stat = hal_.write(s->channel, id | kHalExtended, m->data, std::min<int>(m->length, 8));
    giveBack(*s, m);
    return static_cast<int16_t>(stat);
}

uint8_t J1939Stacks::zmGetJ1939Address(int32_t stack) {
    Stack* s = usable(stack);
    if (!s)
        return kJ1939NullAddress;
    std::lock_guard<std::mutex> hold(s->mutex);
    if (!s->inUse())
        return kJ1939NullAddress;
    if (s->claiming())
        return kJ1939Global;
    return s->ownAddress;
}

int16_t J1939Stacks::zmClaimJ1939Address(int32_t stack, uint8_t address, const uint8_t* name) {
    Stack* s = usable(stack);
    if (!s)
        return kJ1939BadStack;
    std::lock_guard<std::mutex> hold(s->mutex);
    if (!s->inUse())
        return kJ1939BadStack;
    s->ownAddress = s->preferredAddress = address;
    if (name)
        std::memcpy(s->name, name, 8);
    s->seed = s->name[0] | uint32_t(s->name[1]) << 8 | uint32_t(s->name[2] & 0x1F) << 16;
    s->claimState = 0;
    s->flags |= Stack::kClaiming;
    s->claimActive = 1;
    return kJ1939Ok;
}

int16_t J1939Stacks::zmReleaseJ1939Address(int32_t stack) {
    Stack* s = usable(stack);
    if (!s)
        return kJ1939BadStack;
    std::lock_guard<std::mutex> hold(s->mutex);
    if (!s->inUse())
        return kJ1939BadStack;
    if (s->claimActive) {
        abortAllTransfers(*s);
        s->claimActive = 0;
        s->ownAddress = kJ1939NullAddress;
        s->flags &= ~Stack::kClaiming;
    }
    return kJ1939Ok;
}

int16_t J1939Stacks::zmSetJ1939BamInterval(int32_t stack, uint32_t milliseconds) {
    Stack* s = usable(stack);
    if (!s)
        return kJ1939BadStack;
    if (milliseconds < 10 || milliseconds > 10000)
        return -1;
    s->bamInterval = static_cast<uint16_t>(milliseconds / 10 + 1);
    return kJ1939Ok;
}

int16_t J1939Stacks::zmReadJ1939BusStatus(int32_t stack, uint32_t* flags) {
    Stack* s = usable(stack);
    if (!s)
        return kJ1939BadStack;
    return static_cast<int16_t>(hal_.readStatus(s->channel, flags));
}

bool J1939Stacks::accepted(const Stack& s, uint32_t group, bool networkManagement) const {
    if (networkManagement)
        for (uint32_t g : kNetworkGroups)
            if (g == group)
                return true;
    if (!s.hasGroupList)
        return s.groupCount == kJ1939AllGroups;
    return std::binary_search(s.groups.begin(), s.groups.end(), group);
}

uint8_t J1939Stacks::randomDelay(Stack& s) {
    s.seed = s.seed * 0x41C64E6Du + 0x3039u;
    return static_cast<uint8_t>((((s.seed >> 16) & 0xFF) * 15) >> 8);
}

void J1939Stacks::claimStep(Stack& s, ClaimEvent event, const uint8_t* otherName) {
    auto sendClaim = [&]() {
        return sendFrame(s, 0x18EEFF00u | s.ownAddress, s.name) == CANHAL_OK;
    };
    switch (s.claimState) {
    case 0:
        if (event == ClaimEvent::Step) {
            s.claimCountdown = randomDelay(s);
            s.claimState = 1;
        }
        break;
    case 1:
        if (event == ClaimEvent::Step && s.claimCountdown == 0)
            s.claimState = 2;
        break;
    case 2:
        if (event == ClaimEvent::Step) {
            if (sendClaim()) {
                s.claimCountdown = kTicksAddressClaim;
                s.claimState = 3;
            } else {
                s.claimCountdown = randomDelay(s);
                s.claimState = 1;
            }
        }
        break;
    case 3:
        if (event == ClaimEvent::Step) {
            if (s.claimCountdown == 0) {
                s.flags &= ~Stack::kClaiming;
                s.preferredAddress = s.ownAddress;
                s.claimState = 5;
            }
        } else if (event == ClaimEvent::Claimed) {
            if (nameWins(s.name, otherName)) {
                s.claimState = 2;
            } else {
                s.ownAddress = kJ1939NullAddress;
                s.claimCountdown = randomDelay(s);
                s.flags &= ~Stack::kClaiming;
                s.claimState = 6;
            }
        }
        break;
    case 5:
        if (event == ClaimEvent::Claimed) {
            if (nameWins(s.name, otherName)) {
                s.claimState = 9;
            } else {
                s.ownAddress = kJ1939NullAddress;
                s.claimActive = 0;
                s.claimState = 6;
            }
        } else if (event == ClaimEvent::Request) {
            s.claimState = 9;
        }
        break;
    case 6:
        if (event == ClaimEvent::Step)
            s.ownAddress = kJ1939NullAddress;
        break;
    case 9:
        if (event == ClaimEvent::Step) {
            if (sendClaim()) {
                s.claimState = 5;
            } else {
                s.flags |= Stack::kClaiming;
                s.claimCountdown = randomDelay(s);
                s.claimState = 1;
            }
        }
        break;
    default:
        break;
    }
}

void J1939Stacks::queueRaw(Stack& s, uint32_t id, const uint8_t* data, uint8_t length,
                           uint32_t time) {
    J1939Msg* m = takeObject(s, kJ1939SingleFrame);
    if (!m)
        return;
    m->source = static_cast<uint8_t>(id);
    m->setGroup((id >> 8) & 0x1FFFF);
    m->priority = static_cast<uint8_t>((id >> 26) & 7);
    m->length = length;
    m->time = time;
    std::memcpy(m->data, data, 8);
    queueForClient(s, m);
}

void J1939Stacks::dispatch(Stack& s, uint32_t id, uint32_t group, const uint8_t* data,
                           uint8_t length, uint32_t time) {
    uint8_t destination = static_cast<uint8_t>(id >> 8);
    uint8_t source = static_cast<uint8_t>(id);
    switch (group) {
    case kGroupTpData:
        if (s.packetizing) {
            queueRaw(s, id, data, length, time);
        } else if (destination == kJ1939Global) {
            onBamData(s, source, data, time);
        } else if (destination == s.ownAddress) {
            onRtsData(s, source, data, time);
        }
        break;
    case kGroupTpControl:
        if (s.packetizing) {
            queueRaw(s, id, data, length, time);
        } else if (destination == s.ownAddress) {
            switch (data[0]) {
            case 16:
                onRts(s, id, data);
                break;
            case 17:
                onCts(s, source, data);
                break;
            case 19:
                onEndOfMessage(s, source, data);
                break;
            case 255:
                onAbort(s, source, data);
                break;
            default:
                break;
            }
        } else if (destination == kJ1939Global && data[0] == 32) {
            onBamAnnounce(s, id, data);
        } else {
            queueRaw(s, id, data, length, time);
        }
        break;
    case kGroupRequest:
        if (s.claimActive && (destination == kJ1939Global || destination == s.ownAddress) &&
            data[0] == 0x00 && data[1] == 0xEE && data[2] == 0x00)
            claimStep(s, ClaimEvent::Request, nullptr);
        queueRaw(s, id, data, length, time);
        break;
    case kGroupAddressClaimed:
        if (s.claimActive && source == s.ownAddress)
            claimStep(s, ClaimEvent::Claimed, data);
        queueRaw(s, id, data, length, time);
        break;
    default:
        queueRaw(s, id, data, length, time);
        break;
    }
}

void J1939Stacks::zmServiceJ1939Stack(int32_t stack) {
    Stack* s = usable(stack);
    if (!s)
        return;
    std::lock_guard<std::mutex> hold(s->mutex);
    if (!s->inUse())
        return;
    uint32_t id = 0, time = 0;
    uint8_t data[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t length = 0;
    if (hal_.read(s->channel, &id, data, &length, &time) == CANHAL_OK) {
        uint32_t group = (id >> 8) & 0x1FFFF;
        if (pduOne(group))
            group &= ~0xFFu;
        if (accepted(*s, group, true))
            dispatch(*s, id, group, data, length, time);
    }
    if (s->claimActive)
        claimStep(*s, ClaimEvent::Step, nullptr);
    if (!s->bamTx.empty() && s->bamTx.head->timer == 0)
        bamTransmitStep(*s);
    bamReceiveSweep(*s);
    rtsTransmitSweep(*s);
    rtsReceiveSweep(*s);
}

void J1939Stacks::zmTickJ1939() {
    if (!setUp_)
        return;
    auto countDown = [](J1939Msg* m) {
        if (m->timer)
            --m->timer;
    };
    for (int i = 0; i < kJ1939StackCount; ++i) {
        Stack& s = stacks_[i];
        std::lock_guard<std::mutex> hold(s.mutex);
        if (!s.inUse())
            continue;
        if (s.claimActive && s.claimCountdown)
            --s.claimCountdown;
        if (s.bamTx.head)
            countDown(s.bamTx.head);
        for (MsgList* list : {&s.bamRx, &s.rtsTx, &s.rtsRx})
            for (J1939Msg* m = list->head; m; m = m->next)
                countDown(m);
    }
}

} // namespace rp
