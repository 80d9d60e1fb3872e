// The registry file of the POSIX registry: a REGEDIT4 text held in memory as
// sections (one per key) with their entries. Pure text handling, no file access.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zplat::regfile {

// One line (or, for wrapped hex data, several lines) of a section.
struct Entry {
    bool isValue = false; // false: a comment or a line we do not understand, kept as is
    std::string name;     // empty for the default value "@"
    uint32_t type = 0;
    std::string data; // the raw bytes, as the registry API gives them
    std::string text; // the entry as read from the file; empty once changed
};

struct Section {
    std::string root;               // "HKEY_CURRENT_USER", in the file's spelling
    std::vector<std::string> parts; // the key's path below the root
    std::string header;             // the text between the brackets, as read
    std::vector<Entry> entries;
};

struct Store {
    std::vector<std::string> preamble; // comments and unknown lines before the first key
    std::vector<Section> sections;
};

bool iequals(std::string_view a, std::string_view b);

// Splits a key path at backslashes, dropping empty parts.
std::vector<std::string> splitKeyPath(std::string_view path);

Store parse(std::string_view text);
std::string serialize(const Store& store);

// The text of one value entry, as serialize writes it.
std::string formatValue(const Entry& value);

// Key queries; root is one of the root names.
// The section that holds exactly this key, or -1.
int findSection(const Store& store, std::string_view root, const std::vector<std::string>& parts);
// A key exists when a section names it or any key below it.
bool keyExists(const Store& store, std::string_view root, const std::vector<std::string>& parts);
// The names of the key's direct subkeys, in the spelling first seen, sorted without case.
std::vector<std::string> subKeyNames(const Store& store, std::string_view root,
                                     const std::vector<std::string>& parts);
// Makes sure that the key and its parents exist; returns the key's section, created
// when the key had none (new parts keep the given spelling, existing ones theirs).
// changed is set when sections were added.
size_t ensureKey(Store& store, std::string_view root, const std::vector<std::string>& parts,
                 bool& changed);
// Removes the key and everything below it; false when it did not exist.
bool deleteKey(Store& store, std::string_view root, const std::vector<std::string>& parts);

// The value entry of that name (case-insensitive), or null.
const Entry* findValue(const Section& section, std::string_view name);
Entry* findValue(Section& section, std::string_view name);
// Sets a value (keeping the spelling of an existing name); false when nothing changed.
bool setValue(Section& section, std::string_view name, uint32_t type, std::string_view data);
// Removes a value; false when it did not exist.
bool removeValue(Section& section, std::string_view name);

} // namespace zplat::regfile
