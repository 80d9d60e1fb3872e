// Building blocks of the CAN database model: value codes, owned texts and the
// singly linked, owning record lists that every record kind lives in.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class CANdbDatabase;
class CANdbDatabaseList;
class CANdbMessage;
class CANdbSignal;
class CANdbNode;
class CANdbVariable;
class CANdbAttributeDef;
class CANdbAttributeValue;
class CANdbValueDescription;
class CANdbMessageGroup;
class CANdbValueTable;
class CANdbDefaultMessageData;

// Base of the small records that databases hold by the thousand: they are
// allocated from free lists of fixed-size blocks instead of the general heap.
struct CANdbPooled {
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size) noexcept;
};

// Value types of signals (valueType, storageType).
constexpr int32_t kCANdbSigned = 1;
constexpr int32_t kCANdbUnsigned = 2;
constexpr int32_t kCANdbSingle = 3;
constexpr int32_t kCANdbDouble = 4;

// Value types of attribute definitions and values; 0 stands for an unknown type word.
constexpr int32_t kCANdbAttrUnknown = 0;
constexpr int32_t kCANdbAttrInt = 1;
constexpr int32_t kCANdbAttrHex = 2;
constexpr int32_t kCANdbAttrFloat = 3;
constexpr int32_t kCANdbAttrEnum = 4;
constexpr int32_t kCANdbAttrString = 5;

// Object kinds of attribute definitions.
constexpr uint8_t kCANdbObjNetwork = 1;
constexpr uint8_t kCANdbObjMessage = 2;
constexpr uint8_t kCANdbObjNode = 3;
constexpr uint8_t kCANdbObjSignal = 4;
constexpr uint8_t kCANdbObjVariable = 5;

// Protocol kinds of databases and messages.
constexpr int32_t kCANdbPlainCan = 0;
constexpr int32_t kCANdbJ1939Pgn = 1;
constexpr int32_t kCANdbJ1939Id = 2;

// Bit 31 of a DBC identifier marks an extended (29-bit) identifier.
constexpr uint32_t kCANdbExtendedFlag = 0x80000000u;

// An owned copy of a NUL-terminated 8-bit text, or no text at all. Texts of up to
// 23 characters (most names and units) are held without a heap block.
class CANdbText {
  public:
    CANdbText() { inline_[0] = 0; }
    explicit CANdbText(const char* text) : CANdbText() { set(text); }
    CANdbText(const CANdbText&) = delete;
    CANdbText& operator=(const CANdbText&) = delete;
    CANdbText(CANdbText&& other) noexcept { take(other); }
    CANdbText& operator=(CANdbText&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~CANdbText() { release(); }

    // Null when no text is set.
    const char* get() const { return set_ ? data() : nullptr; }
    bool isSet() const { return set_; }
    std::string_view view() const { return std::string_view(data(), length_); }
    size_t length() const { return length_; }

    // A null text clears the field.
    void set(const char* text) {
        if (text)
            assign(text, std::strlen(text));
        else
            clear();
    }
    // Copies up to the first NUL, as a C string copy would.
    void set(std::string_view text) {
        const void* nul = std::memchr(text.data(), 0, text.size());
        size_t n =
            nul ? static_cast<size_t>(static_cast<const char*>(nul) - text.data()) : text.size();
        assign(text.data(), n);
    }
    void clear() {
        release();
        inline_[0] = 0;
        length_ = 0;
        set_ = false;
    }
    // Exact, byte-by-byte comparison; an unset text equals nothing.
    bool equals(std::string_view other) const {
        if (!set_ || length_ != other.size())
            return false;
        const char* d = data();
        return length_ == 0 ||
               (d[length_ - 1] == other[length_ - 1] && std::memcmp(d, other.data(), length_) == 0);
    }
    bool equals(const char* other) const { return other && equals(std::string_view(other)); }

    // The heap block behind the text and its size, or null when the text is held inline.
    const void* heapBlock(size_t* size) const {
        if (!onHeap_)
            return nullptr;
        if (size)
            *size = length_ + 1;
        return heap_;
    }

  private:
    static constexpr size_t kInline = 23;
    const char* data() const { return onHeap_ ? heap_ : inline_; }
    void assign(const char* text, size_t n);
    void release() {
        if (onHeap_)
            delete[] heap_;
        onHeap_ = false;
    }
    void take(CANdbText& other) {
        length_ = other.length_;
        set_ = other.set_;
        onHeap_ = other.onHeap_;
        if (onHeap_)
            heap_ = other.heap_;
        else
            std::memcpy(inline_, other.inline_, kInline + 1);
        other.onHeap_ = false;
        other.inline_[0] = 0;
        other.length_ = 0;
        other.set_ = false;
    }

    union {
        char inline_[kInline + 1];
        char* heap_;
    };
    uint32_t length_ = 0;
    bool set_ = false;
    bool onHeap_ = false;
};

// A singly linked list that owns its records, keeps insertion order and appends at
// the tail. A record type T has a member `T* next_` that the list links through.
template <class T> class CANdbList {
  public:
    CANdbList() = default;
    CANdbList(const CANdbList&) = delete;
    CANdbList& operator=(const CANdbList&) = delete;
    ~CANdbList() { deleteAll(); }

    T* first() const { return head_; }
    T* last() const { return tail_; }
    int32_t count() const { return count_; }
    bool empty() const { return head_ == nullptr; }

    void append(T* record) {
        record->next_ = nullptr;
        if (tail_)
            tail_->next_ = record;
        else
            head_ = record;
        tail_ = record;
        ++count_;
    }

    bool contains(const T* record) const {
        for (T* r = head_; r; r = r->next_)
            if (r == record)
                return true;
        return false;
    }

    // Unlinks a record without freeing it; false when the record is not in the list.
    bool unlink(T* record) {
        T* prev = nullptr;
        for (T* r = head_; r; prev = r, r = r->next_) {
            if (r != record)
                continue;
            if (prev)
                prev->next_ = r->next_;
            else
                head_ = r->next_;
            if (tail_ == r)
                tail_ = prev;
            r->next_ = nullptr;
            --count_;
            return true;
        }
        return false;
    }

    // Unlinks and frees every record for which pred holds; returns how many.
    template <class Pred> int removeIf(Pred pred) {
        int removed = 0;
        T* prev = nullptr;
        T* r = head_;
        while (r) {
            T* next = r->next_;
            if (pred(r)) {
                if (prev)
                    prev->next_ = next;
                else
                    head_ = next;
                if (tail_ == r)
                    tail_ = prev;
                --count_;
                ++removed;
                delete r;
            } else {
                prev = r;
            }
            r = next;
        }
        return removed;
    }

    void deleteAll() {
        T* r = head_;
        head_ = tail_ = nullptr;
        count_ = 0;
        while (r) {
            T* next = r->next_;
            delete r;
            r = next;
        }
    }

  private:
    T* head_ = nullptr;
    T* tail_ = nullptr;
    int32_t count_ = 0;
};

// A list entry that refers to a node owned by the database (receivers, access nodes).
struct CANdbNodeRef : CANdbPooled {
    explicit CANdbNodeRef(CANdbNode* n) : node(n) {}
    CANdbNode* node;
    CANdbNodeRef* next() const { return next_; }
    CANdbNodeRef* next_ = nullptr;
};
using CANdbNodeRefList = CANdbList<CANdbNodeRef>;
