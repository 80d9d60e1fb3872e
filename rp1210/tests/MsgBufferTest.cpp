// The message buffers: record formats, client formats, cursors and room.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CanMsgBuf.h"
#include "J1939MsgBuf.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes read(MsgBuffer& b, int size = 2048) {
    Bytes out(static_cast<size_t>(size));
    int n = b.GetMessageA(reinterpret_cast<char*>(out.data()), size);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

int add(MsgBuffer& b, Bytes message, unsigned long tag = 0) {
    return b.AddMessage(reinterpret_cast<char*>(message.data()), static_cast<int>(message.size()),
                        tag);
}

TEST(CanMsgBuf, ClientMessagesReadBackInTheReadFormat) {
    CanMsgBuf b(1024);
    ASSERT_EQ(add(b, {0, 0x01, 0x23}), 1); // identifier only
    ASSERT_EQ(add(b, {1, 0x18, 0xFE, 0xCA, 0x01, 0xAA, 0xBB}), 1);
    EXPECT_EQ(b.NextMessageLength(kSelectCommitBoth), 7);
    EXPECT_EQ(read(b), (Bytes{0, 0, 0, 0, 0, 0x01, 0x23}));
    EXPECT_EQ(read(b), (Bytes{0, 0, 0, 0, 1, 0x18, 0xFE, 0xCA, 0x01, 0xAA, 0xBB}));
    EXPECT_EQ(b.GetMessageA(nullptr, 0), 0);
}

TEST(CanMsgBuf, RefusesMalformedClientMessages) {
    CanMsgBuf b(1024);
    EXPECT_EQ(b.AddMessage(nullptr, 5, 0), 0);
    EXPECT_EQ(add(b, {0, 1}), 0);       // shorter than 3
    EXPECT_EQ(add(b, {2, 1, 2, 3}), 0); // type 2
    EXPECT_EQ(add(b, {1, 1, 2, 3}), 0); // 29-bit needs 5 bytes
    EXPECT_TRUE(b.isEmpty(kSelectCommitBoth));
    EXPECT_FALSE(b.overflowed());
}

TEST(CanMsgBuf, ReceivedFramesCarryTimeAndIdentifier) {
    CanMsgBuf b(1024);
    unsigned char data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_EQ(b.AddMessage(0x123, 12, data, 2, 0x01020304), 1); // length code above 8
    ASSERT_EQ(b.AddMessage(0x18FECA01, 2, data, 4, 7), 1);
    EXPECT_EQ(read(b), (Bytes{1, 2, 3, 4, 0, 0x01, 0x23, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(read(b), (Bytes{0, 0, 0, 7, 1, 0x18, 0xFE, 0xCA, 0x01, 1, 2}));
}

TEST(CanMsgBuf, AcknowledgedFramesAreKeptOnlyInEchoMode) {
    CanMsgBuf b(1024);
    unsigned char data[1] = {0x55};
    EXPECT_EQ(b.AddMessage(0x10, 1, data, 2 | 0x40, 1), 0);
    EXPECT_TRUE(b.isEmpty(kSelectCommitBoth));
    EXPECT_FALSE(b.overflowed());

    b.setEcho(1);
    ASSERT_EQ(b.AddMessage(0x10, 1, data, 2 | 0x40, 1), 1);
    ASSERT_EQ(b.AddMessage(0x11, 1, data, 2, 2), 1);
    EXPECT_EQ(b.NextMessageLength(kSelectCommitBoth), 9);
    EXPECT_EQ(read(b), (Bytes{0, 0, 0, 1, 1, 0, 0x00, 0x10, 0x55}));
    EXPECT_EQ(read(b), (Bytes{0, 0, 0, 2, 0, 0, 0x00, 0x11, 0x55}));
}

TEST(CanMsgBuf, ATooSmallBufferLeavesTheMessageQueued) {
    CanMsgBuf b(1024);
    ASSERT_EQ(add(b, {0, 0x01, 0x23, 9}), 1);
    char small[4];
    EXPECT_EQ(b.GetMessageA(small, 4), -1);
    EXPECT_EQ(read(b, 8), (Bytes{0, 0, 0, 0, 0, 0x01, 0x23, 9}));
}

TEST(CanMsgBuf, OneByteAlwaysStaysFree) {
    // 13-byte records: header 1, time 4, tag 4, identifier 2, 2 data bytes.
    CanMsgBuf b(16);
    EXPECT_EQ(add(b, {0, 1, 2, 3, 4}), 1);
    EXPECT_EQ(add(b, {0, 1, 2, 3, 4}), 0);
    EXPECT_TRUE(b.overflowed());
    EXPECT_EQ(read(b).size(), 9u); // the first record is intact
    EXPECT_TRUE(b.overflowed());   // until the buffer is cleared
    b.clear();
    EXPECT_FALSE(b.overflowed());
    CanMsgBuf exact(14);
    EXPECT_EQ(add(exact, {0, 1, 2, 3, 4}), 1);
}

TEST(CanMsgBuf, RecordsWrapAroundTheEndOfTheStorage) {
    CanMsgBuf b(40);
    for (int i = 0; i < 50; ++i) {
        unsigned char v = static_cast<unsigned char>(i);
        ASSERT_EQ(add(b, {1, 0x10, 0x20, 0x30, v, v, static_cast<unsigned char>(v + 1)}), 1) << i;
        ASSERT_EQ(add(b, {0, 0x07, v}), 1) << i;
        EXPECT_EQ(read(b), (Bytes{0, 0, 0, 0, 1, 0x10, 0x20, 0x30, v, v,
                                  static_cast<unsigned char>(v + 1)}));
        EXPECT_EQ(read(b), (Bytes{0, 0, 0, 0, 0, 0x07, v}));
    }
}

TEST(CanMsgBuf, TransmitAndCommitCursorsMoveApart) {
    // The transmit thread takes at the transmit cursor; acknowledgements then
    // consume the same records at the commit cursor, with their tags.
    CanMsgBuf b(1024);
    ASSERT_EQ(add(b, {0, 0x01, 0x00, 0xA1}, 0x80000005), 1);
    ASSERT_EQ(add(b, {1, 0x00, 0x00, 0x02, 0x00}, 6), 1);
    long id;
    unsigned int length, flags;
    unsigned char data[8];
    unsigned long tag;
    ASSERT_EQ(b.GetMessageA(&id, &length, data, &flags, &tag, kSelectTransmit), 1);
    EXPECT_EQ(id, 0x100);
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(data[0], 0xA1);
    EXPECT_EQ(flags, 2u);
    EXPECT_FALSE(b.isEmpty(kSelectCommit));
    ASSERT_EQ(b.GetMessageA(&id, &length, data, &flags, &tag, kSelectTransmit), 1);
    EXPECT_EQ(id, 0x200);
    EXPECT_EQ(flags, 4u);
    EXPECT_TRUE(b.isEmpty(kSelectTransmit));
    EXPECT_FALSE(b.isEmpty(kSelectCommitBoth));

    ASSERT_EQ(b.GetMessageA(&id, &length, data, &flags, &tag, kSelectCommit), 1);
    EXPECT_EQ(tag, 0x80000005ul);
    ASSERT_EQ(b.GetMessageA(&id, &length, data, &flags, &tag, kSelectCommit), 1);
    EXPECT_EQ(tag, 6ul);
    EXPECT_TRUE(b.isEmpty(kSelectCommitBoth));
    id = 99;
    EXPECT_EQ(b.GetMessageA(&id, &length, data, &flags, nullptr, kSelectCommit), 0);
    EXPECT_EQ(id, 0);
}

TEST(J1939MsgBuf, LongMessagesGetATwoByteLength) {
    J1939MsgBuf b(4096);
    Bytes m = {0xCA, 0xFE, 0x00, 6, 0x21, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(add(b, m), 1);
    unsigned char head;
    b.peek(&head, 0, 1, kSelectCommitBoth);
    EXPECT_EQ(head, 0x60);
    uint16_t n;
    b.peek(&n, 1, 2, kSelectCommitBoth);
    EXPECT_EQ(n, 9);
    EXPECT_EQ(b.NextMessageLength(kSelectCommitBoth), 19);
    Bytes expected = {0, 0, 0, 0};
    expected.insert(expected.end(), m.begin(), m.end());
    EXPECT_EQ(read(b), expected);
}

TEST(J1939MsgBuf, ClientMessageLengthLimits) {
    J1939MsgBuf b(8192);
    std::vector<char> m(1792, 0);
    EXPECT_EQ(b.AddMessage(m.data(), 5, 0), 0);
    EXPECT_EQ(b.AddMessage(m.data(), 1792, 0), 0);
    EXPECT_EQ(b.AddMessage(m.data(), 6, 0), 1);
    EXPECT_EQ(b.AddMessage(m.data(), 1791, 0), 1);
    EXPECT_EQ(read(b).size(), 10u);
    EXPECT_EQ(read(b).size(), 1795u);
}

TEST(J1939MsgBuf, FramesFollowThePduFormatRule) {
    J1939MsgBuf b(4096);
    b.setEcho(1);
    unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // PDU 1 (format 0xEA below 240): the destination comes out of the group.
    ASSERT_EQ(b.AddMessage(0x18EA2133, 3, data, 4, 0x11), 1);
    // PDU 2: destination 255, the group stays whole.
    ASSERT_EQ(b.AddMessage(0x0CFECA44, 8, data, 4 | 0x40, 0x22), 1);
    EXPECT_EQ(read(b), (Bytes{0, 0, 0, 0x11, 0, 0x00, 0xEA, 0x00, 6, 0x33, 0x21, 1, 2, 3}));
    EXPECT_EQ(read(b),
              (Bytes{0, 0, 0, 0x22, 1, 0xCA, 0xFE, 0x00, 3, 0x44, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(J1939MsgBuf, AddJMessageKeepsTheGroupOfLongMessages) {
    J1939MsgBuf b(4096);
    unsigned char data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // A transport message of group 0xEF55 to 0x21: the group stays whole.
    ASSERT_EQ(b.AddJMessage(0x18EF5533, 0x21, 10, data, 5), 1);
    // A single frame: the rule applies whatever destination is given.
    ASSERT_EQ(b.AddJMessage(0x18EF4433, 0x21, 2, data, 6), 1);
    Bytes first = read(b);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 10),
              (Bytes{0, 0, 0, 5, 0x55, 0xEF, 0x00, 6, 0x33, 0x21}));
    EXPECT_EQ(first.size(), 20u);
    EXPECT_EQ(read(b), (Bytes{0, 0, 0, 6, 0x00, 0xEF, 0x00, 6, 0x33, 0x44, 0, 1}));
}

TEST(J1939MsgBuf, FrameLengthsBeyondAJ1939MessageAreRefused) {
    // The record keeps the length in 2 bytes; 70000 would wrap it and
    // corrupt every record behind it.
    J1939MsgBuf b(200000);
    std::vector<unsigned char> data(70000, 0xAB);
    EXPECT_EQ(b.AddMessage(0x18FECA01, 70000, data.data(), 4, 0), 0);
    EXPECT_EQ(b.AddJMessage(0x18FECA01, 0x21, 1786, data.data(), 0), 0);
    EXPECT_TRUE(b.isEmpty(kSelectCommitBoth));
    EXPECT_EQ(b.AddJMessage(0x18FECA01, 0x21, 1785, data.data(), 0), 1);
}

TEST(J1939MsgBuf, FramePartsRebuildTheIdentifier) {
    J1939MsgBuf b(4096);
    unsigned char data[3] = {7, 8, 9};
    ASSERT_EQ(b.AddMessage(0x18EA2133, 3, data, 4, 0), 1);
    ASSERT_EQ(add(b, {0xCA, 0xFE, 0x01, 3, 0x44, 0xFF, 1}, 0x80000002), 1);
    long id;
    unsigned int length, flags;
    unsigned char out[8];
    unsigned long tag;
    ASSERT_EQ(b.GetMessageA(&id, &length, out, &flags, &tag, kSelectCommitBoth), 1);
    EXPECT_EQ(static_cast<unsigned long>(id), 0x18EA2133ul);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(flags, 4u);
    ASSERT_EQ(b.GetMessageA(&id, &length, out, &flags, &tag, kSelectCommitBoth), 1);
    EXPECT_EQ(static_cast<unsigned long>(id), 0x0DFECA44ul);
    EXPECT_EQ(tag, 0x80000002ul);
    EXPECT_EQ(out[0], 1);
}

TEST(MsgBuffer, FailedAllocationRefusesEveryAdd) {
    J1939MsgBuf b(-5);
    EXPECT_TRUE(b.allocationFailed());
    EXPECT_EQ(add(b, {0, 0, 0, 0, 0, 0}), 0);
    b.clear();
    EXPECT_TRUE(b.allocationFailed());
    J1939MsgBuf fine(64);
    EXPECT_FALSE(fine.allocationFailed());
}

} // namespace
