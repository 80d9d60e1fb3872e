// A test host program in a process of its own: started with a stop file and
// its arguments, it prints a line a step and ends, printing its closing line,
// once the stop file exists. Its output is read line by line.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "zplat/files.h"
#include "zplat/process.h"

class HostProgram {
  public:
    // closing: the prefix of the line the program prints as it stops, which
    // stop() expects to end in "=0".
    HostProgram(std::string program, std::string stopFile, std::string closing)
        : program_(std::move(program)), stop_(std::move(stopFile)), closing_(std::move(closing)) {}
    ~HostProgram() {
        if (p_.isRunning()) {
            zplat::writeFile(stop_, "");
            if (p_.wait(20000) != zplat::WaitResult::Signaled)
                p_.terminate(1);
        }
    }
    HostProgram(const HostProgram&) = delete;
    HostProgram& operator=(const HostProgram&) = delete;

    bool start(const std::string& arguments) {
        zplat::ProcessOptions o;
        o.captureOutput = true;
        return p_.start(zplat::quoteArgument(program_) + " " + zplat::quoteArgument(stop_) + " " +
                            arguments,
                        o);
    }
    // Waits for a line that starts with the prefix; returns it, or "" on time-out.
    std::string line(const std::string& prefix) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            size_t nl;
            while ((nl = text_.find('\n')) != std::string::npos) {
                std::string l = text_.substr(0, nl);
                text_.erase(0, nl + 1);
                if (!l.empty() && l.back() == '\r')
                    l.pop_back();
                if (l.rfind(prefix, 0) == 0)
                    return l;
            }
            if (std::chrono::steady_clock::now() > end)
                return "";
            char buffer[512];
            size_t n = p_.readAvailable(buffer, sizeof buffer);
            if (n)
                text_.append(buffer, n);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void stop() {
        ASSERT_TRUE(zplat::writeFile(stop_, ""));
        EXPECT_EQ(line(closing_), closing_ + "0");
        EXPECT_EQ(p_.wait(20000), zplat::WaitResult::Signaled);
        zplat::removeFile(stop_);
    }

  private:
    std::string program_;
    std::string stop_;
    std::string closing_;
    zplat::Process p_;
    std::string text_;
};
