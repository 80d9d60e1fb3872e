// The inside of a J1939 stack, shared by the stack and its transport protocol.
#pragma once
#include <memory>
#include <mutex>
#include <vector>

#include "J1939Stack.h"

namespace rp {

// A singly linked list of message objects with a tail.
struct MsgList {
    J1939Msg* head = nullptr;
    J1939Msg* tail = nullptr;

    bool empty() const { return head == nullptr; }
    void pushBack(J1939Msg* m) {
        m->next = nullptr;
        if (tail)
            tail->next = m;
        else
            head = m;
        tail = m;
    }
    J1939Msg* popFront() {
        J1939Msg* m = head;
        if (m) {
            head = m->next;
            if (!head)
                tail = nullptr;
            m->next = nullptr;
        }
        return m;
    }
    bool remove(J1939Msg* m) {
        J1939Msg* prev = nullptr;
        for (J1939Msg* c = head; c; prev = c, c = c->next) {
            if (c != m)
                continue;
            (prev ? prev->next : head) = c->next;
            if (tail == c)
                tail = prev;
            c->next = nullptr;
            return true;
        }
        return false;
    }
    // Inserts after every object whose key is not greater (keeps arrival order
    // among equal keys).
    template <class Key> void insertSorted(J1939Msg* m, Key key) {
        J1939Msg* prev = nullptr;
        J1939Msg* c = head;
        while (c && key(c) <= key(m)) {
            prev = c;
            c = c->next;
        }
        m->next = c;
        (prev ? prev->next : head) = m;
        if (!c)
            tail = m;
    }
};

struct J1939Stacks::Stack {
    enum : uint32_t { kInUse = 0x01, kClaiming = 0x10 };

    uint8_t ownAddress = kJ1939NullAddress;
    int32_t channel = -1;
    uint8_t channelByte = 0;
    uint32_t flags = 0;
    uint16_t groupCount = 0;
    std::vector<uint32_t> groups;
    bool hasGroupList = false;

    J1939Msg singles[kJ1939SinglePool];
    uint8_t singleData[kJ1939SinglePool][8] = {};
    J1939Msg transports[kJ1939TransportPool];
    std::unique_ptr<uint8_t[]> transportData;
    MsgList freeSingles;
    MsgList freeTransports;

    MsgList bamTx;
    MsgList bamRx;
    MsgList rtsTx;
    MsgList rtsRx;
    MsgList received;

    uint16_t bamInterval = 6;
    uint32_t claimActive = 0;
    uint8_t claimCountdown = 0;
    uint8_t claimState = 0;
    uint8_t name[8] = {};
    uint32_t seed = 0;
    uint8_t preferredAddress = 0;
    std::unique_ptr<zplat::Event> rxEvent;
    uint16_t packetizing = 0;
    std::mutex mutex;

    bool inUse() const { return (flags & kInUse) != 0; }
    bool claiming() const { return (flags & kClaiming) != 0; }
    bool owns(const J1939Msg* m) const {
        return (m >= singles && m < singles + kJ1939SinglePool) ||
               (m >= transports && m < transports + kJ1939TransportPool);
    }
};

} // namespace rp
