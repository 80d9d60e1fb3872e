// Key texts of on key hooks and the codes they give.
#include <gtest/gtest.h>

#include "ScKeyCode.h"

namespace {

struct KeyCase {
    const char* text;
    ScKeyCodeStatus status;
    int code;
};

class KeyCodes : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyCodes, GiveTheirCodeOrTheirFault) {
    const KeyCase& c = GetParam();
    ScKeyCodeResult r = ScParseKeyCode(c.text);
    EXPECT_EQ(r.status, c.status) << c.text;
    EXPECT_EQ(r.code, c.code) << c.text;
}

constexpr ScKeyCodeStatus Ok = ScKeyCodeStatus::Ok;
constexpr ScKeyCodeStatus Missing = ScKeyCodeStatus::MissingPlus;
constexpr ScKeyCodeStatus Empty = ScKeyCodeStatus::Empty;
constexpr ScKeyCodeStatus Invalid = ScKeyCodeStatus::Invalid;

INSTANTIATE_TEST_SUITE_P(Plain, KeyCodes,
                         ::testing::Values(KeyCase{"a", Ok, 0x61}, KeyCase{"A", Ok, 0x41},
                                           KeyCase{"+", Ok, 0x2B}, KeyCase{" ", Ok, 0x20},
                                           KeyCase{"\xE9", Ok, 0xE9}, KeyCase{"space", Ok, 0x20},
                                           KeyCase{"SPACE", Ok, 0x20},
                                           // Two characters without a modifier word.
                                           KeyCase{"ab", Invalid, 0}, KeyCase{"F1", Invalid, 0},
                                           KeyCase{"", Empty, 0}));

INSTANTIATE_TEST_SUITE_P(
    Modifiers, KeyCodes,
    ::testing::Values(KeyCase{"shift+a", Ok, 0x161}, KeyCase{"SHIFT-a", Ok, 0x161},
                      KeyCase{"ctrl+space", Ok, 0x220}, KeyCase{"ctrl++", Ok, 0x22B},
                      KeyCase{"ctrl+-", Ok, 0x22D}, KeyCase{"alt+Z", Ok, 0x45A},
                      KeyCase{"shift+ctrl+a", Ok, 0x361}, KeyCase{"shift+ctrl+alt+x", Ok, 0x778},
                      KeyCase{"ctrl+shift+a", Ok, 0x361}, KeyCase{"shift + a", Missing, 0},
                      KeyCase{"shift+ a", Ok, 0x161}, KeyCase{"shiftctrl+a", Invalid, 0}));

INSTANTIATE_TEST_SUITE_P(Faults, KeyCodes,
                         ::testing::Values(
                             // The leading modifier needs its "+" or "-".
                             KeyCase{"shift a", Missing, 0}, KeyCase{"ctrl", Missing, 0},
                             KeyCase{"shiftx", Missing, 0},
                             // ... and something after it.
                             KeyCase{"shift+", Empty, 0}, KeyCase{"alt-", Empty, 0},
                             // A second sign before the key, text after the key, a modifier twice,
                             // a separator before the first modifier.
                             KeyCase{"shift++a", Invalid, 0}, KeyCase{"ctrl+ab", Invalid, 0},
                             KeyCase{"ctrl+ctrl+a", Invalid, 0}, KeyCase{"+shift+a", Invalid, 0},
                             KeyCase{"ctrl+space ", Invalid, 0},
                             KeyCase{"alt+spacebar", Invalid, 0}));

} // namespace
