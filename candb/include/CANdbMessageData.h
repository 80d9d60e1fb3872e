// Frame data: per-identifier data objects in a table, and the link between a
// message and a client's own data object.
#pragma once
#include <cstdint>
#include <memory>

#include "CANdbTypes.h"

// The data bytes of one frame identifier.
class CANdbMessageData {
  public:
    explicit CANdbMessageData(int32_t capacity);
    CANdbMessageData(const CANdbMessageData&) = delete;
    CANdbMessageData& operator=(const CANdbMessageData&) = delete;
    virtual ~CANdbMessageData();

    // Called after data was stored; nothing in this class.
    virtual void dataChanged() {}
    // Called after the identifier, the tag or the message changed; nothing here.
    virtual void changed() {}

    // Copies min(count, capacity) bytes and marks the data valid.
    void setData(const uint8_t* bytes, int32_t count);
    // Invalid, zeroed over the whole capacity, length 0.
    void clear();

    // Each setter calls changed() when the value differs from the stored one.
    void setIdentifier(uint32_t key);
    void setTag(int32_t tag);
    void setMessage(CANdbMessage* message);

    CANdbMessage* message() const { return message_; }
    const uint8_t* data() const { return buffer_.get(); }
    // The frame identifier key; 0xFFFFFFFF in a new object.
    uint32_t identifier() const { return identifier_; }
    int32_t tag() const { return tag_; }
    int32_t length() const { return length_; }
    int32_t capacity() const { return capacity_; }
    bool valid() const { return valid_ != 0; }

  private:
    CANdbMessage* message_ = nullptr;
    std::unique_ptr<uint8_t[]> buffer_;
    uint32_t identifier_ = 0xFFFFFFFFu;
    int32_t tag_ = 0;
    int32_t length_ = 0;
    int32_t capacity_ = 0;
    uint8_t valid_ = 0;
};

// Frame data objects by identifier key, in buckets and in creation order. The table
// owns its objects.
class CANdbMessageDataTable {
  public:
    explicit CANdbMessageDataTable(uint32_t bucketCount = 256) { init(bucketCount); }
    CANdbMessageDataTable(const CANdbMessageDataTable&) = delete;
    CANdbMessageDataTable& operator=(const CANdbMessageDataTable&) = delete;
    ~CANdbMessageDataTable() { release(); }

    // Empties the table and gives it that many buckets (at least one).
    void init(uint32_t bucketCount);
    // The object stored under the key (its identifier word), or null.
    CANdbMessageData* find(uint32_t key) const;
    // The object of the key, made with a capacity of 8 bytes when there is none yet.
    CANdbMessageData* obtain(uint32_t key);
    // Takes ownership and files the object under the key.
    void add(uint32_t key, CANdbMessageData* data);
    // clear() on every object.
    void clearAll();
    // Destroys every object; release() also frees the bucket array.
    void removeAll();
    void release();

    uint32_t bucketCount() const { return bucketCount_; }
    // The objects in creation order.
    template <class F> void forEach(F f) const {
        for (const Entry* e = head_; e; e = e->nextInList)
            f(e->data);
    }

  private:
    struct Entry {
        CANdbMessageData* data;
        Entry* nextInList;
        Entry* nextInBucket;
    };
    void insert(uint32_t key, CANdbMessageData* data);

    uint32_t bucketCount_ = 0;
    std::unique_ptr<Entry*[]> buckets_;
    Entry* head_ = nullptr;
    Entry* tail_ = nullptr;
};

// A client's object linked to one message: the message's messageData link points
// at it. The library calls messageChanged() whenever the linked message changes
// (attached, replaced, or destroyed); the other two operations are the client's.
class CANdbDefaultMessageData {
  public:
    CANdbDefaultMessageData() = default;
    CANdbDefaultMessageData(const CANdbDefaultMessageData&) = delete;
    CANdbDefaultMessageData& operator=(const CANdbDefaultMessageData&) = delete;
    // Clears the message's link to this object.
    virtual ~CANdbDefaultMessageData();

    virtual void dataUpdated() = 0;
    virtual void messageChanged() = 0;
    virtual void valuesChanged() = 0;

    // Links this object with the message (null unlinks): the old message loses its
    // link, the new one points here, and messageChanged() is called.
    void setMessage(CANdbMessage* message);
    CANdbMessage* message() const { return message_; }

  private:
    friend class CANdbMessage;
    CANdbMessage* message_ = nullptr;
};
