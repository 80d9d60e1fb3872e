// Raw signal values in frame data, listener dispatch and frame dispatch.
#include <cmath>
#include <cstring>
#include <limits>

#include "CANdbDatabase.h"
#include "CANdbDatabaseList.h"
#include "CANdbSignal.h"

namespace {

// Low r bits of a byte (all eight from r = 8 on).
inline unsigned byteMask(int32_t r) {
    return r < 8 ? (1u << r) - 1 : 0xFFu;
}

// All bits from bit n - 1 upwards: the sign extension of an n-bit value.
constexpr uint64_t signMask(int32_t n) {
    return ~uint64_t(0) << (n - 1);
}

uint32_t floatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

uint64_t doubleBits(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// A double as a 64-bit integer: truncated toward zero, negative values through the
// signed type, out-of-range values clamped and NaN as 0.
uint64_t toInteger(double value) {
    if (std::isnan(value))
        return 0;
    if (value < 0) {
        if (value <= -9223372036854775808.0)
            return uint64_t(1) << 63;
        return static_cast<uint64_t>(static_cast<int64_t>(value));
    }
    if (value >= 18446744073709551616.0)
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(value);
}

} // namespace

int CANdbSignal::getRaw(const uint8_t* data, int32_t length, bool signExtend, uint64_t* out) const {
    *out = 0;
    if (!data || startBit_ < 0 || length_ < 1 || length_ > 64)
        return -1;
    int32_t i = startBit_ / 8;
    int32_t d = startBit_ % 8;
    int32_t remaining = length_;
    int32_t shift = 0;
    uint64_t value = 0;
    do {
        if (i < 0 || i >= length)
            return -1;
        value |= static_cast<uint64_t>((data[i] >> d) & byteMask(remaining)) << shift;
        int32_t n = remaining < 8 - d ? remaining : 8 - d;
        remaining -= n;
        shift += n;
        d = 0;
        i += motorola_ ? -1 : 1;
    } while (remaining > 0);
    if (signExtend && ((value >> (length_ - 1)) & 1))
        value |= signMask(length_);
    *out = value;
    return 0;
}

int CANdbSignal::getUnsigned(const uint8_t* data, int32_t length, uint64_t* out) const {
    return getRaw(data, length, false, out);
}

int CANdbSignal::getSigned(const uint8_t* data, int32_t length, int64_t* out) const {
    uint64_t raw;
    int rc = getRaw(data, length, true, &raw);
    *out = static_cast<int64_t>(raw);
    return rc;
}

int CANdbSignal::getFloat(const uint8_t* data, int32_t length, double* out) const {
    uint64_t raw;
    int rc = getRaw(data, length, false, &raw);
    uint32_t bits = static_cast<uint32_t>(raw);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    *out = rc == 0 ? static_cast<double>(f) : 0.0;
    return rc;
}

int CANdbSignal::getDouble(const uint8_t* data, double* out) const {
    *out = 0;
    if (length_ != 64)
        return -1;
    uint64_t raw;
    int rc = getRaw(data, 8, false, &raw);
    if (rc == 0)
        std::memcpy(out, &raw, sizeof *out);
    return rc;
}

// Value descriptions hold 32-bit values, as the reader stores them; the raw value is
// compared in those 32 bits, sign-extended only where the signal is signed (an
// unsigned 8-bit 0xFF is 255, not -1).
const char* CANdbSignal::valueTextOf(const uint8_t* data, int32_t length) const {
    uint64_t raw;
    if (getRaw(data, length, valueType_ == kCANdbSigned, &raw) != 0)
        return nullptr;
    return valueText(static_cast<int32_t>(static_cast<uint32_t>(raw)));
}

int CANdbSignal::setRaw(uint8_t* data, int32_t length, uint64_t value) const {
    if (!data || length_ > 64)
        return -1;
    int32_t i = startBit_ >= 0 ? startBit_ / 8 : -1;
    if (i < 0 || i >= length)
        return -1;
    int32_t d = startBit_ % 8;
    if (length_ <= 0)
        return 0;
    // Every byte the signal touches must lie in the data; a signal that does not fit
    // leaves the data as it was.
    int32_t bytes = (d + length_ + 7) / 8;
    int32_t last = motorola_ ? i - (bytes - 1) : i + (bytes - 1);
    if (last < 0 || last >= length)
        return -1;
    int32_t remaining = length_;
    while (remaining > 0) {
        unsigned mask = (byteMask(remaining) << d) & 0xFFu;
        data[i] = static_cast<uint8_t>((mask & (value << d)) | (~mask & data[i]));
        int32_t n = remaining < 8 - d ? remaining : 8 - d;
        i += motorola_ ? -1 : 1;
        d = 0;
        remaining -= n;
        value = n >= 64 ? 0 : value >> n;
    }
    return 0;
}

int CANdbSignal::setRawIfData(uint8_t* data, int32_t length, uint64_t value) const {
    if (!data)
        return -1;
    return setRaw(data, length, value);
}

int CANdbSignal::setFromFloat(uint8_t* data, int32_t length, double value) const {
    if (valueType_ == kCANdbDouble) {
        if (length_ != 64)
            return -1;
        return setRawIfData(data, length, doubleBits(value));
    }
    if (valueType_ == kCANdbSingle)
        return setRawIfData(data, length, floatBits(static_cast<float>(value)));
    return setRawIfData(data, length, toInteger(value));
}

int CANdbSignal::setFromInteger(uint8_t* data, int32_t length, uint64_t value) const {
    if (!data)
        return -1;
    if (valueType_ == kCANdbDouble) {
        if (length_ != 64)
            return -1;
        return setRaw(data, length, doubleBits(static_cast<double>(value)));
    }
    if (valueType_ == kCANdbSingle)
        return setRaw(data, length, floatBits(static_cast<float>(value)));
    return setRaw(data, length, value);
}

int CANdbSignal::notify(const uint8_t* data, int32_t length, void* context) {
    if (callbacks_.empty())
        return 0;
    CANdbValue v;
    v.valueType = valueType_;
    int rc = 0;
    switch (valueType_) {
    case kCANdbSigned: {
        int64_t value;
        if (signSignal_) {
            // Sign and magnitude: the sign signal negates the unsigned magnitude.
            uint64_t magnitude;
            int64_t sign;
            rc = getUnsigned(data, length, &magnitude);
            if (rc == 0)
                rc = signSignal_->getSigned(data, length, &sign);
            if (rc != 0)
                return rc;
            value = static_cast<int64_t>(sign != 0 ? 0 - magnitude : magnitude);
        } else {
            rc = getSigned(data, length, &value);
            if (rc != 0)
                return rc;
        }
        v.value.i = static_cast<int32_t>(static_cast<uint32_t>(value));
        break;
    }
    case kCANdbUnsigned: {
        uint64_t value;
        rc = getUnsigned(data, length, &value);
        if (rc != 0)
            return rc;
        v.value.u = static_cast<uint32_t>(value);
        break;
    }
    case kCANdbSingle:
        rc = getFloat(data, length, &v.value.d);
        if (rc != 0)
            return rc;
        break;
    case kCANdbDouble:
        if (length_ != 64)
            return -1;
        rc = getDouble(data, &v.value.d);
        if (rc != 0)
            return rc;
        break;
    default:
        break;
    }
    for (CANdbCallback* c = callbacks_.first(); c; c = c->next())
        c->function(c->user, &v, context);
    return rc;
}

namespace {

// Notifies the signals of one message that a frame carries: all of them without a
// multiplexor, else the multiplexor, the unmultiplexed ones and those of its value.
void dispatchMessage(CANdbMessage* m, const uint8_t* data, int32_t length, void* context) {
    const CANdbSignal* mux = m->findMultiplexor();
    int64_t muxValue = -1;
    bool muxOk = false;
    if (mux) {
        uint64_t raw;
        muxOk = mux->getUnsigned(data, length, &raw) == 0;
        muxValue = static_cast<int32_t>(static_cast<uint32_t>(raw));
    }
    for (CANdbSignal* s = m->firstSignal(); s; s = m->nextSignal()) {
        if (!mux || s->multiplexValue() == -1 || (muxOk && s->multiplexValue() == muxValue))
            s->notify(data, length, context);
    }
}

} // namespace

int CANdbDatabase::dispatchFrame(uint32_t frame, const uint8_t* data, int32_t length,
                                 void* context) {
    uint32_t key = frame;
    bool j1939 = protocolKind_ != kCANdbPlainCan && (frame & kCANdbExtendedFlag);
    if (j1939) {
        // The parameter group number of the identifier, with the extended bit.
        key = ((frame >> 16) & 0xFF) < 0xF0 ? ((frame >> 8) & 0x1FF00) | kCANdbExtendedFlag
                                            : ((frame >> 8) & 0x1FFFF) | kCANdbExtendedFlag;
    }
    if (index_) {
        const Bucket& b = index_[key % kIndexSize];
        if (b.first && b.first->key() == key)
            dispatchMessage(b.first, data, length, context);
        for (const IndexEntry* e = b.chain; e; e = e->next)
            if (e->message->key() == key)
                dispatchMessage(e->message, data, length, context);
    }
    if (j1939) {
        // Messages stored with their 29-bit identifiers match under their masks.
        for (CANdbMessage* m = messages_.first(); m; m = m->next()) {
            uint32_t k = m->key();
            if (m->protocolKind() != kCANdbJ1939Id || k == key || k == 0xC0000000u)
                continue;
            if ((m->idMask() & k) == (frame & m->idMask()))
                dispatchMessage(m, data, length, context);
        }
    }
    return 0;
}

int CANdbDatabaseList::dispatchFrame(uint32_t frame, const uint8_t* data, int32_t length,
                                     void* context) {
    for (CANdbDatabase* d = databases_.first(); d; d = d->next())
        d->dispatchFrame(frame, data, length, context);
    return 0;
}
