// The settings reader: builds sections and entries from a file's text.
#pragma once
#include <string_view>

class SettingsList;

namespace settings_detail {

// Appends the sections of text (with line feeds as line ends) to topLevel.
// Every input is taken: what cannot begin a statement is passed over, and an
// unclosed text or list ends at the end of the line or of the text.
void readSettings(std::string_view text, SettingsList& topLevel);

} // namespace settings_detail
