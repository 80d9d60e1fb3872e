// Reading the library's INI file as the Windows profile functions do:
// sections and keys without regard to case, the first of equal sections and
// keys, blanks around keys and values dropped, one pair of enclosing quotes
// taken off a value, lines starting with ';' ignored.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rp {

class IniFile {
  public:
    // Reads the file; a bare file name is looked for in the Windows folder.
    // False when it cannot be read.
    bool load(std::string_view path);
    // Takes the text of a file (for tests).
    void parse(std::string_view text);
    // The value of a key; an empty value counts as missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

  private:
    struct Entry {
        int ordinal; // which section header of the file
        std::string section;
        std::string key;
        std::string value;
    };
    std::vector<Entry> entries_;
};

// The folder the profile functions take bare file names from: the Windows
// folder (WINDIR) on Windows; on POSIX the folder named by ZELMAR_WINDIR, else
// "zelmar/windows" in the user's configuration folder.
std::string windowsFolder();

// Where the library's device file is: "zelmar_ZM121032.ini" when it opens in
// the current folder (its full name, every backslash doubled), else the bare
// name "ZM121032.ini".
std::string chooseIniPath();

} // namespace rp
