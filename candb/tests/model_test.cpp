#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CANdb.h"

namespace {

CANdbMessage* makeMessage(const char* name, uint32_t id, bool extended = false) {
    auto* m = new CANdbMessage;
    m->setName(name);
    m->setIdentifier(id);
    m->setExtended(extended);
    return m;
}

TEST(CANdbIndex, FindsEveryMessageOfASharedBucketByKey) {
    CANdbDatabase db;
    CANdbMessage* a = makeMessage("A", 0x100);
    CANdbMessage* b = makeMessage("B", 0x100 + 2048);
    CANdbMessage* c = makeMessage("C", 0x100 + 4096);
    CANdbMessage* x = makeMessage("X", 0x100, true);
    for (CANdbMessage* m : {a, b, c, x})
        ASSERT_EQ(db.addMessage(m), 0);

    EXPECT_EQ(db.findMessageById(0x100), a);
    EXPECT_EQ(db.findMessageById(0x100 + 2048), b);
    EXPECT_EQ(db.findMessageById(0x100 + 4096), c);
    // Standard and extended 0x100 are different keys.
    EXPECT_EQ(db.findMessageById(0x80000100u), x);
    EXPECT_EQ(x->key(), 0x80000100u);
    EXPECT_EQ(db.findMessageById(0x100 + 6144), nullptr);
    EXPECT_EQ(db.messageCount(), 4);
    EXPECT_EQ(db.indexSize(), 2048u);
    EXPECT_EQ(a->database(), &db);
}

TEST(CANdbIndex, BucketReadsInlineSlotThenNewestChainEntry) {
    // Two messages with one key behind a third in the inline slot: the chain holds
    // the newer one first, so the lookup finds it.
    CANdbDatabase db;
    CANdbMessage* inlineSlot = makeMessage("Inline", 7 + 2048);
    CANdbMessage* older = makeMessage("Older", 7);
    CANdbMessage* newer = makeMessage("Newer", 7);
    db.addMessage(inlineSlot);
    db.addMessage(older);
    db.addMessage(newer);
    EXPECT_EQ(db.findMessageById(7), newer);
    // The message list keeps file order regardless.
    EXPECT_EQ(db.messages().first(), inlineSlot);
    EXPECT_EQ(db.messages().last(), newer);
    EXPECT_EQ(db.addMessage(nullptr), -1);
}

TEST(CANdbIndex, FrameLookupUsesJ1939Masks) {
    CANdbDatabase db;
    // Protocol kind 1: the identifier is a parameter group number.
    CANdbMessage* pgn = makeMessage("Pgn", 0xFEF1, true);
    pgn->setProtocolKind(kCANdbJ1939Pgn);
    pgn->setIdMask(0x83FFFF00u);
    // Protocol kind 2: a 29-bit identifier compared under its mask.
    CANdbMessage* id29 = makeMessage("Id29", 0x0CEA0017, true);
    id29->setProtocolKind(kCANdbJ1939Id);
    id29->setIdMask(0x83FF0000u);
    // Plain messages never match here, nor does the pseudo-message 0xC0000000.
    CANdbMessage* plain = makeMessage("Plain", 0x18FEF100, true);
    CANdbMessage* pseudo = makeMessage("Pseudo", 0x40000000, true);
    pseudo->setProtocolKind(kCANdbJ1939Id);
    pseudo->setIdMask(0);
    for (CANdbMessage* m : {plain, pseudo, pgn, id29})
        db.addMessage(m);

    EXPECT_EQ(db.findMessageForFrame(0x98FEF100u), pgn);
    EXPECT_EQ(db.findMessageForFrame(0x98FEF1FEu), pgn); // any source address
    EXPECT_EQ(db.findMessageForFrame(0x8CEA1234u), id29);
    // With mask 0 the pseudo-message would match any frame, but it never does.
    EXPECT_EQ(db.findMessageForFrame(0x80000001u), nullptr);
    EXPECT_EQ(db.findMessageForFrame(0x18FEF100u), nullptr); // standard frame: no PGN match
}

TEST(CANdbDatabaseList, WalksMessagesAndNodesAcrossDatabasesInLoadOrder) {
    CANdbDatabaseList list;
    auto* first = new CANdbDatabase;
    auto* empty = new CANdbDatabase;
    auto* last = new CANdbDatabase;
    first->addMessage(makeMessage("A", 1));
    first->addMessage(makeMessage("Shared", 2));
    last->addMessage(makeMessage("Shared", 3));
    last->addNode(new CANdbNode("N1"));
    first->addNode(new CANdbNode("N0"));
    ASSERT_EQ(list.add(first), 0);
    ASSERT_EQ(list.add(empty), 0);
    ASSERT_EQ(list.add(last), 0);
    EXPECT_EQ(list.add(nullptr), -1);
    EXPECT_EQ(list.count(), 3);

    std::vector<std::pair<std::string, CANdbDatabase*>> seen;
    for (CANdbMessage* m = list.firstMessage(); m; m = list.nextMessage())
        seen.emplace_back(m->name(), list.currentDatabase());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(std::string("A"), first));
    EXPECT_EQ(seen[1], std::make_pair(std::string("Shared"), first));
    EXPECT_EQ(seen[2], std::make_pair(std::string("Shared"), last));
    EXPECT_EQ(list.currentDatabase(), nullptr);

    std::vector<std::string> nodes;
    for (CANdbNode* n = list.firstNode(); n; n = list.nextNode())
        nodes.push_back(n->name());
    EXPECT_EQ(nodes, (std::vector<std::string>{"N0", "N1"}));

    EXPECT_EQ(list.findMessage("Shared")->identifier(), 2u);
    EXPECT_EQ(list.findMessageById(3)->database(), last);
    EXPECT_EQ(list.findNode("N1")->database(), last);
    EXPECT_EQ(list.databaseOf(last->findMessage("Shared")), last);
    EXPECT_EQ(list.findMessage("None"), nullptr);
    EXPECT_FALSE(list.messageUsesIdMask("Shared"));
    last->findMessage("Shared")->setProtocolKind(kCANdbJ1939Id);
    EXPECT_FALSE(list.messageUsesIdMask("Shared")); // the first one decides
    first->findMessage("A")->setProtocolKind(kCANdbJ1939Pgn);
    EXPECT_TRUE(list.messageUsesIdMask("A"));

    EXPECT_EQ(list.firstDatabase(), first);
    EXPECT_EQ(list.nextDatabase(), empty);
    EXPECT_EQ(list.currentDatabase(), empty);
}

TEST(CANdbAttributeDef, EnumerationFillsGapsAndKeepsLaterEntries) {
    CANdbAttributeDef def;
    def.setType(kCANdbAttrEnum);
    ASSERT_EQ(def.setEnumText("C", 2), 0);
    EXPECT_STREQ(def.enumText(0), "reserved");
    EXPECT_STREQ(def.enumText(1), "reserved");
    EXPECT_STREQ(def.enumText(2), "C");
    EXPECT_EQ(def.enumText(3), nullptr);
    EXPECT_EQ(def.firstEnumIndex(), 2);
    EXPECT_EQ(def.nextEnumIndex(), -1);

    // Replacing a middle entry leaves the entries above it in place.
    ASSERT_EQ(def.setEnumText("B", 1), 0);
    ASSERT_EQ(def.setEnumText("A", 0), 0);
    EXPECT_STREQ(def.enumText(2), "C");
    EXPECT_EQ(def.enumIndex("B"), 1);
    EXPECT_EQ(def.enumIndex("Z"), -1);
    EXPECT_EQ(def.enumMaxIndex(), 2);

    EXPECT_EQ(def.setEnumText("X", -1), -1);
    EXPECT_EQ(def.setEnumText(static_cast<const char*>(nullptr), 0), -1);

    // setType empties the enumeration.
    def.setType(kCANdbAttrInt);
    EXPECT_EQ(def.enumText(0), nullptr);
    EXPECT_EQ(def.setEnumText("A", 0), -1);
    EXPECT_EQ(def.enumIndex("A"), -1);
}

TEST(CANdbSignal, StorageTypeFollowsValueTypeFactorOffsetAndMinimum) {
    struct Case {
        int32_t valueType;
        double factor, offset, minimum;
        int32_t storage;
    };
    const Case cases[] = {
        {kCANdbUnsigned, 1, 0, 0, kCANdbUnsigned}, {kCANdbSigned, 1, 0, 0, kCANdbSigned},
        {kCANdbSigned, 0.5, 0, 0, kCANdbDouble},   {kCANdbUnsigned, 1, 0.25, 0, kCANdbDouble},
        {kCANdbUnsigned, -2, 0, 0, kCANdbSigned},  {kCANdbUnsigned, 1, 0, -5, kCANdbSigned},
        {kCANdbSingle, 0.5, 0, 0, kCANdbSingle},   {kCANdbDouble, 1, 0, 0, kCANdbDouble},
    };
    for (const Case& c : cases) {
        CANdbSignal s;
        s.setMinimum(c.minimum);
        s.setFactor(c.factor);
        s.setOffset(c.offset);
        s.setValueType(c.valueType);
        EXPECT_EQ(s.storageType(), c.storage)
            << "type " << c.valueType << " factor " << c.factor << " offset " << c.offset;
    }
    CANdbSignal fresh;
    EXPECT_EQ(fresh.factor(), 1.0);
    EXPECT_EQ(fresh.valueType(), 0);
    EXPECT_EQ(fresh.multiplexValue(), -1);
}

TEST(CANdbSignal, ValueDescriptionsAndReceiversRejectRepeats) {
    CANdbSignal s;
    EXPECT_EQ(s.addValueDescription(1, "one"), 0);
    EXPECT_EQ(s.addValueDescription(1, "uno"), -1);
    EXPECT_EQ(s.addValueDescription(2, static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(s.addValueDescription(-3, "minus"), 0);
    EXPECT_STREQ(s.valueText(1), "one");
    EXPECT_STREQ(s.valueText(-3), "minus");
    EXPECT_EQ(s.valueText(2), nullptr);
    ASSERT_NE(s.firstValueDescription(), nullptr);
    EXPECT_EQ(s.nextValueDescription()->value(), -3);
    EXPECT_EQ(s.nextValueDescription(), nullptr);

    CANdbNode a("A"), b("B");
    s.addReceiver(&a);
    s.addReceiver(&b);
    s.addReceiver(&a);
    s.addReceiver(nullptr);
    EXPECT_EQ(s.receivers().count(), 2);

    CANdbVariable v;
    v.addAccessNode(&a);
    v.addAccessNode(&a);
    v.addAccessNode(nullptr);
    EXPECT_EQ(v.accessNodes().count(), 2); // access nodes keep repeats
}

TEST(CANdbDatabase, LogicNameFromFileName) {
    struct Case {
        const char* file;
        std::string logic;
    };
    const Case cases[] = {
        {"C:\\dbc\\engine.old.dbc", "engine"},
        {"/data/body.dbc", "body"},
        {"mixed/dir\\chassis", "chassis"},
        {"", ""},
        {nullptr, "unkown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CANdbDatabase::logicNameFromFile(c.file), c.logic) << (c.file ? c.file : "null");
    std::string longName(150, 'n');
    EXPECT_EQ(CANdbDatabase::logicNameFromFile(("x/" + longName + ".dbc").c_str()),
              std::string(100, 'n'));

    CANdbDatabase db;
    CANdbDBC io("C:\\dbc\\engine.old.dbc");
    io.nameDatabase(&db);
    EXPECT_STREQ(db.logicName(), "engine");
    CANdbDBC unnamed;
    unnamed.nameDatabase(&db);
    EXPECT_STREQ(db.logicName(), "unkown");
}

struct HookCounts {
    int values = 0, defs = 0, descriptions = 0, signals = 0, messages = 0, nodes = 0, lists = 0;
    CANdbDatabaseList* clearedList = nullptr;
};
HookCounts gHooks;

TEST(CANdbDatabase, DestructionHooksSeeEveryFreedRecord) {
    gHooks = {};
    CANdbAttributeValue::setDestroyHook([](CANdbAttributeValue* v) {
        ++gHooks.values;
        // Definitions outlive the values that refer to them.
        EXPECT_NE(v->definition()->name(), nullptr);
    });
    CANdbAttributeDef::setDestroyHook([](CANdbAttributeDef*) { ++gHooks.defs; });
    CANdbValueDescription::setDestroyHook([](CANdbValueDescription*) { ++gHooks.descriptions; });
    CANdbSignal::setDestroyHook([](CANdbSignal*) { ++gHooks.signals; });
    CANdbMessage::setDestroyHook([](CANdbMessage*) { ++gHooks.messages; });
    CANdbNode::setDestroyHook([](CANdbNode*) { ++gHooks.nodes; });
    CANdbDatabaseList::setDestroyHook([](CANdbDatabaseList* l) {
        ++gHooks.lists;
        gHooks.clearedList = l;
        EXPECT_EQ(l->count(), 0);
    });

    {
        CANdbDatabaseList list;
        auto* db = new CANdbDatabase;
        auto* def = new CANdbAttributeDef;
        def->setName("D");
        def->setType(kCANdbAttrInt);
        db->addAttributeDef(def);
        db->attributes().append(new CANdbAttributeValue(def));
        auto* node = new CANdbNode("N");
        node->attributes().append(new CANdbAttributeValue(def));
        db->addNode(node);
        CANdbMessage* m = makeMessage("M", 1);
        m->attributes().append(new CANdbAttributeValue(def));
        auto* s = new CANdbSignal;
        s->addValueDescription(0, "zero");
        s->attributes().append(new CANdbAttributeValue(def));
        m->addSignal(s);
        db->addMessage(m);
        list.add(db);
        list.clear();
        EXPECT_EQ(gHooks.clearedList, &list);
    }
    CANdbAttributeValue::setDestroyHook(nullptr);
    CANdbAttributeDef::setDestroyHook(nullptr);
    CANdbValueDescription::setDestroyHook(nullptr);
    CANdbSignal::setDestroyHook(nullptr);
    CANdbMessage::setDestroyHook(nullptr);
    CANdbNode::setDestroyHook(nullptr);
    CANdbDatabaseList::setDestroyHook(nullptr);

    EXPECT_EQ(gHooks.values, 4);
    EXPECT_EQ(gHooks.defs, 1);
    EXPECT_EQ(gHooks.descriptions, 1);
    EXPECT_EQ(gHooks.signals, 1);
    EXPECT_EQ(gHooks.messages, 1);
    EXPECT_EQ(gHooks.nodes, 1);
    EXPECT_GE(gHooks.lists, 1); // clear, then the destructor of the emptied list
}

TEST(CANdbDatabase, ClearLeavesAnEmptyUsableDatabase) {
    CANdbDatabase db;
    db.setComment("c");
    db.addMessage(makeMessage("M", 5));
    db.addNode(new CANdbNode("N"));
    db.setProtocolKind(kCANdbJ1939Id);
    db.clear();
    EXPECT_EQ(db.messageCount(), 0);
    EXPECT_EQ(db.nodeCount(), 0);
    EXPECT_EQ(db.comment(), nullptr);
    EXPECT_EQ(db.findMessageById(5), nullptr);
    EXPECT_EQ(db.protocolKind(), 0);
    db.addMessage(makeMessage("Again", 5));
    EXPECT_STREQ(db.findMessageById(5)->name(), "Again");
}

TEST(CANdbText, NullClearsAndCopiesStopAtNul) {
    CANdbText t;
    EXPECT_EQ(t.get(), nullptr);
    t.set("abc");
    EXPECT_STREQ(t.get(), "abc");
    t.set(static_cast<const char*>(nullptr));
    EXPECT_EQ(t.get(), nullptr);
    t.set(std::string_view("ab\0cd", 5));
    EXPECT_STREQ(t.get(), "ab");
    t.set("");
    ASSERT_NE(t.get(), nullptr); // an empty text is still a text
    EXPECT_STREQ(t.get(), "");
}

} // namespace
