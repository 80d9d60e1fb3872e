#include "CANdbDBC.h"

#include <array>

#include "CANdbFileFormat.h"

namespace {

// The record keywords the reader acts on. Every other word of the format is an
// ordinary identifier to it.
struct Keyword {
    std::string_view text;
    int code;
};

constexpr Keyword kKeywords[] = {
    {"BA_", CANdbDBC::kBA},
    {"BA_DEF_", CANdbDBC::kBA_DEF},
    {"BA_DEF_DEF_", CANdbDBC::kBA_DEF_DEF},
    {"BU_", CANdbDBC::kBU},
    {"BO_", CANdbDBC::kBO},
    {"SG_", CANdbDBC::kSG},
    {"EV_", CANdbDBC::kEV},
    {"CM_", CANdbDBC::kCM},
    {"VAL_", CANdbDBC::kVAL},
    {"CAT_", CANdbDBC::kCAT},
    {"ENVVAR_DATA_", CANdbDBC::kENVVAR_DATA},
    {"SIG_VALTYPE_", CANdbDBC::kSIG_VALTYPE},
    {"NS_", CANdbDBC::kNS},
};
constexpr size_t kKeywordCount = sizeof kKeywords / sizeof kKeywords[0];
constexpr size_t kSlots = 2 * kKeywordCount + 1;

constexpr uint32_t keywordHash(std::string_view text) {
    uint32_t h = 0;
    for (char ch : text) {
        uint32_t s = static_cast<unsigned char>(ch) + 2 * h;
        h = (s & 0xFFFFFF) + (s >> 24);
    }
    return h;
}

struct Slot {
    int keyword = -1;
    uint32_t hash = 0;
};

// Open addressing with linear probing, filled in table order. The table is
// constant, so reads need not build or free it and may run side by side.
constexpr std::array<Slot, kSlots> buildKeywordTable() {
    std::array<Slot, kSlots> table{};
    for (size_t k = 0; k < kKeywordCount; ++k) {
        uint32_t h = keywordHash(kKeywords[k].text);
        size_t i = h % kSlots;
        while (table[i].keyword >= 0)
            i = (i + 1) % kSlots;
        table[i].keyword = static_cast<int>(k);
        table[i].hash = h;
    }
    return table;
}

constexpr std::array<Slot, kSlots> kKeywordTable = buildKeywordTable();

} // namespace

int CANdbDBC::keywordCode(std::string_view word) {
    uint32_t h = keywordHash(word);
    for (size_t i = h % kSlots; kKeywordTable[i].keyword >= 0; i = (i + 1) % kSlots) {
        const Slot& s = kKeywordTable[i];
        if (s.hash == h && kKeywords[s.keyword].text == word)
            return kKeywords[s.keyword].code;
    }
    return 0;
}

CANdbDBC::CANdbDBC(const char* fileName) : CANdbFileIo(fileName) {
    buffer_.reserve(kTokenBufferSize);
}

CANdbDBC::~CANdbDBC() = default;

std::unique_ptr<CANdbFileIo> CANdbDBC::create() {
    return std::make_unique<CANdbDBC>(nullptr);
}

void registerDbcFormat() {
    static CANdbFileFormat entry(CANdbFileFormat::Builtin{}, "DBC", "Vector compatible DBC files",
                                 "Description of CAN network traffic in DBC format", "dbc", 3,
                                 &CANdbDBC::create);
}
