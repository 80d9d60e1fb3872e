// The file behind the registry on POSIX: its REGEDIT4 text, entries it does not
// understand, changes made by other processes, and the write lock.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "zplat/cformat.h"
#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/lasterror.h"
#include "zplat/paths.h"
#include "zplat/registry.h"

namespace {

using zplat::RegKey;
using zplat::RegRoot;

class RegistryFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = zplat::makeTempDirectory("zplat_regfile_");
        ASSERT_FALSE(dir_.empty());
        file_ = zplat::joinPath(dir_, "registry.reg");
        zplat::setEnv("ZELMAR_REGISTRY", file_);
    }
    void TearDown() override {
        zplat::unsetEnv("ZELMAR_REGISTRY");
        zplat::removeTree(dir_);
    }
    std::string text() const {
        std::string t;
        zplat::readFile(file_, t);
        return t;
    }
    std::string dir_, file_;
};

TEST_F(RegistryFile, WritesRegedit4Text) {
    RegKey k;
    ASSERT_TRUE(k.create(RegRoot::CurrentUser, "Software\\ZELMAR AB\\VYR"));
    ASSERT_TRUE(k.writeString("", "default"));
    ASSERT_TRUE(k.writeString("qdbg_path", "C:\\dir\\\"x\""));
    ASSERT_TRUE(k.writeDword("qdbg_count", 42));
    ASSERT_TRUE(k.writeString("multi", "a\nb"));
    RegKey lm;
    ASSERT_TRUE(lm.create(RegRoot::LocalMachine, "SOFTWARE\\ZELMAR AB\\OstrelSDK"));
    ASSERT_TRUE(lm.writeString("", "C:\\Sdk"));
    EXPECT_EQ(text(), "REGEDIT4\n"
                      "\n"
                      "[HKEY_CURRENT_USER\\Software]\n"
                      "\n"
                      "[HKEY_CURRENT_USER\\Software\\ZELMAR AB]\n"
                      "\n"
                      "[HKEY_CURRENT_USER\\Software\\ZELMAR AB\\VYR]\n"
                      "@=\"default\"\n"
                      "\"qdbg_path\"=\"C:\\\\dir\\\\\\\"x\\\"\"\n"
                      "\"qdbg_count\"=dword:0000002a\n"
                      "\"multi\"=hex(1):61,0a,62,00\n"
                      "\n"
                      "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"
                      "\n"
                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZELMAR AB]\n"
                      "\n"
                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZELMAR AB\\OstrelSDK]\n"
                      "@=\"C:\\\\Sdk\"\n"
                      "\n");
    // The lock file stays beside the store.
    EXPECT_TRUE(zplat::fileExists(file_ + ".lock"));
}

TEST_F(RegistryFile, KeepsWhatItDoesNotUnderstand) {
    const std::string original =
        "REGEDIT4\r\n"
        "; written by hand\r\n"
        "\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZELMAR AB\\CANDriver 1.0\\Drivers\\zcany]\r\n"
        "\"DriverName\"=\"zcany\"\r\n"
        "\"MaxCards\"=dword:00000004\r\n"
        "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
        "  16,17,18\r\n"
        "\"Path\"=hex(2):25,53,79,73,00\r\n"
        "\"Big\"=hex(b):01,00,00,00,00,00,00,00\r\n"
        "this line means nothing\r\n"
        "\r\n"
        "[HKEY_USERS\\.DEFAULT\\Other]\r\n"
        "\"Kept\"=\"yes\"\r\n";
    ASSERT_TRUE(zplat::writeFile(file_, original));

    RegKey k;
    ASSERT_TRUE(
        k.open(RegRoot::LocalMachine, "software\\zelmar ab\\candriver 1.0\\drivers\\ZCANY", true));
    std::string s;
    uint32_t d = 0, type = 0;
    ASSERT_TRUE(k.readString("drivername", s));
    EXPECT_EQ(s, "zcany");
    ASSERT_TRUE(k.readDword("MAXCARDS", d));
    EXPECT_EQ(d, 4u);
    ASSERT_TRUE(k.readValue("Blob", type, s));
    EXPECT_EQ(type, zplat::kRegBinary);
    ASSERT_EQ(s.size(), 25u);
    EXPECT_EQ(s[24], '\x18');
    ASSERT_TRUE(k.readValue("Path", type, s));
    EXPECT_EQ(type, zplat::kRegExpandSz);
    EXPECT_EQ(s, std::string("%Sys\0", 5));
    EXPECT_EQ(k.valueType("Big"), zplat::kRegQword);

    ASSERT_TRUE(k.writeDword("MaxCards", 2));
    const std::string after = text();
    for (const char* kept :
         {"; written by hand\n",
          "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n"
          "  16,17,18\n",
          "\"Path\"=hex(2):25,53,79,73,00\n", "\"Big\"=hex(b):01,00,00,00,00,00,00,00\n",
          "this line means nothing\n", "[HKEY_USERS\\.DEFAULT\\Other]\n\"Kept\"=\"yes\"\n",
          "\"MaxCards\"=dword:00000002\n"}) {
        EXPECT_NE(after.find(kept), std::string::npos) << kept << "\n--- in ---\n" << after;
    }
}

TEST_F(RegistryFile, LongBinaryValuesWrapAndReadBack) {
    RegKey k;
    ASSERT_TRUE(k.create(RegRoot::CurrentUser, "Software\\Wrap"));
    std::string data(200, '\xa5');
    ASSERT_TRUE(k.writeValue("Long", zplat::kRegBinary, data));
    std::string t = text();
    size_t longest = 0, start = 0;
    for (size_t nl; (nl = t.find('\n', start)) != std::string::npos; start = nl + 1)
        longest = std::max(longest, nl - start);
    EXPECT_LE(longest, 80u);
    uint32_t type = 0;
    std::string back;
    ASSERT_TRUE(k.readValue("Long", type, back));
    EXPECT_EQ(back, data);
}

TEST_F(RegistryFile, ReadsSeeChangesMadeBehindTheirBack) {
    RegKey k;
    ASSERT_TRUE(k.create(RegRoot::CurrentUser, "Software\\Watch"));
    ASSERT_TRUE(k.writeDword("N", 1));
    // Another process rewrites the file in place, keeping its size.
    std::string t = text();
    size_t at = t.find("dword:00000001");
    ASSERT_NE(at, std::string::npos);
    t.replace(at, 14, "dword:00000007");
    ASSERT_TRUE(zplat::writeFile(file_, t));
    uint32_t d = 0;
    ASSERT_TRUE(k.readDword("N", d));
    EXPECT_EQ(d, 7u);
    // A later write through the key starts from the file, not from a stale copy.
    ASSERT_TRUE(k.writeDword("M", 2));
    ASSERT_TRUE(k.readDword("N", d));
    EXPECT_EQ(d, 7u);
}

TEST_F(RegistryFile, ConcurrentWritersLoseNothing) {
    RegKey k;
    ASSERT_TRUE(k.create(RegRoot::CurrentUser, "Software\\Race"));
    const int kChildren = 4, kWrites = 20;
    pid_t children[kChildren];
    for (int c = 0; c < kChildren; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            RegKey mine;
            bool ok = mine.open(RegRoot::CurrentUser, "Software\\Race", true);
            for (int i = 0; ok && i < kWrites; ++i)
                ok = mine.writeDword(zplat::cformat("v%d_%d", c, i),
                                     static_cast<uint32_t>(c * 100 + i));
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(k.valueNames().size(), static_cast<size_t>(kChildren * kWrites));
    uint32_t d = 0;
    ASSERT_TRUE(k.readDword("v3_19", d));
    EXPECT_EQ(d, 319u);
}

TEST_F(RegistryFile, LineBreaksInNamesAreRefused) {
    RegKey k;
    EXPECT_FALSE(k.create(RegRoot::CurrentUser, "Software\\x]\n[HKEY_LOCAL_MACHINE\\Evil"));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorInvalidParameter);
    ASSERT_TRUE(k.create(RegRoot::CurrentUser, "Software\\Names"));
    EXPECT_FALSE(k.writeDword("a\"=dword:1\n\"b", 1));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorInvalidParameter);
    // Quotes and backslashes in names are escaped, not refused.
    ASSERT_TRUE(k.writeDword("odd \"name\" \\ here", 3));
    uint32_t d = 0;
    ASSERT_TRUE(k.readDword("ODD \"NAME\" \\ HERE", d));
    EXPECT_EQ(d, 3u);
    EXPECT_EQ(text().find("Evil"), std::string::npos);
}

TEST_F(RegistryFile, AFileThatCannotBeReadIsNeverReplaced) {
    // A folder where the file should be: reads and writes fail, nothing is destroyed.
    ASSERT_TRUE(zplat::makeDirectory(file_));
    ASSERT_TRUE(zplat::writeFile(zplat::joinPath(file_, "inside"), "x"));
    RegKey k;
    EXPECT_FALSE(k.create(RegRoot::CurrentUser, "Software\\Blocked"));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorAccessDenied);
    EXPECT_FALSE(k.open(RegRoot::CurrentUser, "Software"));
    EXPECT_TRUE(zplat::fileExists(zplat::joinPath(file_, "inside")));
}

TEST_F(RegistryFile, DefaultsToTheUserConfigFolder) {
    zplat::unsetEnv("ZELMAR_REGISTRY");
    std::string home = zplat::joinPath(dir_, "config");
    std::string saved = zplat::getEnv("XDG_CONFIG_HOME").value_or("");
    zplat::setEnv("XDG_CONFIG_HOME", home);
    RegKey k;
    bool created = k.create(RegRoot::CurrentUser, "Software\\Where");
    if (saved.empty()) {
        zplat::unsetEnv("XDG_CONFIG_HOME");
    } else {
        zplat::setEnv("XDG_CONFIG_HOME", saved);
    }
    ASSERT_TRUE(created);
    EXPECT_TRUE(zplat::fileExists(home + "/zelmar/registry.reg"));
}

} // namespace
