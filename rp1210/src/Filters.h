// The message filters of a connection: which received CAN frames or J1939
// messages reach its receive buffer.
#pragma once
#include <cstdint>
#include <mutex>

namespace rp {

// Frame types the filters are asked about (the channel library's flags).
enum : int { kFrameStandard = 2, kFrameExtended = 4 };

class rpFilter {
  public:
    virtual ~rpFilter() = default;
    // Takes one filter record; false when it is not valid.
    virtual bool set(const uint8_t* record) = 0;
    // CAN: frame points to the 32-bit identifier; J1939: to the 6-byte
    // record {group number (3, least significant first), priority, source,
    // destination}.
    virtual bool match(const void* frame, int frameType) const = 0;

    rpFilter* next = nullptr;
};

class rpJ1939Filter : public rpFilter {
  public:
    enum : uint32_t { kGroup = 1, kPriority = 2, kSource = 4, kDestination = 8 };
    static constexpr int kRecordSize = 7;
    // Record: flags, group number (3, least significant first), priority,
    // source, destination; valid when the flags byte is below 16.
    bool set(const uint8_t* record) override;
    bool match(const void* frame, int frameType) const override;

    uint32_t flags = 0;
    uint32_t group = 0;
    uint8_t priority = 0;
    uint8_t source = 0;
    uint8_t destination = 0;
};

class rpCanFilter : public rpFilter {
  public:
    static constexpr int kRecordSize = 9;
    // Record: type (0 11-bit, 1 29-bit), mask (4, most significant first),
    // header (4, most significant first).
    bool set(const uint8_t* record) override;
    bool match(const void* frame, int frameType) const override;

    uint8_t type = 0;
    uint32_t mask = 0;
    uint32_t header = 0;
};

// A connection's filter set. It starts discarding everything. Commands change
// it while the receive thread asks it about frames, so it has a lock of its own.
class rpChanFilter {
  public:
    enum : uint32_t { kPassAll = 0, kFiltering = 1, kDiscardAll = 2 };

    virtual ~rpChanFilter();
    // Appends one filter per record; 0, or 144 when the length is not a
    // multiple of the record size or a record is not valid (nothing changes).
    virtual int add(const uint8_t* records, int length) = 0;

    void passAll();    // command 3
    void discardAll(); // command 17
    // Command 25/26: true makes matching frames pass, false discards them;
    // the list is emptied either way.
    void setMatchingPasses(bool passes);
    bool pass(const void* frame, int frameType) const;

    uint32_t state = kDiscardAll;
    uint32_t mode = 1;
    rpFilter* filters = nullptr;

  protected:
    template <class Filter> int addRecords(const uint8_t* records, int length);
    void clearList();

    mutable std::mutex lock_;
};

class rpJ1939ChanFilter : public rpChanFilter {
  public:
    int add(const uint8_t* records, int length) override;
};

class rpCanChanFilter : public rpChanFilter {
  public:
    int add(const uint8_t* records, int length) override;
};

} // namespace rp
