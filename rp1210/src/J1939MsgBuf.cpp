#include "J1939MsgBuf.h"

#include <algorithm>
#include <cstring>

#include "BufferRecords.h"

using namespace rp;

namespace {

constexpr int kMaxData = 1785;

struct RecordHead {
    unsigned char header = 0;
    int prefix = 1; // header byte, and the 2-byte length of a long record
    int dataLength = 0;
};

} // namespace

// Reads the header byte (and the length of a long record) at the selector's
// cursor; the buffer must not be empty for it.
static RecordHead peekHead(MsgBuffer& b, int selector) {
    RecordHead h;
    b.peek(&h.header, 0, 1, selector);
    if ((h.header & kRecExtended) && (h.header & kRecLong)) {
        uint16_t n;
        b.peek(&n, 1, 2, selector);
        h.prefix = 3;
        h.dataLength = n;
    } else {
        h.dataLength = std::min(h.header & kRecLengthMask, 8);
    }
    return h;
}

J1939MsgBuf::J1939MsgBuf(long size) : MsgBuffer(size) {}

J1939MsgBuf::~J1939MsgBuf() = default;

int J1939MsgBuf::NextMessageLength(int selector) {
    lock();
    int n = 0;
    if (!isEmpty(selector))
        n = 10 + (echo_ ? 1 : 0) + peekHead(*this, selector).dataLength;
    unlock();
    return n;
}

// Adds the record of a received message.
static int store(MsgBuffer& b, uint32_t group, uint8_t priority, uint8_t source,
                 uint8_t destination, unsigned int length, const void* data, unsigned long time,
                 bool echoMark) {
    // The record's 2-byte length holds every J1939 message (at most 1785
    // data bytes); a longer one would corrupt the buffer.
    if (length > static_cast<unsigned int>(kMaxData))
        return 0;
    unsigned char head[19];
    int at = 0;
    unsigned char echo = echoMark ? kRecEcho : 0;
    if (length <= 8) {
        head[at++] = static_cast<unsigned char>(kRecExtended | length | echo);
    } else {
        head[at++] = static_cast<unsigned char>(kRecExtended | kRecLong | echo);
        uint16_t n = static_cast<uint16_t>(length);
        std::memcpy(head + at, &n, 2);
        at += 2;
    }
    putBE32(head + at, static_cast<uint32_t>(time));
    putBE32(head + at + 4, 0);
    at += 8;
    head[at++] = static_cast<unsigned char>(group);
    head[at++] = static_cast<unsigned char>(group >> 8);
    head[at++] = static_cast<unsigned char>(group >> 16);
    head[at++] = priority;
    head[at++] = source;
    head[at++] = destination;
    int size = at + static_cast<int>(length);
    b.lock();
    if (!b.hasRoom(size)) {
        b.markOverflow();
        b.unlock();
        return 0;
    }
    b.put(head, at);
    b.put(data, static_cast<int>(length));
    b.unlock();
    return 1;
}

int J1939MsgBuf::AddMessage(char* message, int length, unsigned long tag) {
    if (!message || length < 6 || length > 6 + kMaxData)
        return 0;
    int dataLength = length - 6;
    unsigned char head[11];
    int at = 0;
    if (dataLength <= 8) {
        head[at++] = static_cast<unsigned char>(kRecExtended | dataLength);
    } else {
        head[at++] = kRecExtended | kRecLong;
        uint16_t n = static_cast<uint16_t>(dataLength);
        std::memcpy(head + at, &n, 2);
        at += 2;
    }
    putBE32(head + at, 0);
    putBE32(head + at + 4, static_cast<uint32_t>(tag));
    at += 8;
    lock();
    if (!hasRoom(at + length)) {
        markOverflow();
        unlock();
        return 0;
    }
    put(head, at);
    put(message, length);
    unlock();
    return 1;
}

namespace {
// The parts of a 29-bit J1939 identifier.
struct J1939Id {
    uint32_t group;
    uint8_t priority;
    uint8_t source;
};
J1939Id splitId(long identifier) {
    uint32_t id = static_cast<uint32_t>(identifier);
    return {(id >> 8) & 0x1FFFF, static_cast<uint8_t>((id >> 26) & 7), static_cast<uint8_t>(id)};
}
bool pduOne(uint32_t group) {
    return ((group >> 8) & 0xFF) < 240;
}
} // namespace

int J1939MsgBuf::AddMessage(long identifier, unsigned int length, void* data, unsigned int flags,
                            unsigned long time) {
    bool acknowledged = (flags & 0x40) != 0;
    if (acknowledged && !echo_)
        return 0;
    J1939Id id = splitId(identifier);
    uint8_t destination = 255;
    if (pduOne(id.group)) {
        destination = static_cast<uint8_t>(id.group);
        id.group &= ~0xFFu;
    }
    return store(*this, id.group, id.priority, id.source, destination, length, data, time,
                 acknowledged);
}

int J1939MsgBuf::AddJMessage(long identifier, char destination, unsigned int length, void* data,
                             unsigned long time) {
    J1939Id id = splitId(identifier);
    uint8_t dest = static_cast<uint8_t>(destination);
    if (length <= 8) {
        dest = 255;
        if (pduOne(id.group)) {
            dest = static_cast<uint8_t>(id.group);
            id.group &= ~0xFFu;
        }
    }
    return store(*this, id.group, id.priority, id.source, dest, length, data, time, false);
}

int J1939MsgBuf::GetMessageA(char* buffer, int size) {
    lock();
    if (isEmpty(kSelectCommitBoth)) {
        unlock();
        return 0;
    }
    int needed = NextMessageLength(kSelectCommitBoth);
    if (needed > size) {
        unlock();
        return -1;
    }
    RecordHead h = peekHead(*this, kSelectCommitBoth);
    take(nullptr, h.prefix, kSelectCommitBoth);
    unsigned char stamps[8];
    take(stamps, 8, kSelectCommitBoth);
    unsigned char* out = reinterpret_cast<unsigned char*>(buffer);
    std::memcpy(out, stamps, 4);
    int at = 4;
    if (echo_)
        out[at++] = (h.header & kRecEcho) ? 1 : 0;
    take(out + at, 6 + h.dataLength, kSelectCommitBoth);
    unlock();
    return needed;
}

int J1939MsgBuf::GetMessageA(long* identifier, unsigned int* length, void* data,
                             unsigned int* flags, unsigned long* tag, int selector) {
    lock();
    if (isEmpty(selector)) {
        unlock();
        if (identifier)
            *identifier = 0;
        return 0;
    }
    RecordHead h = peekHead(*this, selector);
    take(nullptr, h.prefix, selector);
    unsigned char stamps[8];
    take(stamps, 8, selector);
    uint32_t id;
    unsigned int outFlags;
    if (h.header & kRecExtended) {
        unsigned char j[6];
        take(j, 6, selector);
        uint32_t group = (j[0] | uint32_t(j[1]) << 8 | uint32_t(j[2]) << 16) & 0x1FFFF;
        id = uint32_t(j[3] & 7) << 26 | group << 8 | j[4];
        if (pduOne(group))
            id = (id & ~0xFF00u) | uint32_t(j[5]) << 8;
        outFlags = 4;
    } else {
        // A record with a 2-byte identifier (not written by this class).
        unsigned char j[2];
        take(j, 2, selector);
        id = uint32_t(j[0]) << 8 | j[1];
        outFlags = 2;
    }
    if (data)
        take(data, h.dataLength, selector);
    else
        take(nullptr, h.dataLength, selector);
    unlock();
    if (identifier)
        *identifier = static_cast<long>(id);
    if (length)
        *length = static_cast<unsigned int>(h.dataLength);
    if (flags)
        *flags = outFlags;
    if (tag)
        *tag = getBE32(stamps + 4);
    return 1;
}
