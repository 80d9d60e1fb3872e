// Every test program of the logger libraries gets a simulated machine and a
// lock folder of its own, set up before any test runs: the named mutexes that
// claim loggers are machine-wide (on POSIX they live in the folder that
// ZELMAR_LOCK_DIR names), and the simulated drivers keep their devices in the
// folder that ZELMAR_SIM_DIR names, so test processes that run at once never
// see each other's claims or loggers. The processes a test starts inherit
// both. (The Windows runs share the system's named mutexes: those programs
// run one at a time.)
#include <gtest/gtest.h>

#include <string>

#include "TestLoggers.h"
#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/paths.h"

namespace {

class OwnMachine : public ::testing::Environment {
  public:
    void SetUp() override {
        dir_ = zplat::makeTempDirectory("tlxmachine");
        ASSERT_FALSE(dir_.empty());
        const std::string locks = zplat::joinPath(dir_, "locks");
        const std::string machine = zplat::joinPath(dir_, "machine");
        ASSERT_TRUE(zplat::makeDirectories(locks));
        ASSERT_TRUE(zplat::makeDirectories(machine));
        ASSERT_TRUE(
            zplat::writeFile(zplat::joinPath(machine, "hardware.txt"), tlxtest::testHardware()));
        ASSERT_TRUE(zplat::setEnv("ZELMAR_LOCK_DIR", locks));
        ASSERT_TRUE(zplat::setEnv("ZELMAR_SIM_DIR", machine));
    }
    void TearDown() override {
        zplat::unsetEnv("ZELMAR_SIM_DIR");
        zplat::unsetEnv("ZELMAR_LOCK_DIR");
        zplat::removeTree(dir_);
    }

  private:
    std::string dir_;
};

[[maybe_unused]] ::testing::Environment* const gOwnMachine =
    ::testing::AddGlobalTestEnvironment(new OwnMachine);

} // namespace
