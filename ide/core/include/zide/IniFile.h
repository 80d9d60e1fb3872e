// An INI file as the system's profile functions see it: sections and keys
// compare without regard to case, blanks around keys and values are dropped,
// the first of two equal keys wins, lines starting with ";" are comments.
// Values are taken as they stand (quotes included), so that a quoted list
// entry reads back unchanged. Changes are kept in memory and written whole by
// UpdateFile, so a failed write never leaves half a file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zide {

class TIniFile {
  public:
    // Reads the file when it exists; a missing or unreadable file is empty.
    explicit TIniFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // A value that is no integer gives the default.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    bool SectionExists(std::string_view section) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    // Written as 1 and 0.
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void EraseSection(std::string_view section);

    // The whole file text (CR LF line ends).
    std::string Text() const;
    // Writes the file; false when it could not be written.
    bool UpdateFile() const;

  private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    const Section* find(std::string_view section) const;
    Section& findOrAdd(std::string_view section);
    const std::string* lookup(std::string_view section, std::string_view key) const;

    std::string fileName_;
    std::vector<Section> sections_;
};

} // namespace zide
