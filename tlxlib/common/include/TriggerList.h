// The index of recordings ("log files") on a logger volume: one entry per
// trigger or housekeeping block, found by walking each track's trigger chain,
// and the sector arithmetic that steps through one recording's data ring.
#pragma once
#include <cstdint>
#include <list>

namespace tlx {

// Magic words of the blocks at the start of a recording (the four characters in
// byte order, read as a little-endian u32).
constexpr uint32_t kMagicTrig = 0x67697254; // "Trig"
constexpr uint32_t kMagicHous = 0x53554F48; // "HOUS"
constexpr uint32_t kMagicPret = 0x74657250; // "Pret"

struct TriggerEntry {
    uint32_t triggerSector = 0;
    uint32_t previous = 0;
    uint32_t latest = 0;
    uint32_t pretriggerSector = 0;
    uint8_t pretriggerWrapped = 0;
    uint8_t housekeepingState = 0; // 0 trigger, 1 housekeeping, 2 read past its write pointer
    uint16_t track = 0;
    uint32_t trackStart = 0;
    uint32_t trackEnd = 0;
    uint8_t trackWrapped = 0;
    uint32_t writePointerSector = 0;
    uint32_t blockWord = 0;
    uint32_t serial = 0;
    uint32_t ean1 = 0;
    uint32_t ean2 = 0;
};

// Entries in the order they were appended; entry number n (the API's log-file
// index) counts from the last appended entry backwards, which makes file 0 the
// oldest recording of track 0.
class TriggerList {
  public:
    void add(const TriggerEntry& entry);
    void clear();
    bool empty() const { return entries_.empty(); }
    uint32_t size() const { return static_cast<uint32_t>(entries_.size()); }
    TriggerEntry* get(uint32_t n);
    const TriggerEntry* get(uint32_t n) const;
    // The entry appended last.
    const TriggerEntry* last() const { return entries_.empty() ? nullptr : &entries_.back(); }
    uint32_t countOnTrack(uint32_t track) const;
    // Entries in appending order (the order of the chain check).
    const std::list<TriggerEntry>& appended() const { return entries_; }
    void print() const;

  private:
    std::list<TriggerEntry> entries_;
};

uint32_t getEndSector(const TriggerList& list, uint32_t n);
uint32_t getNoSectors(const TriggerList& list, uint32_t n);
uint32_t triggerFirstDataSector(const TriggerEntry& entry);
uint32_t triggerNextDataSector(const TriggerEntry& entry, uint32_t sector);
bool inPretriggerArea(const TriggerEntry& entry, uint32_t sector);

} // namespace tlx
