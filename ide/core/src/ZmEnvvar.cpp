#include "zide/ZmEnvvar.h"

#include "zide/Global.h"
#include "zide/IniFile.h"

namespace zide {

const char* const kEnvvarUnknown = "Unknown";
const char* const kEnvvarUnknownType = "UnknownType";
const char* const kEnvvarUnknownValue = "UnknownValue";

bool TZmEnvvar::AddEnvvar(const std::string& eName,
                          const std::function<void(const std::string&)>& info) {
    if (Find(eName)) {
        if (info)
            info("Envvar " + eName + " is already in the list.");
        return false;
    }
    if (eName.empty())
        return false;
    TEnvVar rec;
    rec.eType = kEnvvarUnknown;
    rec.eValue = kEnvvarUnknown;
    EnvDict.emplace_back(eName, rec);
    return true;
}

void TZmEnvvar::SetEnvvar(const std::string& eName, const TEnvVar& record) {
    if (TEnvVar* existing = Find(eName)) {
        *existing = record;
        return;
    }
    EnvDict.emplace_back(eName, record);
}

bool TZmEnvvar::RemoveEnvvar(const std::string& eName) {
    for (auto it = EnvDict.begin(); it != EnvDict.end(); ++it) {
        if (it->first == eName) {
            EnvDict.erase(it);
            return true;
        }
    }
    return false;
}

TEnvVar* TZmEnvvar::Find(const std::string& eName) {
    for (Entry& e : EnvDict) {
        if (e.first == eName)
            return &e.second;
    }
    return nullptr;
}

const TEnvVar* TZmEnvvar::Find(const std::string& eName) const {
    return const_cast<TZmEnvvar*>(this)->Find(eName);
}

void TZmEnvvar::SaveEnvvar(TIniFile& projINI) const {
    int i = 0;
    for (const Entry& e : EnvDict) {
        std::string section = "ENVVAR_" + IntToStr(i);
        projINI.WriteString(section, "Name", e.first);
        projINI.WriteString(section, "Type", e.second.eType);
        ++i;
    }
    projINI.WriteInteger("Project", "NumEnvvar", i);
}

void TZmEnvvar::LoadEnvvar(const TIniFile& projINI) {
    int32_t count = projINI.ReadInteger("Project", "NumEnvvar", 0);
    std::string type = kEnvvarUnknownType;
    for (int32_t i = 0; i < count; ++i) {
        std::string section = "ENVVAR_" + IntToStr(i);
        std::string name = projINI.ReadString(section, "Name", "unNamed");
        // A missing type repeats the type of the variable before.
        type = projINI.ReadString(section, "Type", type);
        TEnvVar rec;
        rec.eType = type;
        rec.eValue = kEnvvarUnknownValue;
        rec.eSize = 0;
        SetEnvvar(name, rec);
    }
}

} // namespace zide
