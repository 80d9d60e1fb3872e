#include "ScText.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>

#include "ScMessages.h"

namespace sctext {

void appendf(std::string& out, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof buffer) {
        out.append(buffer, static_cast<size_t>(n));
        return;
    }
    // Rare long piece (a long name): format again into room of the right size.
    size_t start = out.size();
    out.resize(start + static_cast<size_t>(n) + 1);
    va_start(args, format);
    std::vsnprintf(out.data() + start, static_cast<size_t>(n) + 1, format, args);
    va_end(args);
    out.resize(start + static_cast<size_t>(n));
}

void appendFixed(std::string& out, double value) {
    // Large enough for the widest double in fixed notation with six decimals.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec == std::errc())
        out.append(buffer, result.ptr);
}

void emit(std::string_view text) {
    // Leave room for the terminating NUL of the sink's buffer.
    constexpr size_t kPiece = kMessageBufferSize - 1;
    while (!text.empty()) {
        size_t end = text.find('\n');
        size_t n = end == std::string_view::npos ? text.size() : end + 1;
        if (n > kPiece)
            n = kPiece;
        callback_printf("%.*s", static_cast<int>(n), text.data());
        text.remove_prefix(n);
    }
}

} // namespace sctext
