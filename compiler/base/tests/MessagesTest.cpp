#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "ScMessages.h"

namespace {

std::string gText;
void ZK_STDCALL collect(const char* text) {
    gText += text;
}

class Messages : public ::testing::Test {
  protected:
    void SetUp() override {
        gText.clear();
        ScSetMessageTarget(ScMessageTarget::Callback);
        ScSetPrintfCallback(&collect);
    }
    void TearDown() override { ScSetPrintfCallback(nullptr); }
};

TEST_F(Messages, LongTextIsCutToTheBuffer) {
    std::string longText(2500, 'x');
    callback_printf("%s!", longText.c_str());
    EXPECT_EQ(gText, std::string(kMessageBufferSize - 1, 'x'));
    gText.clear();
    callback_printf(nullptr);
    EXPECT_EQ(gText, "");
}

TEST_F(Messages, NumbersIgnoreTheHostLocale) {
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "sv_SE.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name)) {
            comma = name;
            break;
        }
    }
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    callback_printf("%.2f", 1.5);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(gText, "1.50");
}

} // namespace
