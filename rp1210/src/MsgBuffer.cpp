#include <cstring>
#include <mutex>
#include <new>

#include "J1939MsgBuf.h"

namespace {
std::recursive_mutex& lockOf(unsigned char* storage) {
    return *std::launder(reinterpret_cast<std::recursive_mutex*>(storage));
}
} // namespace

MsgBuffer::MsgBuffer(long size) {
    static_assert(sizeof(std::recursive_mutex) <= kLockBytes);
    static_assert(alignof(std::recursive_mutex) <= alignof(void*));
#if defined(_WIN32) && !defined(_WIN64)
    static_assert(sizeof(MsgBuffer) == 56, "the exported class has a published layout");
#endif
    new (lock_) std::recursive_mutex();
    if (size > 0 && size <= 0x7FFFFFFFL)
        storage_ = new (std::nothrow) unsigned char[static_cast<size_t>(size)]();
    if (storage_) {
        size_ = static_cast<uint32_t>(size);
    } else if (size != 0) {
        flags_ |= kAllocFailed;
    }
    commit_ = transmit_ = write_ = storage_;
}

MsgBuffer::~MsgBuffer() {
    delete[] storage_;
    lockOf(lock_).~recursive_mutex();
}

void MsgBuffer::lock() {
    lockOf(lock_).lock();
}

void MsgBuffer::unlock() {
    lockOf(lock_).unlock();
}

void MsgBuffer::clear() {
    std::lock_guard<std::recursive_mutex> hold(lockOf(lock_));
    commit_ = transmit_ = write_ = storage_;
    flags_ &= kAllocFailed;
    if (storage_)
        std::memset(storage_, 0, size_);
}

bool MsgBuffer::overflowed() {
    std::lock_guard<std::recursive_mutex> hold(lockOf(lock_));
    return (flags_ & kOverflow) != 0;
}

void MsgBuffer::setEcho(int on) {
    std::lock_guard<std::recursive_mutex> hold(lockOf(lock_));
    echo_ = static_cast<uint32_t>(on);
}

unsigned char* MsgBuffer::cursor(int selector) const {
    return selector == kSelectTransmit ? transmit_ : commit_;
}

int MsgBuffer::used(int selector) const {
    long n;
    switch (selector) {
    case kSelectCommitBoth:
        n = write_ - commit_;
        break;
    case kSelectCommit:
        n = transmit_ - commit_;
        break;
    default:
        n = write_ - transmit_;
        break;
    }
    if (n < 0)
        n += size_;
    return static_cast<int>(n);
}

bool MsgBuffer::hasRoom(int n) {
    std::lock_guard<std::recursive_mutex> hold(lockOf(lock_));
    // One byte always stays free, so a full buffer never looks empty.
    long space = commit_ - write_;
    if (space <= 0)
        space += size_;
    return space > n;
}

void MsgBuffer::copyOut(const unsigned char* from, void* to, int n) const {
    unsigned char* out = static_cast<unsigned char*>(to);
    long toEnd = storage_ + size_ - from;
    if (n <= toEnd) {
        std::memcpy(out, from, static_cast<size_t>(n));
    } else {
        std::memcpy(out, from, static_cast<size_t>(toEnd));
        std::memcpy(out + toEnd, storage_, static_cast<size_t>(n - toEnd));
    }
}

void MsgBuffer::advance(unsigned char*& c, int n) const {
    long offset = (c - storage_) + n;
    if (offset >= static_cast<long>(size_))
        offset -= size_;
    c = storage_ + offset;
}

void MsgBuffer::put(const void* bytes, int n) {
    if (n <= 0 || !storage_)
        return;
    std::lock_guard<std::recursive_mutex> hold(lockOf(lock_));
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    long toEnd = storage_ + size_ - write_;
    if (n <= toEnd) {
        std::memcpy(write_, in, static_cast<size_t>(n));
    } else {
        std::memcpy(write_, in, static_cast<size_t>(toEnd));
        std::memcpy(storage_, in + toEnd, static_cast<size_t>(n - toEnd));
    }
    advance(write_, n);
}

void MsgBuffer::take(void* buffer, int n, int selector) {
    if (n <= 0 || !storage_)
        return;
    std::lock_guard<std::recursive_mutex> hold(lockOf(lock_));
    if (buffer)
        copyOut(cursor(selector), buffer, n);
    switch (selector) {
    case kSelectCommitBoth:
        advance(commit_, n);
        advance(transmit_, n);
        break;
    case kSelectCommit:
        advance(commit_, n);
        break;
    default:
        advance(transmit_, n);
        break;
    }
}

void MsgBuffer::peek(void* buffer, int skip, int n, int selector) {
    if (n <= 0 || !storage_)
        return;
    std::lock_guard<std::recursive_mutex> hold(lockOf(lock_));
    unsigned char* from = cursor(selector);
    advance(from, skip);
    copyOut(from, buffer, n);
}

bool MsgBuffer::isEmpty(int selector) {
    std::lock_guard<std::recursive_mutex> hold(lockOf(lock_));
    switch (selector) {
    case kSelectCommitBoth:
        return commit_ == write_;
    case kSelectCommit:
        return commit_ == transmit_;
    default:
        return transmit_ == write_;
    }
}

bool MsgBuffer::available(int n, int selector) {
    std::lock_guard<std::recursive_mutex> hold(lockOf(lock_));
    return used(selector) >= n;
}
