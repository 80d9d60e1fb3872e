#include "ScKeywords.h"

#include "ScTokens.h"

namespace {

// Rows with a leading blank are reached only through __internal: the lexer
// puts a blank in front of the identifier that follows it.
constexpr std::array<ScKeyword, ScKeywordTable::kRows> kKeywords = {{
    {" double", T_DOUBLE},
    {"float", T_FLOAT},
    {"int", T_INT},
    {"char", T_CHAR},
    {"byte", T_BYTE},
    {"string", T_STRING},
    {"void", T_VOID},
    {"typedef", T_TYPEDEF},
    {"struct", T_STRUCT},
    {"for", T_FOR},
    {"while", T_WHILE},
    {"do", T_DO},
    {"if", T_IF},
    {"else", T_ELSE},
    {"return", T_RETURN},
    {"break", T_BREAK},
    {"switch", T_SWITCH},
    {"case", T_CASE},
    {"default", T_DEFAULT},
    {"continue", T_CONTINUE},
    {"const", T_CONST},
    {"variables", T_VARIABLES},
    {"on", T_ON},
    {" init", T_INIT},
    {"signal", T_SIGNAL},
    {"start", T_START},
    {"startup", T_STARTUP},
    {"stop", T_STOP},
    {"input", T_INPUT},
    {"output", T_OUTPUT},
    {"extern", T_EXTERN},
    {"envvar", T_ENVVAR},
    {"static", T_STATIC},
    {"__pragma_internal", T_PRAGMA_INTERNAL},
    {"sizeof", T_SIZEOF},
    {"__internal", ScKeywordTable::kInternalMarker},
    {"Timer", T_TIMER},
    {"key", T_KEY},
    {"CanMessage", T_CANMESSAGE},
    {"CanMessageFd", T_CANMESSAGEFD},
    {"CanTpMessage", T_CANTPMESSAGE},
    {"stopped", T_STOPPED},
    {"action", T_ACTION},
    {"exception", T_EXCEPTION},
    {"prefilter", T_PREFILTER},
    {"postfilter", T_POSTFILTER},
    {"IoEvent", T_IOEVENT},
    {"auto", T_AUTO},
    // Reserved words; "short" and "union" appear twice.
    {"enum", T_RESERVED},
    {"goto", T_RESERVED},
    {"long", T_RESERVED},
    {"register", T_RESERVED},
    {"short", T_RESERVED},
    {"signed", T_RESERVED},
    {"union", T_RESERVED},
    {"unsigned", T_RESERVED},
    {"volatile", T_RESERVED},
    {"and", T_RESERVED},
    {"bool", T_RESERVED},
    {"catch", T_RESERVED},
    {"class", T_RESERVED},
    {"delete", T_RESERVED},
    {"export", T_RESERVED},
    {"false", T_RESERVED},
    {"namespace", T_RESERVED},
    {"new", T_RESERVED},
    {"not", T_RESERVED},
    {"or", T_RESERVED},
    {"private", T_RESERVED},
    {"protected", T_RESERVED},
    {"public", T_RESERVED},
    {"short", T_RESERVED},
    {"throw", T_RESERVED},
    {"true", T_RESERVED},
    {"try", T_RESERVED},
    {"union", T_RESERVED},
    {"using", T_RESERVED},
    {"xor", T_RESERVED},
    {"va_list", T_RESERVED},
    {"va_start", T_RESERVED},
    {"va_arg", T_RESERVED},
    {"va_end", T_RESERVED},
    {"thread", T_RESERVED},
    {"mutex", T_RESERVED},
    {"semaphore", T_RESERVED},
    {"monitor", T_RESERVED},
}};

} // namespace

const std::array<ScKeyword, ScKeywordTable::kRows>& ScKeywordTable::rows() {
    return kKeywords;
}

uint32_t ScKeywordTable::hash(std::string_view word) {
    uint32_t h = 0;
    for (unsigned char c : word) {
        uint32_t s = c + 2 * h;
        h = (s >> 24) + (s & 0xFFFFFFu);
    }
    return h;
}

void ScKeywordTable::build() {
    slots_.fill(Slot{});
    lengths_.fill(0);
    for (int row = 0; row < kRows; ++row) {
        std::string_view word = kKeywords[row].word;
        if (!word.empty() && word.size() < 32)
            lengths_[static_cast<unsigned char>(word[0])] |= uint32_t{1} << word.size();
        uint32_t h = hash(kKeywords[row].word);
        int slot = static_cast<int>(h % kSlots);
        while (slots_[slot].row >= 0)
            slot = (slot + 1) % kSlots;
        slots_[slot] = Slot{row, h, kKeywords[row].word};
    }
    firstStart_.fill(0);
    for (int row = 0; row < kRows; ++row) {
        std::string_view word = kKeywords[row].word;
        rowLength_[row] = static_cast<uint8_t>(word.size());
        ++firstStart_[static_cast<unsigned char>(word[0]) + 1];
    }
    for (size_t b = 1; b < firstStart_.size(); ++b)
        firstStart_[b] = static_cast<uint8_t>(firstStart_[b] + firstStart_[b - 1]);
    std::array<uint8_t, 256> fill{};
    for (int row = 0; row < kRows; ++row) {
        auto b = static_cast<unsigned char>(kKeywords[row].word[0]);
        byFirst_[firstStart_[b] + fill[b]++] = static_cast<uint8_t>(row);
    }
    built_ = true;
}

int ScKeywordTable::lookupRows(std::string_view word) const {
    // The few rows of the same first byte, compared by length and last byte,
    // then by the bytes between.
    auto b = static_cast<unsigned char>(word[0]);
    size_t size = word.size();
    size_t last = size - 1;
    for (int i = firstStart_[b]; i < firstStart_[b + 1]; ++i) {
        int row = byFirst_[i];
        const char* candidate = kKeywords[row].word;
        if (rowLength_[row] != size || candidate[last] != word[last])
            continue;
        size_t k = 1;
        while (k < last && candidate[k] == word[k])
            ++k;
        if (k >= last)
            return kKeywords[row].token;
    }
    return 0;
}
