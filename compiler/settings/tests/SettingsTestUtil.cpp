#include "SettingsTestUtil.h"

#include <charconv>

#include "zplat/files.h"
#include "zplat/paths.h"

namespace settings_test {

namespace {

// Appends piece by piece: GCC 12 warns falsely (-Wrestrict) about
// "literal" + std::string at -O2.
void describeInto(SettingsValue& value, std::string& out) {
    switch (value.kind()) {
    case SettingsValue::kNone:
        out += "none";
        return;
    case SettingsValue::kText:
        if (const char* text = value.asText()) {
            out += '"';
            out += text;
            out += '"';
        } else {
            out += "null";
        }
        return;
    case SettingsValue::kInteger:
        out += std::to_string(value.asInteger());
        return;
    case SettingsValue::kBoolean:
        out += value.asBoolean() ? "true" : "false";
        return;
    case SettingsValue::kReal: {
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value.asReal());
        out += 'r';
        out.append(buffer, result.ptr);
        return;
    }
    case SettingsValue::kList: {
        SettingsList* list = value.asList();
        out += '(';
        bool firstItem = true;
        for (SettingsValue* item = list->first(); item; item = list->next()) {
            if (!firstItem)
                out += ' ';
            firstItem = false;
            if (const char* name = list->currentName()) {
                out += '{';
                out += name;
                out += '}';
            }
            describeInto(*item, out);
        }
        out += ')';
        return;
    }
    }
}

void describeEntriesInto(SettingsList& list, std::string& out) {
    bool firstEntry = true;
    for (SettingsValue* value = list.first(); value; value = list.next()) {
        if (!firstEntry)
            out += ' ';
        firstEntry = false;
        if (const char* name = list.currentName())
            out += name;
        out += '=';
        describeInto(*value, out);
    }
}

} // namespace

std::string describe(SettingsValue& value) {
    std::string out;
    describeInto(value, out);
    return out;
}

std::string describeEntries(SettingsList& list) {
    std::string out;
    describeEntriesInto(list, out);
    return out;
}

std::string describeFile(SettingsList& file) {
    std::string out;
    for (SettingsValue* value = file.first(); value; value = file.next()) {
        if (!out.empty())
            out += ' ';
        out += '[';
        if (const char* name = file.currentName())
            out += name;
        out += ']';
        if (SettingsList* section = value->asList()) {
            if (section->count() > 0)
                out += ' ';
            describeEntriesInto(*section, out);
        } else {
            out += '=';
            describeInto(*value, out);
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
