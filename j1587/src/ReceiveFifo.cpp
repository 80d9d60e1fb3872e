#include <cstring>
#include <new>

#include "Library.h"
#include "Trace.h"

namespace j1587 {

namespace {
constexpr uint8_t kFlagOverrun = 0x08;
}

void ReceiveFifo::put(const uint8_t* data, uint32_t length, const uint8_t* info) {
    if (static_cast<size_t>(count_.load()) >= kFifoSlots) {
        overflow_ = true;
        trace("Error: FIFO full.");
        return;
    }
    Slot& slot = slots_[writePos_];
    slot.data.reset(new (std::nothrow) uint8_t[length ? length : 1]);
    if (!slot.data) {
        trace("Error: Out of memory.");
        return;
    }
    if (length)
        std::memcpy(slot.data.get(), data, length);
    slot.length = length;
    std::memcpy(slot.info, info, kInfoBytes);
    if (overflow_) {
        slot.info[1] |= kFlagOverrun;
        overflow_ = false;
    }
    writePos_ = (writePos_ + 1) % kFifoSlots;
    count_.fetch_add(1);
}

bool ReceiveFifo::get(uint8_t* data, int* length, uint8_t* info) {
    if (count_.load() == 0)
        return false;
    Slot& slot = slots_[readPos_];
    if (slot.length)
        std::memcpy(data, slot.data.get(), slot.length);
    *length = static_cast<int>(slot.length);
    std::memcpy(info, slot.info, kInfoBytes);
    slot.data.reset();
    slot.length = 0;
    readPos_ = (readPos_ + 1) % kFifoSlots;
    count_.fetch_sub(1);
    return true;
}

void ReceiveFifo::clear() {
    for (Slot& slot : slots_) {
        slot.data.reset();
        slot.length = 0;
        std::memset(slot.info, 0, kInfoBytes);
    }
    readPos_ = writePos_ = 0;
    count_.store(0);
    overflow_ = false;
    std::memset(lastReport, 0, kInfoBytes);
}

} // namespace j1587
