// The API functions in the test process: checks, results, CAN traffic,
// commands, notifications and connections of two processes on one channel.
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>

#include "LibraryFixture.h"
#include "zplat/window.h"

using namespace rptest;
using rp::Library;

namespace {

class ApiTest : public LibraryTest {};

TEST_F(ApiTest, ErrorTextsFillEightyBytes) {
    char text[100];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(Library::RP1210_GetErrorMsg(203, text), 154);
    EXPECT_EQ(text[0], 'x');
    EXPECT_EQ(Library::RP1210_GetErrorMsg(441, text), 0);
    EXPECT_STREQ(text, "A data link conflict has been detected.");
    for (int i = 39; i < 80; ++i)
        ASSERT_EQ(text[i], '\0') << i;
    EXPECT_EQ(text[80], 'x');
    const int16_t codes[] = {128, 162, 202, 208, 220, 230, 458};
    for (int16_t code : codes) {
        EXPECT_EQ(Library::RP1210_GetErrorMsg(code, text), 0) << code;
        EXPECT_GT(std::strlen(text), 10u) << code;
    }
    for (int16_t code : {0, 127, 163, 201, 203, 209, 213, 221, 229, 440, 459})
        EXPECT_EQ(Library::RP1210_GetErrorMsg(code, text), 154) << code;
}

TEST_F(ApiTest, VersionStrings) {
    char a[20], b[20], c[20], d[20];
    library_->RP1210_ReadVersion(a, b, c, d);
    EXPECT_STREQ(a, "5");
    EXPECT_STREQ(b, "4");
    EXPECT_STREQ(c, "3");
    EXPECT_STREQ(d, "0");
    int16_t client = connect(*library_, 1, "CAN");
    ASSERT_EQ(client, 0);
    EXPECT_EQ(library_->RP1210_ReadDetailedVersion(client, a, b, c), 0);
    EXPECT_STREQ(a, "3.0             ");
    EXPECT_STREQ(b, "5.41 (BETA)     ");
    EXPECT_STREQ(c, "4.3.2.1         ");
    EXPECT_EQ(library_->RP1210_ReadDetailedVersion(5, a, b, c), 129);
    can_.fail("canGetChannelData:9", -3);
    EXPECT_EQ(library_->RP1210_ReadDetailedVersion(client, a, b, c), 142);
}

TEST_F(ApiTest, ConnectRefusals) {
    EXPECT_EQ(connect(*library_, 9, "CAN"), 134);
    EXPECT_EQ(connect(*library_, -1, "CAN"), 134);
    EXPECT_EQ(connect(*library_, 3, "CAN"), 142);
    EXPECT_EQ(connect(*library_, 1, "J1708"), 136);
    EXPECT_EQ(connect(*library_, 1, "CAN:Baud=300"), 136);
    EXPECT_EQ(connect(*library_, 1, nullptr), 136);
    zplat::MessageWindow w;
    ASSERT_TRUE(w.create());
    EXPECT_EQ(connect(*library_, 1, "CAN", w.handle()), 0);
    EXPECT_EQ(connect(*library_, 1, "J1939"), 130);           // the same channel
    EXPECT_EQ(connect(*library_, 2, "CAN", w.handle()), 130); // the same window
    EXPECT_EQ(connect(*library_, 2, "CAN"), 1);
    EXPECT_EQ(library_->shared()->clients[1].channel, 1);
    EXPECT_EQ(library_->shared()->channels[0].userCount, 1);
}

TEST_F(ApiTest, ChecksBeforeTheClient) {
    char m[3] = {0, 1, 2};
    EXPECT_EQ(library_->RP1210_SendMessage(31, m, 3, 1, 1), 155);
    EXPECT_EQ(library_->RP1210_SendMessage(31, m, 3, 0, 0), 129);
    EXPECT_EQ(library_->RP1210_ReadMessage(31, m, 3, 0), -129);
    EXPECT_EQ(library_->RP1210_ClientDisconnect(-1), 129);
    EXPECT_EQ(library_->RP1210_SendCommand(3, 40, nullptr, 0), 129);
    int16_t client = connect(*library_, 1, "CAN");
    ASSERT_EQ(client, 0);
    EXPECT_EQ(send(client, can11(0x123), 1, 0), 158); // notify without a window
    EXPECT_EQ(send(client, {0, 1}), 141);
    EXPECT_EQ(send(client, can11(0x123, Bytes(9, 0))), 141);
    EXPECT_EQ(send(client, {1, 0, 0, 0}), 141);
    EXPECT_EQ(send(client, {2, 0, 0, 0, 0}), 141);
    EXPECT_EQ(library_->RP1210_SendMessage(client, nullptr, 5, 0, 0), 141);
    EXPECT_EQ(library_->RP1210_ClientDisconnect(client), 0);
    EXPECT_EQ(library_->RP1210_ClientDisconnect(client), 129);
    EXPECT_FALSE(can_.anyOpen());
}

TEST_F(ApiTest, CanFramesFlowAfterTheFiltersOpen) {
    int16_t client = connect(*library_, 1, "CAN:Baud=500");
    ASSERT_EQ(client, 0);
    int32_t h = can_.handleOf(0);
    EXPECT_EQ(can_.at(h).btr0, 1);
    EXPECT_EQ(can_.at(h).btr1, 0x14);
    EXPECT_TRUE(can_.at(h).busOn);
    generousTimeout(client);
    // A new connection discards everything until command 3, 4 or 5. The echo
    // of a message sent after the frame comes back behind it.
    ASSERT_EQ(command(16, client, {1}), 0);
    can_.inject(0, Frame{0x100, {1}, rp::kMsgStandard, 7});
    ASSERT_EQ(send(client, can11(0x0AA)), 0);
    Bytes echo = read(client);
    ASSERT_EQ(echo.size(), 8u);
    EXPECT_EQ(echo[4], 1);
    ASSERT_EQ(command(16, client, {0}), 0);
    ASSERT_EQ(command(3, client, {}), 0);
    can_.inject(0, Frame{0x18FECA01, {1, 2, 3}, rp::kMsgExtended, 0x01020304});
    EXPECT_EQ(read(client), (Bytes{1, 2, 3, 4, 1, 0x18, 0xFE, 0xCA, 0x01, 1, 2, 3}));
    can_.clearWritten(h);
    int16_t n = 5;
    EXPECT_EQ(read(client, &n, 0), Bytes{});
    EXPECT_EQ(n, 0);

    ASSERT_EQ(send(client, can11(0x321, {9, 8})), 0);
    ASSERT_EQ(send(client, {1, 0x0C, 0xFE, 0xCA, 0x02}), 0);
    ASSERT_TRUE(eventually([&] { return can_.written(h).size() == 2; }));
    auto w = can_.written(h);
    EXPECT_EQ(w[0].id, 0x321u);
    EXPECT_EQ(w[0].flags, rp::kMsgStandard);
    EXPECT_EQ(w[0].data, (Bytes{9, 8}));
    EXPECT_EQ(w[1].id, 0x0CFECA02u);
    EXPECT_EQ(w[1].flags, rp::kMsgExtended);
}

TEST_F(ApiTest, ATooSmallBufferKeepsTheMessage) {
    int16_t client = connect(*library_, 1, "CAN");
    generousTimeout(client);
    ASSERT_EQ(command(3, client, {}), 0);
    can_.inject(0, Frame{0x7FF, {5}, rp::kMsgStandard, 1});
    char small[4];
    ASSERT_TRUE(
        eventually([&] { return library_->RP1210_ReadMessage(client, small, 4, 0) == -141; }));
    EXPECT_EQ(read(client), (Bytes{0, 0, 0, 1, 0, 0x07, 0xFF, 5}));
}

TEST_F(ApiTest, FilterCommandsTakeRecordsOfTheConnectionsKind) {
    int16_t client = connect(*library_, 1, "CAN");
    generousTimeout(client);
    EXPECT_EQ(command(5, client, Bytes(7, 0)), 144);
    EXPECT_EQ(command(4, client, {0, 0, 0, 0x07, 0xFF, 0, 0, 0x01, 0x23}), 0);
    EXPECT_EQ(command(4, client, {0, 0, 0, 0x07, 0xFF, 0, 0, 0x08, 0x00}), 144);
    can_.inject(0, Frame{0x124, {1}, rp::kMsgStandard, 1});
    can_.inject(0, Frame{0x123, {2}, rp::kMsgExtended, 2});
    can_.inject(0, Frame{0x123, {3}, rp::kMsgStandard, 3});
    EXPECT_EQ(read(client), (Bytes{0, 0, 0, 3, 0, 0x01, 0x23, 3}));
    // Discarding matching frames instead empties the list.
    EXPECT_EQ(command(26, client, {1}), 0);
    EXPECT_EQ(command(26, client, {2}), 144);
    can_.inject(0, Frame{0x555, {4}, rp::kMsgStandard, 4});
    EXPECT_EQ(read(client), (Bytes{0, 0, 0, 4, 0, 0x05, 0x55, 4}));
}

TEST_F(ApiTest, EchoBringsSentMessagesBackPastTheFilters) {
    int16_t client = connect(*library_, 1, "CAN");
    generousTimeout(client);
    EXPECT_EQ(command(16, client, {2}), 144);
    EXPECT_EQ(command(16, client, {1, 1}), 144);
    ASSERT_EQ(command(16, client, {1}), 0);
    ASSERT_EQ(send(client, can11(0x42, {7})), 0);
    can_.inject(0, Frame{0x43, {8}, rp::kMsgStandard, 99}); // discarded by the filters
    Bytes echo = read(client);
    ASSERT_EQ(echo.size(), 9u);
    EXPECT_EQ(echo[4], 1); // the echo byte
    EXPECT_EQ(Bytes(echo.begin() + 5, echo.end()), (Bytes{0, 0x00, 0x42, 7}));
}

TEST_F(ApiTest, EchoModeChangesClearTheBuffersOnlyOnAChange) {
    int16_t client = connect(*library_, 1, "CAN");
    generousTimeout(client);
    ASSERT_EQ(command(3, client, {}), 0);
    can_.inject(0, Frame{0x100, {1}, rp::kMsgStandard, 1});
    ASSERT_TRUE(eventually(
        [&] { return !library_->channelRecord(0).rxBuffer->isEmpty(kSelectCommitBoth); }));
    EXPECT_EQ(command(16, client, {0}), 0); // echo is off already
    int16_t n = 0;
    EXPECT_EQ(read(client, &n, 0).size(), 7u + 1u);
    can_.inject(0, Frame{0x101, {2}, rp::kMsgStandard, 2});
    ASSERT_TRUE(eventually(
        [&] { return !library_->channelRecord(0).rxBuffer->isEmpty(kSelectCommitBoth); }));
    EXPECT_EQ(command(16, client, {1}), 0);
    read(client, &n, 0);
    EXPECT_EQ(n, 0);
}

TEST_F(ApiTest, NotifiedAndBlockingSendsFollowTheAcknowledgements) {
    zplat::MessageWindow w;
    ASSERT_TRUE(w.create());
    int16_t client = connect(*library_, 1, "CAN", w.handle());
    ASSERT_EQ(client, 0);
    generousTimeout(client);
    int32_t h = can_.handleOf(0);
    uint32_t errMessage = library_->shared()->errNotifyId;
    ASSERT_NE(errMessage, 0u);

    EXPECT_EQ(send(client, can11(0x10), 1, 0), 1);
    zplat::WindowMessage m;
    ASSERT_TRUE(w.next(&m, 10000));
    EXPECT_EQ(m.message, errMessage);
    EXPECT_EQ(m.wParam, 145u);
    EXPECT_EQ(m.lParam, 1);
    EXPECT_EQ(send(client, can11(0x11), 0, 1), 0);

    // An older notified message that is never acknowledged is reported as not
    // transmitted when a younger one's acknowledgement passes it.
    can_.holdAcks = true;
    can_.clearWritten(h);
    EXPECT_EQ(send(client, can11(0x20), 1, 0), 3);
    auto blocking = std::async(std::launch::async, [&] { return send(client, can11(0x21), 0, 1); });
    ASSERT_TRUE(eventually([&] { return can_.written(h).size() == 2; }));
    can_.acknowledge(h, 1);
    EXPECT_EQ(blocking.get(), 0);
    ASSERT_TRUE(w.next(&m, 10000));
    EXPECT_EQ(m.wParam, 145u);
    EXPECT_EQ(m.lParam, 3 + 128);
}

TEST_F(ApiTest, BlockingCallsEndByTimeOutOrClose) {
    int16_t client = connect(*library_, 1, "CAN");
    EXPECT_EQ(command(215, client, {10}), 144);
    EXPECT_EQ(command(215, client, {10, 1}), 0);
    int16_t n = 0;
    read(client, &n);
    EXPECT_EQ(n, -213);
    can_.holdAcks = true;
    EXPECT_EQ(send(client, can11(0x1), 0, 1), 213);
    char status[18];
    EXPECT_EQ(library_->RP1210_GetHardwareStatus(client, status, 18, 0), 0);
    EXPECT_EQ(library_->RP1210_GetHardwareStatus(client, status, 18, 1), 213);

    // No time-out: the read waits until the connection closes.
    EXPECT_EQ(command(215, client, {0, 50}), 0);
    auto waiting = std::async(std::launch::async, [&] {
        int16_t r = 0;
        read(client, &r);
        return r;
    });
    ASSERT_TRUE(eventually([&] { return library_->channelRecord(0).busyCount.load() == 1; }));
    EXPECT_EQ(library_->RP1210_ClientDisconnect(client), 0);
    EXPECT_EQ(waiting.get(), -148);
}

TEST_F(ApiTest, HardwareStatusCopiesTheChannelBytes) {
    int16_t client = connect(*library_, 1, "CAN");
    char status[20];
    std::memset(status, 'x', sizeof status);
    EXPECT_EQ(library_->RP1210_GetHardwareStatus(client, status, 4, 0), 0);
    EXPECT_EQ(status[0], 3);
    EXPECT_EQ(status[1], 1);
    EXPECT_EQ(status[4], 'x');
    EXPECT_EQ(library_->RP1210_GetHardwareStatus(client, status, 20, 0), 0);
    EXPECT_EQ(status[6], 1); // on the bus, no traffic, not bus off
    EXPECT_EQ(status[7], 1);
    EXPECT_EQ(status[18], 'x');
    EXPECT_EQ(library_->RP1210_GetHardwareStatus(client, status, -3, 0), 0);
}

TEST_F(ApiTest, StatusChangesAreReportedOncePerChange) {
    zplat::MessageWindow w;
    ASSERT_TRUE(w.create());
    int16_t client = connect(*library_, 1, "CAN", w.handle());
    generousTimeout(client);
    // The frame is read (and discarded by the new connection's filters).
    can_.setStatus(can_.handleOf(0), rp::kStatusBusOff);
    can_.inject(0, Frame{0x1, {1}, rp::kMsgStandard, 1});
    // Traffic and bus off show in a status pass; a blocking call waits for it.
    char status[18];
    EXPECT_EQ(library_->RP1210_GetHardwareStatus(client, status, 18, 0), 0);
    for (int i = 0; i < 5 && status[6] != (1 | 2 | 4); ++i)
        EXPECT_EQ(library_->RP1210_GetHardwareStatus(client, status, 18, 1), 0);
    EXPECT_EQ(status[6], 1 | 2 | 4);
    // Without traffic the word changes once more, then the reports stop.
    int reports = 0;
    zplat::WindowMessage m;
    while (w.next(&m, 2500)) {
        EXPECT_EQ(m.message, library_->shared()->errNotifyId);
        EXPECT_EQ(m.wParam, 162u);
        ASSERT_LT(++reports, 4);
    }
    EXPECT_GE(reports, 2);
    EXPECT_EQ(library_->RP1210_GetHardwareStatus(client, status, 18, 0), 0);
    EXPECT_EQ(status[6], 1 | 4);
}

TEST_F(ApiTest, TheLockIsFreeAfterGetLastErrorMsg) {
    int16_t client = connect(*library_, 1, "CAN");
    int32_t sub = 0;
    char text[80];
    EXPECT_EQ(library_->RP1210_GetLastErrorMsg(136, &sub, text, client), 0);
    EXPECT_EQ(sub, -1);
    EXPECT_STREQ(text, "Specified protocol is invalid or unsupported.");
    EXPECT_EQ(library_->RP1210_GetLastErrorMsg(136, &sub, text, 7), 129);
    auto elsewhere = std::async(std::launch::async, [&] {
        char s[18];
        return library_->RP1210_GetHardwareStatus(client, s, 18, 0);
    });
    EXPECT_EQ(elsewhere.get(), 0);
}

TEST_F(ApiTest, AFullReceiveBufferReportsUntilCleared) {
    int16_t client = connect(*library_, 1, "CAN", nullptr, 40);
    generousTimeout(client);
    ASSERT_EQ(command(3, client, {}), 0);
    for (int i = 0; i < 4; ++i)
        can_.inject(0, Frame{0x100, {1, 2, 3, 4, 5, 6, 7, 8}, rp::kMsgStandard, 1});
    char buffer[32];
    ASSERT_TRUE(
        eventually([&] { return library_->RP1210_ReadMessage(client, buffer, 32, 0) == -139; }));
    EXPECT_EQ(library_->RP1210_ReadMessage(client, buffer, 32, 0), -139);
    EXPECT_EQ(command(18, client, {0}), 0); // already 0: nothing cleared
    EXPECT_EQ(library_->RP1210_ReadMessage(client, buffer, 32, 0), -139);
    EXPECT_EQ(command(18, client, {1}), 0);
    EXPECT_EQ(command(18, client, {0}), 0);
    EXPECT_EQ(library_->RP1210_ReadMessage(client, buffer, 32, 0), 0);
}

TEST_F(ApiTest, AFailedBusOnIsRetriedByTheFilterCommands) {
    can_.fail("canBusOn", -3);
    int16_t client = connect(*library_, 1, "CAN");
    ASSERT_EQ(client, 0);
    int32_t h = can_.handleOf(0);
    EXPECT_FALSE(can_.at(h).busOn);
    char status[18];
    library_->RP1210_GetHardwareStatus(client, status, 18, 0);
    EXPECT_EQ(status[6], 0);
    can_.clearFailures();
    EXPECT_EQ(command(17, client, {}), 0);
    EXPECT_TRUE(can_.at(h).busOn);
}

TEST_F(ApiTest, CloseFailuresAreReportedAndTheSlotStillFreed) {
    int16_t client = connect(*library_, 1, "CAN");
    can_.fail("canBusOff", -1);
    EXPECT_EQ(library_->RP1210_ClientDisconnect(client), 132);
    EXPECT_EQ(library_->shared()->clients[client].inUse, 0);
    EXPECT_EQ(library_->shared()->channels[0].userCount, 0);
    can_.clearFailures();
    EXPECT_EQ(connect(*library_, 1, "CAN"), 0);
}

TEST_F(ApiTest, CommandArgumentsAreChecked) {
    int16_t client = connect(*library_, 1, "CAN");
    EXPECT_EQ(command(14, client, {1}), 143);
    EXPECT_EQ(command(21, client, {}), 144);
    EXPECT_EQ(command(99, client, {}), 144);
    EXPECT_EQ(command(28, client, {79, 0}), 144);
    EXPECT_EQ(command(28, client, {80, 0}), 0);
    EXPECT_EQ(command(28, client, {80}), 144);
    EXPECT_EQ(command(29, client, {1}), 144);
    EXPECT_EQ(command(18, client, {}), 144);
    EXPECT_EQ(library_->RP1210_SendCommand(16, client, nullptr, 1), 144);
    // The J1939 commands do not reach a stack from a CAN connection.
    EXPECT_EQ(command(19, client, {0x80, 1, 2, 3, 4, 5, 6, 7, 8, 2}), 143);
    EXPECT_EQ(command(27, client, {100, 0, 0, 0}), 143);
    EXPECT_EQ(command(31, client, {}), 143);
}

TEST_F(ApiTest, ConnectionsOfTwoProcessesShareTheChannel) {
    int16_t mine = connect(*library_, 1, "CAN:Baud=500");
    ASSERT_EQ(mine, 0);
    Library& p2 = other();
    EXPECT_EQ(library_->shared()->dllProcCount, 2);
    EXPECT_EQ(connect(p2, 1, "CAN:Baud=250"), 454);
    int16_t theirs = connect(p2, 1, "CAN:Baud=500");
    ASSERT_EQ(theirs, 1);
    // The second connection keeps the channel's bit timing.
    EXPECT_EQ(otherCan_.at(otherCan_.handleOf(0)).busParamsCalls, 0);
    EXPECT_EQ(library_->shared()->channels[0].userCount, 2);
    EXPECT_EQ(library_->shared()->channels[0].status[1], 2);

    EXPECT_EQ(command(29, mine, {}), 156);
    EXPECT_EQ(command(0, mine, {}), 156);
    EXPECT_EQ(library_->shared()->clients[mine].inUse, 1);
    EXPECT_EQ(p2.RP1210_ClientDisconnect(theirs), 0);
    EXPECT_EQ(command(29, mine, {}), 0);
    EXPECT_EQ(connect(p2, 1, "CAN:Baud=500"), 455);
    EXPECT_EQ(command(0, mine, {}), 0); // resets the bus and closes
    EXPECT_EQ(library_->shared()->clients[mine].inUse, 0);
    EXPECT_EQ(library_->shared()->channels[0].blocked, 0);
    EXPECT_EQ(connect(p2, 1, "J1939"), 0);
}

class UninitialisedTest : public LibraryTest {
    std::string ini() override {
        std::string text = kTestIni;
        text.replace(text.find("ZelmarRP1210Msg"), 15, std::string(49, 'm'));
        return text;
    }
};

TEST_F(UninitialisedTest, EveryCallAnswers128) {
    EXPECT_EQ(library_->shared()->libraryInitialized, 0);
    EXPECT_EQ(connect(*library_, 1, "CAN"), 128);
    char b[80];
    EXPECT_EQ(library_->RP1210_ReadMessage(0, b, 80, 0), -128);
    EXPECT_EQ(library_->RP1210_SendMessage(0, b, 3, 0, 0), 128);
    EXPECT_EQ(library_->RP1210_SendCommand(3, 0, nullptr, 0), 128);
    EXPECT_EQ(library_->RP1210_GetHardwareStatus(0, b, 18, 0), 128);
    EXPECT_EQ(library_->RP1210_ClientDisconnect(0), 128);
    int32_t sub = 0;
    EXPECT_EQ(library_->RP1210_GetLastErrorMsg(128, &sub, b, 0), 128);
    EXPECT_EQ(Library::RP1210_GetErrorMsg(128, b), 0);
    // The window messages are registered from what was stored: nothing.
    EXPECT_EQ(library_->shared()->msgNotifyId, 0u);
}

} // namespace
