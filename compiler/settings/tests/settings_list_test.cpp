#include <gtest/gtest.h>

#include <string>

#include "SettingsFile.h"
#include "SettingsTestUtil.h"

namespace {

using settings_test::describeEntries;

// a=1 b=2 a=3 (unnamed)=4 l=(list)
void fill(SettingsList& list) {
    list.append(SettingsValue(1), "a");
    list.append(SettingsValue(2), "b");
    list.append(SettingsValue(3), "a");
    list.append(SettingsValue(4), "");
    list.addList("l");
}

TEST(SettingsList, FindAndIterate) {
    SettingsList list;
    fill(list);
    EXPECT_EQ(list.count(), 5);
    EXPECT_EQ(describeEntries(list), "a=1 b=2 a=3 =4 l=()");

    EXPECT_EQ(list.find("a")->asInteger(), 1);
    EXPECT_STREQ(list.currentName(), "a");
    EXPECT_EQ(list.find("A"), nullptr); // case counts
    EXPECT_EQ(list.current(), nullptr);
    EXPECT_EQ(list.find(""), nullptr); // unnamed entries are never found
    EXPECT_EQ(list.find(nullptr), nullptr);

    // findFromCurrent starts at the current entry itself.
    list.find("b");
    EXPECT_EQ(list.findFromCurrent("a")->asInteger(), 3);
    EXPECT_EQ(list.findFromCurrent("a")->asInteger(), 3);
    EXPECT_EQ(list.findFromCurrent("b"), nullptr);
    EXPECT_EQ(list.current(), nullptr);
    EXPECT_EQ(list.findFromCurrent("a")->asInteger(), 1); // from the first when none is current

    EXPECT_EQ(list.next()->asInteger(), 2);
    list.next();
    EXPECT_EQ(list.next()->asInteger(), 4);
    EXPECT_EQ(list.currentName(), nullptr);
    EXPECT_NE(list.next(), nullptr);
    EXPECT_EQ(list.next(), nullptr); // at the end
    EXPECT_EQ(list.current(), nullptr);
    EXPECT_EQ(list.next(), nullptr); // nothing current
    EXPECT_EQ(list.first()->asInteger(), 1);

    SettingsList empty;
    EXPECT_EQ(empty.first(), nullptr);
    EXPECT_EQ(empty.firstList(), nullptr);
}

TEST(SettingsList, WalkListsOnly) {
    SettingsList list;
    list.append(SettingsValue(1), "x");
    SettingsList* a = list.addList("a");
    list.append(SettingsValue("t"), "y");
    SettingsList* b = list.addList("b");
    list.append(SettingsValue(2), "z");
    EXPECT_EQ(list.firstList(), a);
    EXPECT_EQ(list.nextList(), b);
    EXPECT_EQ(list.nextList(), nullptr);
    EXPECT_EQ(list.current(), nullptr);
    EXPECT_EQ(list.nextList(), nullptr);
}

TEST(SettingsList, ListsByName) {
    SettingsList list;
    list.setInteger("n", 1);
    SettingsList* first = list.addList("a");
    SettingsList* second = list.addList("a"); // a second entry of the same name
    EXPECT_NE(first, second);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.getList("a"), first);
    EXPECT_EQ(list.getOrAddList("a"), first);
    EXPECT_EQ(list.getList("n"), nullptr);
    EXPECT_EQ(list.getList("missing"), nullptr);

    // The first "n" is no list: a second "n" entry is appended.
    SettingsList* n = list.getOrAddList("n");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.getInteger("n", 0), 1);

    EXPECT_EQ(list.addList(nullptr), nullptr);
    EXPECT_EQ(list.getOrAddList(nullptr), nullptr);
    EXPECT_EQ(list.count(), 4);
}

TEST(SettingsList, RemoveKeepsCurrentFirstAndLast) {
    SettingsList list;
    fill(list);
    list.find("b");
    EXPECT_EQ(list.remove("b"), 0); // the current entry: the one after it becomes current
    EXPECT_EQ(list.current()->asInteger(), 3);
    EXPECT_EQ(list.remove("b"), -1);
    EXPECT_EQ(list.remove(nullptr), -1);
    EXPECT_EQ(list.remove("a"), 0); // removes the first "a" only
    EXPECT_EQ(describeEntries(list), "a=3 =4 l=()");

    EXPECT_EQ(list.remove("l"), 0); // the last entry
    list.setInteger("c", 5);
    EXPECT_EQ(describeEntries(list), "a=3 =4 c=5");

    SettingsValue* unnamed = list.first();
    list.next();
    SettingsValue* four = list.current();
    EXPECT_EQ(list.removeValue(four), 0);
    EXPECT_EQ(list.current()->asInteger(), 5);
    EXPECT_EQ(list.removeValue(four), -1);
    SettingsValue stranger(4);
    EXPECT_EQ(list.removeValue(&stranger), -1);
    EXPECT_EQ(list.removeValue(unnamed), 0);
    EXPECT_EQ(list.remove("c"), 0);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.first(), nullptr);
    list.setInteger("d", 6); // first and last were reset with the last removal
    EXPECT_EQ(describeEntries(list), "d=6");
}

TEST(SettingsList, TypedGettersAndDefaults) {
    SettingsList list;
    list.setText("t", "12.5");
    list.setInteger("i", 3);
    list.addList("l");

    EXPECT_EQ(list.getInteger("missing", 7), 7);
    EXPECT_EQ(list.getInteger("l", 7), 0); // found: converted, no default
    EXPECT_STREQ(list.getText("missing", "dflt"), "dflt");
    EXPECT_EQ(list.getText("l", "dflt"), nullptr);
    EXPECT_TRUE(list.getBoolean("missing", true));
    EXPECT_TRUE(list.getBoolean("i", false));
    EXPECT_DOUBLE_EQ(list.getReal("missing", 2.5), 2.5);
    EXPECT_DOUBLE_EQ(list.getReal("t", 0), 12.5);
    EXPECT_EQ(list.getInteger("t", 0), 12);
    EXPECT_STREQ(list.getText("i", nullptr), "3");

    // Without a name the current entry is converted; the default only when none is current.
    list.find("i");
    EXPECT_EQ(list.getInteger(nullptr, 9), 3);
    list.next();
    EXPECT_EQ(list.getInteger(nullptr, 9), 0);
    list.next();
    EXPECT_EQ(list.getInteger(nullptr, 9), 9);
    EXPECT_STREQ(list.getText(nullptr, "d"), "d");
}

TEST(SettingsList, SettersReplaceInPlaceOrAppend) {
    SettingsList list;
    list.setInteger("a", 1);
    list.addList("b")->setInteger("x", 1);
    list.setReal("c", 0.5);
    list.setText("b", "now text"); // the list is released, the place kept
    list.setBoolean("a", true);
    list.setReal("d", 2.0);
    list.setText(nullptr, "ignored");
    list.setInteger(nullptr, 1);
    list.setText("", "u"); // an empty name is no name: appends each time
    list.setText("", "v");
    EXPECT_EQ(describeEntries(list), "a=true b=\"now text\" c=r0.5 d=r2 =\"u\" =\"v\"");
    list.setText("c", nullptr);
    EXPECT_EQ(list.getText("c", "d"), nullptr);
}

TEST(SettingsList, NamesThatCannotBeWrittenAreRefused) {
    SettingsFile file;
    const std::string hundred(100, 'k');
    const std::string tooLong(101, 'k');

    // Section names: anything but "]", up to 100 characters.
    EXPECT_NE(file.addList(" with blanks = and\nbreaks "), nullptr);
    EXPECT_NE(file.addList(hundred.c_str()), nullptr);
    EXPECT_NE(file.addList(""), nullptr);
    EXPECT_EQ(file.addList("a]b"), nullptr);
    EXPECT_EQ(file.getOrAddList(tooLong.c_str()), nullptr);
    EXPECT_FALSE(file.acceptsName("a]b"));
    EXPECT_EQ(file.count(), 3);

    // Keys of a section: letters, digits, "_" and "." only.
    SettingsList* section = file.getList(hundred.c_str());
    ASSERT_NE(section, nullptr);
    for (const char* bad : {"my key", "a=b", "a#", "x]", "\xe4", "k\n", "a(b", "{x}"}) {
        SCOPED_TRACE(bad);
        section->setInteger(bad, 1);
        EXPECT_EQ(section->addList(bad), nullptr);
        EXPECT_EQ(section->append(SettingsValue(1), bad), nullptr);
        EXPECT_FALSE(section->acceptsName(bad));
    }
    section->setInteger(tooLong.c_str(), 1);
    EXPECT_EQ(section->count(), 0);
    section->setInteger("Ok_1.x", 1);
    section->setInteger(hundred.c_str(), 2);
    section->append(SettingsValue(3), "");
    EXPECT_EQ(section->count(), 3);

    // Items of a list: anything but "}".
    SettingsList* items = section->addList("items");
    ASSERT_NE(items, nullptr);
    EXPECT_NE(items->append(SettingsValue(1), "a b=c]"), nullptr);
    EXPECT_EQ(items->append(SettingsValue(1), "a}b"), nullptr);
    items->setInteger(tooLong.c_str(), 1);
    EXPECT_EQ(items->count(), 1);

    // A list handed to the top level becomes a section: its names must be keys.
    auto loose = std::make_unique<SettingsList>();
    loose->append(SettingsValue(1), "a b");
    EXPECT_EQ(file.append(SettingsValue(std::move(loose)), "S"), nullptr);
    auto good = std::make_unique<SettingsList>();
    good->append(SettingsValue(1), "ab");
    SettingsValue* adopted = file.append(SettingsValue(std::move(good)), "S");
    ASSERT_NE(adopted, nullptr);
    EXPECT_EQ(adopted->asList()->append(SettingsValue(2), "c d"), nullptr);
}

TEST(SettingsList, DeepNestingIsReleasedWithoutRecursion) {
    // Deep enough to overflow the call stack if releasing recursed.
    constexpr int kDepth = 200000;
    auto chain = [](SettingsList& root) {
        SettingsList* at = &root;
        for (int i = 0; i < kDepth; ++i)
            at = at->addList("n");
        at->setInteger("leaf", 1);
    };
    auto root = std::make_unique<SettingsList>();
    chain(*root);
    EXPECT_EQ(root->remove("n"), 0);
    EXPECT_EQ(root->count(), 0);
    chain(*root);
    root->setInteger("n", 1); // the list is released when the value is replaced
    EXPECT_EQ(root->getInteger("n", 0), 1);
    chain(*root);
    root.reset();
}

} // namespace
