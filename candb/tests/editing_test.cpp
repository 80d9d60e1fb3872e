#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CANdbDump.h"
#include "CANdbTestSupport.h"

namespace {

CANdbMessage* makeMessage(const char* name, uint32_t id) {
    auto* m = new CANdbMessage;
    m->setName(name);
    m->setIdentifier(id);
    return m;
}

const char* const kNetwork = "BU_: A B\n"
                             "BO_ 1 One: 8 A\n"
                             " SG_ S1 : 0|8@1+ (1,0) [0|255] \"\" A,B\n"
                             " SG_ S2 : 8|8@1+ (1,0) [0|255] \"\" B\n"
                             " SG_ Sign : 16|1@1+ (1,0) [0|1] \"\" B\n"
                             "BO_ 2 Two: 8 B\n"
                             " SG_ T1 : 0|8@1+ (1,0) [0|255] \"\" A\n"
                             "EV_ V: 0 [0|1] \"\" 0 1 DUMMY_NODE_VECTOR0 A,B,A;\n"
                             "BA_DEF_ SG_ \"SignSignal\" STRING ;\n"
                             "BA_DEF_ BO_ \"Cycle\" INT 0 1000;\n"
                             "BA_DEF_ \"Net\" INT 0 9;\n"
                             "BA_ \"SignSignal\" SG_ 1 S1 \"Sign\";\n"
                             "BA_ \"Cycle\" BO_ 1 10;\n"
                             "BA_ \"Cycle\" BO_ 2 20;\n"
                             "BA_ \"Net\" 3;\n";

TEST(CANdbEditing, RemovedInlineIndexSlotIsReusedAndTheChainStaysFound) {
    CANdbDatabase db;
    CANdbMessage* a = makeMessage("A", 5);
    CANdbMessage* b = makeMessage("B", 5 + 2048);
    db.addMessage(a);
    db.addMessage(b);
    ASSERT_EQ(db.removeMessage(a), 0);
    EXPECT_EQ(db.findMessageById(5), nullptr);
    EXPECT_EQ(db.findMessageById(5 + 2048), b);
    // A message filed later into that bucket takes the free inline slot, ahead of b.
    CANdbMessage* c = makeMessage("C", 5 + 2048);
    db.addMessage(c);
    EXPECT_EQ(db.findMessageById(5 + 2048), c);
    EXPECT_EQ(db.messageCount(), 2);
    CANdbMessage stranger;
    EXPECT_EQ(db.removeMessage(&stranger), -1); // not in the list
    EXPECT_EQ(db.removeMessage(nullptr), -1);
}

TEST(CANdbEditing, RemovingAMessageLeavesNoReference) {
    CANdbDatabase db;
    CANdbMessage* a = makeMessage("A", 1);
    CANdbMessage* b = makeMessage("B", 2);
    CANdbMessage* c = makeMessage("C", 3);
    for (CANdbMessage* m : {a, b, c})
        db.addMessage(m);
    auto* group = new CANdbMessageGroup;
    group->addEntry(b, 1.0);
    group->addEntry(a, 2.0);
    group->addEntry(b, 3.0);
    db.addMessageGroup(group);

    // Removal during a walk: the walk goes on with the successor.
    EXPECT_EQ(db.firstMessage(), a);
    EXPECT_EQ(db.nextMessage(), b);
    ASSERT_EQ(db.removeMessage(b), 0);
    EXPECT_EQ(db.nextMessage(), nullptr); // the cursor moved to c; next is the end
    EXPECT_EQ(group->count(), 1);
    EXPECT_EQ(group->findEntry(b), nullptr);
    EXPECT_EQ(db.findMessageById(2), nullptr);

    ASSERT_EQ(db.detachMessage(c), 0);
    EXPECT_EQ(c->database(), nullptr);
    EXPECT_EQ(db.findMessage("C"), nullptr);
    EXPECT_EQ(db.messageCount(), 1);
    delete c; // detached: the caller's

    // A message whose identifier changed is still taken out of the index.
    a->setIdentifier(77);
    ASSERT_EQ(db.removeMessage(a), 0);
    db.addMessage(makeMessage("D", 1));
    EXPECT_STREQ(db.findMessageById(1)->name(), "D");
}

TEST(CANdbEditing, DetachedNodeIsNoSenderReceiverOrAccessNode) {
    ReadResult r = readDbcText(kNetwork);
    ASSERT_EQ(r.rc, 0) << r.errors;
    CANdbNode* a = r.db->findNode("A");
    ASSERT_EQ(r.db->detachNode(a), 0);
    std::unique_ptr<CANdbNode> owned(a);
    EXPECT_EQ(r.db->nodeCount(), 1);
    EXPECT_EQ(r.db->findNode("A"), nullptr);
    EXPECT_EQ(r.db->findMessage("One")->sender(), nullptr);
    EXPECT_FALSE(r.db->findMessage("One")->findSignal("S1")->hasReceiver(a));
    EXPECT_TRUE(r.db->findMessage("One")->findSignal("S1")->hasReceiver(r.db->findNode("B")));
    EXPECT_EQ(r.db->findMessage("Two")->findSignal("T1")->receivers().count(), 0);
    EXPECT_EQ(r.db->findVariable("V")->accessNodes().count(), 1);
    EXPECT_EQ(CANdbDumpDatabase(*r.db).find("\"A\""), std::string::npos);
    EXPECT_EQ(r.db->detachNode(a), -1);
}

TEST(CANdbEditing, RemovedAttributeDefinitionTakesItsValues) {
    ReadResult r = readDbcText(kNetwork);
    ASSERT_EQ(r.rc, 0) << r.errors;
    ASSERT_EQ(r.db->removeAttributeDef(r.db->findAttributeDef("Cycle")), 0);
    EXPECT_EQ(r.db->findAttributeDef("Cycle"), nullptr);
    EXPECT_EQ(r.db->findMessage("One")->attributes().count(), 0);
    EXPECT_EQ(r.db->findMessage("Two")->attributes().count(), 0);
    ASSERT_EQ(r.db->removeAttributeDef(r.db->findAttributeDef("SignSignal")), 0);
    EXPECT_EQ(r.db->findMessage("One")->findSignal("S1")->attributes().count(), 0);
    EXPECT_EQ(r.db->attributes().count(), 1); // Net stays
    EXPECT_EQ(r.db->removeAttributeDef(nullptr), -1);

    // What is written reads back: no value names a missing definition.
    TempFolder folder;
    std::string file = folder.path("edited.dbc");
    CANdbDBC writer(file.c_str());
    ASSERT_EQ(writer.write(r.db.get()), 0);
    CANdbDatabase back;
    CANdbDBC reader(file.c_str());
    EXPECT_EQ(reader.read(&back), 0) << (reader.errorText() ? reader.errorText() : "");
}

TEST(CANdbEditing, RemovingASignalClearsSignSignalLinksAndMovesTheCursor) {
    ReadResult r = readDbcText(kNetwork);
    ASSERT_EQ(r.rc, 0) << r.errors;
    CANdbMessage* one = r.db->findMessage("One");
    CANdbSignal* s1 = one->findSignal("S1");
    CANdbSignal* sign = one->findSignal("Sign");
    ASSERT_EQ(s1->signSignal(), sign);
    EXPECT_EQ(one->firstSignal(), s1);
    EXPECT_EQ(one->nextSignal(), one->findSignal("S2"));
    std::unique_ptr<CANdbSignal> s2(one->findSignal("S2"));
    ASSERT_EQ(one->detachSignal(s2.get()), 0);
    EXPECT_EQ(s2->message(), nullptr);
    EXPECT_EQ(one->nextSignal(), nullptr); // cursor on Sign now; next is the end
    ASSERT_EQ(one->removeSignal(sign), 0);
    EXPECT_EQ(s1->signSignal(), nullptr);
    EXPECT_EQ(one->signalCount(), 1);
    CANdbSignal stranger;
    EXPECT_EQ(one->removeSignal(&stranger), -1);
}

TEST(CANdbEditing, RebuildIndexFollowsChangedIdentifiers) {
    CANdbDatabase db;
    CANdbMessage* m = makeMessage("M", 10);
    db.addMessage(m);
    m->setIdentifier(0x1234);
    m->setExtended(true);
    db.rebuildIndex();
    EXPECT_EQ(db.findMessageById(0x80001234u), m);
    EXPECT_EQ(db.findMessageById(10), nullptr);
    db.clearIndex();
    EXPECT_EQ(db.findMessageById(0x80001234u), nullptr);
    EXPECT_EQ(db.messageCount(), 1);
}

TEST(CANdbEditing, EnumIterationSkipsReservedEntries) {
    CANdbAttributeDef def;
    def.setType(kCANdbAttrEnum);
    def.setEnumText("one", 1);
    def.setEnumText("three", 3);
    def.setEnumText("four", 4);
    EXPECT_EQ(def.firstEnumIndex(), 1);
    EXPECT_EQ(def.nextEnumIndex(), 3);
    // Removing the entry the walk stands on keeps the walk going.
    EXPECT_EQ(def.removeEnumText("three", -1), 0);
    EXPECT_EQ(def.nextEnumIndex(), 4);
    EXPECT_EQ(def.nextEnumIndex(), -1);
    EXPECT_EQ(def.removeEnumText("four", 3), -1); // wrong index
    EXPECT_EQ(def.removeEnumText("nothing", -1), -1);
    EXPECT_STREQ(def.enumText(4), "four");
    EXPECT_EQ(def.enumText(3), nullptr);

    CANdbAttributeDef notEnum;
    notEnum.setType(kCANdbAttrInt);
    EXPECT_EQ(notEnum.firstEnumIndex(), -1);
    EXPECT_EQ(notEnum.removeEnumText("x", -1), -1);
}

TEST(CANdbEditing, FrameOrderStartBits) {
    struct Case {
        int32_t startBit, length, size;
        bool motorola;
        int32_t frameStart;
        bool exceeds;
    };
    const Case cases[] = {
        {8, 16, 8, true, 48, false},  {0, 8, 8, true, 56, false}, {63, 1, 8, true, 7, false},
        {12, 4, 8, false, 12, false}, {8, 16, 1, true, -8, true}, {60, 8, 8, false, 60, true},
        {0, 64, 8, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startBit);
        CANdbSignal s;
        s.setStartBit(c.startBit);
        s.setLength(c.length);
        s.setMotorola(c.motorola);
        EXPECT_EQ(s.frameStartBit(c.size), c.frameStart);
        EXPECT_EQ(s.exceedsSize(c.size), c.exceeds);
        s.setFrameStartBit(c.size, c.frameStart);
        EXPECT_EQ(s.startBit(), c.startBit);
    }
}

TEST(CANdbEditing, AssignCopiesTheDefinition) {
    CANdbNode a("A"), b("B");
    CANdbSignal source;
    source.setName("Src");
    source.setComment("comment");
    source.setUnit("V");
    source.setMinimum(-5);
    source.setMaximum(5);
    source.setFactor(0.5);
    source.setOffset(1);
    source.setStartBit(12);
    source.setLength(10);
    source.setMultiplexValue(3);
    source.setMotorola(true);
    source.setValueType(kCANdbSigned);
    source.addValueDescription(1, "one");
    source.addReceiver(&a);

    CANdbSignal target;
    target.setName("Old");
    target.addValueDescription(2, "two");
    target.addReceiver(&b);
    target.assign(source);
    EXPECT_STREQ(target.name(), "Src");
    EXPECT_STREQ(target.comment(), "comment");
    EXPECT_STREQ(target.unit(), "V");
    EXPECT_EQ(target.minimum(), -5);
    EXPECT_EQ(target.factor(), 0.5);
    EXPECT_EQ(target.offset(), 1);
    EXPECT_EQ(target.startBit(), 12);
    EXPECT_EQ(target.length(), 10);
    EXPECT_EQ(target.multiplexValue(), 3);
    EXPECT_TRUE(target.motorola());
    EXPECT_EQ(target.storageType(), kCANdbDouble);
    EXPECT_EQ(target.valueDescriptions().count(), 1);
    EXPECT_STREQ(target.valueText(1), "one");
    EXPECT_TRUE(target.hasReceiver(&a));
    EXPECT_FALSE(target.hasReceiver(&b));
    target.assign(target);
    EXPECT_STREQ(target.name(), "Src");

    CANdbSignal copy(source);
    EXPECT_STREQ(copy.name(), "Src");
    EXPECT_TRUE(copy.hasReceiver(&a));
    EXPECT_EQ(copy.valueOf("one"), 1);
    EXPECT_EQ(copy.valueOf("-42"), -42);
    EXPECT_FALSE(copy.hasReceiver(nullptr));
}

TEST(CANdbEditing, ValueDescriptionsAndReceiversComeOff) {
    CANdbNode a("A");
    CANdbSignal s;
    s.addValueDescription(1, "one");
    s.addValueDescription(2, "two");
    s.addReceiver(&a);
    ASSERT_NE(s.firstValueDescription(), nullptr);
    EXPECT_EQ(s.removeValueDescriptions(1), 0);
    EXPECT_EQ(s.nextValueDescription(), nullptr); // the cursor moved on to "two"
    EXPECT_EQ(s.valueText(1), nullptr);
    EXPECT_EQ(s.removeValueDescription(s.valueDescriptions().first()), 0);
    EXPECT_EQ(s.removeValueDescription(nullptr), -1);
    std::unique_ptr<CANdbNodeRef> ref = s.removeReceiver(&a);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->node, &a);
    EXPECT_EQ(s.removeReceiver(&a), nullptr);
    s.addCallback([](void*, const CANdbValue*, void*) {}, nullptr);
    s.removeCallbacks();
    EXPECT_EQ(s.callbacks().count(), 0);
}

TEST(CANdbEditing, QualifiedNames) {
    ReadResult r = readDbcText(kNetwork);
    ASSERT_EQ(r.rc, 0) << r.errors;
    CANdbMessage* one = r.db->findMessage("One");
    CANdbSignal* s1 = one->findSignal("S1");
    char buffer[64] = "junk";
    EXPECT_FALSE(one->qualifiedName(buffer, sizeof buffer)); // no logic name yet
    EXPECT_STREQ(buffer, "");
    r.db->setLogicName("body");
    EXPECT_TRUE(one->qualifiedName(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "body.One");
    EXPECT_TRUE(s1->qualifiedName(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "body.One.S1");
    EXPECT_TRUE(r.db->findVariable("V")->qualifiedName(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "body.V");
    char small[11] = "junk";
    EXPECT_FALSE(s1->qualifiedName(small, sizeof small)); // needs 12 bytes
    EXPECT_STREQ(small, "");
    char exact[12];
    EXPECT_TRUE(s1->qualifiedName(exact, sizeof exact));
}

TEST(CANdbEditing, TextHelpers) {
    char buffer[16];
    EXPECT_STREQ(CANdbTextPreview("  first line\nsecond", 8, buffer), "firs...");
    EXPECT_STREQ(CANdbTextPreview("\t\r\nshort", 8, buffer), "short");
    EXPECT_STREQ(CANdbTextPreview("ab\ncd", 16, buffer), "ab...");
    EXPECT_STREQ(CANdbTextPreview("exactly7", 9, buffer), "exactly7");
    EXPECT_EQ(CANdbTextPreview("x", 3, buffer), nullptr);
    EXPECT_EQ(CANdbTextPreview(nullptr, 8, buffer), nullptr);

    CANdbText field;
    CANdbAppendText(field, "abc");
    CANdbAppendText(field, "def");
    EXPECT_STREQ(field.get(), "abcdef");

    char out[4];
    size_t size = sizeof out;
    EXPECT_EQ(CANdbCopyText(field, out, &size), 7u);
    EXPECT_EQ(size, 7u);
    EXPECT_STREQ(out, "abc");
    char wide[8];
    size = sizeof wide;
    EXPECT_EQ(CANdbCopyText(field, wide, &size), 0u);
    EXPECT_EQ(size, 8u);
    EXPECT_STREQ(wide, "abcdef");
    CANdbText empty;
    size = sizeof out;
    EXPECT_EQ(CANdbCopyText(empty, out, &size), 0u);
    EXPECT_STREQ(empty.get(), "");
}

TEST(CANdbEditing, RemovingDatabasesMovesTheCursors) {
    CANdbDatabaseList list;
    auto* first = new CANdbDatabase;
    auto* second = new CANdbDatabase;
    auto* third = new CANdbDatabase;
    first->addMessage(makeMessage("A", 1));
    second->addMessage(makeMessage("B", 2));
    third->addMessage(makeMessage("C", 3));
    for (CANdbDatabase* d : {first, second, third})
        list.add(d);
    EXPECT_STREQ(list.firstMessage()->name(), "A");
    EXPECT_TRUE(list.removeDatabase(first));
    EXPECT_EQ(list.currentDatabase(), second);
    EXPECT_TRUE(list.detachDatabase(third));
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.findMessage("C"), nullptr);
    EXPECT_FALSE(list.removeDatabase(third));
    delete third;
}

TEST(CANdbEditing, AllocationRangesCoverTheDatabase) {
    ReadResult r = readDbcText(kNetwork);
    ASSERT_EQ(r.rc, 0) << r.errors;
    r.db->findMessage("One")->setComment(std::string(100, 'c').c_str());
    CANdbAllocationRanges ranges;
    r.db->collectAllocationRanges(ranges);
    ranges.mergeNeighbours();
    ASSERT_GT(ranges.count(), 0);
    int32_t n = 0;
    bool coversDatabase = false;
    auto address = reinterpret_cast<uintptr_t>(r.db.get());
    for (const CANdbAllocationRanges::Range* g = ranges.first(); g; g = g->next, ++n) {
        EXPECT_LT(g->start, g->end);
        if (g->next) {
            EXPECT_GE(g->next->start, g->end + 256); // sorted, gaps of 256 and more
        }
        coversDatabase = coversDatabase || (g->start <= address && address < g->end);
    }
    EXPECT_EQ(n, ranges.count());
    EXPECT_TRUE(coversDatabase);
    ranges.clear();
    EXPECT_EQ(ranges.count(), 0);

    CANdbAllocationRanges manual;
    manual.add(reinterpret_cast<void*>(0x10000), 16);
    manual.add(reinterpret_cast<void*>(0x30000), 16);
    manual.add(reinterpret_cast<void*>(0x10100), 16); // within 256 bytes: merged
    manual.add(reinterpret_cast<void*>(0x20000), 16); // between: inserted in order
    ASSERT_EQ(manual.count(), 3);
    EXPECT_EQ(manual.first()->start, 0x10000u);
    EXPECT_EQ(manual.first()->end, 0x10110u);
    EXPECT_EQ(manual.first()->next->start, 0x20000u);
    EXPECT_EQ(manual.last()->start, 0x30000u);
}

} // namespace
