#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>

#include "SettingsFile.h"
#include "SettingsTestUtil.h"
#include "zplat/files.h"

namespace {

using settings_test::describeEntries;
using settings_test::describeFile;

class SettingsFileTest : public settings_test::TempDir {};

struct ParseCase {
    const char* input;    // lines of section S
    const char* expected; // its entries, described
};

TEST_F(SettingsFileTest, EntryValues) {
    const ParseCase cases[] = {
        // numbers and comma lists of numbers
        {"x=42", "x=42"},
        {"x=-7", "x=-7"},
        {"x=-", "x=0"},
        {"x=1e3", "x=r1000"},
        {"x=1.5.5", "x=r1.5"},
        {"x=1e", "x=r1"},
        {"x=12-3", "x=12"},
        {"x=99999999999", "x=2147483647"},
        {"x=-99999999999", "x=-2147483648"},
        {"x=1e999", "x=rinf"},
        {"x=-1e999", "x=r-inf"},
        {"x=1e-999", "x=r0"},
        {"x=1,2.5", "x=(1 r2.5)"},
        {"x=1,", "x=(1 0)"},
        {"x=1, 2", "x=(1 2)"},
        {"x=1 ,\t2 , 3 junk", "x=(1 2 3)"},
        // words, booleans and comma lists of words
        {"x=nack", "x=false"},
        {"x=yes", "x=true"},
        {"x=ok", "x=true"},
        {"x=off", "x=false"},
        {"x=True", "x=\"True\""},
        {"x=a,b", "x=(\"a\" \"b\")"},
        {"x=a, b", "x=(\"a\" \"\")"},
        {"x=on,off", "x=(\"on\" \"off\")"},
        {"x=.5", "x=\".5\""},
        {"x=+5", "x=\"\""},
        {"x=", "x=\"\""},
        {"x=C:\\dir\\a.txt", "x=\"C:\\dir\\a.txt\""},
        {"x=a b", "x=\"a\""},
        {"x=a;b!$%&*:/", "x=\"a;b!$%&*:/\""},
        // quoted texts
        {"x=\"a=22=3db\"", "x=\"a\"=b\""},
        {"x=\"a=0Ab\"", "x=\"a\nb\""},
        {"x=\"=4x=x4=e\"=4\n", "x=\"\x04\x04\x0e\x04\""}, // a quote inside an escape ends nothing
        {"x=\"ab=00cd\"", "x=\"ab\""},
        {"x=\"ab=zzcd\"", "x=\"ab\""},
        {"x=\"unclosed\ny=2", "x=\"unclosed\" y=2"},
        {"x=\"a\"junk", "x=\"a\""},
        {"x=  \"a b\"  ", "x=\"a b\""},
        // parenthesised lists
        {"x=(1 \"a\" (2 3) b)", "x=(1 \"a\" (2 3) \"b\")"},
        {"x=({p}1 {q}2)", "x=({p}1 {q}2)"},
        {"x=(1, 2 3)", "x=((1 2) 3)"},
        {"x=(a,b c)", "x=((\"a\" \"b\") \"c\")"},
        {"x=(true no .5 -1 1e2 ok,no)", "x=(true false r0.5 -1 r100 (\"ok\" \"no\"))"},
        {"x=()", "x=()"},
        {"x=( )", "x=()"},
        {"x=(())", "x=(())"},
        {"x=(1\n  2\n)\ny=3", "x=(1 2) y=3"},
        {"x=({a} 1)", "x=(1)"},
        {"x=({a}{b}1)", "x=({b}1)"},
        {"x=({}1 {a b}( ))", "x=(1 {a b}())"},
        {"x=(, = } _ # \xff 1)", "x=(1)"},
        {"x=(1)junk\ny=2", "x=(1) y=2"},
        {"x=(\"a\n\"b)", "x=(\"a\" \"b)\")"}, // the text ends at the line end
        // statements
        {"my key=1", "ey=1"},
        {"k=1\nk=2", "k=2"},
        {"a=1\nb=2\na=(3)", "a=(3) b=2"},
        {"=5\n=5", "=5 =5"},
        {"k = 5 ; comment", "k=5"},
        {"# c\n; c\n \t k=1", "k=1"},
        {"@!k=1", "k=1"},
        {"k\n=1", "=1"},
        {"k=1\r\n", "k=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto file = loadText(std::string("[S]\n") + c.input);
        SettingsList* section = file->getList("S");
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(describeEntries(*section), c.expected);
        EXPECT_EQ(file->count(), 1);
    }
}

TEST_F(SettingsFileTest, Sections) {
    const ParseCase cases[] = {
        {"", ""},
        {"k=1\n[A]\nb=2", "[A] b=2"},
        {"[ A ]\nk=1", "[ A ] k=1"},
        {"[]\nk=1", "[] k=1"},
        {"[A]\nk=1\n[A]\nk=2", "[A] k=1 [A] k=2"},
        {"[A] trailing = 1\nk=1", "[A] k=1"},
        {"[A\nB]\nk=1", "[A\nB] k=1"},
        {"[A]\n[Unclosed\nk=1", "[A]"},
        {"junk\n[A]\n", "[A]"},
        {"\t [A]", "[A]"},
        {"x[A]\nk=1", ""}, // "[" after a key is dropped with the statement
        {"[A]\r\nk=1\r\n[B]\r\n", "[A] k=1 [B]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto file = loadText(c.input);
        EXPECT_EQ(describeFile(*file), c.expected);
    }
}

TEST_F(SettingsFileTest, ReadLimits) {
    const std::string longName(150, 'n');
    const std::string longWord(1500, 'w');
    std::string escaped;
    for (int i = 0; i < 1500; ++i)
        escaped += "=41";
    auto file = loadText("[" + longName + "]\n" + longName + "=" + longWord + "\nt=\"" + escaped +
                         "\"\nl=({" + longName + "}1)\nafter=1\n");
    SettingsList* section = file->getList(longName.substr(0, 100).c_str());
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(std::string(section->getText(longName.substr(0, 100).c_str(), "")),
              longWord.substr(0, 1000));
    EXPECT_EQ(std::string(section->getText("t", "")), std::string(1000, 'A'));
    EXPECT_EQ(section->getList("l")->first()->asInteger(), 1);
    EXPECT_EQ(std::string(section->getList("l")->currentName()), longName.substr(0, 100));
    EXPECT_EQ(section->getInteger("after", 0), 1);
}

TEST_F(SettingsFileTest, UnfinishedInputKeepsWhatWasRead) {
    EXPECT_EQ(describeFile(*loadText("[S]\nx=(1 (2")), "[S] x=(1 (2))");
    EXPECT_EQ(describeFile(*loadText("[S]\nx=(1\ny=2")), "[S] x=(1 \"y\" 2)");
    EXPECT_EQ(describeFile(*loadText("[S]\nx=\"ab=4")), "[S] x=\"ab\x04\"");
    EXPECT_EQ(describeFile(*loadText("[S]\nx=({nam")), "[S] x=()");
    EXPECT_EQ(describeFile(*loadText("[S]\nx=1,")), "[S] x=(1 0)");
    EXPECT_EQ(describeFile(*loadText("[S]\nx")), "[S]");
}

TEST_F(SettingsFileTest, LoadResults) {
    SettingsFile unnamed;
    EXPECT_EQ(unnamed.load(), -1);
    EXPECT_EQ(unnamed.save(), -1);
    EXPECT_EQ(unnamed.fileName(), nullptr);

    SettingsFile missing(path("missing.cfg").c_str());
    missing.addList("Kept");
    EXPECT_EQ(missing.load(), -1);
    EXPECT_EQ(describeFile(missing), "[Kept]");

    auto empty = loadText("");
    EXPECT_EQ(empty->count(), 0);

    // Each load appends: sections of one name are not merged.
    auto twice = loadText("[A]\nk=1\n");
    EXPECT_EQ(twice->load(), 0);
    EXPECT_EQ(describeFile(*twice), "[A] k=1 [A] k=1");

    twice->setFileName(path("other.cfg").c_str());
    EXPECT_EQ(std::string(twice->fileName()), path("other.cfg"));
    twice->setFileName(nullptr);
    EXPECT_EQ(twice->fileName(), nullptr);
}

TEST_F(SettingsFileTest, SecondSectionOfANameHoldsWhatFollowsIt) {
    auto file = loadText("[A]\nk=1\n[A]\nk=2\n");
    EXPECT_EQ(file->getList("A")->getInteger("k", 0), 1);
    file->getList("A");
    EXPECT_EQ(file->nextList()->getInteger("k", 0), 2);
}

TEST_F(SettingsFileTest, WrittenForm) {
    SettingsFile file(path("out.cfg").c_str());
    SettingsList* a = file.addList("A");
    a->setInteger("i", -5);
    a->setReal("r", 2.0);
    a->setText("t", "a\"=b\n");
    a->setBoolean("b", true);
    a->append(SettingsValue(), "n");
    a->setText("absent", nullptr);
    SettingsList* l = a->addList("l");
    l->append(SettingsValue(1), nullptr);
    l->append(SettingsValue("x"), "p");
    SettingsList* inner = l->addList(nullptr);
    inner = l->addList("");
    inner->setInteger("two", 2);
    a->append(SettingsValue(7), nullptr);
    file.addList(nullptr);
    file.addList("");
    file.setInteger("not a section", 1); // the format has no place for it
    file.addList("B")->setReal("x", 0.1);

    ASSERT_EQ(file.save(), 0);
    EXPECT_EQ(readBack("out.cfg"), "[A]\n"
                                   "i=-5\n"
                                   "r=2.0\n"
                                   "t=\"a=22=3db=0a\"\n"
                                   "b=true\n"
                                   "n=\n"
                                   "absent=\"\"\n"
                                   "l=( 1 {p}\"x\" ( {two}2 ) )\n"
                                   "=7\n"
                                   "\n"
                                   "[]\n"
                                   "\n"
                                   "[B]\n"
                                   "x=0.1\n"
                                   "\n");
    // Saving walks every list through its current entry and leaves none current.
    EXPECT_EQ(file.current(), nullptr);
    EXPECT_EQ(a->current(), nullptr);
    EXPECT_EQ(l->current(), nullptr);
}

TEST_F(SettingsFileTest, LongListsWrapAfterColumn100) {
    SettingsFile file(path("wrap.cfg").c_str());
    SettingsList* s = file.addList("S");
    SettingsList* l = s->addList("k");
    for (int i = 0; i < 25; ++i)
        l->append(SettingsValue(100000000 + i), nullptr);
    SettingsList* nested = l->addList("");
    for (int i = 0; i < 12; ++i)
        nested->append(SettingsValue(200000000 + i), nullptr);
    ASSERT_EQ(file.save(), 0);

    // "k=" puts the list at column 2: the running count starts at 4 and each
    // nine-digit item adds ten, so the line breaks after the item that takes
    // it past 100, and each break restarts the count at 2 after four blanks.
    // The nested list starts at column 4 in the count (c + 2) whatever its
    // place on the line, and wraps with six blanks.
    auto items = [](int base, int from, int to) {
        std::string out;
        for (int i = from; i < to; ++i)
            out += std::to_string(base + i) + " ";
        return out;
    };
    std::string expected = "[S]\nk=( " + items(100000000, 0, 9) + "100000009\n    " +
                           items(100000000, 10, 19) + "100000019\n    " + items(100000000, 20, 25) +
                           "( " + items(200000000, 0, 9) + "200000009\n      " +
                           items(200000000, 10, 12) + ") )\n\n";
    EXPECT_EQ(readBack("wrap.cfg"), expected);

    SettingsFile again(path("wrap.cfg").c_str());
    ASSERT_EQ(again.load(), 0);
    EXPECT_EQ(describeFile(again), describeFile(file));
}

TEST_F(SettingsFileTest, FixtureLoadsSavesAndReloadsToTheSameTree) {
    SettingsFile fixture("data/fixture.cfg");
    ASSERT_EQ(fixture.load(), 0);
    EXPECT_EQ(describeFile(fixture),
              "[Device] name=\"Logger \"front\" unit\" path=\"C:\\logs\\run1.dat\" serial=123456 "
              "offset=-42 gain=r2 ratio=r0.0015 limit=r-inf enabled=true verbose=false "
              "label=\"True\" channels=(1 2 3) weights=(r0.5 1 r250) "
              "tags=(\"alpha\" \"beta\" \"on\") indented=5 "
              "[Layout] grid=(1 2 (3 4 (5 6)) \"seven\" \"eight\" true) "
              "named=({x}10 {y}-20 {label}\"a b\" {inner}((1 2) 3) r0.25) empty=() "
              "multi=(1 2 3) text=\"tab\tand=\r\nline\xff"
              "end\" =\"unnamed\" "
              "[ spaced name ] long=(1000001 1000002 1000003 1000004 1000005 1000006 1000007 "
              "1000008 1000009 1000010 1000011 1000012 1000013 1000014 \"fifteen\" (16 17 "
              "\"eighteen\" 1000019 1000020 1000021 1000022 1000023 1000024 1000025 1000026 "
              "1000027 1000028 1000029)) "
              "[Layout] second=true");
    EXPECT_EQ(fixture.getList("Device")->find("gain")->kind(), SettingsValue::kReal);

    fixture.setFileName(path("copy.cfg").c_str());
    ASSERT_EQ(fixture.save(), 0);
    SettingsFile copy(path("copy.cfg").c_str());
    ASSERT_EQ(copy.load(), 0);
    EXPECT_EQ(describeFile(copy), describeFile(fixture));
    EXPECT_EQ(copy.getList("Device")->find("gain")->kind(), SettingsValue::kReal);

    // Writing the reloaded tree gives the same bytes again.
    copy.setFileName(path("copy2.cfg").c_str());
    ASSERT_EQ(copy.save(), 0);
    EXPECT_EQ(readBack("copy2.cfg"), readBack("copy.cfg"));
}

TEST_F(SettingsFileTest, RealsReadBackEqualAndAsReals) {
    const double values[] = {2.0,
                             -2.0,
                             0.0,
                             -0.0,
                             0.1,
                             1.0 / 3,
                             123456789.0,
                             1e300,
                             1e-300,
                             5e-324,
                             1e21,
                             1e-7,
                             2147483648.0,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    SettingsFile file(path("reals.cfg").c_str());
    SettingsList* s = file.addList("S");
    SettingsList* l = s->addList("list");
    for (double v : values)
        l->append(SettingsValue(v), nullptr);
    s->setReal("single", 2.0);
    ASSERT_EQ(file.save(), 0);

    SettingsFile back(path("reals.cfg").c_str());
    ASSERT_EQ(back.load(), 0);
    SettingsList* items = back.getList("S")->getList("list");
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->count(), static_cast<int>(std::size(values)));
    int i = 0;
    for (SettingsValue* v = items->first(); v; v = items->next(), ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(v->kind(), SettingsValue::kReal);
        EXPECT_EQ(v->asReal(), values[i]);
        EXPECT_EQ(std::signbit(v->asReal()), std::signbit(values[i]));
    }
    EXPECT_EQ(back.getList("S")->find("single")->kind(), SettingsValue::kReal);
}

TEST_F(SettingsFileTest, SaveFailsWithoutTouchingTheTarget) {
    ASSERT_TRUE(zplat::makeDirectory(path("dir")));
    SettingsFile intoFolder(path("dir").c_str());
    intoFolder.addList("A");
    EXPECT_EQ(intoFolder.save(), -1);
    EXPECT_TRUE(zplat::isDirectory(path("dir")));

    SettingsFile noFolder(path("no/such/folder.cfg").c_str());
    EXPECT_EQ(noFolder.save(), -1);
}

TEST_F(SettingsFileTest, SaveReplacesTheOldFile) {
    auto file = loadText("[A]\nk=1\nold=1\n", "s.cfg");
    file->getList("A")->remove("old");
    file->getList("A")->setInteger("k", 2);
    ASSERT_EQ(file->save(), 0);
    EXPECT_EQ(readBack("s.cfg"), "[A]\nk=2\n\n");
}

} // namespace
