// Every test program of the logger libraries claims loggers through named
// mutexes, which are machine-wide. On POSIX they live in the folder that
// ZELMAR_LOCK_DIR names, so each test process (and the children it starts)
// gets a folder of its own and test processes that run at once never see
// each other's claims. (The Windows runs serialise those programs instead.)
#include <gtest/gtest.h>

#include <string>

#include "zplat/env.h"
#include "zplat/files.h"

namespace {

class OwnLockFolder : public ::testing::Environment {
  public:
    void SetUp() override {
        dir_ = zplat::makeTempDirectory("tlxlocks");
        ASSERT_FALSE(dir_.empty());
        ASSERT_TRUE(zplat::setEnv("ZELMAR_LOCK_DIR", dir_));
    }
    void TearDown() override {
        zplat::unsetEnv("ZELMAR_LOCK_DIR");
        zplat::removeTree(dir_);
    }

  private:
    std::string dir_;
};

[[maybe_unused]] ::testing::Environment* const gOwnLockFolder =
    ::testing::AddGlobalTestEnvironment(new OwnLockFolder);

} // namespace
