#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CANdbTestSupport.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(CANdbDbcReader, ExtendedMessageWithMotorolaSignal) {
    ReadResult r = readDbcText("BU_: A Vector__XXX B\n"
                               "BO_ 2364540158 EEC1: 8 Vector__XXX\n"
                               " SG_ S : 7|16@0+ (1,0) [0|65535] \"\" Vector__XXX\n");
    ASSERT_EQ(r.rc, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    ASSERT_EQ(r.db->nodeCount(), 2);
    EXPECT_STREQ(r.db->nodes().first()->name(), "A");
    EXPECT_STREQ(r.db->nodes().last()->name(), "B");

    CANdbMessage* m = r.db->findMessage("EEC1");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->identifier(), 217056510u);
    EXPECT_TRUE(m->extended());
    EXPECT_EQ(m->sender(), nullptr);
    EXPECT_EQ(m->size(), 8);
    EXPECT_EQ(r.db->findMessageById(2364540158u), m);

    CANdbSignal* s = m->firstSignal();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->startBit(), 8);
    EXPECT_TRUE(s->motorola());
    EXPECT_EQ(s->length(), 16);
    EXPECT_EQ(s->valueType(), kCANdbUnsigned);
    EXPECT_EQ(s->receivers().count(), 0);
    EXPECT_EQ(s->message(), m);
}

TEST(CANdbDbcReader, SignalLines) {
    struct Case {
        const char* line;
        int32_t startBit;
        bool motorola;
        int32_t length, mux;
        bool multiplexor;
        int32_t valueType, storageType;
        double factor, offset, minimum, maximum;
        const char* unit;
        int receivers;
    };
    const Case cases[] = {
        {"S : 7|16@1+ (1,0) [0|65535] \"\" Vector__XXX", 7, false, 16, -1, false, 2, 2, 1, 0, 0,
         65535, "", 0},
        {"S : 7|16@0+ (1,0) [0|65535] \"\" Vector__XXX", 8, true, 16, -1, false, 2, 2, 1, 0, 0,
         65535, "", 0},
        {"S m2 : 8|8@1- (0.5,0) [-64|63.5] \"V\" A,B", 8, false, 8, 2, false, 1, 4, 0.5, 0, -64,
         63.5, "V", 2},
        {"S M : 0|4@1+ (1,0) [0|15] \"\" A B Nobody", 0, false, 4, -1, true, 2, 2, 1, 0, 0, 15, "",
         2},
        {"S m3M : 0|4@1+ (1,0) [0|15] \"\" A", 0, false, 4, 3, false, 2, 2, 1, 0, 0, 15, "", 1},
        // Big-endian across three bytes: MSB at bit 3, LSB lands in byte 2.
        {"S : 3|20@0- (2,-10) [-1e6|1e6] \"km/h\" B", 16, true, 20, -1, false, 1, 1, 2, -10, -1e6,
         1e6, "km/h", 1},
        {"S : 0|1@0+ (1,0) [0|1] \"\" A", 0, true, 1, -1, false, 2, 2, 1, 0, 0, 1, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ReadResult r = readDbcText(std::string("BU_: A B\nBO_ 1 M: 8 A\n SG_ ") + c.line + "\n");
        ASSERT_EQ(r.rc, 0) << r.errors;
        CANdbSignal* s = r.db->findMessage("M")->firstSignal();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->startBit(), c.startBit);
        EXPECT_EQ(s->motorola(), c.motorola);
        EXPECT_EQ(s->length(), c.length);
        EXPECT_EQ(s->multiplexValue(), c.mux);
        EXPECT_EQ(s->isMultiplexor(), c.multiplexor);
        EXPECT_EQ(s->valueType(), c.valueType);
        EXPECT_EQ(s->storageType(), c.storageType);
        EXPECT_EQ(s->factor(), c.factor);
        EXPECT_EQ(s->offset(), c.offset);
        EXPECT_EQ(s->minimum(), c.minimum);
        EXPECT_EQ(s->maximum(), c.maximum);
        EXPECT_STREQ(s->unit(), c.unit);
        EXPECT_EQ(s->receivers().count(), c.receivers);
        EXPECT_STREQ(r.db->findMessage("M")->sender()->name(), "A");
    }
}

// Numbers as the tokenizer delivers them, seen through attribute values of each type.
TEST(CANdbDbcReader, NumberTokens) {
    const char* defs = "BA_DEF_ \"I\" INT 0 0;\nBA_DEF_ \"F\" FLOAT 0 0;\n";
    struct Case {
        const char* attribute;
        const char* text;
        double value; // the stored value; NaN when the value is refused
    };
    const double refused = std::nan("");
    const Case cases[] = {
        {"I", "0x1F", 31},
        {"I", "-0x10", -16},
        {"I", "+0X1f", 31},
        {"I", "42", 42},
        {"I", "-7", -7},
        {"I", "4294967295", -1}, // integers in integer places keep 32 bits
        {"I", "100000000000", 1215752192},
        {"I", "1e3", refused}, // a float token
        {"F", "1e3", 1000},
        {"F", "2.5", 2.5},
        {"F", "1.", 1},
        {"F", ".5", 0.5},
        {"F", "-2.5E-3", -0.0025},
        {"F", "7", 7},
        {"F", "100000000000", 1e11}, // ... and in floating-point places their full value
        {"F", "-4294967296", -4294967296.0},
        {"F", "99999999999999999999", 1e20},
        {"F", "0x100000000", 4294967296.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + " " + c.text);
        ReadResult r =
            readDbcText(std::string(defs) + "BA_ \"" + c.attribute + "\" " + c.text + ";\n");
        if (std::isnan(c.value)) {
            EXPECT_EQ(r.rc, -1);
            continue;
        }
        ASSERT_EQ(r.rc, 0) << r.errors;
        const CANdbAttributeValue* v = CANdbAttributeValue::find(r.db->attributes(), c.attribute);
        ASSERT_NE(v, nullptr);
        if (c.attribute[0] == 'I')
            EXPECT_EQ(v->intValue(), static_cast<int32_t>(c.value));
        else
            EXPECT_EQ(v->floatValue(), c.value);
    }
}

TEST(CANdbDbcReader, IntegersInRangesKeepTheirFullValue) {
    ReadResult r =
        readDbcText("BU_: A\n"
                    "BO_ 1 M: 8 A\n"
                    " SG_ U : 0|32@1+ (1,0) [0|4294967295] \"\" A\n"
                    " SG_ S : 0|40@1- (1,0) [-549755813888|549755813887] \"\" A\n"
                    " SG_ N : 0|8@1+ (1,0) [-1|255] \"\" A\n"
                    "EV_ V: 1 [-5000000000|5000000000] \"\" 6000000000 1 DUMMY_NODE_VECTOR0 A;\n"
                    "BA_DEF_ BO_ \"GenSigStartValue\" FLOAT 0 100000000000;\n");
    ASSERT_EQ(r.rc, 0) << r.errors;
    CANdbMessage* m = r.db->findMessage("M");
    EXPECT_EQ(m->findSignal("U")->maximum(), 4294967295.0);
    EXPECT_EQ(m->findSignal("S")->minimum(), -549755813888.0);
    EXPECT_EQ(m->findSignal("S")->maximum(), 549755813887.0);
    EXPECT_EQ(m->findSignal("N")->minimum(), -1.0);
    CANdbVariable* v = r.db->findVariable("V");
    EXPECT_EQ(v->minimum(), -5e9);
    EXPECT_EQ(v->maximum(), 5e9);
    EXPECT_EQ(v->initialValue(), 6e9);
    EXPECT_EQ(r.db->findAttributeDef("GenSigStartValue")->floatMaximum(), 1e11);
}

TEST(CANdbDbcReader, StringTokens) {
    struct Case {
        const char* source; // between the quotes
        std::string text;
    };
    const Case cases[] = {
        {"a\"\"b", "a\"b"},
        {"a\\tb", "a\tb"},
        {"a\\nb\\rc", "a\nb\rc"},
        {"x\\\"y", "x\"y"},
        {"a\\qb", "a\\qb"},             // an unknown escape keeps its backslash
        {"C:\\\\new", "C:\\new"},       // a doubled backslash is one backslash
        {"bell\\x07", "bell\x07"},      // the writer's form of control characters
        {"\\x41", "\\x41"},             // ... and only of those
        {"two\r\nlines", "two\nlines"}, // CR LF reads as a line feed
        {"lone\rcr", "lone\rcr"},
        {"latin1 \xe9\xff", "latin1 \xe9\xff"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ReadResult r = readDbcText(std::string("CM_ \"") + c.source + "\";\n");
        ASSERT_EQ(r.rc, 0) << r.errors;
        ASSERT_NE(r.db->comment(), nullptr);
        EXPECT_EQ(std::string(r.db->comment()), c.text);
    }
}

TEST(CANdbDbcReader, OverlongStringIsCutWithAWarning) {
    std::string text(1200, 'c');
    ReadResult r = readDbcText("\nCM_ \"" + text + "\";\nBU_: A\n");
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(std::string(r.db->comment()), std::string(999, 'c'));
    EXPECT_EQ(r.warnings, std::vector<std::string>{"2: String longer than 999 characters cut"});
    EXPECT_EQ(r.db->nodeCount(), 1);

    ReadResult exact = readDbcText("CM_ \"" + std::string(999, 'e') + "\";\n");
    EXPECT_EQ(std::string(exact.db->comment()).size(), 999u);
    EXPECT_TRUE(exact.warnings.empty());
}

TEST(CANdbDbcReader, LineBreaksAndBlockComments) {
    // A comment spanning lines is no line break: C still belongs to the node list.
    ReadResult r = readDbcText("BU_: A /* first\nsecond */ B /* x */\nC\n"
                               "BO_ 1 M: 8 A\n"
                               "CM_ BU_ Nobody \"x\";\n");
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.db->nodeCount(), 2);
    EXPECT_EQ(r.db->findNode("C"), nullptr);
    // Lines inside comments still count.
    EXPECT_EQ(r.errors, "Error (line 5): No node found for comment line\n");

    ReadResult twoLines = readDbcText("BU_: A\nB\n");
    EXPECT_EQ(twoLines.db->nodeCount(), 1);

    ReadResult open = readDbcText("BU_: A\n/* never closed\n\n");
    EXPECT_EQ(open.rc, -1);
    EXPECT_EQ(open.errors, "Error (line 4): Error: Unexpected eof in comment\n");
}

TEST(CANdbDbcReader, SkipsNamespaceUpToNodesAndUnmodelledSections) {
    const char* head = "VERSION \"1.0\"\n\nNS_ :\n\tNS_DESC_\n\tCM_\n\tBA_DEF_\n\tBA_\n\tVAL_\n"
                       "\tSIG_VALTYPE_\n\tBO_TX_BU_\n\nBS_:\n\n";
    ReadResult noNodes = readDbcText(std::string(head) + "BO_ 1 M: 8 X\n");
    EXPECT_EQ(noNodes.rc, 0);
    EXPECT_EQ(noNodes.db->messageCount(), 0); // all of it lies behind NS_

    ReadResult r = readDbcText(std::string(head) + "BU_: A\n"
                                                   "VAL_TABLE_ T 1 \"one\" 0 \"zero\";\n"
                                                   "BO_ 1 M: 8 A\n"
                                                   " SG_ S : 0|8@1+ (1,0) [0|255] \"\" A\n"
                                                   "BO_TX_BU_ 1 : A;\n"
                                                   "SIG_GROUP_ 1 G 1 : S;\n"
                                                   "CAT_DEF_ 1 X 0;\nCAT_ BO_ 1 X;\n"
                                                   "SG_MUL_VAL_ 1 S S 3-3, 5-10;\n"
                                                   "BO_ 2 N: 1 A\n");
    ASSERT_EQ(r.rc, 0) << r.errors;
    EXPECT_EQ(r.db->nodeCount(), 1);
    EXPECT_EQ(r.db->messageCount(), 2);
    EXPECT_EQ(r.errors, "");
}

TEST(CANdbDbcReader, CommentsValueDescriptionsTypesAndVariableData) {
    ReadResult r = readDbcText("BU_: A\n"
                               "BO_ 2147483748 M: 8 A\n"
                               " SG_ S : 0|32@1- (1,0) [0|0] \"\" A\n"
                               " SG_ D : 0|64@1- (1,0) [0|0] \"\" A\n"
                               "EV_ V: 0 [0|10] \"\" 3 7 DUMMY_NODE_VECTOR3 A,A;\n"
                               "EV_ Blob: 0 [0|0] \"\" 0 8 DUMMY_NODE_VECTOR8001 Vector__XXX;\n"
                               "CM_ \"database\";\n"
                               "CM_ BU_ A \"node\";\n"
                               "CM_ BO_ 2147483748 \"message\";\n"
                               "CM_ SG_ 2147483748 S \"signal\nover two lines\";\n"
                               "CM_ EV_ V \"variable\";\n"
                               "VAL_ 2147483748 S 1 \"one\" -1 \"minus one\" 1 \"again\" ;\n"
                               "VAL_ V 0 \"off\" 1 \"on\";\n"
                               "SIG_VALTYPE_ 2147483748 S : 1;\n"
                               "SIG_VALTYPE_ 2147483748 D : 2;\n"
                               "ENVVAR_DATA_ Blob: 16;\n");
    ASSERT_EQ(r.rc, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    CANdbMessage* m = r.db->findMessageById(0x80000064u);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(r.db->comment(), "database");
    EXPECT_STREQ(r.db->findNode("A")->comment(), "node");
    EXPECT_STREQ(m->comment(), "message");
    CANdbSignal* s = m->findSignal("S");
    EXPECT_STREQ(s->comment(), "signal\nover two lines");
    EXPECT_EQ(s->valueType(), kCANdbSingle);
    EXPECT_EQ(s->storageType(), kCANdbSingle);
    EXPECT_EQ(m->findSignal("D")->valueType(), kCANdbDouble);
    EXPECT_STREQ(s->valueText(1), "one");
    EXPECT_STREQ(s->valueText(-1), "minus one");
    EXPECT_EQ(s->valueDescriptions().count(), 2);

    CANdbVariable* v = r.db->findVariable("V");
    EXPECT_STREQ(v->comment(), "variable");
    EXPECT_EQ(v->type(), kCANdbVarInteger);
    EXPECT_EQ(v->access(), 4);
    EXPECT_STREQ(v->accessText(), "DUMMY_NODE_VECTOR3");
    EXPECT_EQ(v->initialValue(), 3);
    EXPECT_EQ(v->identifier(), 7);
    EXPECT_EQ(v->accessNodes().count(), 2);
    EXPECT_STREQ(v->valueText(1), "on");
    EXPECT_FALSE(v->hasDataSize());
    CANdbVariable* blob = r.db->findVariable("Blob");
    EXPECT_EQ(blob->type(), kCANdbVarData);
    EXPECT_EQ(blob->access(), 2);
    EXPECT_TRUE(blob->hasDataSize());
    EXPECT_EQ(blob->dataSize(), 16);
}

TEST(CANdbDbcReader, AttributeDefinitionsDefaultsAndValues) {
    ReadResult r = readDbcText("BU_: A\n"
                               "BO_ 1 M: 8 A\n"
                               " SG_ S : 0|8@1+ (1,0) [0|255] \"\" A\n"
                               "EV_ V: 0 [0|10] \"\" 3 7 DUMMY_NODE_VECTOR0 A;\n"
                               "BA_DEF_ BU_ \"NodeInt\" INT -5 5;\n"
                               "BA_DEF_ BO_ \"MsgHex\" HEX 0 255;\n"
                               "BA_DEF_ SG_ \"SigFloat\" FLOAT -1.5 1.5;\n"
                               "BA_DEF_ EV_ \"VarEnum\" ENUM \"a\",\"b\",\n \"c\";\n"
                               "BA_DEF_ \"NetString\" STRING ;\n"
                               "BA_DEF_ BO_ \"Odd\" WORD 1 2;\n"
                               "BA_DEF_DEF_ \"NodeInt\" 3;\n"
                               "BA_DEF_DEF_ \"SigFloat\" 0.25;\n"
                               "BA_DEF_DEF_ \"VarEnum\" \"c\";\n"
                               "BA_DEF_DEF_ \"NetString\" \"dflt\";\n"
                               "BA_DEF_DEF_ \"Odd\" ;\n"
                               "BA_ \"NodeInt\" BU_ A -2;\n"
                               "BA_ \"MsgHex\" BO_ 1 16;\n"
                               "BA_ \"SigFloat\" SG_ 1 S 1.25;\n"
                               "BA_ \"SigFloat\" SG_ 1 Missing 1;\n"
                               "BA_ \"VarEnum\" EV_ V 1;\n"
                               "BA_ \"NetString\" \"net\";\n"
                               "BA_ \"MsgHex\" BO_ 77 1;\n");
    ASSERT_EQ(r.rc, 0) << r.errors;
    EXPECT_EQ(r.warnings, std::vector<std::string>{"23: Message 77 not found"});

    const CANdbAttributeDef* d = r.db->findAttributeDef("NodeInt");
    EXPECT_EQ(d->objectKind(), kCANdbObjNode);
    EXPECT_EQ(d->valueType(), kCANdbAttrInt);
    EXPECT_EQ(d->intMinimum(), -5);
    EXPECT_EQ(d->intMaximum(), 5);
    EXPECT_EQ(d->intDefault(), 3);
    EXPECT_EQ(r.db->findAttributeDef("MsgHex")->valueType(), kCANdbAttrHex);
    d = r.db->findAttributeDef("SigFloat");
    EXPECT_EQ(d->floatMinimum(), -1.5);
    EXPECT_EQ(d->floatDefault(), 0.25);
    d = r.db->findAttributeDef("VarEnum");
    EXPECT_EQ(d->objectKind(), kCANdbObjVariable);
    EXPECT_STREQ(d->enumText(2), "c");
    EXPECT_EQ(d->enumDefault(), 2);
    d = r.db->findAttributeDef("NetString");
    EXPECT_EQ(d->objectKind(), kCANdbObjNetwork);
    EXPECT_STREQ(d->stringDefault(), "dflt");
    EXPECT_EQ(r.db->findAttributeDef("Odd")->valueType(), kCANdbAttrUnknown);

    CANdbMessage* m = r.db->findMessage("M");
    EXPECT_EQ(CANdbAttributeValue::find(r.db->findNode("A")->attributes(), "NodeInt")->intValue(),
              -2);
    EXPECT_EQ(CANdbAttributeValue::find(m->attributes(), "MsgHex")->intValue(), 16);
    EXPECT_EQ(CANdbAttributeValue::find(m->findSignal("S")->attributes(), "SigFloat")->floatValue(),
              1.25);
    // The value for a signal the message lacks is dropped, not given to the message.
    EXPECT_EQ(CANdbAttributeValue::find(m->attributes(), "SigFloat"), nullptr);
    EXPECT_EQ(m->findSignal("S")->attributes().count(), 1);
    EXPECT_EQ(
        CANdbAttributeValue::find(r.db->findVariable("V")->attributes(), "VarEnum")->intValue(), 1);
    EXPECT_STREQ(CANdbAttributeValue::find(r.db->attributes(), "NetString")->stringValue(), "net");
}

TEST(CANdbDbcReader, AttributeRangeWarnings) {
    struct Case {
        const char* definition;
        const char* warnings;
        double minimum, maximum;
    };
    const Case cases[] = {
        {"\"I\" INT 1.5 2.5;",
         "Integer attribute min value expected|Integer attribute max value expected", -2147483648.0,
         2147483647.0},
        {"\"I\" HEX 0 1e+09;", "Integer attribute max value expected", 0, 2147483647.0},
        {"\"F\" FLOAT x 1;", "Attributes min value expected", -3.4028234663852886e38, 1},
        {"\"F\" FLOAT 0 y;", "Attributes max value expected", 0, 3.4028234663852886e38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        ReadResult r = readDbcText(std::string("BA_DEF_ ") + c.definition + "\n");
        ASSERT_EQ(r.rc, 0) << r.errors;
        std::string joined;
        for (const std::string& w : r.warnings) {
            if (!joined.empty())
                joined += '|';
            joined.append(w, 3);
        }
        EXPECT_EQ(joined, c.warnings);
        const CANdbAttributeDef* d = r.db->attributeDefs().first();
        ASSERT_NE(d, nullptr);
        if (d->valueType() == kCANdbAttrFloat) {
            EXPECT_EQ(d->floatMinimum(), c.minimum);
            EXPECT_EQ(d->floatMaximum(), c.maximum);
        } else {
            EXPECT_EQ(d->intMinimum(), c.minimum);
            EXPECT_EQ(d->intMaximum(), c.maximum);
        }
    }
}

// Each error of the reader with its text and line. The record under test is on
// line 6; a message on line 7 shows whether reading went on.
TEST(CANdbDbcReader, ErrorTable) {
    const std::string head =
        "BU_: A B\n"
        "BO_ 100 M: 8 A\n"
        " SG_ S : 0|8@1+ (1,0) [0|255] \"\" B\n"
        "EV_ V: 0 [0|1] \"\" 0 1 DUMMY_NODE_VECTOR0 Vector__XXX;\n"
        "BA_DEF_ \"I\" INT 0 10; BA_DEF_ \"F\" FLOAT 0 1; BA_DEF_ \"S\" STRING ;"
        " BA_DEF_ \"E\" ENUM \"a\",\"b\";\n";
    const std::string tail = "\nBO_ 200 After: 1 A\n";
    struct Case {
        const char* record;
        const char* error; // without "Error (line n): " and the line feed
        bool fatal;
        int line = 6;
    };
    const Case cases[] = {
        // Nodes and messages.
        {"BU_ A", "':' expected", true},
        {"BO_ X M: 8 A", "CAN id expected", true},
        {"BO_ 300 : 8 A", "Message name missing or invalid", true},
        {"BO_ 300 M-x: 8 A", "':' expected after message name (invalid character in name?)", true},
        {"BO_ 300 N: x A", "DLC expected", true},
        {"BO_ 300 N: 8 ;", "Sender name expected", true},
        // Signals.
        {"BO_ 300 N: 8 A SG_ 9 : 0|8@1+ (1,0) [0|1] \"\" A", "Signal name missing or invalid",
         true},
        {"BO_ 300 N: 8 A SG_ T 5", "':' expected after signal name (invalid character in name?)",
         true},
        {"BO_ 300 N: 8 A SG_ T : x|8@1+", "Signal bit position expected", true},
        {"BO_ 300 N: 8 A SG_ T : 0/8@1+", "'|' expected after signal name", true},
        {"BO_ 300 N: 8 A SG_ T : 0|x@1+", "Signal length expected", true},
        {"BO_ 300 N: 8 A SG_ T : 0|8#1+", "'@' expected after signal name", true},
        {"BO_ 300 N: 8 A SG_ T : 0|8@x+", "Signal number expected", true},
        {"BO_ 300 N: 8 A SG_ T : 0|8@1* (1,0)", "'+' or '-' expected", true},
        {"BO_ 300 N: 8 A SG_ T : 0|8@1+ 1,0)", "'(' expected after signal name", true},
        {"BO_ 300 N: 8 A SG_ T : 0|8@1+ (x,0)", "Factor expected", true},
        {"BO_ 300 N: 8 A SG_ T : 0|8@1+ (1;0)", "',' expected after signal name", true},
        {"BO_ 300 N: 8 A SG_ T : 0|8@1+ (1,x)", "Offset expected", true},
        {"BO_ 300 N: 8 A SG_ T : 0|8@1+ (1,0]", "')' expected after signal name", true},
        {"BO_ 300 N: 8 A SG_ T : 0|8@1+ (1,0) 0|1]", "'[' expected after signal name", true},
        {"BO_ 300 N: 8 A SG_ T : 0|8@1+ (1,0) [x|1]", "Min value expected", true},
        {"BO_ 300 N: 8 A SG_ T : 0|8@1+ (1,0) [0;1]", "'|' expected after signal name", true},
        {"BO_ 300 N: 8 A SG_ T : 0|8@1+ (1,0) [0|x]", "Max value expected", true},
        {"BO_ 300 N: 8 A SG_ T : 0|8@1+ (1,0) [0|1)", "']' expected after signal name", true},
        {"BO_ 300 N: 8 A SG_ T : 0|8@1+ (1,0) [0|1] V", "Signal unit expected", true},
        // Environment variables.
        {"EV_ 5: 0", "Variable name expected", true},
        {"EV_ W 0", "':' expected after variable name", true},
        {"EV_ W: x", "variable type expected", true},
        {"EV_ W: 2 [0|1] \"\" 0 1 DUMMY_NODE_VECTOR0 A;", "Unknown environment variable type",
         true},
        {"EV_ W: 0 (0|1)", "'[' expected after variable type", true},
        {"EV_ W: 0 [x|1]", "Min value expected", true},
        {"EV_ W: 0 [0,1]", "'|' expected in variable min/max", true},
        {"EV_ W: 0 [0|x]", "Max value expected", true},
        {"EV_ W: 0 [0|1)", "']' expected after variable min/max", true},
        {"EV_ W: 0 [0|1] x", "Variable unit expected", true},
        {"EV_ W: 0 [0|1] \"\" x", "Start value expected", true},
        {"EV_ W: 0 [0|1] \"\" 0 x", "Num id expected", true},
        {"EV_ W: 0 [0|1] \"\" 0 1 5", "dummy place holder expected", true},
        {"EV_ W: 1 [0|1] \"\" 0 1 DUMMY_NODE_VECTOR8001 A;",
         "Inconsistent environment variable type.", true},
        // Attribute definitions, defaults and values.
        {"BA_DEF_ 5", "Attribute name expected", true},
        {"BA_DEF_ BO_ 5", "Attribute name expected", true},
        {"BA_DEF_ \"X\" 5", "Attribute type expected", true},
        {"BA_DEF_ \"X\" STRING 5;", "';' expected (String Attribute)", true},
        {"BA_DEF_DEF_ X", "Attribute name expected", true},
        {"BA_DEF_DEF_ \"Q\" 1;", "Attribute 'Q' not found\n", true},
        {"BA_DEF_DEF_ \"S\" 1;", "String expected", true},
        {"BA_DEF_DEF_ \"E\" 1;", "String expected", true},
        {"BA_DEF_DEF_ \"I\" 1.5;", "Integer value expected", true},
        {"BA_DEF_DEF_ \"F\" \"x\";", "Float value expected", true},
        {"BA_DEF_DEF_ \"I\" 1 2;", "';' expected (attribute default value)", true},
        {"BA_ X", "Attribute name expected", true},
        {"BA_ \"I\" BU_ 5 1;", "Node name expected", true},
        {"BA_ \"I\" BO_ X 1;", "Message Id expected", true},
        {"BA_ \"I\" SG_ 100 5 1;", "Message name expected", true},
        {"BA_ \"I\" EV_ 5 1;", "EnvVar name expected", true},
        {"BA_ \"S\" 1;", "String expected", true},
        {"BA_ \"I\" \"x\";", "Integer value expected", true},
        {"BA_ \"F\" \"x\";", "Float value expected", true},
        {"BA_ \"I\" 1 2;", "';' expected (attribute value)", true},
        // Comments.
        {"CM_ BU_ 5 \"x\";", "Name expected for module comment", false},
        {"CM_ BU_ Z \"x\";", "No node found for comment line", false},
        {"CM_ BU_ A 5;", "String expected for node comment", false},
        {"CM_ BO_ X \"x\";", "Id expected for message comment", false},
        {"CM_ BO_ 999 \"x\";", "No message found for comment line", false},
        {"CM_ BO_ 100 5;", "String expected for message comment", false},
        {"CM_ SG_ X S \"x\";", "Id expected for signal comment", false},
        {"CM_ SG_ 999 S \"x\";", "No message found for comment line", false},
        {"CM_ SG_ 100 5 \"x\";", "Signal name expected for signal comment", false},
        {"CM_ SG_ 100 Z \"x\";", "Signal not found", false},
        {"CM_ SG_ 100 S 5;", "String expected for signal comment", false},
        {"CM_ EV_ 5 \"x\";", "Name expected for variable comment", false},
        {"CM_ EV_ Z \"x\";", "No variable found for comment line", false},
        {"CM_ EV_ V 5;", "String expected for variable comment", false},
        // Signal value types.
        {"SIG_VALTYPE_ X S : 1;", "Id expected for signal type", false},
        {"SIG_VALTYPE_ 999 S : 1;", "Message not found", false},
        {"SIG_VALTYPE_ 100 5 : 1;", "Signal name expected for signal type", false},
        {"SIG_VALTYPE_ 100 Z : 1;", "Signal not found", false},
        {"SIG_VALTYPE_ 100 S 1;", "Expected ':'", false},
        {"SIG_VALTYPE_ 100 S : x;", "Number expected for signal type", false},
        {"SIG_VALTYPE_ 100 S : 7;", "Unknown signal type 7", false},
        // Variable data.
        {"ENVVAR_DATA_ 5: 4;", "variable name expected for variable data", false},
        {"ENVVAR_DATA_ V 4;", "':' expected", false},
        {"ENVVAR_DATA_ Z: 4;", "No variable found for data line", false},
        {"ENVVAR_DATA_ V: x;", "Value expected", false},
        {"ENVVAR_DATA_ V: 4 5;", "';' expected after variable data", false},
        // Value descriptions.
        {"VAL_ Z 0 \"a\";", "Variable not found", false},
        {"VAL_ V x \"a\";", "Number expected for variable value", false},
        {"VAL_ V 0 1;", "String expected for variable value name", false},
        {"VAL_ 999 S 0 \"a\";", "Message not found", false},
        {"VAL_ 100 5 0 \"a\";", "Signal name expected for signal value", false},
        {"VAL_ 100 Z 0 \"a\";", "Signal not found", false},
        {"VAL_ 100 S x \"a\";", "Number expected for signal value", false},
        {"VAL_ 100 S 0 1;", "String expected for signal value", false},
        {"VAL_ \"x\" 0 \"a\";", "Unsupported VAL record", false},
        // The tokenizer.
        {"/* open", "Error: Unexpected eof in comment", true, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        CaptureStdout();
        ReadResult r = readDbcText(head + c.record + tail);
        GetCapturedStdout();
        EXPECT_EQ(r.rc, c.fatal ? -1 : 0);
        EXPECT_EQ(r.errors, "Error (line " + std::to_string(c.line) + "): " + c.error + "\n");
        // Reading goes on after a non-fatal error and stops at a fatal one.
        EXPECT_EQ(r.db->findMessage("After") != nullptr, !c.fatal);
        EXPECT_NE(r.db->findMessage("M"), nullptr);
    }
}

TEST(CANdbDbcReader, FatalErrorSkipsTheProtocolPass) {
    const char* j1939 =
        "BA_DEF_ \"ProtocolType\" STRING ;\nBA_DEF_DEF_ \"ProtocolType\" \"J1939\";\n"
        "BO_ 2364540158 EEC1: 8 Vector__XXX\n";
    ReadResult good = readDbcText(j1939);
    ASSERT_EQ(good.rc, 0);
    EXPECT_EQ(good.db->findMessage("EEC1")->protocolKind(), kCANdbJ1939Id);
    ReadResult bad = readDbcText(std::string(j1939) + "BO_ x\n");
    EXPECT_EQ(bad.rc, -1);
    EXPECT_EQ(bad.db->protocolKind(), 0);
    // What was read before the error stays, unfinished.
    ASSERT_NE(bad.db->findMessage("EEC1"), nullptr);
    EXPECT_EQ(bad.db->findMessage("EEC1")->protocolKind(), 0);
}

TEST(CANdbDbcReader, TokenizerFailuresWithoutText) {
    const char* cases[] = {
        "BU_: A\nCM_ \"never closed;\n", // end of file inside a string
        "BU_: A\nVERSION 1e+\n",         // exponent without digits
        "BU_: A\nVERSION 12x4\n",        // hexadecimal needs a leading 0 alone
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        ReadResult r = readDbcText(text);
        EXPECT_EQ(r.rc, -1);
        EXPECT_EQ(r.errors, "");
        EXPECT_EQ(r.db->nodeCount(), 1);
    }
}

TEST(CANdbDbcReader, OverlongNamesAreRefused) {
    ReadResult r = readDbcText("BU_: A " + std::string(1010, 'n') + "\n");
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.errors, "Error (line 1): Name longer than 1009 characters\n");
    ReadResult fits = readDbcText("BU_: A " + std::string(1009, 'n') + "\n");
    EXPECT_EQ(fits.rc, 0);
    EXPECT_EQ(fits.db->nodeCount(), 2);
}

TEST(CANdbDbcReader, UndefinedAttributeIsPrintedAndRecorded) {
    CaptureStdout();
    ReadResult r = readDbcText("BU_: A\n\nBA_ \"Nowhere\" BU_ A 1;\nBO_ 1 M: 8 A\n");
    EXPECT_EQ(GetCapturedStdout(), "Attribute 'Nowhere' not found\n");
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.errors, "Error (line 3): Attribute 'Nowhere' not found\n\n");
    EXPECT_EQ(r.db->messageCount(), 0);
}

TEST(CANdbDbcReader, ByteFFIsNoEndOfFile) {
    ReadResult r = readDbcText("BU_: A\n\xff\nBO_ 1 M: 8 A\nCM_ BO_ 1 \"\xff\";\n");
    ASSERT_EQ(r.rc, 0) << r.errors;
    ASSERT_NE(r.db->findMessage("M"), nullptr);
    EXPECT_STREQ(r.db->findMessage("M")->comment(), "\xff");
}

TEST(CANdbDbcReader, Utf16FileIsRefused) {
    auto utf16 = [](std::string_view text, bool bom, bool bigEndian) {
        std::string out;
        if (bom)
            out += bigEndian ? "\xfe\xff" : "\xff\xfe";
        for (char c : text) {
            if (bigEndian)
                out += '\0';
            out += c;
            if (!bigEndian)
                out += '\0';
        }
        return out;
    };
    for (bool bom : {true, false}) {
        for (bool bigEndian : {false, true}) {
            ReadResult r = readDbcText(utf16("BU_: A\nBO_ 1 M: 8 A\n", bom, bigEndian));
            EXPECT_EQ(r.rc, -1);
            EXPECT_EQ(r.errors,
                      "Error (line 1): File is UTF-16 encoded; DBC files must be 8-bit text\n");
        }
    }
}

TEST(CANdbDbcReader, J1939ByParameterGroupNumbers) {
    const char* body = "BO_ 2147548874 Pdu2: 8 Vector__XXX\n" // 0xFECA, extended
                       "BO_ 59904 Pdu1: 3 Vector__XXX\n";     // 0xEA00
    for (const char* network : {"BA_DEF_ \"J1939PGN\" INT 0 1;\nBA_ \"J1939PGN\" 1;\n",
                                "BA_DEF_ \"J1939PGN\" INT 0 1;\nBA_DEF_DEF_ \"J1939PGN\" 1;\n"}) {
        SCOPED_TRACE(network);
        ReadResult r = readDbcText(std::string(body) + network);
        ASSERT_EQ(r.rc, 0) << r.errors;
        EXPECT_EQ(r.db->protocolKind(), kCANdbJ1939Pgn);
        CANdbMessage* pdu2 = r.db->findMessage("Pdu2");
        CANdbMessage* pdu1 = r.db->findMessage("Pdu1");
        EXPECT_EQ(pdu2->protocolKind(), kCANdbJ1939Pgn);
        EXPECT_EQ(pdu2->idMask(), 0x83FFFF00u);
        EXPECT_EQ(pdu1->idMask(), 0x83FF0000u);
        EXPECT_TRUE(pdu2->usesIdMask());
        EXPECT_EQ(r.db->findMessageForFrame(0x98FECA21u), pdu2);
    }
    // A value of 0 wins over a default of 1.
    ReadResult off = readDbcText(std::string(body) +
                                 "BA_DEF_ \"J1939PGN\" INT 0 1;\nBA_DEF_DEF_ \"J1939PGN\" 1;\n"
                                 "BA_ \"J1939PGN\" 0;\n");
    EXPECT_EQ(off.db->protocolKind(), kCANdbPlainCan);
    EXPECT_FALSE(off.db->findMessage("Pdu2")->usesIdMask());
}

TEST(CANdbDbcReader, J1939ByProtocolType) {
    ReadResult r = readDbcText("BO_ 2364540158 EEC1: 8 Vector__XXX\n" // 0x0CF004FE
                               "BO_ 2565537790 Req: 8 Vector__XXX\n"  // 0x18EAFFFE
                               "BO_ 100 Plain: 8 Vector__XXX\n"
                               "BA_DEF_ \"ProtocolType\" STRING ;\n"
                               "BA_DEF_DEF_ \"ProtocolType\" \"\";\n"
                               "BA_ \"ProtocolType\" \"J1939\";\n");
    ASSERT_EQ(r.rc, 0) << r.errors;
    EXPECT_EQ(r.db->protocolKind(), kCANdbJ1939Id);
    EXPECT_EQ(r.db->findMessage("EEC1")->protocolKind(), kCANdbJ1939Id);
    EXPECT_EQ(r.db->findMessage("EEC1")->idMask(), 0x83FFFF00u); // PDU format 0xF0
    EXPECT_EQ(r.db->findMessage("Req")->idMask(), 0x83FF0000u);  // PDU format 0xEA
    EXPECT_EQ(r.db->findMessage("Plain")->protocolKind(), kCANdbPlainCan);
    // The source address, and for PDU1 the destination address, take no part.
    EXPECT_EQ(r.db->findMessageForFrame(0x8CF004A5u), r.db->findMessage("EEC1"));
    EXPECT_EQ(r.db->findMessageForFrame(0x98EA12A5u), r.db->findMessage("Req"));

    ReadResult other = readDbcText("BO_ 2364540158 EEC1: 8 Vector__XXX\n"
                                   "BA_DEF_ \"ProtocolType\" STRING ;\n"
                                   "BA_DEF_DEF_ \"ProtocolType\" \"j1939\";\n");
    EXPECT_EQ(other.db->protocolKind(), kCANdbPlainCan);
}

TEST(CANdbDbcReader, FrameFormatDecidesJ1939ExtendedAndFd) {
    ReadResult r = readDbcText(
        "BO_ 217056510 J: 8 Vector__XXX\n" // J1939 by value, without bit 31
        "BO_ 256 Ext: 8 Vector__XXX\n"
        "BO_ 257 Fd: 64 Vector__XXX\n"
        "BO_ 258 FdExt: 64 Vector__XXX\n"
        "BO_ 259 Dflt: 8 Vector__XXX\n"
        "BA_DEF_ BO_ \"VFrameFormat\" ENUM \"StandardCAN\",\"ExtendedCAN\",\"reserved\","
        "\"J1939PG\",\"r\",\"r\",\"r\",\"r\",\"r\",\"r\",\"r\",\"r\",\"r\",\"r\","
        "\"StandardCAN_FD\",\"ExtendedCAN_FD\";\n"
        "BA_DEF_ BO_ \"CANFD_BRS\" ENUM \"0\",\"1\";\n"
        "BA_DEF_DEF_ \"VFrameFormat\" \"J1939PG\";\n"
        "BA_DEF_DEF_ \"CANFD_BRS\" \"1\";\n"
        "BA_ \"VFrameFormat\" BO_ 217056510 3;\n"
        "BA_ \"VFrameFormat\" BO_ 256 2;\n"
        "BA_ \"VFrameFormat\" BO_ 257 14;\n"
        "BA_ \"CANFD_BRS\" BO_ 257 0;\n"
        "BA_ \"VFrameFormat\" BO_ 258 15;\n");
    ASSERT_EQ(r.rc, 0) << r.errors;
    CANdbMessage* j = r.db->findMessage("J");
    EXPECT_EQ(j->protocolKind(), kCANdbJ1939Id);
    EXPECT_TRUE(j->extended());
    EXPECT_EQ(j->idMask(), 0x83FFFF00u); // PDU format 0xF0 and up
    CANdbMessage* ext = r.db->findMessage("Ext");
    EXPECT_TRUE(ext->extended());
    EXPECT_EQ(ext->protocolKind(), kCANdbPlainCan);
    CANdbMessage* fd = r.db->findMessage("Fd");
    EXPECT_TRUE(fd->isCanFd());
    EXPECT_FALSE(fd->extended());
    EXPECT_FALSE(fd->isBitRateSwitch());
    CANdbMessage* fdExt = r.db->findMessage("FdExt");
    EXPECT_TRUE(fdExt->isCanFd());
    EXPECT_TRUE(fdExt->extended());
    EXPECT_TRUE(fdExt->isBitRateSwitch()); // from the default
    // Without a value the definition's default (J1939PG) applies.
    CANdbMessage* dflt = r.db->findMessage("Dflt");
    EXPECT_EQ(dflt->protocolKind(), kCANdbJ1939Id);
    EXPECT_EQ(dflt->idMask(), 0x83FF0000u);
    EXPECT_FALSE(dflt->isCanFd());

    // A frame format that is not an enumeration makes nothing CAN FD.
    ReadResult intFormat = readDbcText("BO_ 1 M: 8 Vector__XXX\n"
                                       "BA_DEF_ BO_ \"VFrameFormat\" INT 0 15;\n"
                                       "BA_ \"VFrameFormat\" BO_ 1 14;\n");
    EXPECT_FALSE(intFormat.db->findMessage("M")->isCanFd());
}

TEST(CANdbDbcReader, SignSignalsMakeSignedSignals) {
    ReadResult r = readDbcText("BU_: A\n"
                               "BO_ 1 M: 8 A\n"
                               " SG_ Mag : 0|8@1+ (1,0) [0|100] \"\" A\n"
                               " SG_ Sign : 8|1@1+ (1,0) [0|1] \"\" A\n"
                               " SG_ Lost : 9|4@1+ (1,0) [0|15] \"\" A\n"
                               " SG_ Other : 16|8@1+ (1,0) [2|9] \"\" A\n"
                               "BA_DEF_ SG_ \"SignSignal\" STRING ;\n"
                               "BA_DEF_ SG_ \"VorzeichenSignal\" STRING ;\n"
                               "BA_ \"SignSignal\" SG_ 1 Mag \"Sign\";\n"
                               "BA_ \"SignSignal\" SG_ 1 Lost \"Nobody\";\n"
                               "BA_ \"VorzeichenSignal\" SG_ 1 Other \"Sign\";\n");
    ASSERT_EQ(r.rc, 0) << r.errors;
    CANdbMessage* m = r.db->findMessage("M");
    CANdbSignal* mag = m->findSignal("Mag");
    EXPECT_EQ(mag->signSignal(), m->findSignal("Sign"));
    EXPECT_EQ(mag->valueType(), kCANdbSigned);
    EXPECT_EQ(mag->storageType(), kCANdbSigned);
    EXPECT_EQ(mag->minimum(), -100);
    CANdbSignal* lost = m->findSignal("Lost");
    EXPECT_EQ(lost->signSignal(), nullptr);
    EXPECT_EQ(lost->valueType(), kCANdbUnsigned);
    CANdbSignal* other = m->findSignal("Other");
    EXPECT_EQ(other->signSignal(), m->findSignal("Sign"));
    EXPECT_EQ(other->minimum(), 2); // only a minimum of exactly 0 is mirrored
}

} // namespace

namespace {

TEST(CANdbDbcReader, KeywordCodes) {
    const std::pair<const char*, int> keywords[] = {
        {"BA_", 1006},  {"BA_DEF_", 1008}, {"BA_DEF_DEF_", 1009},  {"BU_", 1000},
        {"BO_", 1001},  {"SG_", 1003},     {"EV_", 1007},          {"CM_", 1004},
        {"VAL_", 1020}, {"CAT_", 1011},    {"ENVVAR_DATA_", 1012}, {"SIG_VALTYPE_", 1010},
        {"NS_", 1005},
    };
    for (const auto& [word, code] : keywords)
        EXPECT_EQ(CANdbDBC::keywordCode(word), code) << word;
    for (const char* word : {"VAL_TABLE_", "BO_TX_BU_", "BA_DEF_REL_", "SG_MUL_VAL_", "VERSION",
                             "BS_", "ba_", "BA", "CAT_DEF_", ""})
        EXPECT_EQ(CANdbDBC::keywordCode(word), 0) << word;
}

} // namespace
