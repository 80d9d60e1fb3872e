#include "ScKeyCode.h"

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Does text start with word (word in lower case), compared without regard to case?
bool startsWithWord(std::string_view text, std::string_view word) {
    if (text.size() < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (lower(text[i]) != word[i])
            return false;
    }
    return true;
}

struct Modifier {
    std::string_view word;
    int bits;
};
constexpr Modifier kModifiers[] = {{"shift", 0x100}, {"ctrl", 0x200}, {"alt", 0x400}};

// The code of a text longer than one character: modifier words, each once and
// each followed by separators (blanks and at most one "+" or "-"), then the
// word "space" or one last character. 0 when the text is anything else.
int codeOfText(std::string_view text) {
    int bits = 0;
    size_t pos = 0;
    for (;;) {
        const Modifier* found = nullptr;
        for (const Modifier& m : kModifiers) {
            if ((bits & m.bits) == 0 && startsWithWord(text.substr(pos), m.word)) {
                found = &m;
                break;
            }
        }
        if (!found)
            break;
        pos += found->word.size();
        size_t start = pos;
        bool sign = false;
        while (pos < text.size()) {
            if (text[pos] == ' ') {
                ++pos;
            } else if ((text[pos] == '+' || text[pos] == '-') && !sign) {
                sign = true;
                ++pos;
            } else {
                break;
            }
        }
        if (pos == start)
            return 0;
        bits |= found->bits;
    }
    std::string_view rest = text.substr(pos);
    if (rest.size() == 5 && startsWithWord(rest, "space"))
        return bits | 0x20;
    if (rest.size() != 1)
        return 0;
    return bits | static_cast<unsigned char>(rest[0]);
}

} // namespace

ScKeyCodeResult ScParseKeyCode(std::string_view text) {
    // The leading modifiers, written one directly after the other, must be
    // followed by "+" or "-" and by the key itself.
    std::string_view rest = text;
    bool skipped = false;
    for (const Modifier& m : kModifiers) {
        if (startsWithWord(rest, m.word)) {
            rest.remove_prefix(m.word.size());
            skipped = true;
        }
    }
    if (skipped) {
        if (rest.empty() || (rest[0] != '+' && rest[0] != '-'))
            return {ScKeyCodeStatus::MissingPlus, 0};
        rest.remove_prefix(1);
    }
    if (rest.empty())
        return {ScKeyCodeStatus::Empty, 0};

    int code = text.size() == 1 ? static_cast<unsigned char>(text[0]) : codeOfText(text);
    if (code == 0)
        return {ScKeyCodeStatus::Invalid, 0};
    return {ScKeyCodeStatus::Ok, code};
}
