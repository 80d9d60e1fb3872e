#include "SettingsFile.h"

#include "SettingsReader.h"
#include "zplat/files.h"

SettingsFile::SettingsFile(const char* fileName) : SettingsList(NameRule::Section) {
    setFileName(fileName);
}

SettingsFile::~SettingsFile() = default;

void SettingsFile::setFileName(const char* fileName) {
    if (fileName) {
        fileName_ = fileName;
    } else {
        fileName_.reset();
    }
}

int SettingsFile::load() {
    if (!fileName_)
        return -1;
    std::string text;
    if (!zplat::readFile(*fileName_, text, true))
        return -1;
    settings_detail::readSettings(text, *this);
    return 0;
}

int SettingsFile::save() {
    if (!fileName_)
        return -1;
    std::string out;
    for (SettingsList* section = firstList(); section; section = nextList()) {
        const char* name = currentName();
        out += '[';
        out += name ? name : "";
        out += "]\n";
        for (SettingsValue* value = section->first(); value; value = section->next()) {
            const size_t lineStart = out.size();
            const char* key = section->currentName();
            out += key ? key : "";
            out += '=';
            value->write(out, static_cast<int>(out.size() - lineStart));
            out += '\n';
        }
        out += '\n';
    }
    // Written under a temporary name and renamed, so a failed save never
    // leaves a half-written file in place of a good one.
    return zplat::writeFileAtomic(*fileName_, out) ? 0 : -1;
}
