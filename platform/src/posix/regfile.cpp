#include "posix/regfile.h"

#include <algorithm>

namespace zplat::regfile {

namespace {

char fold(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool istartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

bool lessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(fold(x)) < static_cast<unsigned char>(fold(y));
    });
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string_view trim(std::string_view s) {
    s = trimLeft(s);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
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

// Reads a run of 1 to maxDigits hex digits; false when there is none or too many.
bool parseHex(std::string_view s, size_t maxDigits, uint32_t& value, size_t& used) {
    value = 0;
    used = 0;
    while (used < s.size() && hexDigit(s[used]) >= 0) {
        if (used == maxDigits)
            return false;
        value = value * 16 + static_cast<uint32_t>(hexDigit(s[used]));
        ++used;
    }
    return used > 0;
}

// A quoted text starting at s[0] == '"', with \\ and \" escapes; pos ends after the
// closing quote.
bool parseQuoted(std::string_view s, std::string& out, size_t& pos) {
    out.clear();
    for (pos = 1; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\' && pos + 1 < s.size())
            c = s[++pos];
        out += c;
    }
    return false;
}

std::string quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

bool matchesPrefix(const Section& s, std::string_view root, const std::vector<std::string>& parts) {
    if (!iequals(s.root, root) || s.parts.size() < parts.size())
        return false;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!iequals(s.parts[i], parts[i]))
            return false;
    }
    return true;
}

// Parses the value entry that starts at lines[index]; hex data may continue on the
// following lines (a trailing backslash), and index then moves to the last one.
bool parseValue(const std::vector<std::string_view>& lines, size_t& index, Entry& e) {
    std::string_view s = trim(lines[index]);
    size_t pos = 0;
    e = Entry{};
    e.isValue = true;
    if (s.empty())
        return false;
    if (s[0] == '@') {
        pos = 1;
    } else if (s[0] == '"') {
        if (!parseQuoted(s, e.name, pos))
            return false;
    } else {
        return false;
    }
    std::string_view rest = trimLeft(s.substr(pos));
    if (rest.empty() || rest[0] != '=')
        return false;
    rest = trimLeft(rest.substr(1));

    if (!rest.empty() && rest[0] == '"') {
        std::string value;
        if (!parseQuoted(rest, value, pos) || !trim(rest.substr(pos)).empty())
            return false;
        e.type = 1;
        e.data = value;
        e.data += '\0';
        e.text = std::string(lines[index]);
        return true;
    }
    if (istartsWith(rest, "dword:")) {
        uint32_t v = 0;
        size_t used = 0;
        rest.remove_prefix(6);
        if (!parseHex(rest, 8, v, used) || !trim(rest.substr(used)).empty())
            return false;
        e.type = 4;
        for (int i = 0; i < 4; ++i)
            e.data += static_cast<char>((v >> (8 * i)) & 0xff);
        e.text = std::string(lines[index]);
        return true;
    }
    if (!istartsWith(rest, "hex"))
        return false;
    rest.remove_prefix(3);
    e.type = 3;
    if (!rest.empty() && rest[0] == '(') {
        size_t used = 0;
        if (!parseHex(rest.substr(1), 8, e.type, used) || rest.size() < used + 2 ||
            rest[used + 1] != ')')
            return false;
        rest.remove_prefix(used + 2);
    }
    if (rest.empty() || rest[0] != ':')
        return false;
    rest.remove_prefix(1);

    std::string bytes(trim(rest));
    size_t last = index;
    while (!bytes.empty() && bytes.back() == '\\' && last + 1 < lines.size()) {
        bytes.pop_back();
        bytes += trim(lines[++last]);
    }
    std::string_view b = bytes;
    while (!b.empty()) {
        size_t comma = b.find(',');
        std::string_view token = trim(b.substr(0, comma));
        uint32_t v = 0;
        size_t used = 0;
        if (!parseHex(token, 2, v, used) || used != token.size())
            return false;
        e.data += static_cast<char>(v);
        if (comma == std::string_view::npos)
            break;
        b.remove_prefix(comma + 1);
        if (trim(b).empty())
            break; // a trailing comma
    }
    e.text.clear();
    for (size_t i = index; i <= last; ++i) {
        if (i > index)
            e.text += '\n';
        e.text += lines[i];
    }
    index = last;
    return true;
}

std::string makeHeader(std::string_view root, const std::vector<std::string>& parts) {
    std::string h(root);
    for (const std::string& p : parts) {
        h += '\\';
        h += p;
    }
    return h;
}

} // namespace

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

std::vector<std::string> splitKeyPath(std::string_view path) {
    std::vector<std::string> parts;
    while (!path.empty()) {
        size_t sep = path.find('\\');
        std::string_view part = path.substr(0, sep);
        if (!part.empty())
            parts.emplace_back(part);
        if (sep == std::string_view::npos)
            break;
        path.remove_prefix(sep + 1);
    }
    return parts;
}

Store parse(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos)
            break;
        text.remove_prefix(nl + 1);
    }

    Store store;
    bool headerSeen = false;
    long current = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view t = trim(lines[i]);
        if (t.empty())
            continue;
        if (!headerSeen) {
            headerSeen = true;
            if (t == "REGEDIT4" || t.substr(0, 23) == "Windows Registry Editor")
                continue;
        }
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']' && t[1] != '-') {
            std::string_view path = t.substr(1, t.size() - 2);
            size_t sep = path.find('\\');
            std::string root(path.substr(0, sep));
            std::vector<std::string> parts =
                splitKeyPath(sep == std::string_view::npos ? std::string_view{} : path.substr(sep));
            current = findSection(store, root, parts);
            if (current < 0) {
                // A key named twice: its entries merge into the first section.
                store.sections.push_back(Section{root, std::move(parts), std::string(path), {}});
                current = static_cast<long>(store.sections.size()) - 1;
            }
            continue;
        }
        if (current < 0) {
            store.preamble.emplace_back(lines[i]);
            continue;
        }
        Section& section = store.sections[static_cast<size_t>(current)];
        size_t at = i;
        Entry e;
        if (parseValue(lines, at, e)) {
            i = at;
            // A later entry of the same name wins, as on import.
            if (Entry* old = findValue(section, e.name)) {
                old->type = e.type;
                old->data = std::move(e.data);
                old->text = std::move(e.text);
            } else {
                section.entries.push_back(std::move(e));
            }
        } else {
            Entry raw;
            raw.text = std::string(lines[i]);
            section.entries.push_back(std::move(raw));
        }
    }
    return store;
}

std::string formatValue(const Entry& e) {
    std::string out = e.name.empty() ? "@" : quote(e.name);
    out += '=';
    const std::string& d = e.data;
    if (e.type == 1 && !d.empty() && d.back() == '\0' &&
        d.find_first_of(std::string_view("\0\r\n", 3)) == d.size() - 1) {
        out += quote(std::string_view(d).substr(0, d.size() - 1));
        return out;
    }
    static const char digits[] = "0123456789abcdef";
    if (e.type == 4 && d.size() == 4) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(d[static_cast<size_t>(i)]);
        out += "dword:";
        for (int shift = 28; shift >= 0; shift -= 4)
            out += digits[(v >> shift) & 0xf];
        return out;
    }
    if (e.type == 3) {
        out += "hex:";
    } else {
        std::string t;
        uint32_t v = e.type;
        do {
            t.insert(t.begin(), digits[v & 0xf]);
            v >>= 4;
        } while (v);
        out += "hex(" + t + "):";
    }
    // Long data wraps as regedit wraps it: a backslash, then two blanks.
    size_t lineLength = out.size();
    for (size_t i = 0; i < d.size(); ++i) {
        if (i > 0) {
            out += ',';
            ++lineLength;
            if (lineLength + 3 > 78) {
                out += "\\\n  ";
                lineLength = 2;
            }
        }
        auto byte = static_cast<unsigned char>(d[i]);
        out += digits[byte >> 4];
        out += digits[byte & 0xf];
        lineLength += 2;
    }
    return out;
}

std::string serialize(const Store& store) {
    std::string out = "REGEDIT4\n\n";
    for (const std::string& line : store.preamble)
        out += line + "\n";
    if (!store.preamble.empty())
        out += '\n';
    for (const Section& s : store.sections) {
        out += '[';
        out += s.header;
        out += "]\n";
        for (const Entry& e : s.entries) {
            out += e.text.empty() ? formatValue(e) : e.text;
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

int findSection(const Store& store, std::string_view root, const std::vector<std::string>& parts) {
    for (size_t i = 0; i < store.sections.size(); ++i) {
        const Section& s = store.sections[i];
        if (s.parts.size() == parts.size() && matchesPrefix(s, root, parts))
            return static_cast<int>(i);
    }
    return -1;
}

bool keyExists(const Store& store, std::string_view root, const std::vector<std::string>& parts) {
    if (parts.empty())
        return true;
    for (const Section& s : store.sections) {
        if (matchesPrefix(s, root, parts))
            return true;
    }
    return false;
}

std::vector<std::string> subKeyNames(const Store& store, std::string_view root,
                                     const std::vector<std::string>& parts) {
    std::vector<std::string> names;
    for (const Section& s : store.sections) {
        if (s.parts.size() <= parts.size() || !matchesPrefix(s, root, parts))
            continue;
        const std::string& name = s.parts[parts.size()];
        bool seen = std::any_of(names.begin(), names.end(),
                                [&](const std::string& n) { return iequals(n, name); });
        if (!seen)
            names.push_back(name);
    }
    std::stable_sort(names.begin(), names.end(), lessNoCase);
    return names;
}

size_t ensureKey(Store& store, std::string_view root, const std::vector<std::string>& parts,
                 bool& changed) {
    int found = findSection(store, root, parts);
    if (found >= 0)
        return static_cast<size_t>(found);

    // Existing keys on the way keep their spelling.
    std::vector<std::string> spelled;
    for (size_t k = 0; k < parts.size(); ++k) {
        std::vector<std::string> probe = spelled;
        probe.push_back(parts[k]);
        std::string name = parts[k];
        for (const Section& s : store.sections) {
            if (matchesPrefix(s, root, probe)) {
                name = s.parts[k];
                break;
            }
        }
        spelled.push_back(name);
    }

    std::string rootName(root);
    for (const Section& s : store.sections) {
        if (iequals(s.root, root)) {
            rootName = s.root;
            break;
        }
    }

    if (parts.empty()) {
        // Values straight under a root live in a section of their own.
        store.sections.push_back(Section{rootName, {}, rootName, {}});
        changed = true;
        return store.sections.size() - 1;
    }
    for (size_t k = 1; k <= spelled.size(); ++k) {
        std::vector<std::string> prefix(spelled.begin(), spelled.begin() + static_cast<long>(k));
        if (k < spelled.size() && keyExists(store, root, prefix))
            continue;
        // A new key goes after the last key below its parent, which keeps each
        // subtree together in the file.
        std::vector<std::string> parent(prefix.begin(), prefix.end() - 1);
        size_t at = store.sections.size();
        for (size_t i = store.sections.size(); i-- > 0;) {
            if (matchesPrefix(store.sections[i], root, parent)) {
                at = i + 1;
                break;
            }
        }
        store.sections.insert(store.sections.begin() + static_cast<long>(at),
                              Section{rootName, prefix, makeHeader(rootName, prefix), {}});
        changed = true;
    }
    return static_cast<size_t>(findSection(store, root, parts));
}

bool deleteKey(Store& store, std::string_view root, const std::vector<std::string>& parts) {
    if (parts.empty())
        return false;
    auto end = std::remove_if(store.sections.begin(), store.sections.end(),
                              [&](const Section& s) { return matchesPrefix(s, root, parts); });
    bool removed = end != store.sections.end();
    store.sections.erase(end, store.sections.end());
    return removed;
}

const Entry* findValue(const Section& section, std::string_view name) {
    for (const Entry& e : section.entries) {
        if (e.isValue && iequals(e.name, name))
            return &e;
    }
    return nullptr;
}

Entry* findValue(Section& section, std::string_view name) {
    for (Entry& e : section.entries) {
        if (e.isValue && iequals(e.name, name))
            return &e;
    }
    return nullptr;
}

bool setValue(Section& section, std::string_view name, uint32_t type, std::string_view data) {
    if (Entry* e = findValue(section, name)) {
        if (e->type == type && e->data == data)
            return false;
        e->type = type;
        e->data = std::string(data);
        e->text.clear();
        return true;
    }
    Entry e;
    e.isValue = true;
    e.name = std::string(name);
    e.type = type;
    e.data = std::string(data);
    section.entries.push_back(std::move(e));
    return true;
}

bool removeValue(Section& section, std::string_view name) {
    auto end = std::remove_if(section.entries.begin(), section.entries.end(),
                              [&](const Entry& e) { return e.isValue && iequals(e.name, name); });
    bool removed = end != section.entries.end();
    section.entries.erase(end, section.entries.end());
    return removed;
}

} // namespace zplat::regfile
