// A sorted list of texts that ignores duplicates, compared without regard to
// case, and the comma-separated form in which the project file keeps one.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zide {

class TSortedStringList {
  public:
    // False when an equal text is there already.
    bool Add(const std::string& text);
    int IndexOf(std::string_view text) const;
    void Delete(int index);
    void Clear() { items_.clear(); }
    void Sort();
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    const std::string& operator[](int index) const { return items_[static_cast<size_t>(index)]; }
    std::string& operator[](int index) { return items_[static_cast<size_t>(index)]; }
    const std::vector<std::string>& Items() const { return items_; }

  private:
    std::vector<std::string> items_;
};

// Entries joined with commas; an entry holding a blank, a control character, a
// comma or a double quote is put in double quotes with inner quotes doubled.
std::string JoinDelimited(const std::vector<std::string>& entries);
// Splits at commas only (blanks do not split); a double-quoted entry is taken
// without its quotes (doubled quotes standing for one). Empty entries are
// dropped.
std::vector<std::string> SplitDelimited(std::string_view text);

} // namespace zide
