#include "CanMsgBuf.h"

#include <algorithm>
#include <cstring>

#include "BufferRecords.h"

using namespace rp;

int CanMsgBuf::NextMessageLength(int selector) {
    lock();
    int n = 0;
    if (!isEmpty(selector)) {
        unsigned char header;
        peek(&header, 0, 1, selector);
        n = 7 + std::min(header & kRecLengthMask, 8) + ((header & kRecExtended) ? 2 : 0) +
            (echo_ ? 1 : 0);
    }
    unlock();
    return n;
}

int CanMsgBuf::AddMessage(char* message, int length, unsigned long tag) {
    if (!message || length <= 2)
        return 0;
    unsigned char type = static_cast<unsigned char>(message[0]);
    if (type > 1 || (type == 1 && length < 5))
        return 0;
    int idBytes = type == 1 ? 4 : 2;
    int dataLength = length - 1 - idBytes;
    unsigned char head[9];
    head[0] = static_cast<unsigned char>((dataLength & kRecLengthMask) | (type ? kRecExtended : 0));
    putBE32(head + 1, 0);
    putBE32(head + 5, static_cast<uint32_t>(tag));
    int size = 9 + idBytes + dataLength;
    lock();
    if (!hasRoom(size)) {
        markOverflow();
        unlock();
        return 0;
    }
    put(head, 9);
    put(message + 1, idBytes + dataLength);
    unlock();
    return 1;
}

int CanMsgBuf::AddMessage(long identifier, unsigned int length, void* data, unsigned int flags,
                          unsigned long time) {
    bool acknowledged = (flags & 0x40) != 0;
    bool extended = (flags & 4) != 0;
    lock();
    if (acknowledged && !echo_) {
        unlock();
        return 0;
    }
    int dataLength = static_cast<int>(std::min(length, 8u));
    int idBytes = extended ? 4 : 2;
    unsigned char head[13];
    head[0] = static_cast<unsigned char>(dataLength | (extended ? kRecExtended : 0) |
                                         (acknowledged ? kRecEcho : 0));
    putBE32(head + 1, static_cast<uint32_t>(time));
    putBE32(head + 5, 0);
    uint32_t id = static_cast<uint32_t>(identifier);
    if (extended) {
        putBE32(head + 9, id);
    } else {
        head[9] = static_cast<unsigned char>(id >> 8);
        head[10] = static_cast<unsigned char>(id);
    }
    int size = 9 + idBytes + dataLength;
    if (!hasRoom(size)) {
        markOverflow();
        unlock();
        return 0;
    }
    put(head, 9 + idBytes);
    put(data, dataLength);
    unlock();
    return 1;
}

int CanMsgBuf::GetMessageA(char* buffer, int size) {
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
    unsigned char head[9];
    take(head, 9, kSelectCommitBoth);
    bool extended = (head[0] & kRecExtended) != 0;
    int dataLength = std::min(head[0] & kRecLengthMask, 8);
    unsigned char* out = reinterpret_cast<unsigned char*>(buffer);
    std::memcpy(out, head + 1, 4); // time stamp, most significant first
    int at = 4;
    if (echo_)
        out[at++] = (head[0] & kRecEcho) ? 1 : 0;
    out[at++] = extended ? 1 : 0;
    take(out + at, (extended ? 4 : 2) + dataLength, kSelectCommitBoth);
    unlock();
    return needed;
}

int CanMsgBuf::GetMessageA(long* identifier, unsigned int* length, void* data, unsigned int* flags,
                           unsigned long* tag, int selector) {
    lock();
    if (isEmpty(selector)) {
        unlock();
        if (identifier)
            *identifier = 0;
        return 0;
    }
    unsigned char head[9];
    take(head, 9, selector);
    bool extended = (head[0] & kRecExtended) != 0;
    int dataLength = std::min(head[0] & kRecLengthMask, 8);
    unsigned char id[4] = {0, 0, 0, 0};
    uint32_t value;
    if (extended) {
        take(id, 4, selector);
        value = getBE32(id);
    } else {
        take(id, 2, selector);
        value = uint32_t(id[0]) << 8 | id[1];
    }
    unsigned char bytes[8];
    take(bytes, dataLength, selector);
    unlock();
    if (identifier)
        *identifier = static_cast<long>(value);
    if (length)
        *length = static_cast<unsigned int>(dataLength);
    if (data)
        std::memcpy(data, bytes, static_cast<size_t>(dataLength));
    if (flags)
        *flags = extended ? 4 : 2;
    if (tag)
        *tag = getBE32(head + 5);
    return 1;
}
