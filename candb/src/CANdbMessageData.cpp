#include "CANdbMessageData.h"

#include <cstring>

#include "CANdbMessage.h"

CANdbMessageData::CANdbMessageData(int32_t capacity)
    : buffer_(new uint8_t[capacity > 0 ? capacity : 0]()), capacity_(capacity > 0 ? capacity : 0) {}

CANdbMessageData::~CANdbMessageData() = default;

void CANdbMessageData::setData(const uint8_t* bytes, int32_t count) {
    int32_t n = count < capacity_ ? count : capacity_;
    if (n < 0)
        n = 0;
    if (n > 0 && bytes)
        std::memcpy(buffer_.get(), bytes, static_cast<size_t>(n));
    length_ = n;
    valid_ = 1;
    dataChanged();
}

void CANdbMessageData::clear() {
    valid_ = 0;
    if (capacity_ > 0)
        std::memset(buffer_.get(), 0, static_cast<size_t>(capacity_));
    length_ = 0;
}

void CANdbMessageData::setIdentifier(uint32_t key) {
    if (key == identifier_)
        return;
    identifier_ = key;
    changed();
}

void CANdbMessageData::setTag(int32_t tag) {
    if (tag == tag_)
        return;
    tag_ = tag;
    changed();
}

void CANdbMessageData::setMessage(CANdbMessage* message) {
    if (message == message_)
        return;
    message_ = message;
    changed();
}

void CANdbMessageDataTable::init(uint32_t bucketCount) {
    release();
    bucketCount_ = bucketCount > 0 ? bucketCount : 1;
    buckets_.reset(new Entry*[bucketCount_]());
}

// Objects are found by their own identifier word, which obtain and add set: an
// object made for a key is found again under it, with or without a message.
CANdbMessageData* CANdbMessageDataTable::find(uint32_t key) const {
    if (!buckets_)
        return nullptr;
    for (const Entry* e = buckets_[key % bucketCount_]; e; e = e->nextInBucket)
        if (e->data->identifier() == key)
            return e->data;
    return nullptr;
}

void CANdbMessageDataTable::insert(uint32_t key, CANdbMessageData* data) {
    if (!buckets_)
        init(256);
    Entry*& bucket = buckets_[key % bucketCount_];
    auto* e = new Entry{data, nullptr, bucket};
    bucket = e;
    if (tail_)
        tail_->nextInList = e;
    else
        head_ = e;
    tail_ = e;
}

CANdbMessageData* CANdbMessageDataTable::obtain(uint32_t key) {
    if (CANdbMessageData* d = find(key))
        return d;
    auto* d = new CANdbMessageData(8);
    d->setIdentifier(key);
    insert(key, d);
    return d;
}

void CANdbMessageDataTable::add(uint32_t key, CANdbMessageData* data) {
    if (!data)
        return;
    data->setIdentifier(key);
    insert(key, data);
}

void CANdbMessageDataTable::clearAll() {
    for (Entry* e = head_; e; e = e->nextInList)
        e->data->clear();
}

void CANdbMessageDataTable::removeAll() {
    for (Entry* e = head_; e;) {
        Entry* next = e->nextInList;
        delete e->data;
        delete e;
        e = next;
    }
    head_ = tail_ = nullptr;
    if (buckets_)
        for (uint32_t i = 0; i < bucketCount_; ++i)
            buckets_[i] = nullptr;
}

void CANdbMessageDataTable::release() {
    removeAll();
    buckets_.reset();
    bucketCount_ = 0;
}

CANdbDefaultMessageData::~CANdbDefaultMessageData() {
    if (message_ && message_->messageData_ == this)
        message_->messageData_ = nullptr;
}

void CANdbDefaultMessageData::setMessage(CANdbMessage* message) {
    if (message == message_)
        return;
    if (message_ && message_->messageData_ == this)
        message_->messageData_ = nullptr;
    message_ = message;
    if (message) {
        // A message has one link: an object linked to it before lets go of it.
        CANdbDefaultMessageData* previous = message->messageData_;
        message->messageData_ = this;
        if (previous && previous != this) {
            previous->message_ = nullptr;
            previous->messageChanged();
        }
    }
    messageChanged();
}
