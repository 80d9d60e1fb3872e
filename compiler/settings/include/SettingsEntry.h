// One entry of a settings list: an optional name and its value. The list that
// holds an entry links it and owns it; an entry owns its name and its value.
#pragma once
#include <string>

#include "SettingsValue.h"

class SettingsEntry {
  public:
    SettingsEntry() = default;
    ~SettingsEntry() = default;
    SettingsEntry(const SettingsEntry&) = delete;
    SettingsEntry& operator=(const SettingsEntry&) = delete;

    // Replaces the name with a copy; an empty or null name leaves the entry unnamed.
    void setName(const char* name);
    // The name, or null for an unnamed entry.
    const char* name() const { return name_.empty() ? nullptr : name_.c_str(); }

    SettingsValue& value() { return value_; }
    const SettingsValue& value() const { return value_; }
    SettingsEntry* next() const { return next_; }

  private:
    friend class SettingsList;

    std::string name_;
    SettingsValue value_;
    SettingsEntry* next_ = nullptr;
};
