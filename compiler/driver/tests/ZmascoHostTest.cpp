// A host program's view of zmasco: loaded by name, driven through its two
// exports, messages only through the registered callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QxeReader.h"
#include "zplat/api.h"
#include "zplat/dynlib.h"
#include "zplat/files.h"
#include "zplat/paths.h"

namespace {

using Callback = void(ZK_STDCALL*)(const char*);
using ScMainFn = int32_t(ZK_STDCALL*)(int32_t, char**);
using RegisterFn = Callback(ZK_STDCALL*)(Callback);

std::string gReceived;
void ZK_STDCALL receive(const char* text) {
    gReceived += text;
}

class ZmascoHost : public ::testing::Test {
  protected:
    void SetUp() override {
        lib_ = zplat::loadLibrary("zmasco");
        ASSERT_NE(lib_, nullptr);
        scMain_ = reinterpret_cast<ScMainFn>(zplat::findSymbol(lib_, "ScMain"));
        register_ =
            reinterpret_cast<RegisterFn>(zplat::findSymbol(lib_, "register_printf_callback"));
        ASSERT_NE(scMain_, nullptr);
        ASSERT_NE(register_, nullptr);
        cwd_ = zplat::currentDirectory();
        dir_ = zplat::makeTempDirectory("zmasco_");
        ASSERT_TRUE(zplat::setCurrentDirectory(dir_));
        ASSERT_TRUE(zplat::writeFile("p.q", "on start {\n}\n"));
        gReceived.clear();
    }
    void TearDown() override {
        if (register_)
            register_(nullptr);
        zplat::setCurrentDirectory(cwd_);
        zplat::removeTree(dir_);
        if (lib_)
            zplat::freeLibrary(lib_);
    }
    // One ScMain call; returns its result and what reached standard output.
    int call(std::vector<std::string> args, std::string& out) {
        args.insert(args.begin(), "host");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        ::testing::internal::CaptureStdout();
        int rc = scMain_(static_cast<int32_t>(argv.size()), argv.data());
        out = ::testing::internal::GetCapturedStdout();
        return rc;
    }
    void* lib_ = nullptr;
    ScMainFn scMain_ = nullptr;
    RegisterFn register_ = nullptr;
    std::string cwd_, dir_;
};

TEST_F(ZmascoHost, ExportsOnlyItsTwoFunctions) {
    for (const char* internal : {"ScRunCommandLine", "_Z16ScRunCommandLineiPKPKc",
                                 "callback_printf", "ScWriteContainer"}) {
        EXPECT_EQ(zplat::findSymbol(lib_, internal), nullptr) << internal;
    }
}

#if defined(_WIN32)
// Besides being the entry point that Windows calls at load and unload, DllMain
// is exported by name; it does nothing and succeeds for every reason.
TEST_F(ZmascoHost, DllMainSucceedsForEveryReason) {
    using DllMainFn = int(ZK_STDCALL*)(void*, unsigned long, void*);
    auto dllMain = reinterpret_cast<DllMainFn>(zplat::findSymbol(lib_, "DllMain"));
    ASSERT_NE(dllMain, nullptr);
    // DLL_PROCESS_DETACH, DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH
    for (unsigned long reason : {0ul, 1ul, 2ul, 3ul}) {
        EXPECT_EQ(dllMain(lib_, reason, nullptr), 1) << reason;
    }
}
#endif

TEST_F(ZmascoHost, MessagesOnlyThroughTheCallback) {
    std::string out;
    EXPECT_EQ(call({"-x"}, out), 2);
    EXPECT_EQ(call({"-v", "p.q"}, out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(gReceived, "");
    EXPECT_TRUE(zplat::fileExists("p.qxe"));

    EXPECT_EQ(register_(&receive), &receive);
    EXPECT_EQ(call({"-x"}, out), 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(gReceived, "Error: '-x' is not a valid switch or filename.\n");

    EXPECT_EQ(register_(nullptr), nullptr);
    gReceived.clear();
    EXPECT_EQ(call({"-x"}, out), 2);
    EXPECT_EQ(gReceived, "");
}

TEST_F(ZmascoHost, OptionsOfOneCallDoNotReachTheNext) {
    ASSERT_TRUE(zplat::writeFile("b.h", "variables {\n  int y;\n}\n"));
    ASSERT_TRUE(zplat::writeFile("a.q", "#include \"b.h\"\non start {\n}\n"));
    register_(&receive);
    std::string out;
    EXPECT_EQ(call({"-g", "-devlines", "-addsrc", "-comment=first", "-v", "a.q"}, out), 0);
    // -g reports each change of source file.
    EXPECT_NE(gReceived.find("2: \"b.h\"\n"), std::string::npos) << gReceived;
    EXPECT_TRUE(gReceived.ends_with("Compilation succeeded\n")) << gReceived;

    gReceived.clear();
    EXPECT_EQ(call({"a.q"}, out), 0);
    // No file-change report, no traces, no progress lines: only the result.
    EXPECT_EQ(gReceived, "Compilation succeeded\n");
    EXPECT_EQ(out, "");
    qxe::Container c;
    ASSERT_TRUE(qxe::readContainer("a.qxe", c)) << c.error;
    EXPECT_EQ(qxe::findBlock(c, 4), nullptr);
    EXPECT_EQ(qxe::findBlock(c, 2)->size, 20u);
}

} // namespace
