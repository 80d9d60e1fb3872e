#include "zide/StringList.h"

#include <algorithm>

#include "zide/Global.h"

namespace zide {

bool TSortedStringList::Add(const std::string& text) {
    auto pos = std::lower_bound(
        items_.begin(), items_.end(), text,
        [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    if (pos != items_.end() && CompareText(*pos, text) == 0)
        return false;
    items_.insert(pos, text);
    return true;
}

int TSortedStringList::IndexOf(std::string_view text) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (SameText(items_[i], text))
            return static_cast<int>(i);
    }
    return -1;
}

void TSortedStringList::Delete(int index) {
    if (index >= 0 && index < Count())
        items_.erase(items_.begin() + index);
}

void TSortedStringList::Sort() {
    std::stable_sort(items_.begin(), items_.end(), [](const std::string& a, const std::string& b) {
        return CompareText(a, b) < 0;
    });
    items_.erase(std::unique(items_.begin(), items_.end(),
                             [](const std::string& a, const std::string& b) {
                                 return CompareText(a, b) == 0;
                             }),
                 items_.end());
}

std::string JoinDelimited(const std::vector<std::string>& entries) {
    std::string out;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i)
            out += ',';
        const std::string& e = entries[i];
        bool quote = false;
        for (char c : e) {
            if (static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"')
                quote = true;
        }
        if (!quote) {
            out += e;
            continue;
        }
        out += '"';
        for (char c : e) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

std::vector<std::string> SplitDelimited(std::string_view text) {
    std::vector<std::string> out;
    size_t p = 0;
    while (p < text.size()) {
        std::string item;
        if (text[p] == '"') {
            ++p;
            while (p < text.size()) {
                if (text[p] == '"') {
                    if (p + 1 < text.size() && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            while (p < text.size() && text[p] != ',')
                item += text[p++];
        }
        if (!item.empty())
            out.push_back(item);
        if (p < text.size() && text[p] == ',')
            ++p;
    }
    return out;
}

} // namespace zide
