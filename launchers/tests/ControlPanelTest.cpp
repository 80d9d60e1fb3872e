// The applet classes and CPlApplet's dispatch of the Control Panel messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ControlPanel.h"
#include "LaunchCapture.h"
#include "RegistrySandbox.h"
#include "zplat/paths.h"
#include "zplat/ui.h"

namespace launchers {
namespace {

using test::LaunchCapture;
using test::RegistrySandbox;

// A panel that records each call with its arguments and answers with a number
// of its own per operation.
class RecordingPanel : public CControlPanel {
  public:
    std::vector<std::string> calls;

    int32_t DblClk(void* window, intptr_t item, intptr_t itemData) override {
        note("DblClk", reinterpret_cast<intptr_t>(window), item, itemData);
        return 105;
    }
    int32_t Exit() override {
        calls.push_back("Exit");
        return 107;
    }
    int32_t GetCount() override {
        calls.push_back("GetCount");
        return 102;
    }
    int32_t Init() override {
        calls.push_back("Init");
        return 101;
    }
    int32_t Inquire(intptr_t item, CplInfo* info) override {
        note("Inquire", item, reinterpret_cast<intptr_t>(info));
        return 103;
    }
    int32_t NewInquire(intptr_t item, NewCplInfo* info) override {
        note("NewInquire", item, reinterpret_cast<intptr_t>(info));
        return 108;
    }
    int32_t Select(intptr_t item, intptr_t itemData) override {
        note("Select", item, itemData);
        return 104;
    }
    int32_t Stop(intptr_t item, intptr_t itemData) override {
        note("Stop", item, itemData);
        return 106;
    }

  private:
    template <typename... A> void note(const char* name, A... args) {
        std::string s = name;
        for (intptr_t a : {static_cast<intptr_t>(args)...}) {
            s += ' ';
            s += std::to_string(a);
        }
        calls.push_back(s);
    }
};

TEST(CPlDispatch, CallsThePanelOperationOfEachMessage) {
    struct Case {
        uint32_t message;
        const char* call; // null: no call
        int32_t result;
    } cases[] = {
        {1, "Init", 101},
        {2, "GetCount", 102},
        {3, "Inquire 11 22", 103},
        {4, "Select 11 22", 104},
        {5, "DblClk 33 11 22", 105},
        {6, "Stop 11 22", 106},
        {7, "Exit", 107},
        {8, nullptr, 0}, // CPL_NEWINQUIRE: the host falls back to CPL_INQUIRE
        {0, nullptr, 1},
        {9, nullptr, 1},
        {10, nullptr, 1},
        {0x400, nullptr, 1},
        {0xFFFFFFFFu, nullptr, 1},
    };
    RecordingPanel panel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        panel.calls.clear();
        EXPECT_EQ(CPlDispatch(reinterpret_cast<void*>(33), c.message, 11, 22), c.result);
        if (c.call) {
            EXPECT_EQ(panel.calls, std::vector<std::string>{c.call});
        } else {
            EXPECT_TRUE(panel.calls.empty());
        }
    }
}

TEST(CPlDispatch, BaseClassAnswers) {
    CControlPanel panel;
    EXPECT_EQ(CPlDispatch(nullptr, kCplInit, 0, 0), 1);
    EXPECT_EQ(CPlDispatch(nullptr, kCplGetCount, 0, 0), 1);
    EXPECT_EQ(CPlDispatch(nullptr, kCplSelect, 0, 0), 1);
    EXPECT_EQ(CPlDispatch(nullptr, kCplDblClk, 0, 0), 0);
    EXPECT_EQ(CPlDispatch(nullptr, kCplStop, 0, 0), 1);
    EXPECT_EQ(CPlDispatch(nullptr, kCplExit, 0, 0), 0);

    // Inquire zeroes the three resource numbers and leaves the item data.
    CplInfo info;
    std::memset(&info, 0xAA, sizeof info);
    EXPECT_EQ(CPlDispatch(nullptr, kCplInquire, 0, reinterpret_cast<intptr_t>(&info)), 0);
    const unsigned char expected[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(std::memcmp(&info, expected, sizeof expected), 0);
}

TEST(CPlDispatch, InquireGivesTheItemsResourceNumbers) {
    CMyPanel panel;
    CplInfo info;
    std::memset(&info, 0xAA, sizeof info);
    EXPECT_EQ(CPlDispatch(nullptr, kCplInquire, 0, reinterpret_cast<intptr_t>(&info)), 0);
    const unsigned char expected[16] = {1, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&info, expected, sizeof expected), 0);
}

TEST(CPlDispatch, NewInquireLeavesTheRecordUntouched) {
    CMyPanel panel;
    NewCplInfo info;
    std::memset(&info, 0x5C, sizeof info);
    NewCplInfo before = info;
    EXPECT_EQ(CPlDispatch(nullptr, kCplNewInquire, 0, reinterpret_cast<intptr_t>(&info)), 0);
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
}

// The extended record as its 244 bytes: size, flags, help context, item data,
// icon handle, then the name (32), information (64) and help file (128) texts.
std::vector<unsigned char> newInquireBytes(const char* name, const char* info) {
    std::vector<unsigned char> b(244, 0);
    b[0] = 244;
    uint32_t icon = static_cast<uint32_t>(zplat::standardApplicationIcon());
    for (int i = 0; i < 4; ++i)
        b[16 + i] = static_cast<unsigned char>(icon >> (8 * i));
    std::memcpy(&b[20], name, std::strlen(name));
    std::memcpy(&b[52], info, std::strlen(info));
    return b;
}

std::vector<unsigned char> bytesOf(const NewCplInfo& info) {
    const auto* p = reinterpret_cast<const unsigned char*>(&info);
    return {p, p + sizeof info};
}

TEST(NewInquire, FillsTheExtendedRecord) {
    NewCplInfo info;
    {
        CControlPanel base;
        std::memset(&info, 0xAA, sizeof info);
        EXPECT_EQ(base.NewInquire(0, &info), 0);
        EXPECT_EQ(bytesOf(info), newInquireBytes("CPlApplet", "CPlApplet"));
    }
    {
        CMyPanel mine;
        std::memset(&info, 0xAA, sizeof info);
        EXPECT_EQ(mine.NewInquire(0, &info), 0);
        EXPECT_EQ(
            bytesOf(info),
            newInquireBytes("Zelmar Hardware", "Configure and troubleshoot your Zelmar hardware"));
    }
    EXPECT_NE(zplat::standardApplicationIcon(), 0u);
}

TEST(CurrentPanel, IsTheNewestPanelUntilItIsDestroyed) {
    EXPECT_EQ(CControlPanel::current(), nullptr);
    {
        CMyPanel first;
        EXPECT_EQ(CControlPanel::current(), &first);
        {
            RecordingPanel second;
            EXPECT_EQ(CControlPanel::current(), &second);
            EXPECT_EQ(CPlDispatch(nullptr, kCplInit, 0, 0), 101);
        }
        // The destroyed panel is no longer reached.
        EXPECT_EQ(CControlPanel::current(), nullptr);
        EXPECT_EQ(CPlDispatch(nullptr, kCplInit, 0, 0), 0);
    }
    // Without a panel the applet refuses to start and answers no message.
    for (uint32_t m = kCplInit; m <= kCplNewInquire; ++m)
        EXPECT_EQ(CPlDispatch(nullptr, m, 0, 0), 0) << m;
    EXPECT_EQ(CPlDispatch(nullptr, 9, 0, 0), 1);
}

TEST(MyPanel, DoubleClickStartsTheProgramOrShowsTheErrorBox) {
    RegistrySandbox registry;
    CMyPanel panel(registry.installFolderKey());
    {
        LaunchCapture capture;
        EXPECT_EQ(CPlDispatch(nullptr, kCplDblClk, 0, 0), 0);
        EXPECT_TRUE(capture.starts.empty());
        ASSERT_EQ(capture.boxes.size(), 1u);
        EXPECT_EQ(capture.boxes[0].caption, "Error");
    }
    registry.setInstallDirString(zplat::toNativeSeparators("C:\\Zelmar"));
    {
        LaunchCapture capture;
        EXPECT_EQ(CPlDispatch(nullptr, kCplDblClk, 0, 0), 0);
        ASSERT_EQ(capture.starts.size(), 1u);
        EXPECT_EQ(capture.starts[0].file, zplat::toNativeSeparators("C:\\Zelmar\\devconf.exe"));
        EXPECT_TRUE(capture.boxes.empty());
    }
}

} // namespace
} // namespace launchers
