#include "zide/IniFile.h"

#include "zide/Global.h"
#include "zplat/files.h"

namespace zide {

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
    std::string text;
    if (fileName_.empty() || !zplat::readFile(fileName_, text))
        return;
    Section* current = nullptr;
    for (const std::string& raw : SplitLines(text)) {
        std::string line = Trim(raw);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            std::string name =
                Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            current = &findOrAdd(name);
            continue;
        }
        if (!current)
            continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = Trim(line.substr(0, eq));
        bool seen = false;
        for (const Entry& e : current->entries) {
            if (SameText(e.key, key))
                seen = true;
        }
        if (!seen)
            current->entries.push_back({key, Trim(line.substr(eq + 1))});
    }
}

const TIniFile::Section* TIniFile::find(std::string_view section) const {
    for (const Section& s : sections_) {
        if (SameText(s.name, section))
            return &s;
    }
    return nullptr;
}

TIniFile::Section& TIniFile::findOrAdd(std::string_view section) {
    for (Section& s : sections_) {
        if (SameText(s.name, section))
            return s;
    }
    sections_.push_back({std::string(section), {}});
    return sections_.back();
}

const std::string* TIniFile::lookup(std::string_view section, std::string_view key) const {
    const Section* s = find(section);
    if (!s)
        return nullptr;
    for (const Entry& e : s->entries) {
        if (SameText(e.key, key))
            return &e.value;
    }
    return nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    const std::string* v = lookup(section, key);
    return v ? *v : std::string(defaultValue);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                              int32_t defaultValue) const {
    const std::string* v = lookup(section, key);
    int32_t value = 0;
    if (!v || !TryStrToInt(*v, value))
        return defaultValue;
    return value;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return lookup(section, key) != nullptr;
}

bool TIniFile::SectionExists(std::string_view section) const {
    return find(section) != nullptr;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Section& s = findOrAdd(section);
    for (Entry& e : s.entries) {
        if (SameText(e.key, key)) {
            e.value = std::string(value);
            return;
        }
    }
    s.entries.push_back({std::string(key), std::string(value)});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, IntToStr(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::EraseSection(std::string_view section) {
    for (auto it = sections_.begin(); it != sections_.end(); ++it) {
        if (SameText(it->name, section)) {
            sections_.erase(it);
            return;
        }
    }
}

std::string TIniFile::Text() const {
    std::string out;
    for (size_t i = 0; i < sections_.size(); ++i) {
        if (i)
            out += "\r\n";
        out += "[" + sections_[i].name + "]\r\n";
        for (const Entry& e : sections_[i].entries)
            out += e.key + "=" + e.value + "\r\n";
    }
    return out;
}

bool TIniFile::UpdateFile() const {
    return zplat::writeFileAtomic(fileName_, Text());
}

} // namespace zide
