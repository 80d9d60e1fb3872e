// Key codes of `on key` hooks: the text of the hook (a character or a string
// such as "ctrl+a") becomes the code the device reports for that key, the
// character's code plus 0x100 for shift, 0x200 for ctrl and 0x400 for alt.
#pragma once
#include <string_view>

enum class ScKeyCodeStatus {
    Ok,
    MissingPlus, // a leading modifier word not followed by "+" or "-"
    Empty,       // nothing left after the leading modifiers
    Invalid,     // the text gives no key code
};

struct ScKeyCodeResult {
    ScKeyCodeStatus status = ScKeyCodeStatus::Invalid;
    int code = 0;
};

ScKeyCodeResult ScParseKeyCode(std::string_view text);
