// Protocol strings into protocol kinds and bus-timing register bytes.
#include <gtest/gtest.h>

#include <ostream>

#include "ProtocolDef.h"

using rp::ProtocolDef;

namespace {

struct TimingCase {
    const char* text;
    int defaultBaud;
    int kind;
    int valid;
    int btr0;
    int btr1;
};

void PrintTo(const TimingCase& c, std::ostream* os) {
    *os << '"' << c.text << "\" default " << c.defaultBaud;
}

class ProtocolTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(ProtocolTiming, ParsesKindAndTiming) {
    const TimingCase& c = GetParam();
    ProtocolDef p(c.text, c.defaultBaud);
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.valid, c.valid);
    if (c.valid) {
        EXPECT_EQ(p.btr0, c.btr0);
        EXPECT_EQ(p.btr1, c.btr1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Strings, ProtocolTiming,
    ::testing::Values(
        // Fixed rates in kbit/s, with the device's rate as the default.
        TimingCase{"J1939", 0, 2, 1, 1, 0x1C}, TimingCase{"J1939", 500, 2, 1, 1, 0x14},
        TimingCase{"J1939:Baud=125", 500, 2, 1, 3, 0x1C},
        TimingCase{"CAN:Baud=500", 0, 1, 1, 1, 0x14}, TimingCase{"CAN:Baud=1000", 0, 1, 1, 0, 0x14},
        TimingCase{"can:baud=125", 0, 1, 1, 3, 0x1C}, TimingCase{"CAN:Baud=300", 0, 1, 0, 0, 0},
        // Baud 0 stands for 250 only with every other value at its default.
        TimingCase{"CAN:SJW=0", 0, 1, 1, 1, 0x1C}, TimingCase{"CAN:IDSIZE=11", 0, 1, 0, 0, 0},
        // Sample location: the first prescaler giving whole segments.
        TimingCase{"CAN:Baud=500000,SampleLocation=75,SJW=1", 0, 1, 1, 0x00, 0x3A},
        TimingCase{"CAN:Baud=250000,SampleLocation=75,SJW=2,SampleTimes=3", 0, 1, 1, 0x41, 0xBA},
        TimingCase{"CAN:Baud=500000,SampleLocation=40,SJW=1", 0, 1, 0, 0, 0},
        TimingCase{"CAN:Baud=2000000,SampleLocation=75,SJW=1", 0, 1, 0, 0, 0},
        // Segments in bit/s.
        TimingCase{"CAN:Baud=500000,TSEG1=12,TSEG2=1,SJW=1", 0, 1, 1, 0x00, 0x1C},
        TimingCase{"CAN:Baud=250000,PROP_SEG=5,PHASE_SEG1=6,PHASE_SEG2=4,SJW=1", 0, 1, 1, 0x01,
                   0x3A},
        TimingCase{"CAN:Baud=500000,PHASE_SEG1=1,PHASE_SEG2=1,SJW=1", 0, 1, 0, 0, 0},
        TimingCase{"CAN:Baud=1000,TSEG1=12,TSEG2=1,SJW=1", 0, 1, 0, 0, 0},
        TimingCase{"CAN:Baud=500000,PROP_SEG=-9,PHASE_SEG1=1,PHASE_SEG2=1,SJW=1", 0, 1, 0, 0, 0},
        // Refused strings.
        TimingCase{"CAN:Baud=500000,IDSIZE=16", 0, 1, 0, 0, 0},
        TimingCase{"CAN:Foo=1", 0, 1, 0, 0, 0}, TimingCase{"XYZ:Baud=500", 0, 0, 0, 0, 0},
        TimingCase{"", 0, 0, 0, 0, 0},
        // Other protocols are understood but get no timing.
        TimingCase{"J1708", 0, 64, 1, 0, 0}, TimingCase{"J1850_104k", 0, 1024, 1, 0, 0},
        TimingCase{"MultiJ1939:Baud=250", 0, 16, 1, 1, 0x1C}));

TEST(ProtocolDef, AKeyWithoutValueEndsTheString) {
    ProtocolDef p("CAN:Baud=250,SJW", 0);
    EXPECT_EQ(p.valid, 1);
    EXPECT_EQ(p.sjw, 0);
    EXPECT_EQ(p.btr0, 1);
}

TEST(ProtocolDef, AnUnknownKeyIsFollowedByKeysNotValues) {
    // "Foo" spoils the string; "Baud" after it is read as the next key.
    ProtocolDef p("CAN:Foo:Baud=500", 0);
    EXPECT_EQ(p.valid, 0);
    EXPECT_EQ(p.baud, 500);
}

TEST(ProtocolDef, SampleLocationReadsDecimalsInAnyLocale) {
    ProtocolDef p("CAN:Baud=500000,SampleLocation=87.5,SJW=1", 0);
    EXPECT_FLOAT_EQ(p.samplePoint, 0.875f);
    EXPECT_EQ(p.valid, 1);
    EXPECT_EQ(p.phaseSeg1, 14);
    EXPECT_EQ(p.phaseSeg2, 2);
}

} // namespace
