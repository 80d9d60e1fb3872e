// Registry behaviour that both platforms share. On POSIX each test gets a registry
// file of its own; on Windows the tests use the real registry, only below
// HKEY_CURRENT_USER\Software\ZelmarTest, and remove that key afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/lasterror.h"
#include "zplat/paths.h"
#include "zplat/registry.h"

namespace {

using zplat::RegKey;
using zplat::RegRoot;

const char kBase[] = "Software\\ZelmarTest";

class Registry : public ::testing::Test {
  protected:
    void SetUp() override {
#if !defined(_WIN32)
        dir_ = zplat::makeTempDirectory("zplat_reg_");
        ASSERT_FALSE(dir_.empty());
        zplat::setEnv("ZELMAR_REGISTRY", zplat::joinPath(dir_, "registry.reg"));
#endif
        zplat::regDeleteKey(RegRoot::CurrentUser, kBase);
    }
    void TearDown() override {
        zplat::regDeleteKey(RegRoot::CurrentUser, kBase);
#if !defined(_WIN32)
        zplat::unsetEnv("ZELMAR_REGISTRY");
        zplat::removeTree(dir_);
#endif
    }
    static std::string key(const char* sub) {
        return std::string(kBase) + "\\" + sub;
    }
    std::string dir_;
};

TEST_F(Registry, StringsAndDwordsRoundTrip) {
    RegKey w;
    ASSERT_TRUE(w.create(RegRoot::CurrentUser, key("App")));
    const std::string path = "C:\\Program Files\\\"quoted\"\\";
    ASSERT_TRUE(w.writeString("Path", path));
    ASSERT_TRUE(w.writeString("Empty", ""));
    ASSERT_TRUE(w.writeString("Lines", "one\r\ntwo\nthree"));
    ASSERT_TRUE(w.writeDword("Count", 42));
    ASSERT_TRUE(w.writeDword("Max", 0xffffffffu));
    w.close();

    RegKey r;
    ASSERT_TRUE(r.open(RegRoot::CurrentUser, key("App")));
    std::string s;
    uint32_t d = 0;
    ASSERT_TRUE(r.readString("Path", s));
    EXPECT_EQ(s, path);
    ASSERT_TRUE(r.readString("Empty", s));
    EXPECT_EQ(s, "");
    ASSERT_TRUE(r.readString("Lines", s));
    EXPECT_EQ(s, "one\r\ntwo\nthree");
    ASSERT_TRUE(r.readDword("Count", d));
    EXPECT_EQ(d, 42u);
    ASSERT_TRUE(r.readDword("Max", d));
    EXPECT_EQ(d, 0xffffffffu);
    EXPECT_EQ(r.valueType("Path"), zplat::kRegSz);
    EXPECT_EQ(r.valueType("Count"), zplat::kRegDword);
    EXPECT_EQ(r.valueType("Missing"), 0u);

    uint32_t type = 0;
    std::string raw;
    ASSERT_TRUE(r.readValue("Count", type, raw));
    EXPECT_EQ(type, zplat::kRegDword);
    EXPECT_EQ(raw, std::string("\x2a\0\0\0", 4));
    ASSERT_TRUE(r.readValue("Empty", type, raw));
    EXPECT_EQ(raw, std::string(1, '\0'));
}

TEST_F(Registry, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    RegKey w;
    ASSERT_TRUE(w.create(RegRoot::CurrentUser, key("MixedCase")));
    ASSERT_TRUE(w.writeDword("Value", 1));
    RegKey other;
    ASSERT_TRUE(other.open(RegRoot::CurrentUser, "SOFTWARE\\zelmartest\\MIXEDCASE", true));
    ASSERT_TRUE(other.writeDword("vALUE", 2));
    uint32_t d = 0;
    ASSERT_TRUE(w.readDword("VALUE", d));
    EXPECT_EQ(d, 2u);
    EXPECT_EQ(w.valueNames(), std::vector<std::string>{"Value"});

    RegKey sub;
    ASSERT_TRUE(sub.create(RegRoot::CurrentUser, "software\\ZELMARTEST\\mixedcase\\Sub"));
    RegKey base;
    ASSERT_TRUE(base.open(RegRoot::CurrentUser, kBase));
    EXPECT_EQ(base.subKeyNames(), std::vector<std::string>{"MixedCase"});
    EXPECT_EQ(w.subKeyNames(), std::vector<std::string>{"Sub"});
}

TEST_F(Registry, DefaultValueHasTheEmptyName) {
    RegKey w;
    ASSERT_TRUE(w.create(RegRoot::CurrentUser, key("Sdk")));
    std::string s;
    EXPECT_FALSE(w.readString("", s));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorFileNotFound);
    ASSERT_TRUE(w.writeString("", "C:\\Sdk"));
    ASSERT_TRUE(w.writeString("Named", "other"));
    ASSERT_TRUE(w.readString("", s));
    EXPECT_EQ(s, "C:\\Sdk");
    std::vector<std::string> names = w.valueNames();
    EXPECT_NE(std::find(names.begin(), names.end(), ""), names.end());
    ASSERT_TRUE(w.deleteValue(""));
    EXPECT_FALSE(w.readString("", s));
    ASSERT_TRUE(w.readString("Named", s));
}

TEST_F(Registry, FailuresSetWindowsErrorNumbers) {
    RegKey w;
    ASSERT_TRUE(w.create(RegRoot::CurrentUser, key("Errors")));
    ASSERT_TRUE(w.writeString("Text", "t"));
    ASSERT_TRUE(w.writeDword("Number", 1));
    std::string s;
    uint32_t d = 0;

    struct Case {
        const char* what;
        bool ok;
        uint32_t error;
    };
    std::vector<Case> cases;
    auto check = [&](const char* what, bool ok) {
        cases.push_back({what, ok, zplat::getLastError()});
    };
    check("missing string", w.readString("Missing", s));
    check("missing dword", w.readDword("Missing", d));
    check("dword read as string", w.readString("Number", s));
    check("string read as dword", w.readDword("Text", d));
    check("delete missing value", w.deleteValue("Missing"));
    RegKey r;
    check("open missing key", r.open(RegRoot::CurrentUser, key("Errors\\Missing")));
    ASSERT_TRUE(r.open(RegRoot::CurrentUser, key("Errors")));
    check("write through read-only key", r.writeDword("Number", 2));
    check("delete through read-only key", r.deleteValue("Number"));
    check("delete missing key", zplat::regDeleteKey(RegRoot::CurrentUser, key("Missing")));

    const uint32_t want[] = {2, 2, 13, 13, 2, 2, 5, 5, 2};
    ASSERT_EQ(cases.size(), std::size(want));
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_FALSE(cases[i].ok) << cases[i].what;
        EXPECT_EQ(cases[i].error, want[i]) << cases[i].what;
    }
    ASSERT_TRUE(w.readDword("Number", d));
    EXPECT_EQ(d, 1u);
}

TEST_F(Registry, ValuesOfOtherTypesRoundTrip) {
    RegKey w;
    ASSERT_TRUE(w.create(RegRoot::CurrentUser, key("Types")));
    std::string binary;
    for (int i = 0; i < 100; ++i)
        binary += static_cast<char>(i * 37);
    const std::string expand("%SystemRoot%\\x\0", 15);
    const std::string multi("a\0bc\0\0", 6);
    ASSERT_TRUE(w.writeValue("Bin", zplat::kRegBinary, binary));
    ASSERT_TRUE(w.writeValue("Expand", zplat::kRegExpandSz, expand));
    ASSERT_TRUE(w.writeValue("Multi", zplat::kRegMultiSz, multi));
    ASSERT_TRUE(w.writeValue("NoData", zplat::kRegBinary, ""));
    ASSERT_TRUE(w.writeDword("Later", 5)); // rewrites the store around them

    struct Case {
        const char* name;
        uint32_t type;
        const std::string& data;
    } cases[] = {
        {"Bin", zplat::kRegBinary, binary},
        {"Expand", zplat::kRegExpandSz, expand},
        {"Multi", zplat::kRegMultiSz, multi},
    };
    RegKey r;
    ASSERT_TRUE(r.open(RegRoot::CurrentUser, key("Types")));
    for (const Case& c : cases) {
        uint32_t type = 0;
        std::string data;
        ASSERT_TRUE(r.readValue(c.name, type, data)) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(data, c.data) << c.name;
    }
    uint32_t type = 0;
    std::string data = "x";
    ASSERT_TRUE(r.readValue("NoData", type, data));
    EXPECT_EQ(data, "");
    std::string s;
    EXPECT_FALSE(r.readString("Expand", s));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorInvalidData);
}

TEST_F(Registry, AnOpenKeySeesWritesMadeThroughAnother) {
    RegKey reader;
    ASSERT_TRUE(reader.create(RegRoot::CurrentUser, key("Shared")));
    RegKey writer;
    ASSERT_TRUE(writer.open(RegRoot::CurrentUser, key("Shared"), true));
    ASSERT_TRUE(writer.writeString("Greeting", "hello"));
    std::string s;
    ASSERT_TRUE(reader.readString("Greeting", s));
    EXPECT_EQ(s, "hello");
    ASSERT_TRUE(writer.writeString("Greeting", "again"));
    ASSERT_TRUE(reader.readString("Greeting", s));
    EXPECT_EQ(s, "again");
    RegKey child;
    ASSERT_TRUE(child.create(RegRoot::CurrentUser, key("Shared\\Child")));
    EXPECT_EQ(reader.subKeyNames(), std::vector<std::string>{"Child"});

    // Once the key is deleted, the open handle reports it.
    ASSERT_TRUE(zplat::regDeleteKey(RegRoot::CurrentUser, key("Shared")));
    EXPECT_FALSE(reader.readString("Greeting", s));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorKeyDeleted);
    EXPECT_FALSE(writer.writeString("Greeting", "lost"));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorKeyDeleted);
    RegKey gone;
    EXPECT_FALSE(gone.open(RegRoot::CurrentUser, key("Shared\\Child")));
}

TEST_F(Registry, SubkeysAreSortedAndDeletedWithTheirTree) {
    for (const char* name : {"b", "A", "c\\deep\\deeper", "Ab"}) {
        RegKey k;
        ASSERT_TRUE(k.create(RegRoot::CurrentUser, key(name))) << name;
    }
    RegKey base;
    ASSERT_TRUE(base.open(RegRoot::CurrentUser, kBase));
    EXPECT_EQ(base.subKeyNames(), (std::vector<std::string>{"A", "Ab", "b", "c"}));
    ASSERT_TRUE(zplat::regDeleteKey(RegRoot::CurrentUser, key("C")));
    EXPECT_EQ(base.subKeyNames(), (std::vector<std::string>{"A", "Ab", "b"}));
    RegKey k;
    EXPECT_FALSE(k.open(RegRoot::CurrentUser, key("c\\deep")));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorFileNotFound);
    // A root is never deleted.
    EXPECT_FALSE(zplat::regDeleteKey(RegRoot::CurrentUser, ""));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorAccessDenied);
    EXPECT_TRUE(base.open(RegRoot::CurrentUser, kBase));
}

TEST_F(Registry, RootsAreSeparate) {
    RegKey cu;
    ASSERT_TRUE(cu.create(RegRoot::CurrentUser, key("Rooted")));
    ASSERT_TRUE(cu.writeDword("Where", 1));
    RegKey lm;
    EXPECT_FALSE(lm.open(RegRoot::LocalMachine, key("Rooted")));
}

} // namespace
