// Signal access through storage tags: descriptor words, the scaling between
// raw and physical values around loads and stores, and the initial contents
// of variables of per-message types.
#include "ScriptTestSupport.h"

namespace {

class SignalAccess : public ::testing::Test {
  protected:
    SignalAccess() { parser.setPCode(&pcode); }

    ScStorageTag signal(double factor, double offset, int valueType = 2, bool physical = true) {
        ScCanSignalInfo s;
        s.name = "Speed";
        s.startBit = 0;
        s.length = 16;
        s.valueType = valueType;
        s.factor = factor;
        s.offset = offset;
        return ScStorageTagOf(parser.addHandler(ScExternalStorageHandlerCAN::forSignal(s)),
                              physical ? 1 : 0);
    }
    // The listing without its heading.
    std::string code() const {
        std::string l = pcode.listing();
        return l.substr(l.find(":\n") + 2);
    }

    PCode pcode;
    ScParser parser;
    MessageCapture capture;
};

TEST_F(SignalAccess, DescriptorWordHoldsTheSignalsLayout) {
    struct Case {
        int startBit, length;
        bool motorola;
        int valueType;
        bool fd;
        uint32_t descriptor;
    } cases[] = {
        {0, 16, false, 2, false, 0x00100000},
        {7, 1, true, 1, false, 0x03010007},
        {300, 64, false, 4, true, 0x0440012C},
        {511, 12, true, 3, true, 0x050C01FF},
    };
    for (const Case& c : cases) {
        ScCanSignalInfo s;
        s.name = "s";
        s.startBit = c.startBit;
        s.length = c.length;
        s.motorola = c.motorola;
        s.valueType = c.valueType;
        s.canFdMessage = c.fd;
        ScStorageTag raw =
            ScStorageTagOf(parser.addHandler(ScExternalStorageHandlerCAN::forSignal(s)));
        ScStorageTag phys = raw + 1;
        EXPECT_EQ(parser.eshPLoad(kTypeInt, raw), 0);
        EXPECT_EQ(parser.eshPLoad(kTypeInt, phys), 0);
        EXPECT_EQ(raw, c.descriptor);
        EXPECT_EQ(phys, c.descriptor);
    }
    // Message tags and tags that are no handler of this parser stay as they are.
    ScCanMessageInfo m;
    m.name = "Status";
    ScStorageTag message =
        ScStorageTagOf(parser.addHandler(ScExternalStorageHandlerCAN::forMessage(m)));
    ScStorageTag kept = message;
    parser.eshPLoad(kTypeStruct, kept);
    EXPECT_EQ(kept, message);
    ScStorageTag stranger = 0x00100000;
    parser.eshPLoad(kTypeInt, stranger);
    EXPECT_EQ(stranger, 0x00100000u);
    EXPECT_EQ(pcode.codeSize(), 0);
}

struct LoadCase {
    double factor, offset;
    int type;
    bool physical;
    int resultType;
    const char* code;
};

TEST_F(SignalAccess, LoadsScaleRawToPhysical) {
    const LoadCase cases[] = {
        {2, 10, kTypeInt, true, kTypeInt,
         "    0: OP_I_LD_CONST_B 2\n    2: OP_I_MUL\n    3: OP_I_LD_CONST_B 10\n"
         "    5: OP_I_ADD\n"},
        {1000, -1, kTypeInt, true, kTypeInt,
         "    0: OP_I_LD_CONST  1000\n    8: OP_I_MUL\n    9: OP_I_LD_CONST_B -1\n"
         "   11: OP_I_ADD\n"},
        {0.5, -40, kTypeInt, true, kTypeFloat,
         "    0: OP_I_TO_F\n    1: OP_F_LD_CONST 0.500000\n    8: OP_F_MUL\n"
         "    9: OP_F_LD_CONST -40.000000\n   16: OP_F_ADD\n"},
        {2, 0, kTypeFloat, true, kTypeFloat, "    0: OP_F_LD_CONST 2.000000\n    8: OP_F_MUL\n"},
        {1, 0.25, kTypeInt, true, kTypeFloat,
         "    0: OP_I_TO_F\n    1: OP_F_LD_CONST 0.250000\n    8: OP_F_ADD\n"},
        // A whole factor beyond the integer operands takes the float path.
        {1e10, 0, kTypeInt, true, kTypeFloat,
         "    0: OP_I_TO_F\n    1: OP_F_LD_CONST 10000000000.000000\n    8: OP_F_MUL\n"},
        {0, 5, kTypeInt, true, kTypeInt,
         "    0: OP_I_LD_CONST_B 0\n    2: OP_I_MUL\n    3: OP_I_LD_CONST_B 5\n    5: OP_I_ADD\n"},
        // Raw access and unscaled signals load the raw value as it is.
        {2, 10, kTypeInt, false, kTypeInt, ""},
        {1, 0, kTypeInt, true, kTypeInt, ""},
    };
    for (const LoadCase& c : cases) {
        PCode fresh;
        parser.setPCode(&fresh);
        EXPECT_EQ(parser.eshCLoad(c.type, signal(c.factor, c.offset, 2, c.physical)), c.resultType);
        std::string l = fresh.listing();
        EXPECT_EQ(l.substr(l.find(":\n") + 2), c.code) << c.factor << " " << c.offset;
    }
}

struct StoreCase {
    double factor, offset;
    int valueType, targetType;
    int resultType;
    const char* code;
    bool warns;
};

TEST_F(SignalAccess, StoresScalePhysicalToRaw) {
    const StoreCase cases[] = {
        // The offset comes off before the division, in both forms.
        {2, 10, kTypeInt, kTypeInt, kTypeInt,
         "    0: OP_I_LD_CONST_B 10\n    2: OP_I_SUB\n    3: OP_I_LD_CONST_B 2\n"
         "    5: OP_I_DIV\n",
         false},
        {2, 10, kTypeFloat, kTypeInt, kTypeFloat,
         "    0: OP_F_LD_CONST 10.000000\n    8: OP_F_SUB\n    9: OP_F_LD_CONST 2.000000\n"
         "   16: OP_F_DIV\n",
         false},
        {2, 10, kTypeChar, kTypeFloat, kTypeFloat,
         "    0: OP_I_TO_F\n    1: OP_F_LD_CONST 10.000000\n    8: OP_F_SUB\n"
         "    9: OP_F_LD_CONST 2.000000\n   16: OP_F_DIV\n",
         false},
        {0.5, 0, kTypeInt, kTypeInt, kTypeFloat,
         "    0: OP_I_TO_F\n    1: OP_F_LD_CONST 0.500000\n    8: OP_F_DIV\n", false},
        // Factor 0 has no inverse: never a division, and a warning.
        {0, 5, kTypeInt, kTypeInt, kTypeInt, "    0: OP_I_LD_CONST_B 5\n    2: OP_I_SUB\n", true},
        {0, 5, kTypeFloat, kTypeInt, kTypeFloat, "    0: OP_F_LD_CONST 5.000000\n    8: OP_F_SUB\n",
         true},
        {0, 0, kTypeInt, kTypeInt, kTypeInt, "", true},
        {1, 0, kTypeInt, kTypeInt, kTypeInt, "", false},
    };
    for (const StoreCase& c : cases) {
        PCode fresh;
        parser.setPCode(&fresh);
        capture.clear();
        int valueType = c.valueType;
        ScStorageTag tag = signal(c.factor, c.offset);
        EXPECT_EQ(parser.eshStore(valueType, c.targetType, tag), 0);
        EXPECT_EQ(valueType, c.resultType);
        EXPECT_EQ(tag, 0x00100000u);
        std::string l = fresh.listing();
        EXPECT_EQ(l.substr(l.find(":\n") + 2), c.code) << c.factor << " " << c.offset;
        EXPECT_EQ(capture.str(),
                  c.warns ? "Warning ((null), line 0): Signal 'Speed' has factor 0: the value is "
                            "stored without division.\n"
                          : "");
    }
    // A raw store converts nothing.
    PCode fresh;
    parser.setPCode(&fresh);
    int valueType = kTypeInt;
    ScStorageTag raw = signal(2, 10, 2, false);
    parser.eshStore(valueType, kTypeInt, raw);
    EXPECT_EQ(fresh.codeSize(), 0);
    EXPECT_EQ(raw, 0x00100000u);
}

TEST_F(SignalAccess, ExternalInitWritesTheFrame) {
    ScCanMessageInfo classic;
    classic.name = "Engine";
    classic.identifier = 0x200;
    classic.extended = true;
    classic.size = 4;
    ScCanMessageInfo fd;
    fd.name = "Frame";
    fd.identifier = 0x110;
    fd.extended = true;
    fd.size = 64;
    fd.canFd = true;
    fd.bitRateSwitch = true;
    ScStorageTag classicTag =
        ScStorageTagOf(parser.addHandler(ScExternalStorageHandlerCAN::forMessage(classic)));
    ScStorageTag fdTag =
        ScStorageTagOf(parser.addHandler(ScExternalStorageHandlerCAN::forMessage(fd)));

    auto words = [&](ScStorageTag tag) {
        PCode fresh;
        parser.setPCode(&fresh);
        EXPECT_EQ(parser.externalInit(tag), 0);
        std::vector<uint32_t> out;
        for (int at = 0; at + 4 <= fresh.codeSize(); at += 4) {
            const uint8_t* b = fresh.code() + at;
            out.push_back(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
        }
        EXPECT_EQ(fresh.codeSize() % 4, 0);
        return out;
    };
    std::vector<uint32_t> c = words(classicTag);
    EXPECT_EQ(c, (std::vector<uint32_t>{36, 0x20000000, 0, 0x00040000, 0x200, 0, 0, 0, 0, 0}));
    std::vector<uint32_t> f = words(fdTag);
    ASSERT_EQ(f.size(), 25u);
    EXPECT_EQ(f[0], 96u);
    EXPECT_EQ(f[1], 0x40000000u);
    EXPECT_EQ(f[2], 0x30020u);
    EXPECT_EQ(f[3], 0x110u);
    for (size_t i = 4; i < f.size(); ++i)
        EXPECT_EQ(f[i], 0u) << i;

    // Signal tags and strangers have no frame.
    EXPECT_TRUE(words(signal(1, 0)).empty());
    EXPECT_TRUE(words(12345).empty());
}

TEST_F(SignalAccess, TracesWithTheHookVerbosity) {
    parser.setVerbosity(3);
    ScStorageTag tag = signal(2, 10);
    testing::internal::CaptureStdout();
    ScStorageTag word = tag;
    parser.eshPLoad(kTypeInt, word);
    parser.eshCLoad(kTypeInt, tag);
    int type = kTypeInt;
    parser.eshStore(type, kTypeInt, tag);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ESH_PLOAD: signal='Speed', phys=1, sbit=0, blen=16, dt=4\n"
              "ESH_CLOAD: signal='Speed', phys=1, factor=2.000000, offset=10.000000, dt=4\n"
              "ESH_STORE: signal='Speed', phys=1, sbit=0, blen=16, dt=4 -> 4\n");
}

} // namespace
