// The reader takes any input: random bytes, truncated and mutated files must
// load without crashing or stalling, and whatever was read must save and
// read back as the same tree.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "SettingsFile.h"
#include "SettingsTestUtil.h"
#include "zplat/files.h"

namespace {

using settings_test::describeFile;

class SettingsFuzzTest : public settings_test::TempDir {
  protected:
    // Loads text, saves what was read, reloads it and compares the trees.
    void roundTrip(const std::string& text) {
        ASSERT_TRUE(zplat::writeFile(path("in.cfg"), text));
        SettingsFile first(path("in.cfg").c_str());
        ASSERT_EQ(first.load(), 0);
        first.setFileName(path("out.cfg").c_str());
        ASSERT_EQ(first.save(), 0);
        SettingsFile second(path("out.cfg").c_str());
        ASSERT_EQ(second.load(), 0);
        EXPECT_EQ(comparable(describeFile(second)), comparable(describeFile(first)));
    }

    // Text mode reads CR LF as LF, and a section or item name may hold a CR
    // LF pair (from CR CR LF in the input): compare names with it folded.
    static std::string comparable(std::string text) {
        for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
            text.erase(at, 1);
        return text;
    }
};

// Bytes that steer the reader into each of its paths, and now and then any byte.
std::string randomInput(std::mt19937& rng) {
    static const std::string alphabet =
        "[[]]{{}}(((())))\"\"\"===,,,#; \t\t\r\n\n\n\n-+.eE0123456789"
        "abcxyzTtrueonfals!$%&*:\\/_  ";
    std::uniform_int_distribution<int> length(0, 400);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string text;
    for (int n = length(rng); n > 0; --n) {
        text += percent(rng) < 5 ? static_cast<char>(byte(rng)) : alphabet[pick(rng)];
    }
    // Most random inputs get a section header, so that entries are read at all.
    if (percent(rng) < 80)
        text = "[S]\n" + text;
    return text;
}

TEST_F(SettingsFuzzTest, RandomInputs) {
    std::mt19937 rng(20240611);
    for (int i = 0; i < 3000; ++i) {
        std::string input = randomInput(rng);
        SCOPED_TRACE(testing::Message() << "input " << i << ": " << testing::PrintToString(input));
        roundTrip(input);
        if (HasFailure())
            return;
    }
}

TEST_F(SettingsFuzzTest, TruncatedAndMutatedFixture) {
    std::string fixture;
    ASSERT_TRUE(zplat::readFile("data/fixture.cfg", fixture));
    for (size_t length = 0; length <= fixture.size(); ++length) {
        SCOPED_TRACE(testing::Message() << "prefix of " << length);
        roundTrip(fixture.substr(0, length));
        if (HasFailure())
            return;
    }
    std::mt19937 rng(7);
    std::uniform_int_distribution<size_t> where(0, fixture.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> how(0, 2);
    for (int i = 0; i < 1000; ++i) {
        std::string mutated = fixture;
        for (int edits = 1 + i % 4; edits > 0; --edits) {
            size_t at = where(rng) % mutated.size();
            switch (how(rng)) {
            case 0:
                mutated[at] = static_cast<char>(byte(rng));
                break;
            case 1:
                mutated.insert(at, 1, static_cast<char>(byte(rng)));
                break;
            default:
                mutated.erase(at, 1);
                break;
            }
        }
        SCOPED_TRACE(testing::Message() << "mutation " << i);
        roundTrip(mutated);
        if (HasFailure())
            return;
    }
}

// The depth of the first entry's nesting, walked without recursion.
int nestingDepth(SettingsList* list) {
    int depth = 0;
    for (SettingsValue* v = list ? list->first() : nullptr; v && v->asList(); ++depth) {
        list = v->asList();
        v = list->first();
    }
    return depth;
}

TEST_F(SettingsFuzzTest, DeepNesting) {
    // Deep enough to overflow the call stack if the reader or the release recursed.
    constexpr int kDeep = 200000;
    {
        auto file = loadText("[S]\nx=" + std::string(kDeep, '('));
        EXPECT_EQ(nestingDepth(file->getList("S")), kDeep);
    }
    {
        auto file =
            loadText("[S]\nx=" + std::string(kDeep, '(') + std::string(kDeep, ')') + "\ny=1\n");
        EXPECT_EQ(nestingDepth(file->getList("S")), kDeep);
        EXPECT_EQ(file->getList("S")->getInteger("y", 0), 1);
    }
    // Saved and read back at a depth whose indented form stays small.
    constexpr int kSaved = 3000;
    auto file = loadText("[S]\nx=" + std::string(kSaved, '(') + "1" + std::string(kSaved, ')'));
    file->setFileName(path("deep.cfg").c_str());
    ASSERT_EQ(file->save(), 0);
    SettingsFile back(path("deep.cfg").c_str());
    ASSERT_EQ(back.load(), 0);
    EXPECT_EQ(nestingDepth(back.getList("S")), kSaved);
}

} // namespace
