// A compiled PCRE2 expression (8-bit, PCRE syntax) and its match groups.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zide {

class TRegex {
  public:
    // An expression that fails to compile matches nothing.
    explicit TRegex(std::string_view pattern);
    ~TRegex();
    TRegex(const TRegex&) = delete;
    TRegex& operator=(const TRegex&) = delete;

    bool Valid() const { return code_ != nullptr; }
    // Matches anywhere in subject; an empty match is not accepted. groups[0]
    // is the whole match, then the groups of the expression ("" for a group
    // that took part in no match).
    bool Match(std::string_view subject, std::vector<std::string>* groups = nullptr) const;

  private:
    void* code_ = nullptr;
};

} // namespace zide
