// An ordered list of settings entries with one current position. Lookups by
// name find the first entry of that name (compared byte by byte, with case);
// unnamed entries are never found by name. Lookups, iteration and the getters
// and setters by name move the current position.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "SettingsEntry.h"
#include "SettingsValue.h"

class SettingsList {
  public:
    SettingsList();
    ~SettingsList();
    SettingsList(const SettingsList&) = delete;
    SettingsList& operator=(const SettingsList&) = delete;

    // Releases every entry and everything below it; no entry is current afterwards.
    void clear();
    int32_t count() const { return count_; }

    // Appends a new last entry that takes the value over and copies the name
    // (empty or null: unnamed). Returns the stored value, or null when the
    // name is one that this list could not write back (see acceptsName).
    SettingsValue* append(SettingsValue value, const char* name);

    SettingsValue* find(const char* name);
    // The same search, starting at the current entry itself (or the first).
    SettingsValue* findFromCurrent(const char* name);
    SettingsValue* first();
    SettingsValue* next();
    SettingsValue* current() const;
    const char* currentName() const;
    // Like first and next, passing over entries that do not hold a list.
    SettingsList* firstList();
    SettingsList* nextList();

    SettingsList* getList(const char* name);
    // Appends a new empty list under the name, also when the name exists.
    SettingsList* addList(const char* name);
    // The first entry's list when that entry holds a list, else a new one appended.
    SettingsList* getOrAddList(const char* name);

    // Remove the first entry of the name, or the entry holding that very value
    // object; 0, or -1 when there is none. Removing the current entry makes
    // the one after it current.
    int remove(const char* name);
    int removeValue(const SettingsValue* value);

    // With a name, finds it first; then converts the current entry's value.
    // The default is given only when no entry is current.
    const char* getText(const char* name, const char* defaultText);
    int32_t getInteger(const char* name, int32_t defaultValue);
    bool getBoolean(const char* name, bool defaultValue);
    double getReal(const char* name, double defaultValue);

    // Replace the value of the first entry of the name in place, or append a
    // new entry. A null name, or one this list refuses, changes nothing.
    void setText(const char* name, const char* text);
    void setInteger(const char* name, int32_t value);
    void setBoolean(const char* name, bool value);
    void setReal(const char* name, double value);

    // Whether a new entry may take this name. A name must read back as the
    // same name once written: at most 100 characters, and for the top level
    // of a file (section names) no "]", for a section's entries (keys) only
    // ASCII letters, digits, "_" and ".", for the items of a list no "}".
    // Empty and null names (unnamed entries) are always accepted.
    bool acceptsName(const char* name) const;

  protected:
    enum class NameRule { Item, Section, Key };
    explicit SettingsList(NameRule rule);

  private:
    SettingsEntry* findEntry(SettingsEntry* start, const char* name) const;
    SettingsValue* setValue(const char* name, SettingsValue value);
    void unlink(SettingsEntry* entry, SettingsEntry* previous);
    // Deletes the entries, moving the lists they hold into orphans so that
    // deep nesting is released without recursion.
    void releaseEntries(std::vector<std::unique_ptr<SettingsList>>& orphans);

    NameRule rule_ = NameRule::Item;
    int32_t count_ = 0;
    SettingsEntry* first_ = nullptr;
    SettingsEntry* last_ = nullptr;
    SettingsEntry* current_ = nullptr;
};
