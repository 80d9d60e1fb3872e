// The DBC writer. Read, write, read gives the same model, and a second write the
// same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "CANdbDump.h"
#include "CANdbTestSupport.h"

namespace {

struct RoundTrip {
    std::string firstDump, secondDump;
    std::string firstText, secondText;
    int writeResult = -2, rereadResult = -2, secondWriteResult = -2;
    std::string rereadErrors;
};

RoundTrip roundTrip(const CANdbDatabase& db) {
    TempFolder folder;
    RoundTrip r;
    r.firstDump = CANdbDumpDatabase(db);
    std::string first = folder.path("first.dbc");
    CANdbDBC writer(first.c_str());
    r.writeResult = writer.write(const_cast<CANdbDatabase*>(&db));
    zplat::readFile(first, r.firstText);

    CANdbDatabase again;
    CANdbDBC reader(first.c_str());
    RecordingLogger quiet;
    reader.setReporter(&quiet);
    r.rereadResult = reader.read(&again);
    if (reader.errorText())
        r.rereadErrors = reader.errorText();
    r.secondDump = CANdbDumpDatabase(again);

    std::string second = folder.path("second.dbc");
    CANdbDBC writer2(second.c_str());
    r.secondWriteResult = writer2.write(&again);
    zplat::readFile(second, r.secondText);
    return r;
}

// Equal texts, or the first line where they part.
testing::AssertionResult sameLines(const std::string& a, const std::string& b) {
    if (a == b)
        return testing::AssertionSuccess();
    std::istringstream ia(a), ib(b);
    std::string la, lb;
    for (int line = 1;; ++line) {
        bool ga = static_cast<bool>(std::getline(ia, la));
        bool gb = static_cast<bool>(std::getline(ib, lb));
        if (!ga && !gb)
            break;
        if (la != lb || ga != gb)
            return testing::AssertionFailure() << "line " << line << ":\n  " << (ga ? la : "<end>")
                                               << "\n  " << (gb ? lb : "<end>");
    }
    return testing::AssertionFailure() << "texts differ in their line ends";
}

void expectRoundTrip(const CANdbDatabase& db) {
    RoundTrip r = roundTrip(db);
    ASSERT_EQ(r.writeResult, 0);
    ASSERT_EQ(r.rereadResult, 0) << r.rereadErrors << "\n" << r.firstText;
    EXPECT_EQ(r.rereadErrors, "");
    EXPECT_TRUE(sameLines(r.firstDump, r.secondDump));
    EXPECT_EQ(r.secondWriteResult, 0);
    EXPECT_TRUE(sameLines(r.firstText, r.secondText));
}

ReadResult readBack(const std::string& text) {
    return readDbcText(text);
}

// The written text of a database.
std::string written(CANdbDatabase& db, int* rc = nullptr) {
    TempFolder folder;
    std::string file = folder.path("out.dbc");
    CANdbDBC writer(file.c_str());
    int result = writer.write(&db);
    if (rc)
        *rc = result;
    // The writer writes a text file (CR LF on Windows): read it back as text.
    std::string text;
    zplat::readFile(file, text, true);
    return text;
}

std::vector<std::string> corpusFiles() {
    std::string list;
    std::vector<std::string> files;
    if (!zplat::readFile(ZK_DBC_CORPUS_LIST, list, true))
        return files;
    std::istringstream in(list);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            files.push_back(line);
    return files;
}

TEST(CANdbDbcRoundTrip, EveryReadableCorpusFile) {
    std::vector<std::string> files = corpusFiles();
    if (files.empty())
        GTEST_SKIP() << "no DBC corpus at " << ZK_DBC_CORPUS;
    int read = 0;
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        CANdbDatabase db;
        std::string path = zplat::joinPath(ZK_DBC_CORPUS, f);
        CANdbDBC reader(path.c_str());
        RecordingLogger quiet;
        reader.setReporter(&quiet);
        if (reader.read(&db) != 0)
            continue;
        ++read;
        expectRoundTrip(db);
    }
    EXPECT_GT(read, 100);
}

const char* const kFixture =
    "VERSION \"\"\n"
    "NS_ :\n\tCM_\n\tBA_DEF_\n\nBS_:\n\n"
    "BU_: Engine Gateway Display\n"
    "BO_ 100 Status: 8 Engine\n"
    " SG_ Mode M : 0|4@1+ (1,0) [0|15] \"\" Gateway\n"
    " SG_ Speed m0 : 8|16@1+ (0.01,0) [0|655.35] \"km/h\" Gateway,Display\n"
    " SG_ Temp m1 : 15|12@0- (0.1,-40) [-240.8|164.7] \"degC\" Display\n"
    " SG_ Ratio : 32|32@1- (1,0) [-3.4e+38|3.4e+38] \"\" Vector__XXX\n"
    "BO_ 2566844926 Proprietary: 64 Gateway\n"
    " SG_ Wide : 0|64@1- (1,0) [0|0] \"\" Engine\n"
    " SG_ Magnitude : 64|8@1+ (1,0) [0|100] \"\" Engine\n"
    " SG_ Sign : 72|1@1+ (1,0) [0|1] \"\" Engine\n"
    "BO_ 3221225472 VECTOR__INDEPENDENT_SIG_MSG: 0 Vector__XXX\n"
    " SG_ Orphan : 0|1@1+ (1,0) [0|1] \"\" Vector__XXX\n"
    "BO_ 200 Empty: 0 Vector__XXX\n"
    "EV_ Level: 1 [0|100] \"%\" 12.5 1 DUMMY_NODE_VECTOR2 Display,Engine;\n"
    "EV_ Blob: 0 [0|0] \"\" 0 2 DUMMY_NODE_VECTOR8003 Vector__XXX;\n"
    "ENVVAR_DATA_ Blob: 10;\n"
    "CM_ \"Fixture \\\"database\\\"\twith\ttabs\";\n"
    "CM_ BU_ Engine \"The engine\ncontrol unit\";\n"
    "CM_ BO_ 100 \"C:\\\\dbc\\\\status \\x01\";\n"
    "CM_ SG_ 100 Speed \"Vehicle speed\";\n"
    "CM_ EV_ Level \"Fill level\";\n"
    "BA_DEF_ \"BusType\" STRING ;\n"
    "BA_DEF_ \"ProtocolType\" STRING ;\n"
    "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 10000;\n"
    "BA_DEF_ BO_ \"Mask\" HEX 0 255;\n"
    "BA_DEF_ SG_ \"GenSigStartValue\" FLOAT 0 100000000000;\n"
    "BA_DEF_ SG_ \"SignSignal\" STRING ;\n"
    "BA_DEF_ BU_ \"NodeKind\" ENUM \"ecu\",\"gateway\",\"display\";\n"
    "BA_DEF_ EV_ \"Persistent\" ENUM \"no\",\"yes\";\n"
    "BA_DEF_ BO_ \"VFrameFormat\" ENUM \"StandardCAN\",\"ExtendedCAN\",\"reserved\","
    "\"J1939PG\",\"r\",\"r\",\"r\",\"r\",\"r\",\"r\",\"r\",\"r\",\"r\",\"r\","
    "\"StandardCAN_FD\",\"ExtendedCAN_FD\";\n"
    "BA_DEF_DEF_ \"BusType\" \"CAN FD\";\n"
    "BA_DEF_DEF_ \"GenMsgCycleTime\" 100;\n"
    "BA_DEF_DEF_ \"GenSigStartValue\" 0.1;\n"
    "BA_DEF_DEF_ \"NodeKind\" \"gateway\";\n"
    "BA_DEF_DEF_ \"VFrameFormat\" \"StandardCAN\";\n"
    "BA_ \"ProtocolType\" \"J1939\";\n"
    "BA_ \"GenMsgCycleTime\" BO_ 100 20;\n"
    "BA_ \"Mask\" BO_ 100 255;\n"
    "BA_ \"VFrameFormat\" BO_ 2566844926 3;\n"
    "BA_ \"VFrameFormat\" BO_ 100 14;\n"
    "BA_ \"GenSigStartValue\" SG_ 100 Speed 123456789012;\n"
    "BA_ \"SignSignal\" SG_ 2566844926 Magnitude \"Sign\";\n"
    "BA_ \"NodeKind\" BU_ Display 2;\n"
    "BA_ \"Persistent\" EV_ Level 1;\n"
    "VAL_ 100 Mode 0 \"Speed\" 1 \"Temperature\" ;\n"
    "VAL_ 100 Temp -1 \"Invalid\" ;\n"
    "VAL_ Level 0 \"Empty\" 100 \"Full\" ;\n"
    "SIG_VALTYPE_ 100 Ratio : 1;\n"
    "SIG_VALTYPE_ 2566844926 Wide : 2;\n";

TEST(CANdbDbcWriter, FixtureSurvivesReadWriteRead) {
    ReadResult r = readDbcText(kFixture);
    ASSERT_EQ(r.rc, 0) << r.errors;
    ASSERT_EQ(r.errors, "");
    // The fixture uses what it means to: J1939, CAN FD, sign signals, data variables.
    CANdbMessage* prop = r.db->findMessage("Proprietary");
    EXPECT_EQ(r.db->protocolKind(), kCANdbJ1939Id);
    EXPECT_EQ(prop->protocolKind(), kCANdbJ1939Id);
    EXPECT_EQ(prop->idMask(), 0x83FFFF00u);
    EXPECT_TRUE(r.db->findMessage("Status")->isCanFd());
    EXPECT_NE(prop->findSignal("Magnitude")->signSignal(), nullptr);
    EXPECT_EQ(r.db->findVariable("Blob")->type(), kCANdbVarData);
    EXPECT_STREQ(r.db->findMessage("Status")->comment(), "C:\\dbc\\status \x01");
    expectRoundTrip(*r.db);
}

TEST(CANdbDbcWriter, EmptyDatabaseWritesTheHeader) {
    CANdbDatabase db;
    int rc = -2;
    std::string text = written(db, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(text, "VERSION \"HIPBNYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY/4/%%%/4/'%**4YYY///\"\n"
                    "\n\nNS_ : \n"
                    "\tNS_DESC_\n\tCM_\n\tBA_DEF_\n\tBA_\n\tVAL_\n\tCAT_DEF_\n\tCAT_\n\tFILTER\n"
                    "\tBA_DEF_DEF_\n\tEV_DATA_\n\tENVVAR_DATA_\n\tSGTYPE_\n\tSGTYPE_VAL_\n"
                    "\tBA_DEF_SGTYPE_\n\tBA_SGTYPE_\n\tSIG_TYPE_REF_\n\tVAL_TABLE_\n\tSIG_GROUP_\n"
                    "\tSIG_VALTYPE_\n\tSIGTYPE_VALTYPE_\n\tBO_TX_BU_\n\tBA_DEF_REL_\n\tBA_REL_\n"
                    "\tBA_DEF_DEF_REL_\n\tBU_SG_REL_\n\tBU_EV_REL_\n\tBU_BO_REL_\n\tSG_MUL_VAL_\n"
                    "\n"
                    "BS_:\n\n"
                    "BU_:\n\n\n"
                    "\n");
}

TEST(CANdbDbcWriter, RecordLines) {
    ReadResult r = readDbcText("BU_: A B\n"
                               "BO_ 1 M: 8 Vector__XXX\n"
                               " SG_ Be : 7|16@0+ (1,0) [0|65535] \"\" A,B\n"
                               " SG_ Le : 7|16@1+ (0.1,-1e-12) [0|123456789012] \"m\" Vector__XXX\n"
                               " SG_ Si : 24|8@1- (1,0) [0|0] \"\" A\n"
                               " SG_ Fl : 32|32@1+ (1,0) [0|0] \"\" A\n"
                               " SG_ Do : 0|64@1+ (1,0) [0|0] \"\" A\n"
                               "CM_ SG_ 1 Be \"tab\there \\\"quoted\\\"\nnext line\";\n"
                               "SIG_VALTYPE_ 1 Fl : 1;\n"
                               "SIG_VALTYPE_ 1 Do : 2;\n");
    ASSERT_EQ(r.rc, 0) << r.errors;
    std::string text = written(*r.db);
    const char* lines[] = {
        "BU_: A B\n",
        "BO_ 1 M: 8 Vector__XXX\n",
        " SG_ Be : 7|16@0+ (1,0) [0|65535] \"\"  A,B\n",
        " SG_ Le : 7|16@1+ (0.1,-1e-12) [0|123456789012] \"m\" Vector__XXX\n",
        " SG_ Si : 24|8@1- (1,0) [0|0] \"\"  A\n",
        " SG_ Fl : 32|32@1- (1,0) [0|0] \"\"  A\n",
        " SG_ Do : 0|64@1- (1,0) [0|0] \"\"  A\n\n",
        "CM_ SG_ 1 Be \"tab\\there \\\"quoted\\\"\nnext line\";\n",
        "SIG_VALTYPE_ 1 Fl : 1;\nSIG_VALTYPE_ 1 Do : 2;\n",
    };
    for (const char* line : lines)
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

TEST(CANdbDbcWriter, NumbersReadBackEqual) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.1, "0.1"},
        {1e-12, "1e-12"},
        {123456789010.0, "1.2345678901e+11"}, // eleven digits where they read back
        {123456789012.0, "123456789012"},     // more where they would not
        {123456789012345.0, "123456789012345"},
        {0.30000000000000004, "0.30000000000000004"},
        {3.4028234663852886e38, "3.4028234663852886e+38"},
        {-3.4e38, "-3.4e+38"},
        {65535, "65535"},
        {-40, "-40"},
        {0, "0"},
        {-0.0, "-0.0"},
        {5e-324, "4.9406564584e-324"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CANdbDBC::formatNumber(c.value), c.text);
        // ... and what is written reads back as the same value.
        ReadResult r = readDbcText(std::string("BA_DEF_ \"F\" FLOAT ") +
                                   CANdbDBC::formatNumber(c.value) + " 0;\n");
        ASSERT_EQ(r.rc, 0) << c.text;
        double back = r.db->attributeDefs().first()->floatMinimum();
        EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << c.text;
    }
}

TEST(CANdbDbcWriter, EveryTextReadsBack) {
    std::string text;
    for (int c = 1; c < 256; ++c)
        text += static_cast<char>(c);
    text += " \\x41 \\n \"\" \\\\ \r\n end\\";
    CANdbDatabase db;
    db.setComment(text.c_str());
    auto* node = new CANdbNode("N");
    node->setComment("\\");
    db.addNode(node);
    std::string out = written(db);
    ReadResult r = readBack(out);
    ASSERT_EQ(r.rc, 0) << r.errors;
    EXPECT_EQ(std::string(r.db->comment()), text);
    EXPECT_STREQ(r.db->findNode("N")->comment(), "\\");
}

TEST(CANdbDbcWriter, DefinitionsOfUnknownTypeAreLeftOut) {
    ReadResult r = readDbcText("BO_ 1 M: 8 Vector__XXX\n"
                               "BA_DEF_ BO_ \"Odd\" WORD;\n"
                               "BA_DEF_ BO_ \"Cycle\" INT 0 100;\n"
                               "BA_DEF_DEF_ \"Odd\" ;\n"
                               "BA_ \"Odd\" BO_ 1 ;\n"
                               "BA_ \"Cycle\" BO_ 1 5;\n");
    ASSERT_EQ(r.rc, 0) << r.errors;
    ASSERT_EQ(r.db->findMessage("M")->attributes().count(), 2);
    std::string out = written(*r.db);
    EXPECT_EQ(out.find("Odd"), std::string::npos);
    ReadResult back = readBack(out);
    ASSERT_EQ(back.rc, 0) << back.errors;
    EXPECT_EQ(back.db->findAttributeDef("Odd"), nullptr);
    EXPECT_EQ(
        CANdbAttributeValue::find(back.db->findMessage("M")->attributes(), "Cycle")->intValue(), 5);
}

TEST(CANdbDbcWriter, EnumerationGapsKeepLaterIndexes) {
    ReadResult r = readDbcText("BA_DEF_ \"E\" ENUM \"a\",\"b\",\"c\";\nBA_DEF_DEF_ \"E\" \"c\";\n");
    ASSERT_EQ(r.rc, 0);
    CANdbAttributeDef* def = r.db->findAttributeDef("E");
    ASSERT_EQ(def->removeEnumText("b", 1), 0);
    std::string out = written(*r.db);
    EXPECT_NE(out.find("ENUM  \"a\",\"reserved\",\"c\";"), std::string::npos) << out;
    ReadResult back = readBack(out);
    EXPECT_STREQ(back.db->findAttributeDef("E")->enumText(2), "c");
    EXPECT_EQ(back.db->findAttributeDef("E")->enumDefault(), 2);
}

TEST(CANdbDbcWriter, UnknownObjectKindEndsTheFileEarly) {
    CANdbDatabase db;
    auto* good = new CANdbAttributeDef;
    good->setName("Good");
    good->setObjectKind(kCANdbObjMessage);
    good->setType(kCANdbAttrInt);
    db.addAttributeDef(good);
    auto* bad = new CANdbAttributeDef;
    bad->setName("Bad");
    bad->setObjectKind(9);
    bad->setType(kCANdbAttrInt);
    db.addAttributeDef(bad);
    int rc = -2;
    std::string out = written(db, &rc);
    EXPECT_EQ(rc, 1);
    const std::string tail = "BA_DEF_ BO_  \"Good\" INT 0 0;\nBA_DEF_ ";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST(CANdbDbcWriter, FailedWritesAreReportedAndKeepTheOldFile) {
    TempFolder folder;
    CANdbDatabase db;
    CANdbDBC nowhere(folder.path("missing/out.dbc").c_str());
    EXPECT_EQ(nowhere.write(&db), -1);
    CANdbDBC unnamed;
    EXPECT_EQ(unnamed.write(&db), -1);

#if !defined(_WIN32) // Windows limits the whole path, so such a target cannot exist there.
    // The new text goes to a temporary file first; when that cannot be made (here its
    // name, longer than the target's, exceeds what a folder entry may have), the
    // existing file stays as it was.
    std::string target = folder.write(std::string(248, 'k') + ".dbc", "good contents");
    CANdbDBC blocked(target.c_str());
    EXPECT_EQ(blocked.write(&db), -1);
    std::string contents;
    ASSERT_TRUE(zplat::readFile(target, contents));
    EXPECT_EQ(contents, "good contents");
#endif
}

} // namespace
