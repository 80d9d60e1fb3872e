#include "SettingsTestUtil.h"

#include <charconv>

#include "zplat/files.h"
#include "zplat/paths.h"

namespace settings_test {

std::string describe(SettingsValue& value) {
    switch (value.kind()) {
    case SettingsValue::kNone:
        return "none";
    case SettingsValue::kText: {
        const char* text = value.asText();
        return text ? "\"" + std::string(text) + "\"" : "null";
    }
    case SettingsValue::kInteger:
        return std::to_string(value.asInteger());
    case SettingsValue::kBoolean:
        return value.asBoolean() ? "true" : "false";
    case SettingsValue::kReal: {
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value.asReal());
        return "r" + std::string(buffer, result.ptr);
    }
    case SettingsValue::kList: {
        SettingsList* list = value.asList();
        std::string out = "(";
        bool firstItem = true;
        for (SettingsValue* item = list->first(); item; item = list->next()) {
            if (!firstItem)
                out += ' ';
            firstItem = false;
            if (const char* name = list->currentName())
                out += "{" + std::string(name) + "}";
            out += describe(*item);
        }
        return out + ")";
    }
    }
    return "?";
}

std::string describeEntries(SettingsList& list) {
    std::string out;
    for (SettingsValue* value = list.first(); value; value = list.next()) {
        if (!out.empty())
            out += ' ';
        const char* name = list.currentName();
        out += (name ? name : "") + std::string("=") + describe(*value);
    }
    return out;
}

std::string describeFile(SettingsList& file) {
    std::string out;
    for (SettingsValue* value = file.first(); value; value = file.next()) {
        if (!out.empty())
            out += ' ';
        const char* name = file.currentName();
        out += "[" + std::string(name ? name : "") + "]";
        if (SettingsList* section = value->asList()) {
            std::string entries = describeEntries(*section);
            if (!entries.empty())
                out += " " + entries;
        } else {
            out += "=" + describe(*value);
        }
    }
    return out;
}

void TempDir::SetUp() {
    dir_ = zplat::makeTempDirectory("zcsettings_test_");
}
void TempDir::TearDown() {
    zplat::removeTree(dir_);
}
std::string TempDir::path(const char* name) const {
    return zplat::joinPath(dir_, name);
}

std::unique_ptr<SettingsFile> TempDir::loadText(const std::string& text, const char* name) {
    const std::string file = path(name);
    EXPECT_TRUE(zplat::writeFile(file, text));
    auto settings = std::make_unique<SettingsFile>(file.c_str());
    EXPECT_EQ(settings->load(), 0);
    return settings;
}

std::string TempDir::readBack(const char* name) {
    std::string text;
    EXPECT_TRUE(zplat::readFile(path(name), text));
    return text;
}

} // namespace settings_test
