// The board's initialisation on the simulated machine: which channels make
// the board, how they are numbered, the transceiver probe and the registry
// switch, on both roads; and what the bit-timing, acceptance and output
// functions ask of the driver.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CpcTestSupport.h"
#include "canio/Canio.h"
#include "cpcglue/CanpcBoard.h"
#include "zplat/cformat.h"
#include "zplat/registry.h"
#include "zplat/trace.h"

namespace {

using cpcglue::CanpcBoard;
using cpctest::codeText;
using cpctest::CpcSimTest;
using cpctest::wordAt;

int gAnchor;

// Two cards of the zcany driver, as a test describes them.
std::string twoCards(uint32_t hwType0, uint32_t hwType1, uint32_t transceiver0a = 0) {
    std::string text = "[machine]\nlegacy_device = yes\n";
    for (uint32_t card = 0; card < 2; ++card) {
        text += zplat::cformat("[device zcany%u]\ndriver = zcany\ncard = %u\nproduct = Card %u\n"
                               "hw_type = %u\nchannels = 2\nchannel.a.bus = 0\n"
                               "channel.b.bus = 1\nserial = %u\n",
                               card, card, card, card ? hwType1 : hwType0, 500 + card);
        if (card == 0 && transceiver0a)
            text += zplat::cformat("channel.a.transceiver = %u\n", transceiver0a);
    }
    return text;
}

class Board : public CpcSimTest {
  protected:
    void SetUp() override {
        CpcSimTest::SetUp();
        zplat::setDebugOutputSink([this](const char* line) { trace_.push_back(line); });
        layer_ = std::make_unique<cpcglue::CpcVcanLayer>();
        front_ = std::make_unique<cpcglue::CpcNcdFront>(*layer_, &gAnchor);
        board_ = std::make_unique<CanpcBoard>(*layer_, *front_);
    }
    void TearDown() override {
        board_->closeBoard();
        zplat::setDebugOutputSink(nullptr);
        CpcSimTest::TearDown();
    }
    bool traced(const std::string& line) const {
        for (const std::string& t : trace_)
            if (t == line)
                return true;
        return false;
    }

    std::vector<std::string> trace_;
    std::unique_ptr<cpcglue::CpcVcanLayer> layer_;
    std::unique_ptr<cpcglue::CpcNcdFront> front_;
    std::unique_ptr<CanpcBoard> board_;
};

TEST_F(Board, TakesTheFirstTwoChannelsAndNumbersEveryCountedOne) {
    ASSERT_EQ(board_->resetBoard(), 0);
    EXPECT_TRUE(board_->initialised());
    EXPECT_EQ(board_->channelMask(1), 0x1u); // zcanf0a
    EXPECT_EQ(board_->channelMask(2), 0x2u); // zcanf0b
    EXPECT_EQ(board_->initMask(), 0x3u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(board_->canNumber(i), static_cast<uint32_t>(i + 1)) << i;
    EXPECT_EQ(board_->canNumber(6), 0u);
    uint32_t serial = 0;
    EXPECT_EQ(board_->getSerialNumber(&serial), 0);
    EXPECT_EQ(serial, 20417u);
    EXPECT_TRUE(traced("Chan1 -> 0, chanIdx=0, mask=0x01\n"));
    EXPECT_TRUE(traced("Chan2 -> 1, chanIdx=1, mask=0x02\n"));
    EXPECT_TRUE(traced("Ch 2 EAN 00001012 00059321 ttype=0 tstate=0x0020\n"));
    // Initialised once: a second call asks the driver nothing.
    markLog();
    EXPECT_EQ(board_->resetBoard(), 0);
    EXPECT_TRUE(loggedSinceMark().empty());
}

TEST_F(Board, HardwareTypes0And1And44MakeNoBoard) {
    useHardware(twoCards(44, 1));
    EXPECT_EQ(board_->resetBoard(), -1);
    EXPECT_FALSE(board_->initialised());

    useHardware(twoCards(44, 40));
    canio::canio_reset_state();
    ASSERT_EQ(board_->resetBoard(), 0);
    EXPECT_EQ(board_->channelMask(1), 0x4u); // zcany1a, channel index 2
    EXPECT_EQ(board_->channelMask(2), 0x8u);
    EXPECT_EQ(board_->canNumber(0), 0u);
    EXPECT_EQ(board_->canNumber(2), 1u);
    EXPECT_EQ(board_->canNumber(3), 2u);
    EXPECT_TRUE(traced("Chan1 -> 2, chanIdx=2, mask=0x04\n"));
}

TEST_F(Board, Transceiver19IsLeftOutUnlessTheRegistrySwitchCountsIt) {
    useHardware(twoCards(40, 40, 19));
    cpctest::writeDriverList({{"zcany", 2}});
    canio::canio_reset_state();
    ASSERT_EQ(board_->resetBoard(), 0);
    EXPECT_TRUE(traced("Ch 0 EAN 00000000 00000000 ttype=19 tstate=0x0020\n"));
    EXPECT_EQ(board_->canNumber(0), 0u);
    EXPECT_EQ(board_->canNumber(1), 1u);
    EXPECT_EQ(board_->channelMask(1), 0x2u);
    EXPECT_EQ(board_->channelMask(2), 0x4u);
    board_->closeBoard();

    // Counted but not used: the first channel has no mask.
    cpctest::setEnumMode(1);
    ASSERT_EQ(board_->resetBoard(), 0);
    EXPECT_EQ(board_->canNumber(0), 1u);
    EXPECT_EQ(board_->canNumber(1), 2u);
    EXPECT_EQ(board_->channelMask(1), 0u);
    EXPECT_EQ(board_->channelMask(2), 0x2u);
    EXPECT_EQ(board_->initMask(), 0x2u);
    board_->closeBoard();

    // Only a 4-byte REG_DWORD counts.
    zplat::RegKey key;
    ASSERT_TRUE(key.open(zplat::RegRoot::LocalMachine, cpcglue::kEnumModeKey, true));
    ASSERT_TRUE(key.writeString(cpcglue::kEnumModeValue, "1"));
    ASSERT_EQ(board_->resetBoard(), 0);
    EXPECT_EQ(board_->canNumber(0), 0u);
}

TEST_F(Board, OnTheLegacyRoadTheDriversListMakesTheBoard) {
    useHardware(cpctest::hardware(true));
    cpctest::writeDriverList({});
    ASSERT_EQ(board_->resetBoard(), 0);
    EXPECT_FALSE(layer_->deviceIoPath());
    EXPECT_EQ(board_->channelMask(1), 0x1u); // zcany0a
    EXPECT_EQ(board_->channelMask(2), 0x2u); // zcany0b
    EXPECT_EQ(board_->canNumber(3), 4u);
    EXPECT_EQ(board_->canNumber(6), 0u); // virtual0: hardware type 1
    uint32_t serial = 0;
    board_->getSerialNumber(&serial);
    EXPECT_EQ(serial, 10234u);
}

TEST_F(Board, BitTimingAcceptanceAndOutputAsTheDriverGetsThem) {
    useHardware(cpctest::hardware(true));
    cpctest::writeDriverList({});
    ASSERT_EQ(board_->resetBoard(), 0);
    ASSERT_EQ(board_->resetChip(), 0);
    EXPECT_EQ(board_->grantedMask(), 0x3u);

    markLog();
    EXPECT_EQ(board_->initializeChip(1, 17, 1, 13, 2, 1), 0); // presc 17 is fine...
    EXPECT_EQ(board_->initializeChip(1, 1, 1, 17, 2, 1), -1); // ...tseg1 17 is not
    EXPECT_EQ(board_->initializeChip(2, 33, 1, 13, 2, 1), -1);
    EXPECT_EQ(board_->initializeChip(2, 1, 5, 13, 2, 1), -1);
    EXPECT_EQ(board_->initializeChip(2, 1, 1, 13, 0, 1), -1);
    std::vector<std::string> codes = codesSinceMark();
    ASSERT_EQ(codes.size(), 1u); // only the first reached the driver
    markLog();
    EXPECT_EQ(board_->initializeChip(2, 3, 1, 4, 3, 1), 0);
    std::string in = lastInput(cpcglue::kLegacySetChipParams);
    EXPECT_EQ(wordAt(in, 4), 0x2u);
    EXPECT_EQ(wordAt(in, 8), 333333u);
    EXPECT_EQ(in.substr(12), std::string("\x01\x04\x03\x01", 4));
    EXPECT_EQ(board_->initializeChip(1, 1, 1, 13, 2, 1), 0); // 500 kbit/s
    EXPECT_EQ(wordAt(lastInput(cpcglue::kLegacySetChipParams), 8), 500000u);

    markLog();
    EXPECT_EQ(board_->setAcceptance(2, 0x100, 0x700, 0x1000, 0x1F000), 0);
    std::vector<zsim::RequestRecord> log = loggedSinceMark();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(wordAt(log[0].in, 8), 0x100u);
    EXPECT_EQ(wordAt(log[0].in, 12), 0x700u);
    EXPECT_EQ(wordAt(log[1].in, 8), 0x80001000u);
    EXPECT_EQ(wordAt(log[1].in, 12), 0x8001F000u);

    struct Output {
        uint8_t value;
        int mode; // -1: no request
    } outputs[] = {{3, 0}, {0x60, 1}, {0xFF, 1}, {1, -1}, {0, -1}};
    for (const Output& o : outputs) {
        markLog();
        EXPECT_EQ(board_->setOutputControl(1, o.value), o.mode < 0 ? -4 : 0) << int(o.value);
        if (o.mode < 0) {
            EXPECT_TRUE(loggedSinceMark().empty());
        } else {
            EXPECT_EQ(lastInput(cpcglue::kLegacySetOutput)[8], o.mode);
        }
    }
}

} // namespace
