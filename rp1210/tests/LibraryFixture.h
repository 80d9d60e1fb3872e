// A library object in the test process over the test channel library, with
// its own INI file and names for its cross-process objects; a second one
// stands for another process that loaded the library.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FakeChannelLibrary.h"
#include "Library.h"
#include "zplat/files.h"
#include "zplat/paths.h"
#include "zplat/process.h"

namespace rptest {

using Bytes = std::vector<uint8_t>;

inline const char* kTestIni = "[VendorInformation]\n"
                              "Name=Zelmar\n"
                              "MessageString=ZelmarRP1210Msg\n"
                              "ErrorString=ZelmarRP1210Err\n"
                              "TimestampWeight=1000\n"
                              "Devices=1,2,3\n"
                              "Protocols=1,2\n"
                              "[ProtocolInformation1]\n"
                              "ProtocolString=CAN\n"
                              "Devices=1,2,3\n"
                              "[ProtocolInformation2]\n"
                              "ProtocolString=J1939\n"
                              "Devices=1,2\n"
                              "[DeviceInformation1]\n"
                              "DeviceName=Virtual channel 0\n"
                              "DeviceParams=Chan=0\n"
                              "[DeviceInformation2]\n"
                              "DeviceName=Virtual channel 1\n"
                              "DeviceParams=Chan=1\n"
                              "[DeviceInformation3]\n"
                              "DeviceName=Virtual, not there\n"
                              "DeviceParams=Chan=3\n";

// Waits for a condition that another thread brings about.
inline bool eventually(const std::function<bool()>& done, int timeoutMs = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class LibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int serial = 0;
        std::string tag =
            " test " + std::to_string(zplat::currentProcessId()) + "." + std::to_string(++serial);
        names_.lock = std::string(rp::kLockName) + tag;
        names_.section = std::string(rp::kSectionName) + tag;
        cwd_ = zplat::currentDirectory();
        dir_ = zplat::makeTempDirectory("rplib_");
        ASSERT_TRUE(zplat::setCurrentDirectory(dir_));
        ASSERT_TRUE(zplat::writeFile("zelmar_ZM121032.ini", ini()));
        can_.channels = {ChannelInfo{1, 0, 0}, ChannelInfo{1, 1, 0}};
        library_ = load(can_);
        ASSERT_NE(library_, nullptr);
    }
    void TearDown() override {
        other_.reset();
        library_.reset();
        zplat::setCurrentDirectory(cwd_);
        zplat::removeTree(dir_);
    }
    virtual std::string ini() { return kTestIni; }

    std::unique_ptr<rp::Library> load(FakeChannelLibrary& can) {
        auto l = std::make_unique<rp::Library>(can, names_);
        l->entryPoint(nullptr, 1, nullptr);
        if (!l->processAttach())
            return nullptr;
        return l;
    }
    // A second process with the library loaded, on a bus of its own.
    rp::Library& other() {
        if (!other_) {
            otherCan_.channels = can_.channels;
            other_ = load(otherCan_);
        }
        return *other_;
    }

    int16_t connect(rp::Library& l, int16_t device, const char* protocol,
                    zplat::WindowHandle window = nullptr, int32_t rxSize = 0) {
        return l.RP1210_ClientConnect(window, device, protocol, 0, rxSize, 0);
    }
    int16_t send(int16_t client, Bytes m, int16_t notify = 0, int16_t block = 0) {
        return library_->RP1210_SendMessage(client, reinterpret_cast<char*>(m.data()),
                                            static_cast<int16_t>(m.size()), notify, block);
    }
    int16_t command(int16_t number, int16_t client, Bytes args) {
        return library_->RP1210_SendCommand(
            number, client, args.empty() ? nullptr : reinterpret_cast<char*>(args.data()),
            static_cast<int16_t>(args.size()));
    }
    // A blocking read; the connection's blocking time-out applies.
    Bytes read(int16_t client, int16_t* result = nullptr, int16_t block = 1) {
        Bytes out(2048);
        int16_t n =
            library_->RP1210_ReadMessage(client, reinterpret_cast<char*>(out.data()), 2048, block);
        if (result)
            *result = n;
        out.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return out;
    }
    // Ten seconds for blocking calls.
    void generousTimeout(int16_t client) { EXPECT_EQ(command(215, client, {100, 100}), 0); }

    FakeChannelLibrary can_;
    FakeChannelLibrary otherCan_;
    rp::LibraryNames names_;
    std::unique_ptr<rp::Library> library_;
    std::unique_ptr<rp::Library> other_;
    std::string cwd_;
    std::string dir_;
};

inline Bytes can11(uint16_t id, const Bytes& data = {}) {
    Bytes m(3 + data.size());
    m[0] = 0;
    m[1] = static_cast<uint8_t>(id >> 8);
    m[2] = static_cast<uint8_t>(id);
    std::copy(data.begin(), data.end(), m.begin() + 3);
    return m;
}

} // namespace rptest
