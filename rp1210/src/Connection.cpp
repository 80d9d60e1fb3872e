// Opening and closing connections, and the worker threads of each one.
#include <cstring>
#include <new>

#include "CanMsgBuf.h"
#include "Library.h"
#include "Trace.h"
#include "zplat/clock.h"

namespace rp {

namespace {

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Sets the low or the high byte of a status word that two threads change.
void setStatusByte(std::atomic<uint16_t>& word, bool high, uint8_t value) {
    uint16_t old = word.load();
    for (;;) {
        uint16_t now = high ? static_cast<uint16_t>((old & 0x00FF) | value << 8)
                            : static_cast<uint16_t>((old & 0xFF00) | value);
        if (word.compare_exchange_weak(old, now))
            return;
    }
}

} // namespace

bool Library::startTimer() {
    if (timer_.isRunning())
        return true;
    return timer_.start(10, [this] { rpTimerTick(); });
}

void Library::rpTimerTick() {
    stacks_.zmTickJ1939();
}

void Library::stopTimerIfUnused() {
    for (const rpChannel& c : channels_)
        if (c.inUse && c.kind == kKindJ1939)
            return;
    timer_.stop();
}

int16_t Library::rpOpenChannel(int client, const ProtocolDef& def, int32_t channel, int16_t device,
                               zplat::WindowHandle window, int32_t txSize, int32_t rxSize,
                               int16_t packetizing) {
    rpChanStatus& status = shared_->channels[channel];
    if (status.userCount > 0 && (def.btr0 != status.btr0 || def.btr1 != status.btr1))
        return 454;

    std::unique_ptr<MsgBuffer> rx, tx;
    if (def.kind == kKindCan) {
        rx.reset(new (std::nothrow) CanMsgBuf(rxSize));
        tx.reset(new (std::nothrow) CanMsgBuf(txSize));
    } else if (def.kind == kKindJ1939) {
        rx.reset(new (std::nothrow) J1939MsgBuf(rxSize));
        tx.reset(new (std::nothrow) J1939MsgBuf(txSize));
    } else {
        return 136;
    }
    if (!rx || !tx || rx->allocationFailed() || tx->allocationFailed())
        return 133;

    rpChannel& c = channels_[channel];
    int32_t handle = -1;
    std::unique_ptr<zplat::Event> canRxEvent;
    zplat::Event* rxEvent = nullptr;
    auto releaseChannel = [&] {
        if (def.kind == kKindCan)
            can_.close(handle);
        else
            stacks_.zmCloseJ1939Stack(handle);
    };

    if (def.kind == kKindCan) {
        handle = can_.openChannel(channel, 0x20);
        if (handle < 0) {
            rpTrace("canOpenChannel(%d) -> %d\n", channel, handle);
            return 142;
        }
        int32_t stat = can_.announceIdentity(handle, &identity_, 4);
        if (stat != 0) {
            can_.close(handle);
            rpTrace("zmAnnounceIdentity(%d, %d) -> %d\n", handle, static_cast<int>(identity_),
                    stat);
            return 142;
        }
        if (status.userCount == 0)
            stat = can_.setBusParamsC200(handle, def.btr0, def.btr1);
        uint32_t eventHandle = 0;
        if (stat == 0)
            stat = can_.receiveEvent(handle, &eventHandle);
        if (stat == 0) {
            canRxEvent = std::make_unique<zplat::Event>();
            if (!canRxEvent->openHandle(eventHandle))
                stat = -1;
            rxEvent = canRxEvent.get();
        }
        if (stat == 0)
            stat = can_.setTransmitAcknowledge(handle, true);
        if (stat != 0) {
            can_.close(handle);
            rpTrace("canSetBusParamsC200 or canIoCtl -> %d\n", stat);
            return 142;
        }
    } else {
        // Every J1939 connection gets a stack of its own process, also when
        // another process has the channel already: the stack is what gives
        // the record its handle and receive event.
        int32_t stack = -1;
        if (stacks_.zmOpenJ1939Stack(channel, 0, nullptr, nullptr, kJ1939AllGroups, &stack,
                                     def.btr0, def.btr1, static_cast<uint16_t>(packetizing)) != 0)
            return 149;
        handle = stack;
        if (stacks_.zmGetJ1939RxEvent(stack, &rxEvent) != 0 || !startTimer()) {
            stacks_.zmCloseJ1939Stack(stack);
            return 133;
        }
    }

    bool made = c.shutdownEvent.create(true, false) && c.rxDataEvent.create(true, false) &&
                c.txEvent.create(false, false) && c.txDoneEvent.create(true, false) &&
                c.hwStatusEvent.create(true, false) && c.resumeEvent.create(true, false);
    c.closing = 0;
    c.busyCount = 0;
    c.lastTxId = 0;
    c.lastAckTag = 0;
    c.kind = def.kind;
    c.handle = handle;
    c.stack = static_cast<uint8_t>(def.kind == kKindJ1939 ? handle : 0);
    if (made) {
        try {
            c.rxThread = std::thread([this, &c] { rxThreadMain(c); });
            c.txThread = std::thread([this, &c] { txThreadMain(c); });
            c.statusThread = std::thread([this, &c] { hwStatusThreadMain(c); });
            if (def.kind == kKindJ1939)
                c.j1939Thread = std::thread([this, &c] { j1939ThreadMain(c); });
        } catch (...) {
            made = false;
        }
    }
    if (!made) {
        // Threads already made see the connection closing when they start.
        c.closing = 1;
        if (c.shutdownEvent.isOpen())
            c.shutdownEvent.set();
        if (c.resumeEvent.isOpen())
            c.resumeEvent.set();
        stopThreads(c);
        for (zplat::Event* e : {&c.shutdownEvent, &c.rxDataEvent, &c.txEvent, &c.txDoneEvent,
                                &c.hwStatusEvent, &c.resumeEvent})
            e->close();
        releaseChannel();
        stopTimerIfUnused();
        return 133;
    }

    rpClient& slot = shared_->clients[client];
    slot.inUse = 1;
    slot.device = device;
    slot.channel = channel;
    slot.kind = def.kind;
    status.openProtocol |= static_cast<uint32_t>(def.kind);
    status.btr0 = def.btr0;
    status.btr1 = def.btr1;
    ++status.userCount;
    ++status.status[1];
    ++status.status[7];

    if (def.kind == kKindCan)
        c.filters = std::make_unique<rpCanChanFilter>();
    else
        c.filters = std::make_unique<rpJ1939ChanFilter>();
    c.window = window;
    c.rxBuffer = std::move(rx);
    c.txBuffer = std::move(tx);
    c.busOn = 0;
    c.rxEvent = rxEvent;
    c.canRxEvent = std::move(canRxEvent);
    c.inUse = 1;
    c.hwStatusNow = 0;
    c.hwStatusSeen = 0;
    c.rxSeen = 0;
    c.busOffFlag = 0;
    c.echo = 0;
    c.messageReceive = 0;
    c.maxErrorLength = 80;
    c.blockingTimeout = zplat::kInfinite;
    c.awaitedTag = 0xFFFFFFFFu;
    std::memset(c.name, 0, sizeof c.name);

    c.resumeEvent.set();
    if (++openConnections_ == 1 && hold_)
        hold_();

    if (def.kind == kKindJ1939 || can_.busOn(handle) == 0) {
        c.busOn = 1;
        status.status[6] |= 1;
        c.hwStatusNow = 1;
    } else {
        rpTrace("Bus On failed\n");
    }
    return 0;
}

void Library::stopThreads(rpChannel& c) {
    c.closing = 1;
    if (c.shutdownEvent.isOpen())
        c.shutdownEvent.set();
    for (std::thread* t : {&c.rxThread, &c.txThread, &c.statusThread, &c.j1939Thread})
        if (t->joinable())
            t->join();
}

bool Library::closeHandle(rpChannel& c) {
    if (c.kind != kKindCan) {
        stacks_.zmCloseJ1939Stack(c.handle);
        return true;
    }
    bool ok = can_.busOff(c.handle) == 0;
    return can_.close(c.handle) == 0 && ok;
}

// Gives back what an open connection of this process holds: events, the
// channel handle or stack, buffers and filters; the record becomes free.
void Library::releaseConnection(rpChannel& c) {
    for (zplat::Event* e : {&c.shutdownEvent, &c.rxDataEvent, &c.txEvent, &c.txDoneEvent,
                            &c.hwStatusEvent, &c.resumeEvent})
        e->close();
    c.canRxEvent.reset();
    c.rxEvent = nullptr;
    c.rxBuffer.reset();
    c.txBuffer.reset();
    c.filters.reset();
    c.window = nullptr;
    c.busOn = 0;
    c.inUse = 0;
    if (c.kind == kKindJ1939)
        stopTimerIfUnused();
}

int Library::rpCloseChannel(int16_t client) {
    int32_t channel = shared_->clients[client].channel;
    rpChannel& c = channels_[channel];
    stopThreads(c);
    while (c.busyCount.load() != 0)
        zplat::sleepMilliseconds(1);

    Locked hold(*this);
    int result = closeHandle(c) ? 1 : 0;
    releaseConnection(c);
    c.handle = 0;
    if (--openConnections_ == 0 && release_)
        release_();

    rpChanStatus& status = shared_->channels[channel];
    if (status.status[7] > 0 && --status.status[7] == 0)
        status.status[6] = 0;
    if (status.status[1] > 0)
        --status.status[1];
    if (--status.userCount <= 0) {
        status.userCount = 0;
        status.openProtocol = 0;
        status.blocked = 0;
        status.btr0 = status.btr1 = 0;
    }
    shared_->clients[client] = rpClient{};
    return result;
}

// ---- worker threads ----

void Library::rxThreadMain(rpChannel& c) {
    c.resumeEvent.wait();
    rpTrace("*** Receive Thread Launched channel %d\n", c.handle);
    zplat::Event* events[2] = {&c.shutdownEvent, c.rxEvent};
    while (!c.closing) {
        rpTrace("rxThread: Entering Wait for Multiple Objects\n");
        size_t which = 0;
        zplat::WaitResult r =
            zplat::Event::waitAny(events, c.rxEvent ? 2 : 1, zplat::kInfinite, &which);
        rpTrace("rxThread: WaitForMultipleObjects return status = %d\n",
                r == zplat::WaitResult::Signaled ? static_cast<int>(which) : -1);
        if (c.closing)
            break;
        if (r != zplat::WaitResult::Signaled) {
            zplat::sleepMilliseconds(10);
            continue;
        }
        while (!c.closing) {
            if (c.kind == kKindCan) {
                uint32_t id = 0, dlc = 0, flags = 0, time = 0;
                uint8_t data[8] = {};
                int32_t stat = can_.read(c.handle, &id, data, &dlc, &flags, &time);
                rpTrace("rxThread: %d = canRead(%d, 0x%X, data, %d, 0x%X, %d)\n", stat, c.handle,
                        id, dlc, flags, time);
                if (stat != 0)
                    break;
                c.rxSeen = 1;
                rpTrace("rxThread:  Receive message being processed.\n");
                if (flags & kMsgTxAck)
                    onTransmitAck(c, id, data, dlc, flags, time);
                else if (!(flags & kMsgErrorFrame))
                    receiveCan(c, id, data, dlc, flags, time);
            } else {
                J1939Msg* m = nullptr;
                if (stacks_.zmGetJ1939RxMsgObject(c.handle, &m) != 0)
                    break;
                rpTrace("rxthread received: id = %0x dlc = %d\n", m->group(), m->length);
                c.rxSeen = 1;
                if (m->kind == kJ1939SingleFrame || m->state == kTpComplete)
                    receiveJ1939(c, m);
                int16_t stat = stacks_.zmFreeJ1939RxMsgObject(c.handle, m, false);
                if (stat != 0)
                    rpTrace("Free error, zmFreeJ1939RxMsgObject %d", stat);
            }
        }
        if (!c.closing) {
            uint32_t flags = 0;
            int32_t stat = c.kind == kKindCan ? can_.readStatus(c.handle, &flags)
                                              : stacks_.zmReadJ1939BusStatus(c.handle, &flags);
            if (stat == 0)
                c.busOffFlag = flags & kStatusBusOff;
        }
        rpTrace("rxthread FOR loop pass finished.\n");
    }
    rpTrace("*** Receive Thread Closed channel %d\n", c.handle);
}

void Library::onTransmitAck(rpChannel& c, uint32_t id, const uint8_t* data, uint32_t dlc,
                            uint32_t flags, uint32_t time) {
    rpTrace("rxThread:  Received a Transmit ACK message\n");
    // Whether the message is echoed is decided as its acknowledgement comes
    // in: the loop below may let the sender go on, and a message sent before
    // an application turns echo on must not come back after it.
    const bool echo = c.echo != 0;
    uint32_t length = dlc < 8 ? dlc : 8;
    for (;;) {
        long sentId = 0;
        unsigned int sentLength = 0, sentFlags = 0;
        unsigned long tag = 0;
        uint8_t sentData[8] = {};
        if (!c.txBuffer->GetMessageA(&sentId, &sentLength, sentData, &sentFlags, &tag,
                                     kSelectCommit))
            break;
        bool match = static_cast<uint32_t>(sentId) == id && sentLength == length &&
                     std::memcmp(sentData, data, length) == 0 &&
                     (sentFlags & kMsgExtended) == (flags & kMsgExtended);
        bool notifying = (tag & 0x80000000u) != 0;
        if (match) {
            rpTrace("rxThread:  ACK MSG Match found\n");
            if (tag) {
                rpTrace("rxThread:  ACK MSG was tagged\n");
                c.lastAckTag = static_cast<uint32_t>(tag) & 0x7FFFFFFFu;
                if (notifying) {
                    post(c, shared_->errNotifyId, 145, static_cast<intptr_t>(tag & 0x7F));
                } else if (tag == c.awaitedTag) {
                    c.txDoneEvent.set();
                    rpTrace("rxThread: Pulsed Tx Done Event\n");
                }
            }
            break;
        }
        if (tag) {
            if (notifying && c.window)
                post(c, shared_->errNotifyId, 145, static_cast<intptr_t>((tag & 0x7F) + 128));
            else if (tag == c.awaitedTag)
                c.txDoneEvent.set();
        }
    }
    rpTrace("rxThread: Exited GetMessage loop\n");
    if (echo) {
        rpTrace("rxThread: Echo is turned on\n");
        bool wasEmpty = c.rxBuffer->isEmpty(kSelectCommitBoth);
        if (c.rxBuffer->AddMessage(static_cast<long>(id), dlc, const_cast<uint8_t*>(data), flags,
                                   time)) {
            rpTrace("rxThread:  AddMessage ok with Echo message\n");
            if (wasEmpty)
                post(c, shared_->msgNotifyId, 0, 0);
            c.rxDataEvent.set();
            rpTrace("rxThread:  Set Rcv Event for Echo received\n");
        }
        rpTrace("rxThread:  Exiting Echo On\n");
    }
}

void Library::addReceived(rpChannel& c, bool added, bool wasEmpty, uint32_t id) {
    if (!added)
        return;
    rpTrace("rxThread:  Add Message id %0x succeeded\n", id);
    if (wasEmpty && c.window) {
        post(c, shared_->msgNotifyId, 0, 0);
        rpTrace("rxThread:  Posted Message notifying window of new message\n");
    }
    c.rxDataEvent.set();
    rpTrace("rxThread: Set Event to wake up blocking read\n");
}

void Library::receiveCan(rpChannel& c, uint32_t id, const uint8_t* data, uint32_t dlc,
                         uint32_t flags, uint32_t time) {
    rpTrace("rxThread:  Real CAN message received\n");
    int type = (flags & kMsgExtended) ? kFrameExtended : kFrameStandard;
    if (!c.filters->pass(&id, type))
        return;
    rpTrace("rxThread:  Pass message filters\n");
    bool wasEmpty = c.rxBuffer->isEmpty(kSelectCommitBoth);
    bool added = c.rxBuffer->AddMessage(static_cast<long>(id), dlc, const_cast<uint8_t*>(data),
                                        flags, time) != 0;
    addReceived(c, added, wasEmpty, id);
}

void Library::receiveJ1939(rpChannel& c, J1939Msg* m) {
    rpTrace("rxThread:  J1939 CAN message received\n");
    uint8_t record[6] = {m->pgn[0],   m->pgn[1], static_cast<uint8_t>(m->pgn[2] & 1),
                         m->priority, m->source, 255};
    if (m->kind == kJ1939SingleFrame) {
        if (m->pgn[1] < 240) {
            record[5] = m->pgn[0];
            record[0] = 0;
        }
    } else {
        record[5] = m->destination;
    }
    if (!c.filters->pass(record, kFrameExtended))
        return;
    rpTrace("rxThread:  Pass message filters\n");
    uint32_t id = uint32_t(m->priority & 7) << 26 | m->group() << 8 | m->source;
    bool wasEmpty = c.rxBuffer->isEmpty(kSelectCommitBoth);
    bool added = static_cast<J1939MsgBuf*>(c.rxBuffer.get())
                     ->AddJMessage(static_cast<long>(id), static_cast<char>(record[5]), m->length,
                                   m->data, m->time) != 0;
    addReceived(c, added, wasEmpty, id);
}

void Library::txThreadMain(rpChannel& c) {
    c.resumeEvent.wait();
    rpTrace("*** Transmit Thread Launched channel %d\n", c.handle);
    zplat::Event* events[2] = {&c.shutdownEvent, &c.txEvent};
    std::unique_ptr<char[]> message(new char[2048]);
    while (!c.closing) {
        rpTrace("txThread: Entering Wait for Multiple Objects\n");
        size_t which = 0;
        zplat::WaitResult r = zplat::Event::waitAny(events, 2, zplat::kInfinite, &which);
        rpTrace("txThread:  Wait For Multiple Objects returned %d\n",
                r == zplat::WaitResult::Signaled ? static_cast<int>(which) : -1);
        if (c.closing)
            break;
        if (c.kind == kKindCan) {
            rpTrace("txThread: Transmit event occurred\n");
            long id = 0;
            unsigned int length = 0, flags = 0;
            uint8_t data[8];
            while (!c.closing &&
                   c.txBuffer->GetMessageA(&id, &length, data, &flags, nullptr, kSelectTransmit)) {
                rpTrace("txThread: GetMessage passed\n");
                for (;;) {
                    int32_t stat =
                        can_.write(c.handle, static_cast<uint32_t>(id), data, length, flags);
                    rpTrace("txthread: %d = canWrite(%d, 0x%X, data, %d, 0x%X)\n", stat, c.handle,
                            static_cast<unsigned>(id), length, flags);
                    if (stat == 0 || c.closing)
                        break;
                    zplat::sleepMilliseconds(10);
                    rpTrace("txThread:  Finished 10 msec delay\n");
                }
            }
            rpTrace("txThread: After GetMessage while loop\n");
            continue;
        }
        rpTrace("txThread: J1939 Transmit event occurred\n");
        for (;;) {
            // The tag rides in the record, not in the client format: read it first.
            MsgBuffer& b = *c.txBuffer;
            b.lock();
            uint32_t tag = 0;
            if (!b.isEmpty(kSelectCommitBoth)) {
                uint8_t head;
                uint8_t bytes[4];
                b.peek(&head, 0, 1, kSelectCommitBoth);
                b.peek(bytes, (head & 0x60) == 0x60 ? 7 : 5, 4, kSelectCommitBoth);
                tag = be32(bytes);
            }
            int n = b.GetMessageA(message.get(), 2048);
            b.unlock();
            if (n <= 0 || c.closing)
                break;
            rpTrace("txThread: GetMessage passed with dlc = %d\n", n);
            int skip = c.echo ? 5 : 4;
            const uint8_t* header = reinterpret_cast<const uint8_t*>(message.get()) + skip;
            int dataLength = n - 6 - skip;
            bool transmitted = false;
            for (;;) {
                int16_t stat = -1;
                bool dropped = false;
                bool longMessage = dataLength > 8;
                if (!longMessage || stacks_.zmGetJ1939Address(c.handle) < 254) {
                    J1939Msg* m = nullptr;
                    stat = stacks_.zmGetJ1939TxMsgObject(
                        c.handle, longMessage ? kJ1939Transport : kJ1939SingleFrame, &m);
                    if (stat != 0) {
                        rpTrace("zmGetJ1939TxMsgObject J1939 Tx Error code %d\n", stat);
                        dropped = true;
                    } else {
                        uint32_t group =
                            header[0] | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16;
                        m->setGroup(group & 0x1FFFF);
                        m->priority = header[3] & 7;
                        m->source = header[4];
                        m->length = static_cast<uint16_t>(dataLength);
                        std::memcpy(m->data, header + 6, static_cast<size_t>(dataLength));
                        rpTrace("Transmit PGN %d", static_cast<int>(group & 0x1FFFF));
                        if (!longMessage) {
                            if (header[1] < 240)
                                m->pgn[0] = header[5];
                            stat = stacks_.zmSendJ1939SingleFrame(c.handle, m);
                            rpTrace("zmSendJ1939SingleFrame returned status = %d\n", stat);
                        } else {
                            stat = stacks_.zmSendJ1939Transport(c.handle, m, header[5]);
                            rpTrace("zmSendJ1939Transport with destination = %0X returned "
                                    "status = %d\n",
                                    header[5], stat);
                            if (stat != 0)
                                stacks_.zmFreeJ1939RxMsgObject(c.handle, m, false);
                        }
                    }
                }
                if (stat == 0) {
                    transmitted = true;
                    break;
                }
                if (dropped || c.closing)
                    break;
                rpTrace("J1939 Tx Error code %d\n", stat);
                zplat::sleepMilliseconds(10);
            }
            if (tag)
                reportJ1939Send(c, tag, transmitted);
        }
    }
    rpTrace("*** Transmit Thread Closed channel %d\n", c.handle);
}

// A J1939 message has no transmit acknowledgement: a tagged send counts as
// done when the stack took the message (or could not take it).
void Library::reportJ1939Send(rpChannel& c, uint32_t tag, bool transmitted) {
    c.lastAckTag = tag & 0x7FFFFFFFu;
    if (tag & 0x80000000u)
        post(c, shared_->errNotifyId, 145,
             static_cast<intptr_t>((tag & 0x7F) + (transmitted ? 0 : 128)));
    else if (tag == c.awaitedTag)
        c.txDoneEvent.set();
}

void Library::hwStatusThreadMain(rpChannel& c) {
    c.resumeEvent.wait();
    rpTrace("*** Hardware Status Thread Launched channel %d\n", c.handle);
    uint16_t previous = c.hwStatusNow;
    while (c.shutdownEvent.wait(1000) == zplat::WaitResult::Timeout && !c.closing) {
        uint8_t low = static_cast<uint8_t>(1 + (c.rxSeen ? 2 : 0) + (c.busOffFlag ? 4 : 0));
        setStatusByte(c.hwStatusNow, false, low);
        c.rxSeen = 0;
        uint16_t now = c.hwStatusNow;
        // Reported once per change, and not when it is what the client saw last.
        if (now != previous && now != c.hwStatusSeen) {
            post(c, shared_->errNotifyId, 162, 0);
            c.hwStatusEvent.set();
        }
        previous = now;
    }
    rpTrace("*** Hardware Status Thread Closed channel %d\n", c.handle);
}

void Library::j1939ThreadMain(rpChannel& c) {
    c.resumeEvent.wait();
    rpTrace("*** j1939 Thread Started channel %d\n", c.handle);
    while (!c.closing) {
        zplat::sleepMilliseconds(1);
        if (c.busOn)
            stacks_.zmServiceJ1939Stack(c.handle);
    }
    rpTrace("*** j1939 Thread Closed channel %d\n", c.handle);
}

} // namespace rp
