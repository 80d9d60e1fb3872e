// An open file-set context per test and the trace lines it wrote.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TlxApi.h"
#include "VolumeBuilder.h"
#include "zplat/trace.h"

namespace tlxtest {

class FileSetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        zplat::setDebugOutputSink([this](const char* line) { trace_.push_back(line); });
        int32_t status = 1;
        handle_ = tlxOpen(&status, 0, 0, tlx_DISK5);
        ASSERT_EQ(status, 0);
        ASSERT_NE(handle_, nullptr);
    }
    void TearDown() override {
        if (handle_) {
            tlxCloseDisk(handle_);
            EXPECT_EQ(tlxClose(handle_), 0);
        }
        zplat::setDebugOutputSink(nullptr);
    }
    uint32_t open(const VolumeBuilder& volume) {
        uint32_t version = 0;
        EXPECT_EQ(tlxOpenDiskFile(handle_, volume.path().c_str(), &version), 0);
        return version;
    }
    // The library reads ahead: after a test changed the files, open them again.
    void reopen() {
        uint32_t version = 0;
        EXPECT_EQ(tlxReopenDisk(handle_, &version), 0);
    }
    bool traced(const std::string& text) const {
        for (const auto& line : trace_) {
            if (line == text)
                return true;
        }
        return false;
    }
    TlxHandle handle_ = nullptr;
    std::vector<std::string> trace_;
};

} // namespace tlxtest
