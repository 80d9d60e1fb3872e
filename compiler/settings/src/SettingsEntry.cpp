#include "SettingsEntry.h"

void SettingsEntry::setName(const char* name) {
    name_ = name ? name : "";
}
