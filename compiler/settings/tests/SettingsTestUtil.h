// Helpers for the settings tests: a temporary folder and a compact text form
// of a settings tree that tests compare against.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SettingsFile.h"

namespace settings_test {

// Describes a value: 5, r2.5, true, "text", null (absent text), none, and
// lists as (item item) with {name} before named items.
std::string describe(SettingsValue& value);
// Describes a list's entries, separated by blanks, as name=value (=value for
// unnamed entries); top-level sections as [name] followed by their entries.
std::string describeEntries(SettingsList& list);
std::string describeFile(SettingsList& file);

class TempDir : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const char* name) const;
    // Writes text to a file of that name and loads it into a new SettingsFile.
    std::unique_ptr<SettingsFile> loadText(const std::string& text, const char* name = "t.cfg");
    std::string readBack(const char* name);

    std::string dir_;
};

} // namespace settings_test
