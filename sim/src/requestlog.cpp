// The text forms of the request log's lines and of the faults file.
#include <charconv>

#include "zsim/machine.h"

namespace zsim {

namespace {

// Tabs separate the fields; a field's own tabs, line breaks and backslashes
// are escaped.
std::string escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        if (p == std::string_view::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, p - start));
        start = p + 1;
    }
}

template <typename T> bool number(std::string_view s, T* out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string toHex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char b : bytes) {
        auto v = static_cast<unsigned char>(b);
        out += digits[v >> 4];
        out += digits[v & 15];
    }
    return out;
}

std::string fromHex(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

std::string formatRecordLine(const RequestRecord& r) {
    std::string line = std::to_string(r.timeUs) + '\t' + std::to_string(r.pid);
    for (const std::string* field : {&r.device, &r.kind, &r.key, &r.target, &r.args})
        line += '\t' + escape(*field);
    line += '\t' + toHex(r.in) + '\t' + toHex(r.out) + '\t' + escape(r.result);
    return line;
}

bool parseRecordLine(std::string_view line, RequestRecord* r) {
    auto f = split(line, '\t');
    if (f.size() != 10 || !number(f[0], &r->timeUs) || !number(f[1], &r->pid))
        return false;
    r->device = unescape(f[2]);
    r->kind = unescape(f[3]);
    r->key = unescape(f[4]);
    r->target = unescape(f[5]);
    r->args = unescape(f[6]);
    r->in = fromHex(f[7]);
    r->out = fromHex(f[8]);
    r->result = unescape(f[9]);
    return true;
}

std::string formatFaults(const Faults& faults) {
    std::string s = "# Faults injected with zsim fault; they last until cleared.\n";
    for (const auto& [device, channel] : faults.busOff)
        s += "busoff " + device + " " + static_cast<char>('a' + channel) + "\n";
    for (const std::string& device : faults.missing)
        s += "missing " + device + "\n";
    for (const RequestFault& f : faults.requests) {
        s += "request " + f.device + " " + f.key + " " + std::to_string(f.status) + " " +
             std::to_string(f.count) + "\n";
    }
    return s;
}

Faults parseFaults(std::string_view text) {
    Faults faults;
    for (std::string_view line : split(text, '\n')) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        auto w = split(line, ' ');
        if (w[0] == "busoff" && w.size() == 3 && w[2].size() == 1 && w[2][0] >= 'a' &&
            w[2][0] <= 'z') {
            faults.busOff.emplace(std::string(w[1]), static_cast<uint32_t>(w[2][0] - 'a'));
        } else if (w[0] == "missing" && w.size() == 2) {
            faults.missing.emplace(w[1]);
        } else if (w[0] == "request" && w.size() == 5) {
            RequestFault f;
            f.device = w[1];
            f.key = w[2];
            if (number(w[3], &f.status) && number(w[4], &f.count))
                faults.requests.push_back(f);
        }
    }
    return faults;
}

} // namespace zsim
