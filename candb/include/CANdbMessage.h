// A message (BO_) with its signals.
#pragma once
#include <cstdint>

#include "CANdbAttribute.h"
#include "CANdbSignal.h"
#include "CANdbTypes.h"

class CANdbMessage : public CANdbPooled {
  public:
    using DestroyHook = void (*)(CANdbMessage*);

    CANdbMessage() = default;
    CANdbMessage(const CANdbMessage&) = delete;
    CANdbMessage& operator=(const CANdbMessage&) = delete;
    ~CANdbMessage();

    static void setDestroyHook(DestroyHook hook);

    const char* name() const { return name_.get(); }
    void setName(const char* name) { name_.set(name); }
    void setName(std::string_view name) { name_.set(name); }
    const char* comment() const { return comment_.get(); }
    void setComment(const char* text) { comment_.set(text); }
    void setComment(std::string_view text) { comment_.set(text); }
    CANdbNode* sender() const { return sender_; }
    void setSender(CANdbNode* node) { sender_ = node; }

    // The DBC identifier without bit 31; the extended flag is held apart. Changing
    // either of them on a message of a database calls for rebuildIndex.
    uint32_t identifier() const { return identifier_; }
    void setIdentifier(uint32_t id) { identifier_ = id; }
    bool extended() const { return extended_ != 0; }
    void setExtended(bool on) { extended_ = on ? 1 : 0; }
    // The index key and DBC identifier: identifier with bit 31 set when extended.
    uint32_t key() const { return identifier_ | (extended_ ? kCANdbExtendedFlag : 0u); }

    // Number of data bytes (the DLC field of BO_).
    int32_t size() const { return size_; }
    void setSize(int32_t bytes) { size_ = bytes; }
    uint32_t idMask() const { return idMask_; }
    void setIdMask(uint32_t mask) { idMask_ = mask; }
    // 0 exact identifier, 1 J1939 parameter group number, 2 29-bit J1939 identifier.
    int32_t protocolKind() const { return protocolKind_; }
    void setProtocolKind(int32_t kind) { protocolKind_ = kind; }
    bool usesIdMask() const { return protocolKind_ != 0; }

    CANdbAttributeList& attributes() { return attributes_; }
    const CANdbAttributeList& attributes() const { return attributes_; }
    CANdbDatabase* database() const { return database_; }
    CANdbMessage* next() const { return next_; }
    CANdbDefaultMessageData* messageData() const { return messageData_; }

    // Signals in file order, walked with a cursor held in the message.
    int addSignal(CANdbSignal* signal);
    int32_t signalCount() const { return signals_.count(); }
    const CANdbList<CANdbSignal>& signalList() const { return signals_; }
    CANdbSignal* firstSignal();
    CANdbSignal* nextSignal();
    CANdbSignal* findSignal(const char* name) const;
    CANdbSignal* findSignal(std::string_view name) const;
    // The first signal flagged as multiplexor, or null.
    CANdbSignal* findMultiplexor() const;

    // The frame format attribute says CAN FD (VFrameFormat 14 or 15).
    bool isCanFd() const;
    // The CANFD_BRS attribute is 1.
    bool isBitRateSwitch() const;

    // Resolves sign signals and sets the protocol kind and mask after a read.
    void finishSignals();

    // Unlinks and frees a signal; 0, or -1 when it is not in the message. No other
    // signal keeps it as its sign signal.
    int removeSignal(CANdbSignal* signal);
    // The same without freeing: the caller owns the signal.
    int detachSignal(CANdbSignal* signal);
    // "logic.message" into the buffer (see CANdbSignal::qualifiedName).
    bool qualifiedName(char* buffer, size_t size) const;

  private:
    template <class> friend class CANdbList;
    friend class CANdbDatabase;
    friend class CANdbDefaultMessageData;
    int32_t enumAttribute(const char* name, bool* found) const;

    CANdbText name_;
    CANdbText comment_;
    CANdbNode* sender_ = nullptr;
    uint32_t identifier_ = 0;
    CANdbList<CANdbSignal> signals_;
    CANdbSignal* signalCursor_ = nullptr;
    int32_t size_ = 0;
    uint32_t idMask_ = 0;
    uint8_t extended_ = 0;
    CANdbAttributeList attributes_;
    CANdbMessage* next_ = nullptr;
    CANdbDefaultMessageData* messageData_ = nullptr;
    CANdbDatabase* database_ = nullptr;
    int32_t protocolKind_ = 0;
};
