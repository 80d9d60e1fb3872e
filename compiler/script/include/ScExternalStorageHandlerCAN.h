// Storage handlers of the per-message struct types: one bound to each CAN
// message (the type itself) and one to each signal (a member of the type). A
// handler keeps what code generation needs of its message or signal, so the
// signal access code never walks the database again.
//
// A storage tag, as the grammar hands it to the external-storage operations,
// is the address of a handler plus the member number of the signal-value type
// that was reached through it: 0 for "Raw", 1 for "Phys". Handlers are aligned
// far beyond two bytes, so the low bit is free for that number.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "ScExternalStorageHandler.h"
#include "ScValue.h"

class CANdbMessage;
class CANdbSignal;

// What code generation needs of a message.
struct ScCanMessageInfo {
    std::string name;
    uint32_t identifier = 0; // without the extended flag
    bool extended = false;
    int size = 0; // data bytes
    bool canFd = false;
    bool bitRateSwitch = false;
};

// What code generation needs of a signal.
struct ScCanSignalInfo {
    std::string name;
    int startBit = 0;
    int length = 0;
    bool motorola = false;
    int valueType = 0; // 1 signed, 2 unsigned, 3 single, 4 double
    double factor = 1.0;
    double offset = 0.0;
    bool canFdMessage = false;
};

class ScExternalStorageHandlerCAN : public ScExternalStorageHandler {
  public:
    static std::unique_ptr<ScExternalStorageHandlerCAN>
    forMessage(ScCanMessageInfo info, const CANdbMessage* message = nullptr);
    static std::unique_ptr<ScExternalStorageHandlerCAN>
    forSignal(ScCanSignalInfo info, const CANdbSignal* signal = nullptr);

    bool isSignal() const { return isSignal_; }
    const ScCanMessageInfo& message() const { return message_; }
    const ScCanSignalInfo& signal() const { return signal_; }
    const CANdbMessage* dbMessage() const { return dbMessage_; }
    const CANdbSignal* dbSignal() const { return dbSignal_; }

    // The signal descriptor word of the + TAG opcodes: start bit in bits 0 to
    // 15, length in 16 to 23, Motorola byte order in 24, signed in 25, CAN FD
    // message in 26. 0 for a message handler.
    uint32_t descriptor() const;

  private:
    ScExternalStorageHandlerCAN() = default;

    bool isSignal_ = false;
    ScCanMessageInfo message_;
    ScCanSignalInfo signal_;
    const CANdbMessage* dbMessage_ = nullptr;
    const CANdbSignal* dbSignal_ = nullptr;
};

// The tag of a handler reached as raw (0) or physical (1) value.
inline ScStorageTag ScStorageTagOf(const ScExternalStorageHandler* handler, int memberNumber = 0) {
    return reinterpret_cast<ScStorageTag>(handler) + static_cast<ScStorageTag>(memberNumber & 1);
}
inline ScExternalStorageHandler* ScStorageTagHandler(ScStorageTag tag) {
    return reinterpret_cast<ScExternalStorageHandler*>(tag & ~static_cast<ScStorageTag>(1));
}
inline bool ScStorageTagIsPhysical(ScStorageTag tag) {
    return (tag & 1) != 0;
}
