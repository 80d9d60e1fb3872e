// CAN message hooks: what a hook text resolves to, the identifier and mask
// words of the record, the section listing, and the refusals.
#include "ScTokens.h"
#include "ScriptTestSupport.h"

namespace {

constexpr uint32_t kNoMask = 0xFFFFFFFF;
constexpr int kMessageAddress = 400;
constexpr int kMessageFdAddress = 500;

class CanHooks : public ::testing::Test {
  protected:
    void SetUp() override {
        ScHiddenAddresses h = f.parser.hidden();
        h.message = kMessageAddress;
        h.messageFd = kMessageFdAddress;
        f.parser.setHidden(h);
    }
    // Databases in load order: other.dbc (no logic name), body.dbc as ecu,
    // j1939.dbc as j, fd.dbc, j1939fd.dbc.
    void loadAll() {
        ASSERT_TRUE(f.addDatabase("other.dbc"));
        ASSERT_TRUE(f.addDatabase("body.dbc", "ecu"));
        ASSERT_TRUE(f.addDatabase("j1939.dbc", "j"));
        ASSERT_TRUE(f.addDatabase("fd.dbc"));
        ASSERT_TRUE(f.addDatabase("j1939fd.dbc"));
        ASSERT_EQ(f.defineTypes(), 0);
    }
    const ScScriptTrigger& last() const { return f.parser.sections().back(); }
    // The type of `this` declared by the last hook.
    std::string thisType() const {
        SymtabEntry* e = f.symtab.find("this", 1);
        if (!e || e->kind() != kSymVariable)
            return "(none)";
        auto* v = static_cast<SymtabEntryVariable*>(e);
        return v->structType ? v->structType->name() : "(no struct)";
    }
    int thisAddress() const {
        auto* v = static_cast<SymtabEntryVariable*>(f.symtab.find("this", 1));
        return v ? v->address : -1;
    }
    void dropThis() { f.symtab.dropBlock(1); }

    ParserFixture f;
    MessageCapture capture;
};

struct NameCase {
    const char* text;
    int channel;
    uint32_t mask;
    bool fd;
    uint32_t identifier; // of the record
    uint32_t maskWord;
    const char* type; // of this
};

TEST_F(CanHooks, NamesResolveToMessagesIdentifiersAndWildcards) {
    loadAll();
    testing::internal::CaptureStdout(); // the duplicate-name warning of the loads
    f.parse("variables { const char ALIAS[] = \"0x10 x\"; const char NEXT[] = \"ALIAS\"; }");
    testing::internal::GetCapturedStdout();
    capture.clear();
    const NameCase cases[] = {
        // The first message of that name in load order.
        {"Door", -1, kNoMask, false, 0x20000400, 0x1FFFFFFF, "CanMessage_Door"},
        // A logic name picks the database, though an earlier one holds Status too.
        {"ecu_Status", -1, kNoMask, false, 0x20000123, 0x1FFFFFFF, "CanMessage_ecu_Status"},
        {"Engine", 3, 0x7F0, false, 0x80000200, 0x600007F0, "CanMessage_Engine"},
        {"*", -1, 0x700, false, 0x3FFF0000, 0x00000700, "CanMessage"},
        {"[*]", -2, kNoMask, false, 0x3FFE0000, 0x3FFFFFFF, "CanMessage"},
        {"err", 0, kNoMask, false, 0x1FFD0000, 0x1FFFFFFF, "CanMessage"},
        {"Error Frame", 1, kNoMask, false, 0x1FFD0000, 0x3FFFFFFF, "CanMessage"},
        {"ERRORF", -1, kNoMask, false, 0x3FFD0000, 0x1FFFFFFF, "CanMessage"},
        {"291", -1, kNoMask, false, 0x20000123, 0x1FFFFFFF, "CanMessage"},
        {" 0x1ABCDEF0 xR", 7, kNoMask, false, 0xDABCDEF0, 0xFFFFFFFF, "CanMessage"},
        {"0x7FF r", -1, kNoMask, false, 0x600007FF, 0x1FFFFFFF, "CanMessage"},
        // String constants stand for their text, also one naming another.
        {"ALIAS", -1, kNoMask, false, 0xA0000010, 0x1FFFFFFF, "CanMessage"},
        {"NEXT", 2, kNoMask, false, 0x80000010, 0x5FFFFFFF, "CanMessage"},
        // J1939: the parameter group's mask, by the PDU format byte.
        {"EEC1", -1, kNoMask, false, 0xB8FEF100, 0x01FFFF00, "CanMessage_EEC1"},
        {"j_TSC1", -1, kNoMask, false, 0xB8EFFF00, 0x01FF0000, "CanMessage_j_TSC1"},
        // An explicit channel takes bits 29 to 31 of the J1939 mask.
        {"EEC1", 3, kNoMask, false, 0x98FEF100, 0x61FFFF00, "CanMessage_EEC1"},
        {"EEC1", -2, kNoMask, false, 0xB8FEF100, 0x21FFFF00, "CanMessage_EEC1"},
        // CAN FD.
        {"Frame", -1, kNoMask, true, 0xA0000110, 0x1FFFFFFF, "CanMessageFd_Frame"},
        {"*", 4, kNoMask, true, 0x1FFF0000, 0x9FFFFFFF, "CanMessageFd"},
        // An FD message of a J1939 database: the same rule as a classic one.
        {"EEC1FD", -1, kNoMask, true, 0xB8FEF100, 0x01FFFF00, "CanMessageFd_EEC1FD"},
    };
    for (const NameCase& c : cases) {
        int r = c.fd ? f.parser.canMessageNameFdHook(c.text, c.channel, c.mask, 0, 1)
                     : f.parser.canMessageNameHook(c.text, c.channel, c.mask, 0);
        ASSERT_EQ(r, 0) << c.text << "\n" << capture.str();
        const ScScriptTrigger& t = last();
        EXPECT_EQ(t.kind, c.fd ? kSectionOnCanFd : kSectionOnCan) << c.text;
        EXPECT_EQ(t.name, c.text);
        EXPECT_EQ(t.identifier, c.identifier) << c.text;
        ASSERT_EQ(t.arguments.size(), 1u);
        EXPECT_EQ(t.arguments[0], c.maskWord) << c.text;
        EXPECT_EQ(t.extra, static_cast<uint32_t>(c.fd ? kMessageFdAddress : kMessageAddress));
        EXPECT_EQ(thisType(), c.type) << c.text;
        EXPECT_EQ(thisAddress(), c.fd ? kMessageFdAddress : kMessageAddress);
        dropThis();
    }
    EXPECT_EQ(capture.str(), "");
}

TEST_F(CanHooks, QualifiedNameTakesTheMessageOfItsDatabase) {
    ASSERT_TRUE(f.addDatabase("other.dbc"));
    ASSERT_TRUE(f.addDatabase("body.dbc", "ecu"));
    testing::internal::CaptureStdout();
    ASSERT_EQ(f.defineTypes(), 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(f.parser.canMessageNameHook("ecu_Status", -1, kNoMask, 0), 0);
    auto* self = static_cast<SymtabEntryVariable*>(f.symtab.find("this", 1));
    ASSERT_NE(self, nullptr);
    auto* h = static_cast<ScExternalStorageHandlerCAN*>(self->structType->handler);
    ASSERT_NE(h, nullptr);
    // body.dbc's Status has 8 bytes, other.dbc's 2.
    EXPECT_EQ(h->message().size, 8);
    EXPECT_NE(self->structType->findMember("Speed"), nullptr);
}

TEST_F(CanHooks, FilterTokensChooseTheRecordKind) {
    loadAll();
    struct Case {
        int filter;
        bool fd;
        int kind;
    } cases[] = {{0, false, kSectionOnCan},
                 {T_POSTFILTER, false, kSectionOnCan},
                 {T_PREFILTER, false, kSectionOnCanPre},
                 {0, true, kSectionOnCanFd},
                 {T_PREFILTER, true, kSectionOnCanFdPre}};
    for (const Case& c : cases) {
        int r = c.fd ? f.parser.canMessageFdHook("16", "CanMessageFd", -1, 16, kNoMask, c.filter, 1)
                     : f.parser.canMessageHook("16", "CanMessage", -1, 16, kNoMask, c.filter);
        ASSERT_EQ(r, 0);
        EXPECT_EQ(last().kind, c.kind);
        dropThis();
    }
}

struct RefusalCase {
    const char* text;
    int channel;
    uint32_t mask;
    bool fd;
    const char* message;
};

TEST_F(CanHooks, RefusalsReportTheirReason) {
    loadAll();
    testing::internal::CaptureStdout();
    f.parse("variables { int counter; const int LIMIT = 3; typedef struct { int a; } "
            "CanMessage_ecu_Fake; }");
    testing::internal::GetCapturedStdout();
    capture.clear();
    const RefusalCase cases[] = {
        {"er", -1, kNoMask, false, "'er' is not a valid CanMessage hook.\n"},
        {"0x123 xx", -1, kNoMask, false, "'0x123 xx' is not a valid CanMessage hook.\n"},
        {"0x123 q", -1, kNoMask, false, "'0x123 q' is not a valid CanMessage hook.\n"},
        {"0x", -1, kNoMask, false, "'0x' is not a valid CanMessage hook.\n"},
        {"0x800", -1, kNoMask, false, "CAN identifier [0x800] out of range"},
        {"0x20000000x", -1, kNoMask, false, "CAN identifier [0x20000000] out of range"},
        {"99999999999", -1, kNoMask, false, "CAN identifier [0x4876e7ff] out of range"},
        {"LIMIT", -1, kNoMask, false, "Illegal type for 'LIMIT' in \"on CanMessage\""},
        {"counter", -1, kNoMask, false, "Illegal type for 'counter' in \"on CanMessage\""},
        {"EEC1", -1, 0x700, false, "Explicit mask not allowed with J1939 messages"},
        {"EEC1FD", -1, 0x700, true, "Explicit mask not allowed with J1939 messages"},
        {"err", -1, kNoMask, true, "Error frames can only be obtained with on CanMessage hook\n"},
        // A message name of a classic message in an FD hook finds no FD type.
        {"Door", -1, kNoMask, true,
         "Could not find 'Door'. Try adding the\n database name to the CanMessageFd hook if "
         "multiple databases are used.\n"},
        // The script's own type looks qualified, but no database ecu holds Fake.
        {"ecu_Fake", -1, kNoMask, false,
         "'ecu_Fake' names no message of a database with that logic name."},
        {"Door", 8, kNoMask, false, "CAN channel [8] out of range"},
        {"Door", -3, kNoMask, false, "CAN channel [-3] out of range"},
    };
    for (const RefusalCase& c : cases) {
        capture.clear();
        int r = c.fd ? f.parser.canMessageNameFdHook(c.text, c.channel, c.mask, 0, 1)
                     : f.parser.canMessageNameHook(c.text, c.channel, c.mask, 0);
        EXPECT_EQ(r, -1) << c.text;
        EXPECT_EQ(capture.str(), std::string("Error ((null), line -1): ") + c.message + "\n")
            << c.text;
        dropThis();
    }
}

TEST_F(CanHooks, MissingAndEmptyTypes) {
    ASSERT_TRUE(f.addDatabase("body.dbc"));
    ASSERT_TRUE(f.addDatabase("other.dbc"));
    testing::internal::CaptureStdout();
    ASSERT_EQ(f.defineTypes(), 0);
    testing::internal::GetCapturedStdout();
    capture.clear();
    // Status is in both databases: its unqualified type was emptied.
    EXPECT_EQ(f.parser.canMessageNameHook("Status", -1, kNoMask, 0), -1);
    EXPECT_EQ(capture.str(),
              "Error ((null), line -1): XXX CanMessage_Status is not a struct !!\n\n");
    capture.clear();
    EXPECT_EQ(f.parser.canMessageHook("x", "Nothing", -1, 1, kNoMask, 0), -1);
    EXPECT_EQ(capture.str(), "Error ((null), line -1): Could not find 'x'. Try adding the\n "
                             "database name to the CanMessage hook if multiple databases are "
                             "used.\n\n");
}

TEST_F(CanHooks, ConstantsNamingEachOtherEndInARefusal) {
    f.parse("variables { const char A[] = \"B\"; const char B[] = \"A\"; }");
    capture.clear();
    EXPECT_EQ(f.parser.canMessageNameHook("A", -1, kNoMask, 0), -1);
    EXPECT_EQ(capture.str(), "Error ((null), line -1): 'A' is not a valid CanMessage hook.\n\n");
}

TEST_F(CanHooks, SectionListingShowsMaskChannelAndFlags) {
    struct Hook {
        const char* text;
        int channel;
        uint32_t identifier;
        uint32_t mask;
    } hooks[] = {
        {"291", -1, 0x123, kNoMask},
        {"291", 3, 0x123, 0x7F0},
        {"291", -2, 0x123, kNoMask},
        {"291xr", 0, 0xC0000123, kNoMask},
    };
    for (const Hook& h : hooks) {
        ASSERT_EQ(f.parser.canMessageHook(h.text, "CanMessage", h.channel, h.identifier, h.mask, 0),
                  0);
        dropThis();
    }
    ASSERT_EQ(
        f.parser.canMessageFdHook("16x", "CanMessageFd", 5, 0x80000010, kNoMask, T_PREFILTER, 1),
        0);
    capture.clear();
    ScPrintSectionListing(f.parser);
    const std::string sections = capture.str();
    // The prelude's variables section comes first; the hooks have no code yet.
    char at[16];
    std::snprintf(at, sizeof at, "@%08x", f.pcode.position());
    const std::string a = at;
    const std::string expected =
        "ON_CAN       '291'           id=20000123, " + a + ", 00000190, &1fffffff d\n" +
        "ON_CAN       '291'           id=00000123, " + a + ", 00000190, &600007f0 3\n" +
        "ON_CAN       '291'           id=20000123, " + a + ", 00000190, &3fffffff *\n" +
        "ON_CAN       '291xr'         id=c0000123, " + a + ", 00000190, &1fffffff 0xr\n" +
        "ON_CANFD_PRE '16x'           id=80000010, " + a + ", 000001f4\n";
    ASSERT_GE(sections.size(), expected.size());
    EXPECT_EQ(sections.substr(sections.size() - expected.size()), expected) << sections;
}

} // namespace
