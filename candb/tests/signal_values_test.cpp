#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CANdbTestSupport.h"

namespace {

CANdbSignal* makeSignal(int32_t startBit, int32_t length, bool motorola, int32_t valueType) {
    auto* s = new CANdbSignal;
    s->setStartBit(startBit);
    s->setLength(length);
    s->setMotorola(motorola);
    s->setValueType(valueType);
    return s;
}

TEST(CANdbSignalValues, ExtractionTable) {
    struct Case {
        const char* what;
        int32_t startBit, length;
        bool motorola;
        std::vector<uint8_t> data;
        int rc;
        uint64_t raw; // without sign extension
        int64_t signedValue;
    };
    const Case cases[] = {
        {"intel across a byte edge", 4, 12, false, {0x34, 0x12}, 0, 0x123, 0x123},
        {"motorola, DBC start bit 7", 8, 16, true, {0x12, 0x34}, 0, 0x1234, 0x1234},
        {"signed nibble", 0, 4, false, {0x08}, 0, 0x8, -8},
        {"intel, odd offset, three bytes", 3, 17, false, {0xF8, 0xFF, 0x0F}, 0, 0x1FFFF, -1},
        {"motorola, odd offset, three bytes", 19, 12, true, {0x00, 0xAB, 0xC0}, 0, 0x578, 0x578},
        {"intel 64 bits",
         0,
         64,
         false,
         {1, 2, 3, 4, 5, 6, 7, 0x88},
         0,
         0x8807060504030201u,
         static_cast<int64_t>(0x8807060504030201u)},
        {"motorola 64 bits",
         56,
         64,
         true,
         {0x88, 7, 6, 5, 4, 3, 2, 1},
         0,
         0x8807060504030201u,
         static_cast<int64_t>(0x8807060504030201u)},
        {"single bit", 13, 1, false, {0x00, 0x20}, 0, 1, -1},
        {"bytes beyond the data", 8, 16, false, {0x11, 0x22}, -1, 0, 0},
        {"motorola running below byte 0", 0, 16, true, {0xFF, 0xFF}, -1, 0, 0},
        {"negative start bit", -1, 4, false, {0xFF}, -1, 0, 0},
        {"length 0", 0, 0, false, {0xFF}, -1, 0, 0},
        {"length 65", 0, 65, false, std::vector<uint8_t>(9, 0xFF), -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CANdbSignal> s(makeSignal(c.startBit, c.length, c.motorola, kCANdbSigned));
        uint64_t raw = 99;
        int64_t value = 99;
        int32_t n = static_cast<int32_t>(c.data.size());
        EXPECT_EQ(s->getUnsigned(c.data.data(), n, &raw), c.rc);
        EXPECT_EQ(raw, c.raw);
        EXPECT_EQ(s->getSigned(c.data.data(), n, &value), c.rc);
        EXPECT_EQ(value, c.signedValue);
    }
}

TEST(CANdbSignalValues, FloatingPointSignals) {
    uint8_t data[8] = {};
    float f = -1.5f;
    std::memcpy(data, &f, 4);
    std::unique_ptr<CANdbSignal> single(makeSignal(0, 32, false, kCANdbSingle));
    double out = 0;
    EXPECT_EQ(single->getFloat(data, 8, &out), 0);
    EXPECT_EQ(out, -1.5);

    double d = 2.0 / 3.0;
    std::memcpy(data, &d, 8);
    std::unique_ptr<CANdbSignal> dbl(makeSignal(0, 64, false, kCANdbDouble));
    EXPECT_EQ(dbl->getDouble(data, &out), 0);
    EXPECT_EQ(out, 2.0 / 3.0);
    std::unique_ptr<CANdbSignal> short48(makeSignal(0, 48, false, kCANdbDouble));
    EXPECT_EQ(short48->getDouble(data, &out), -1);

    // Writing goes through the same bits.
    uint8_t written[8] = {};
    EXPECT_EQ(dbl->setFromFloat(written, 8, 2.0 / 3.0), 0);
    EXPECT_EQ(std::memcmp(written, data, 8), 0);
    EXPECT_EQ(short48->setFromFloat(written, 8, 1.0), -1);
    EXPECT_EQ(single->setFromFloat(written, 8, 0.1), 0);
    EXPECT_EQ(single->getFloat(written, 8, &out), 0);
    EXPECT_EQ(out, static_cast<double>(0.1f));
    EXPECT_EQ(single->setFromInteger(written, 8, 3), 0);
    EXPECT_EQ(single->getFloat(written, 8, &out), 0);
    EXPECT_EQ(out, 3.0);
    EXPECT_EQ(dbl->setFromInteger(written, 8, 5), 0);
    EXPECT_EQ(dbl->getDouble(written, &out), 0);
    EXPECT_EQ(out, 5.0);
}

TEST(CANdbSignalValues, InsertionWritesOnlyTheSignalsBits) {
    struct Case {
        int32_t startBit, length;
        bool motorola;
        uint64_t value;
    };
    const Case cases[] = {
        {4, 12, false, 0xABC}, {8, 16, true, 0x1234},     {3, 17, false, 0x1ABCD},
        {19, 12, true, 0x9A5}, {0, 64, false, ~0ull - 1}, {56, 64, true, 0x0123456789ABCDEFull},
        {13, 1, false, 1},     {33, 7, true, 0x55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startBit);
        std::unique_ptr<CANdbSignal> s(
            makeSignal(c.startBit, c.length, c.motorola, kCANdbUnsigned));
        uint8_t data[8];
        std::memset(data, 0xA5, sizeof data);
        ASSERT_EQ(s->setRaw(data, 8, c.value), 0);
        uint64_t back;
        ASSERT_EQ(s->getUnsigned(data, 8, &back), 0);
        uint64_t mask = c.length == 64 ? ~0ull : (1ull << c.length) - 1;
        EXPECT_EQ(back, c.value & mask);
        // Every other bit keeps the pattern: clear the signal's bits on both sides.
        uint8_t pattern[8];
        std::memset(pattern, 0xA5, sizeof pattern);
        ASSERT_EQ(s->setRaw(data, 8, 0), 0);
        ASSERT_EQ(s->setRaw(pattern, 8, 0), 0);
        EXPECT_EQ(std::memcmp(data, pattern, 8), 0);
    }
}

TEST(CANdbSignalValues, InsertionThatDoesNotFitChangesNothing) {
    uint8_t one[1] = {0x5A};
    std::unique_ptr<CANdbSignal> wide(makeSignal(0, 16, false, kCANdbUnsigned));
    EXPECT_EQ(wide->setRaw(one, 1, 0xFFFF), -1);
    EXPECT_EQ(one[0], 0x5A);
    uint8_t two[2] = {0x11, 0x22};
    std::unique_ptr<CANdbSignal> motorola(makeSignal(0, 12, true, kCANdbUnsigned));
    EXPECT_EQ(motorola->setRaw(two, 2, 0xFFF), -1); // would run below byte 0
    EXPECT_EQ(two[0], 0x11);
    std::unique_ptr<CANdbSignal> outside(makeSignal(16, 4, false, kCANdbUnsigned));
    EXPECT_EQ(outside->setRaw(two, 2, 1), -1);
    std::unique_ptr<CANdbSignal> tooLong(makeSignal(0, 65, false, kCANdbUnsigned));
    uint8_t nine[9] = {};
    EXPECT_EQ(tooLong->setRaw(nine, 9, 1), -1);
    EXPECT_EQ(outside->setRawIfData(nullptr, 2, 1), -1);
    EXPECT_EQ(outside->setFromInteger(nullptr, 2, 1), -1);
}

TEST(CANdbSignalValues, NegativeFloatsBecomeSignedRawValues) {
    std::unique_ptr<CANdbSignal> s(makeSignal(0, 8, false, kCANdbSigned));
    uint8_t data[1] = {};
    ASSERT_EQ(s->setFromFloat(data, 1, -1.0), 0);
    EXPECT_EQ(data[0], 0xFF);
    ASSERT_EQ(s->setFromFloat(data, 1, -2.7), 0); // truncated toward zero
    EXPECT_EQ(data[0], 0xFE);
    ASSERT_EQ(s->setFromFloat(data, 1, 100.9), 0);
    EXPECT_EQ(data[0], 100);
}

TEST(CANdbSignalValues, ValueTextUsesTheSignalsSignedness) {
    uint8_t data[1] = {0xFF};
    std::unique_ptr<CANdbSignal> u(makeSignal(0, 8, false, kCANdbUnsigned));
    u->addValueDescription(255, "Not available");
    u->addValueDescription(-1, "minus one");
    EXPECT_STREQ(u->valueTextOf(data, 1), "Not available");
    std::unique_ptr<CANdbSignal> s(makeSignal(0, 8, false, kCANdbSigned));
    s->addValueDescription(255, "Not available");
    s->addValueDescription(-1, "minus one");
    EXPECT_STREQ(s->valueTextOf(data, 1), "minus one");
    EXPECT_EQ(s->valueTextOf(data, 0), nullptr);
}

struct Received {
    std::vector<std::string> log;
};

void record(void* user, const CANdbValue* value, void* context) {
    auto* r = static_cast<Received*>(user);
    auto* name = static_cast<const char*>(context);
    std::string entry = std::string(name) + ":" + std::to_string(value->valueType) + "=";
    if (value->valueType == kCANdbSingle || value->valueType == kCANdbDouble)
        entry += std::to_string(value->value.d);
    else if (value->valueType == kCANdbSigned)
        entry += std::to_string(value->value.i);
    else
        entry += std::to_string(value->value.u);
    r->log.push_back(entry);
}

TEST(CANdbSignalValues, ListenersReceiveDecodedValues) {
    Received got;
    char ctx[] = "ctx";
    uint8_t data[8] = {0x85, 0x01, 0, 0, 0, 0, 0xC0, 0x3F}; // 0x3FC00000 is 1.5f
    std::unique_ptr<CANdbSignal> sign(makeSignal(8, 1, false, kCANdbUnsigned));
    std::unique_ptr<CANdbSignal> magnitude(makeSignal(0, 7, false, kCANdbSigned));
    magnitude->setSignSignal(sign.get());
    magnitude->addCallback(record, &got);
    EXPECT_EQ(magnitude->notify(data, 8, ctx), 0);
    std::unique_ptr<CANdbSignal> twos(makeSignal(0, 8, false, kCANdbSigned));
    twos->addCallback(record, &got);
    twos->addCallback(record, &got);
    EXPECT_EQ(twos->notify(data, 8, ctx), 0);
    std::unique_ptr<CANdbSignal> single(makeSignal(32, 32, false, kCANdbSingle));
    single->addCallback(record, &got);
    EXPECT_EQ(single->notify(data, 8, ctx), 0);
    std::unique_ptr<CANdbSignal> beyond(makeSignal(64, 8, false, kCANdbUnsigned));
    beyond->addCallback(record, &got);
    EXPECT_EQ(beyond->notify(data, 8, ctx), -1);
    std::unique_ptr<CANdbSignal> odd(makeSignal(0, 32, false, kCANdbDouble));
    odd->addCallback(record, &got);
    EXPECT_EQ(odd->notify(data, 8, ctx), -1);

    EXPECT_EQ(got.log,
              (std::vector<std::string>{"ctx:1=-5", "ctx:1=-123", "ctx:1=-123", "ctx:3=1.500000"}));
}

// A multiplexed message: the frame reaches the multiplexor, the signals without a
// multiplex value, and those of the multiplexor's value only.
TEST(CANdbSignalValues, MultiplexedDispatch) {
    ReadResult r = readDbcText("BO_ 256 Mux: 8 Vector__XXX\n"
                               " SG_ Selector M : 0|8@1+ (1,0) [0|255] \"\" Vector__XXX\n"
                               " SG_ Always : 8|8@1+ (1,0) [0|255] \"\" Vector__XXX\n"
                               " SG_ PageZero m0 : 16|8@1+ (1,0) [0|255] \"\" Vector__XXX\n"
                               " SG_ PageOne m1 : 16|8@1+ (1,0) [0|255] \"\" Vector__XXX\n"
                               " SG_ PageOneToo m1 : 24|8@1- (1,0) [0|255] \"\" Vector__XXX\n"
                               "BO_ 257 Other: 8 Vector__XXX\n"
                               " SG_ Elsewhere : 0|8@1+ (1,0) [0|255] \"\" Vector__XXX\n");
    ASSERT_EQ(r.rc, 0) << r.errors;
    Received got;
    for (CANdbMessage* m = r.db->firstMessage(); m; m = r.db->nextMessage())
        for (CANdbSignal* s = m->signalList().first(); s; s = s->next())
            s->addCallback(record, &got);
    // Each signal's byte holds a value of its own, which tells the calls apart.
    uint8_t frame[8] = {1, 20, 30, 0xF6, 0, 0, 0, 0};
    char ctx[] = "f";
    EXPECT_EQ(r.db->dispatchFrame(256, frame, 8, ctx), 0);
    EXPECT_EQ(got.log, (std::vector<std::string>{"f:2=1", "f:2=20", "f:2=30", "f:1=-10"}));

    got.log.clear();
    frame[0] = 0;
    CANdbDatabaseList list;
    list.add(r.db.release());
    EXPECT_EQ(list.dispatchFrame(256, frame, 8, ctx), 0);
    EXPECT_EQ(got.log, (std::vector<std::string>{"f:2=0", "f:2=20", "f:2=30"}));

    got.log.clear();
    EXPECT_EQ(list.dispatchFrame(0x80000100u, frame, 8, ctx), 0); // extended 0x100: no match
    EXPECT_TRUE(got.log.empty());
}

TEST(CANdbSignalValues, J1939DispatchByParameterGroup) {
    const char* signalLine = " SG_ V : 0|8@1+ (1,0) [0|255] \"\" Vector__XXX\n";
    // Messages stored as parameter group numbers.
    ReadResult pgn =
        readDbcText(std::string("BO_ 2147548913 Pdu2: 8 Vector__XXX\n") + // 0xFEF1
                    signalLine + "BO_ 2147543552 Pdu1: 8 Vector__XXX\n" + // 0xEA00
                    signalLine + "BA_DEF_ \"J1939PGN\" INT 0 1;\nBA_ \"J1939PGN\" 1;\n");
    ASSERT_EQ(pgn.rc, 0) << pgn.errors;
    Received got;
    char pdu2[] = "pdu2";
    char pdu1[] = "pdu1";
    pgn.db->findMessage("Pdu2")->firstSignal()->addCallback(record, &got);
    pgn.db->findMessage("Pdu1")->firstSignal()->addCallback(record, &got);
    uint8_t data[8] = {7};
    pgn.db->dispatchFrame(0x98FEF100u, data, 8, pdu2);
    pgn.db->dispatchFrame(0x98EA00F9u, data, 8, pdu1);
    pgn.db->dispatchFrame(0x18FEF100u, data, 8, pdu2); // a standard frame is no PGN
    EXPECT_EQ(got.log, (std::vector<std::string>{"pdu2:2=7", "pdu1:2=7"}));

    // Messages stored with 29-bit identifiers, found under their masks whatever the
    // source address.
    ReadResult id29 = readDbcText(
        std::string("BO_ 2566844926 Prop: 8 Vector__XXX\n") + // 18FEF1FE
        signalLine + "BA_DEF_ \"ProtocolType\" STRING ;\nBA_ \"ProtocolType\" \"J1939\";\n");
    ASSERT_EQ(id29.rc, 0) << id29.errors;
    got.log.clear();
    char prop[] = "prop";
    id29.db->findMessage("Prop")->firstSignal()->addCallback(record, &got);
    id29.db->dispatchFrame(0x98FEF100u, data, 8, prop);
    id29.db->dispatchFrame(0x98FEF1FEu, data, 8, prop);
    id29.db->dispatchFrame(0x98FEF200u, data, 8, prop); // another PGN
    EXPECT_EQ(got.log, (std::vector<std::string>{"prop:2=7", "prop:2=7"}));
}

struct CountingData : CANdbMessageData {
    explicit CountingData(int32_t capacity) : CANdbMessageData(capacity) {}
    void dataChanged() override { ++stored; }
    void changed() override { ++other; }
    int stored = 0, other = 0;
};

TEST(CANdbMessageData, StoresBytesAndNotifiesChanges) {
    CountingData d(4);
    EXPECT_EQ(d.identifier(), 0xFFFFFFFFu);
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    d.setData(bytes, 6);
    EXPECT_EQ(d.length(), 4);
    EXPECT_TRUE(d.valid());
    EXPECT_EQ(d.data()[3], 4);
    EXPECT_EQ(d.stored, 1);
    d.setIdentifier(5);
    d.setIdentifier(5);
    d.setTag(9);
    CANdbMessage m;
    d.setMessage(&m);
    EXPECT_EQ(d.other, 3); // only real changes count
    d.clear();
    EXPECT_FALSE(d.valid());
    EXPECT_EQ(d.length(), 0);
    EXPECT_EQ(d.data()[0], 0);
}

TEST(CANdbMessageData, TableFindsTheObjectsItMakes) {
    CANdbMessageDataTable table(16);
    CANdbMessageData* a = table.obtain(0x123);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->capacity(), 8);
    EXPECT_EQ(table.obtain(0x123), a);
    EXPECT_EQ(table.find(0x123), a);
    CANdbMessageData* b = table.obtain(0x123 + 16); // same bucket
    EXPECT_NE(b, a);
    EXPECT_EQ(table.find(0x123 + 16), b);
    auto* c = new CountingData(2);
    table.add(0x80000001u, c);
    EXPECT_EQ(table.find(0x80000001u), c);
    EXPECT_EQ(c->other, 1);
    EXPECT_EQ(table.find(7), nullptr);

    std::vector<CANdbMessageData*> order;
    table.forEach([&](CANdbMessageData* d) { order.push_back(d); });
    EXPECT_EQ(order, (std::vector<CANdbMessageData*>{a, b, c}));

    const uint8_t byte = 9;
    a->setData(&byte, 1);
    table.clearAll();
    EXPECT_FALSE(a->valid());
    table.removeAll();
    EXPECT_EQ(table.find(0x123), nullptr);
    EXPECT_NE(table.obtain(0x123), nullptr);
}

struct Linked : CANdbDefaultMessageData {
    void dataUpdated() override {}
    void messageChanged() override { ++changes; }
    void valuesChanged() override {}
    int changes = 0;
};

TEST(CANdbMessageData, LinksBetweenMessagesAndClientData) {
    auto* m1 = new CANdbMessage;
    CANdbMessage m2;
    {
        Linked a;
        a.setMessage(m1);
        EXPECT_EQ(m1->messageData(), &a);
        EXPECT_EQ(a.changes, 1);
        a.setMessage(&m2);
        EXPECT_EQ(m1->messageData(), nullptr);
        EXPECT_EQ(m2.messageData(), &a);
        Linked b;
        b.setMessage(&m2); // m2 has one link: a lets go
        EXPECT_EQ(m2.messageData(), &b);
        EXPECT_EQ(a.message(), nullptr);
        EXPECT_EQ(a.changes, 3);
        b.setMessage(m1);
        delete m1; // the object hears of it and forgets the message
        EXPECT_EQ(b.message(), nullptr);
        EXPECT_EQ(b.changes, 3);
        a.setMessage(&m2);
    }
    EXPECT_EQ(m2.messageData(), nullptr); // destroying a cleared the link
}

} // namespace
