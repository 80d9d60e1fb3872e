#include <gtest/gtest.h>

#include <string>

#include "zplat/dynlib.h"
#include "zplat/files.h"
#include "zplat/lasterror.h"
#include "zplat/paths.h"

namespace {

using AnswerFn = int (*)();

int callAnswer(void* library) {
    void* sym = zplat::findSymbol(library, "zplat_testlib_answer");
    if (!sym)
        return -1;
    return reinterpret_cast<AnswerFn>(sym)();
}

// Folder names as the system reports them may differ in case and separators on Windows.
std::string canonical(std::string path) {
#if defined(_WIN32)
    for (char& c : path) {
        if (c == '/')
            c = '\\';
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
#endif
    return path;
}

TEST(DynLib, FileNamesFollowThePlatform) {
#if defined(_WIN32)
    EXPECT_EQ(zplat::libraryFileName("zmasco"), "zmasco.dll");
#else
    EXPECT_EQ(zplat::libraryFileName("zmasco"), "libzmasco.so");
#endif
}

TEST(DynLib, LoadsByNameBesideTheProgram) {
    void* lib = zplat::loadLibrary("zplat_testlib");
    ASSERT_NE(lib, nullptr) << "last error " << zplat::getLastError();
    EXPECT_EQ(callAnswer(lib), 42);
    void* sym = zplat::findSymbol(lib, "zplat_testlib_answer");
    EXPECT_EQ(canonical(zplat::moduleDirectory(sym)), canonical(zplat::programDirectory()));
    EXPECT_TRUE(zplat::freeLibrary(lib));
}

TEST(DynLib, LoadsByPathAndFindsItsOwnFolder) {
    std::string dir = zplat::makeTempDirectory("zplat_dyn_");
    ASSERT_FALSE(dir.empty());
    std::string image;
    ASSERT_TRUE(zplat::readFile(
        zplat::joinPath(zplat::programDirectory(), zplat::libraryFileName("zplat_testlib")),
        image));
    std::string copy = zplat::joinPath(dir, zplat::libraryFileName("zplat_copy"));
    ASSERT_TRUE(zplat::writeFile(copy, image));

    // Either separator works in a path.
    std::string forward = copy;
    for (char& c : forward) {
        if (c == '\\')
            c = '/';
    }
    void* lib = zplat::loadLibrary(forward);
    ASSERT_NE(lib, nullptr) << "last error " << zplat::getLastError();
    EXPECT_EQ(callAnswer(lib), 42);
    EXPECT_EQ(canonical(zplat::moduleDirectory(zplat::findSymbol(lib, "zplat_testlib_answer"))),
              canonical(dir));
    EXPECT_TRUE(zplat::freeLibrary(lib));
    zplat::removeTree(dir);
}

TEST(DynLib, MissingLibraryAndSymbolSetWindowsErrors) {
    EXPECT_EQ(zplat::loadLibrary("zplat_no_such_library"), nullptr);
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorModNotFound);

    void* lib = zplat::loadLibrary("zplat_testlib");
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(zplat::findSymbol(lib, "zplat_no_such_symbol"), nullptr);
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorProcNotFound);
    zplat::freeLibrary(lib);

    EXPECT_EQ(zplat::findSymbol(nullptr, "zplat_testlib_answer"), nullptr);
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorInvalidHandle);
}

} // namespace
