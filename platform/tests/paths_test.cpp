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
