#include <gtest/gtest.h>

#include "zplat/paths.h"

using zplat::PathParts;
using zplat::splitPath;

TEST(SplitPath, AcceptsBothSeparators) {
    struct Case {
        const char* path;
        const char* drive;
        const char* dir;
        const char* fname;
        const char* ext;
    } cases[] = {
        {"src\\prog.q", "", "src\\", "prog", ".q"},
        {"src/prog.q", "", "src/", "prog", ".q"},
        {"C:\\a/b\\prog.tar.q", "C:", "\\a/b\\", "prog.tar", ".q"},
        {"prog", "", "", "prog", ""},
        {"dir.d/noext", "", "dir.d/", "noext", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        PathParts p = splitPath(c.path);
        EXPECT_EQ(p.drive, c.drive) << c.path;
        EXPECT_EQ(p.dir, c.dir) << c.path;
        EXPECT_EQ(p.fname, c.fname) << c.path;
        EXPECT_EQ(p.ext, c.ext) << c.path;
    }
}

TEST(MakePath, CompletesSeparatorAndDot) {
    EXPECT_EQ(zplat::makePath("", "out", "prog", "qxe"), "out\\prog.qxe");
    EXPECT_EQ(zplat::makePath("C:", "out\\", "prog", ".qxe"), "C:out\\prog.qxe");
    EXPECT_EQ(zplat::makePath("", "", "prog", "qxe_temp"), "prog.qxe_temp");
}

TEST(MakePath, InvertsSplitPath) {
    for (const char* path : {"C:\\dir\\sub\\name.ext", "rel/dir/name", "name.q", "\\abs.x"}) {
        PathParts p = splitPath(path);
        EXPECT_EQ(zplat::makePath(p.drive, p.dir, p.fname, p.ext), path);
    }
}

TEST(JoinPath, AddsNativeSeparatorOnlyWhenMissing) {
    const std::string sep(1, zplat::nativeSeparator());
    struct Case {
        const char* a;
        const char* b;
        std::string joined;
    } cases[] = {
        {"dir", "file", "dir" + sep + "file"},
        {"dir/", "file", "dir/file"},
        {"dir\\", "file", "dir\\file"},
        {"", "file", "file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zplat::joinPath(c.a, c.b), c.joined) << c.a;
}

TEST(DirAndBaseName, SplitAtTheLastSeparatorOfEitherKind) {
    struct Case {
        const char* path;
        const char* dir;
        const char* base;
    } cases[] = {
        {"a/b\\c.txt", "a/b", "c.txt"}, {"C:\\x\\y", "C:\\x", "y"}, {"/top", "/", "top"},
        {"plain", "", "plain"},         {"dir/", "dir", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zplat::dirName(c.path), c.dir) << c.path;
        EXPECT_EQ(zplat::baseName(c.path), c.base) << c.path;
    }
}

TEST(NativeSeparators, ConvertBackslashesOnPosixOnly) {
#if defined(_WIN32)
    EXPECT_EQ(zplat::toNativeSeparators("a\\b/c"), "a\\b/c");
#else
    EXPECT_EQ(zplat::toNativeSeparators("a\\b/c"), "a/b/c");
#endif
}
