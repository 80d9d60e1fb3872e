// A test program's own registry: for the whole run (as a global test
// environment) the registry file lies in a fresh temporary folder, which is
// removed at the end.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/paths.h"

class ScratchRegistry : public ::testing::Environment {
  public:
    // prefix: the temporary folder's name begins with it.
    explicit ScratchRegistry(std::string prefix) : prefix_(std::move(prefix)) {}
    void SetUp() override {
        dir_ = zplat::makeTempDirectory(prefix_);
        ASSERT_FALSE(dir_.empty());
        ASSERT_TRUE(zplat::setEnv("ZELMAR_REGISTRY", zplat::joinPath(dir_, "registry.reg")));
    }
    void TearDown() override { zplat::removeTree(dir_); }

  private:
    std::string prefix_;
    std::string dir_;
};
