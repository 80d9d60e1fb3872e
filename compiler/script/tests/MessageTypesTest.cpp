// The struct types of CAN frames and of the databases' messages.
#include "ScriptTestSupport.h"

namespace {

SymtabEntryStruct* structNamed(Symtab& symtab, const char* name) {
    SymtabEntry* e = symtab.find(name, 0);
    return dynamic_cast<SymtabEntryStruct*>(e);
}

struct MemberCase {
    const char* name;
    int type;
    int address;
    int storage;
};

void expectLayout(SymtabEntryStruct* type, const std::vector<MemberCase>& members, int size) {
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->storageSize(), size) << type->name();
    for (const MemberCase& m : members) {
        SymtabEntryVariable* v = type->findMember(m.name);
        ASSERT_NE(v, nullptr) << m.name;
        EXPECT_EQ(v->type, m.type) << m.name;
        EXPECT_EQ(v->address, m.address) << m.name;
        EXPECT_EQ(v->storageSize(), m.storage) << m.name;
    }
}

const std::vector<MemberCase> kCanMessageLayout = {
    {" dummy1", kTypeByte, 0, 1},      {" dummy2", kTypeByte, 1, 1},
    {"channel", kTypeByte, 2, 1},      {"flags", kTypeByte, 3, 1},
    {" timestamp_03", kTypeInt, 4, 4}, {" timestamp_4", kTypeByte, 8, 1},
    {" timestamp_5", kTypeByte, 9, 1}, {"dlc", kTypeByte, 10, 1},
    {" dummy3", kTypeByte, 11, 1},     {"id", kTypeInt, 12, 4},
    {"data", kTypeByte, 16, 20},
};
const std::vector<MemberCase> kCanMessageFdLayout = {
    {" dummy1", kTypeByte, 0, 1},       {" dummy2", kTypeByte, 1, 1},
    {"channel", kTypeByte, 2, 1},       {"dlc", kTypeByte, 3, 1},
    {"flags", kTypeInt, 4, 4},          {"id", kTypeInt, 8, 4},
    {" timestamp_03", kTypeInt, 12, 4}, {" timestamp_4", kTypeByte, 16, 1},
    {" timestamp_5", kTypeByte, 17, 1}, {" dummy3", kTypeByte, 18, 1},
    {" dummy4", kTypeByte, 19, 1},      {"data", kTypeByte, 20, 76},
};

TEST(FrameTypes, HaveTheDevicesLayout) {
    ParserFixture f;
    expectLayout(structNamed(f.symtab, "CanMessage"), kCanMessageLayout, 36);
    expectLayout(structNamed(f.symtab, "CanMessageFd"), kCanMessageFdLayout, 96);
    // Hidden members take storage but no data.
    EXPECT_EQ(structNamed(f.symtab, "CanMessage")->dataSize(), 1 + 1 + 1 + 4 + 8);
}

class MessageTypes : public ::testing::Test {
  protected:
    ParserFixture f;
    MessageCapture capture;
};

TEST_F(MessageTypes, OnePerMessageAndLogicName) {
    ASSERT_TRUE(f.addDatabase("body.dbc", "ecu"));
    ASSERT_TRUE(f.addDatabase("fd.dbc"));
    testing::internal::CaptureStdout();
    ASSERT_EQ(f.defineTypes(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(capture.str(),
              "Warning: Signal 'id' of message 'Frame' has the name of a CanMessage member and "
              "is left out.\n");

    SymtabEntryStruct* status = structNamed(f.symtab, "CanMessage_Status");
    SymtabEntryStruct* qualified = structNamed(f.symtab, "CanMessage_ecu_Status");
    ASSERT_NE(status, nullptr);
    ASSERT_NE(qualified, nullptr);
    EXPECT_EQ(status->twin, qualified);
    EXPECT_EQ(qualified->twin, status);
    EXPECT_EQ(status->structRelation(qualified), 5);
    EXPECT_EQ(status->structRelation(structNamed(f.symtab, "CanMessage")), 3);

    // Signal members first, taking no storage; then the frame at its usual place.
    SymtabEntryStruct* intValue = structNamed(f.symtab, "structCandbSignalInt");
    SymtabEntryStruct* floatValue = structNamed(f.symtab, "structCandbSignalFloat");
    ASSERT_NE(intValue, nullptr);
    ASSERT_NE(floatValue, nullptr);
    EXPECT_EQ(intValue->findMember("Phys")->memberNumber, 1);
    EXPECT_EQ(floatValue->findMember("Raw")->type, kTypeFloat);
    const char* signals[] = {"Speed", "Gear", "Temp"};
    for (int i = 0; i < 3; ++i) {
        SymtabEntryVariable* m = status->memberAt(i);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->name(), signals[i]);
        EXPECT_EQ(m->address, 0);
        EXPECT_EQ(m->structType, intValue);
        ASSERT_NE(m->handler, nullptr);
    }
    auto* speed = static_cast<ScExternalStorageHandlerCAN*>(status->findMember("Speed")->handler);
    EXPECT_EQ(speed->descriptor(), 0x00100000u);
    EXPECT_EQ(speed->signal().factor, 2.0);
    auto* temp = static_cast<ScExternalStorageHandlerCAN*>(status->findMember("Temp")->handler);
    EXPECT_EQ(temp->descriptor(), 0x03080021u);
    expectLayout(status, kCanMessageLayout, 36);
    auto* message = static_cast<ScExternalStorageHandlerCAN*>(status->handler);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->message().identifier, 0x123u);
    EXPECT_EQ(message->message().size, 8);

    // The FD message: float signal, no member "id" of its own, the frame unmoved.
    SymtabEntryStruct* frame = structNamed(f.symtab, "CanMessageFd_Frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->baseFrameType, structNamed(f.symtab, "CanMessageFd"));
    EXPECT_EQ(frame->findMember("Ratio")->structType, floatValue);
    expectLayout(frame, kCanMessageFdLayout, 96);
    EXPECT_EQ(frame->findMember("id")->handler, nullptr);
    auto* counter =
        static_cast<ScExternalStorageHandlerCAN*>(frame->findMember("Counter")->handler);
    EXPECT_EQ(counter->descriptor(), 0x04080000u);
    EXPECT_EQ(frame->twin, nullptr);

    // Handlers in creation order: per type, the message, then its signals.
    std::vector<std::string> order;
    for (const ScExternalStorageHandler* h = f.parser.firstHandler(); h; h = h->next) {
        auto* c = static_cast<const ScExternalStorageHandlerCAN*>(h);
        order.push_back(c->isSignal() ? c->signal().name : "[" + c->message().name + "]");
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"[Status]", "Speed", "Gear", "Temp", "[Status]", "Speed",
                                        "Gear", "Temp", "[Engine]", "Rpm", "Torque", "[Engine]",
                                        "Rpm", "Torque", "[Frame]", "Counter", "Ratio"}));
}

TEST_F(MessageTypes, DuplicateNamesAreRemoved) {
    ASSERT_TRUE(f.addDatabase("other.dbc", "gw"));
    ASSERT_TRUE(f.addDatabase("body.dbc", "ecu"));
    ASSERT_EQ(f.defineTypes(), 0);
    EXPECT_EQ(capture.str(), "Warning: Removing duplicated CanMessage name 'Status'.\n"
                             "         Use a database qualifier to access this type from "
                             "scripts.\n\n");
    // Neither Status under the plain name; each under its qualified one.
    SymtabEntryStruct* plain = structNamed(f.symtab, "CanMessage_Status");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->kind(), kSymUndefined);
    SymtabEntryStruct* gw = structNamed(f.symtab, "CanMessage_gw_Status");
    SymtabEntryStruct* ecu = structNamed(f.symtab, "CanMessage_ecu_Status");
    ASSERT_NE(gw, nullptr);
    ASSERT_NE(ecu, nullptr);
    EXPECT_EQ(ecu->twin, nullptr);
    EXPECT_NE(ecu->findMember("Speed"), nullptr);
    EXPECT_NE(gw->findMember("Level"), nullptr);
}

TEST_F(MessageTypes, FloatSignalsNeedAFloatSize) {
    ASSERT_TRUE(f.addDatabase("badfloat.dbc"));
    EXPECT_EQ(f.defineTypes(), -1);
    EXPECT_EQ(capture.str(), "Error: Bad size for floating point signal.\n");
    EXPECT_EQ(f.symtab.find("CanMessage_Wide", 0), nullptr);
}

} // namespace
