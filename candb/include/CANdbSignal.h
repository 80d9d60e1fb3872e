// A signal of a message (SG_).
#pragma once
#include <cstdint>
#include <memory>

#include "CANdbAttribute.h"
#include "CANdbTypes.h"
#include "CANdbValueDescription.h"

// A decoded signal value as listeners receive it. For the value types 1 and 2 the
// first four bytes hold a signed or unsigned 32-bit integer; for 3 a double widened
// from the single; for 4 the double itself.
struct CANdbValue {
    union Payload {
        int32_t i;
        uint32_t u;
        double d;
        unsigned char bytes[8];
    };
    int32_t valueType = 0;
    alignas(8) Payload value{};
};

// A value listener: (user word, decoded value, context word of the dispatch).
using CANdbValueListener = void (*)(void* user, const CANdbValue* value, void* context);

struct CANdbCallback : CANdbPooled {
    CANdbCallback(CANdbValueListener f, void* u) : function(f), user(u) {}
    CANdbValueListener function;
    void* user;
    CANdbCallback* next() const { return next_; }
    CANdbCallback* next_ = nullptr;
};

class CANdbSignal : public CANdbPooled {
  public:
    using DestroyHook = void (*)(CANdbSignal*);

    CANdbSignal() = default;
    // A copy of the other signal's definition, as assign makes it.
    explicit CANdbSignal(const CANdbSignal& other);
    CANdbSignal& operator=(const CANdbSignal&) = delete;
    ~CANdbSignal();

    static void setDestroyHook(DestroyHook hook);

    const char* name() const { return name_.get(); }
    void setName(const char* name) { name_.set(name); }
    void setName(std::string_view name) { name_.set(name); }
    const char* comment() const { return comment_.get(); }
    void setComment(const char* text) { comment_.set(text); }
    void setComment(std::string_view text) { comment_.set(text); }
    const char* unit() const { return unit_.get(); }
    void setUnit(const char* text) { unit_.set(text); }
    void setUnit(std::string_view text) { unit_.set(text); }

    double minimum() const { return minimum_; }
    void setMinimum(double value) { minimum_ = value; }
    double maximum() const { return maximum_; }
    void setMaximum(double value) { maximum_ = value; }
    // physical = raw * factor + offset. Both setters derive the storage type again.
    double factor() const { return factor_; }
    void setFactor(double value) {
        factor_ = value;
        deriveStorageType();
    }
    double offset() const { return offset_; }
    void setOffset(double value) {
        offset_ = value;
        deriveStorageType();
    }

    // Position of the least significant bit, byte * 8 + bit, for both byte orders.
    int32_t startBit() const { return startBit_; }
    void setStartBit(int32_t bit) { startBit_ = bit; }
    int32_t length() const { return length_; }
    void setLength(int32_t bits) { length_ = bits; }
    // -1 when the signal is not multiplexed.
    int32_t multiplexValue() const { return multiplexValue_; }
    void setMultiplexValue(int32_t value) { multiplexValue_ = value; }
    bool isMultiplexor() const { return isMultiplexor_ != 0; }
    void setMultiplexor(bool on) { isMultiplexor_ = on ? 1 : 0; }
    // True for big-endian byte order (DBC @0).
    bool motorola() const { return motorola_ != 0; }
    void setMotorola(bool on) { motorola_ = on ? 1 : 0; }

    // 1 signed, 2 unsigned, 3 single, 4 double; 0 in a new signal.
    int32_t valueType() const { return valueType_; }
    void setValueType(int32_t type) {
        valueType_ = type;
        deriveStorageType();
    }
    int32_t storageType() const { return storageType_; }
    // The value type that can hold raw * factor + offset: a float type for a scale
    // that is not whole, signed for an unsigned signal with a negative factor or
    // minimum, else the value type itself.
    void deriveStorageType() {
        if (valueType_ == kCANdbSingle || valueType_ == kCANdbDouble) {
            storageType_ = valueType_;
        } else if (valueType_ == kCANdbSigned || valueType_ == kCANdbUnsigned) {
            if (!isWhole(offset_) || !isWhole(factor_))
                storageType_ = kCANdbDouble;
            else if (valueType_ == kCANdbUnsigned && (factor_ < 0 || minimum_ < 0))
                storageType_ = kCANdbSigned;
            else
                storageType_ = valueType_;
        }
    }

    // Sign of a sign-magnitude signal (set when the reader finishes a message).
    CANdbSignal* signSignal() const { return signSignal_; }
    void setSignSignal(CANdbSignal* signal) { signSignal_ = signal; }

    CANdbMessage* message() const { return message_; }
    CANdbSignal* next() const { return next_; }

    CANdbAttributeList& attributes() { return attributes_; }
    const CANdbAttributeList& attributes() const { return attributes_; }

    // Value descriptions, walked with a cursor held in the signal.
    const CANdbValueDescriptionList& valueDescriptions() const { return valueDescriptions_; }
    CANdbValueDescriptionList& valueDescriptions() { return valueDescriptions_; }
    int addValueDescription(int32_t value, const char* text);
    int addValueDescription(int32_t value, std::string_view text);
    CANdbValueDescription* firstValueDescription();
    CANdbValueDescription* nextValueDescription();
    // Text of the first entry with that value, or null.
    const char* valueText(int32_t value) const;

    // Receiving nodes without duplicates; null is ignored.
    const CANdbNodeRefList& receivers() const { return receivers_; }
    void addReceiver(CANdbNode* node);

    const CANdbList<CANdbCallback>& callbacks() const { return callbacks_; }
    int addCallback(CANdbValueListener function, void* user);

    // Raw values in a frame's data bytes (no scaling). Each returns 0, or -1 when the
    // signal's geometry does not fit the data (out is then 0).
    int getRaw(const uint8_t* data, int32_t length, bool signExtend, uint64_t* out) const;
    int getUnsigned(const uint8_t* data, int32_t length, uint64_t* out) const;
    int getSigned(const uint8_t* data, int32_t length, int64_t* out) const;
    // The low 32 raw bits as an IEEE single, widened.
    int getFloat(const uint8_t* data, int32_t length, double* out) const;
    // A 64-bit signal in an 8-byte view as an IEEE double; -1 for other lengths.
    int getDouble(const uint8_t* data, double* out) const;
    // The text of the value description of the raw value (sign-extended for signed
    // signals), or null.
    const char* valueTextOf(const uint8_t* data, int32_t length) const;
    // Writes the signal's bits; -1 with the data unchanged when the signal does not
    // fit the data or is longer than 64 bits.
    int setRaw(uint8_t* data, int32_t length, uint64_t value) const;
    // setRaw; -1 for missing data.
    int setRawIfData(uint8_t* data, int32_t length, uint64_t value) const;
    // A double for doubles (64 bits), a single for singles, else the value converted
    // to an integer (negative values through a signed conversion).
    int setFromFloat(uint8_t* data, int32_t length, double value) const;
    int setFromInteger(uint8_t* data, int32_t length, uint64_t value) const;
    // Decodes the signal and calls its listeners in registration order; returns the
    // status of the extraction (listeners are not called when it failed).
    int notify(const uint8_t* data, int32_t length, void* context);

    // Editing.
    // Removes every value description of that value; 0.
    int removeValueDescriptions(int32_t value);
    // Removes one entry of the list; 0, or -1 when it is not there.
    int removeValueDescription(CANdbValueDescription* entry);
    // Unlinks the first entry of that node and hands it over; null when absent.
    std::unique_ptr<CANdbNodeRef> removeReceiver(const CANdbNode* node);
    bool hasReceiver(const CANdbNode* node) const;
    void removeCallbacks();
    // The value of the first description with that text, else the text as a decimal
    // integer.
    int32_t valueOf(const char* text) const;
    bool isMultiplexed() const { return multiplexValue_ != -1; }
    // The least significant bit's position with the bytes of a message of `size`
    // bytes numbered from the last one for big-endian signals (the start bit itself
    // for little-endian ones).
    int32_t frameStartBit(int32_t size) const;
    void setFrameStartBit(int32_t size, int32_t position);
    // The signal does not fit a message of that many bytes.
    bool exceedsSize(int32_t bytes) const;
    // Takes over the other signal's definition: texts, scaling, range, position,
    // length, multiplex value, value type and byte order, and merges its value
    // descriptions and receivers (after dropping this signal's own).
    void assign(const CANdbSignal& other);
    // "logic.message.signal" into the buffer; the buffer stays empty (false) without
    // a name, a database with a logic name, or room for the whole text.
    bool qualifiedName(char* buffer, size_t size) const;

  private:
    template <class> friend class CANdbList;
    friend class CANdbMessage;
    friend class CANdbDatabase;

    // floor(v) == v without a library call: every double of magnitude 2^52 and more
    // is whole, and NaN is not.
    static bool isWhole(double v) {
        if (!(v < 4503599627370496.0 && v > -4503599627370496.0))
            return v == v;
        return static_cast<double>(static_cast<int64_t>(v)) == v;
    }

    CANdbText name_;
    CANdbText comment_;
    CANdbText unit_;
    double minimum_ = 0;
    double maximum_ = 0;
    double offset_ = 0;
    double factor_ = 1.0;
    int32_t startBit_ = 0;
    int32_t length_ = 0;
    int32_t multiplexValue_ = -1;
    uint8_t isMultiplexor_ = 0;
    uint8_t motorola_ = 0;
    int32_t valueType_ = 0;
    int32_t storageType_ = 0;
    CANdbValueDescriptionList valueDescriptions_;
    CANdbValueDescription* valueCursor_ = nullptr;
    CANdbSignal* next_ = nullptr;
    CANdbSignal* signSignal_ = nullptr;
    CANdbList<CANdbCallback> callbacks_;
    CANdbAttributeList attributes_;
    CANdbMessage* message_ = nullptr;
    CANdbNodeRefList receivers_;
};
