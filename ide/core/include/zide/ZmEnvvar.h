// The environment variables of a project: names the script publishes, each
// with the type and value text last seen on the device. The list keeps the
// order in which names were first added; the window, the reading and the
// project file all use that order.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zide {

class TIniFile;

struct TEnvVar {
    std::string eName; // not filled: the dictionary key holds the name
    std::string eType;
    int32_t eSize = 0; // not filled
    std::string eValue;
};

extern const char* const kEnvvarUnknown;      // "Unknown"
extern const char* const kEnvvarUnknownType;  // "UnknownType"
extern const char* const kEnvvarUnknownValue; // "UnknownValue"

class TZmEnvvar {
  public:
    using Entry = std::pair<std::string, TEnvVar>;
    using Dict = std::vector<Entry>;

    // Adds a name with type and value "Unknown". A name already in the list
    // gives the message "Envvar <name> is already in the list." to info and
    // false; an empty name gives false.
    bool AddEnvvar(const std::string& eName,
                   const std::function<void(const std::string&)>& info = {});
    // Adds the name or replaces its record (keeping its place).
    void SetEnvvar(const std::string& eName, const TEnvVar& record);
    bool RemoveEnvvar(const std::string& eName);
    TEnvVar* Find(const std::string& eName);
    const TEnvVar* Find(const std::string& eName) const;

    Dict& GetDict() { return EnvDict; }
    const Dict& GetDict() const { return EnvDict; }

    // Sections ENVVAR_0 ... with Name and Type, then Project/NumEnvvar.
    void SaveEnvvar(TIniFile& projINI) const;
    void LoadEnvvar(const TIniFile& projINI);

  private:
    Dict EnvDict;
};

} // namespace zide
