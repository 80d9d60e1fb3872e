// A typed settings file: the top level holds the sections, each a named list
// of key-and-value entries. load appends what a file holds; save writes every
// section back.
#pragma once
#include <optional>
#include <string>

#include "SettingsList.h"

class SettingsFile : public SettingsList {
  public:
    explicit SettingsFile(const char* fileName = nullptr);
    ~SettingsFile();

    void setFileName(const char* fileName);
    const char* fileName() const { return fileName_ ? fileName_->c_str() : nullptr; }

    // Reads the file and appends its sections and entries to what the object
    // already holds. 0, or -1 when no name is stored or the file cannot be
    // read (nothing changes then). Malformed input is taken as far as it goes.
    int load();
    // Writes every section (top-level entries that are not lists are not
    // written: the format has no place for them). The file is replaced only
    // once the new content is written completely. 0, or -1 on failure.
    int save();

  private:
    std::optional<std::string> fileName_;
};
