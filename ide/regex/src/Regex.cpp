#define PCRE2_CODE_UNIT_WIDTH 8
#include "zide/Regex.h"

#include <pcre2.h>

namespace zide {

TRegex::TRegex(std::string_view pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &error,
                          &offset, nullptr);
}

TRegex::~TRegex() {
    if (code_)
        pcre2_code_free(static_cast<pcre2_code*>(code_));
}

bool TRegex::Match(std::string_view subject, std::vector<std::string>* groups) const {
    if (!code_)
        return false;
    auto* code = static_cast<pcre2_code*>(code_);
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    if (!data)
        return false;
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                         PCRE2_NOTEMPTY, data, nullptr);
    bool matched = rc > 0;
    if (matched && groups) {
        groups->clear();
        uint32_t count = pcre2_get_ovector_count(data);
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
        for (uint32_t i = 0; i < count; ++i) {
            if (ov[2 * i] == PCRE2_UNSET || i >= static_cast<uint32_t>(rc))
                groups->emplace_back();
            else
                groups->emplace_back(subject.substr(ov[2 * i], ov[2 * i + 1] - ov[2 * i]));
        }
    }
    pcre2_match_data_free(data);
    return matched;
}

} // namespace zide
