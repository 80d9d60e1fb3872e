#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "MessageCapture.h"
#include "ScExternalStorageHandler.h"
#include "Symtab.h"

namespace {

template <class T> std::unique_ptr<T> make(const char* name, int block = 0) {
    return std::make_unique<T>(name, block);
}

std::unique_ptr<SymtabEntryVariable> variable(const char* name, int block, int type, int address) {
    auto v = make<SymtabEntryVariable>(name, block);
    v->type = type;
    v->address = address;
    return v;
}

// byte a; int b; byte c; byte d;
std::unique_ptr<SymtabEntryStruct> structT() {
    auto t = make<SymtabEntryStruct>("T");
    t->addMember("a", kTypeByte, -1);
    t->addMember("b", kTypeInt, -1);
    t->addMember("c", kTypeByte, -1);
    t->addMember("d", kTypeByte, -1);
    return t;
}

// prefix followed by the number (built by appending: GCC 12 warns falsely about
// a literal in front of a temporary string).
std::string numbered(const char* prefix, int n) {
    std::string s(prefix);
    s += std::to_string(n);
    return s;
}

} // namespace

TEST(SymtabHash, RotationMakesOrderCountAndCharactersAreSigned) {
    EXPECT_EQ(Symtab::hash("ab"), 0x140u);
    EXPECT_EQ(Symtab::hash("ba"), 0x14Au);
    EXPECT_EQ(Symtab::hash(""), 0u);
    // 0xE9 is -23 as a signed byte and is widened with its sign.
    EXPECT_EQ(Symtab::hash("\xE9"), 0xFFFFFFD3u);
    EXPECT_EQ(Symtab::bucketOf(Symtab::hash("\xE9")), 251);
}

TEST(SymtabLookup, FindsByNameAndBlockOnly) {
    Symtab table;
    auto* outer = table.insert(variable("x", 0, kTypeInt, 0));
    auto* inner = table.insert(variable("x", 1, kTypeFloat, 4));
    auto* upper = table.insert(variable("X", 0, kTypeChar, 8));

    EXPECT_EQ(table.find("x", 0), outer);
    EXPECT_EQ(table.find("x", 1), inner);
    EXPECT_EQ(table.find("X", 0), upper); // case matters
    EXPECT_EQ(table.find("x", 2), nullptr);
    EXPECT_EQ(table.find("y", 0), nullptr);
    EXPECT_EQ(table.find(static_cast<const char*>(nullptr), 0), nullptr);
    EXPECT_EQ(table.count(), 3);
    EXPECT_EQ(outer->serial(), 1);
    EXPECT_EQ(upper->serial(), 3);
}

TEST(SymtabLookup, NewestEntryShadowsAndRemoveUncoversTheOlder) {
    Symtab table;
    auto* first = table.insert(variable("v", 0, kTypeInt, 0));
    auto* second = table.insert(variable("v", 0, kTypeInt, 4));
    EXPECT_EQ(table.find("v", 0), second);

    EXPECT_EQ(table.remove("v", 0, true), 0);
    EXPECT_EQ(table.find("v", 0), first);
    EXPECT_EQ(table.count(), 1);

    // Without destroy the caller takes the entry over.
    std::unique_ptr<SymtabEntry> kept(table.find("v", 0));
    EXPECT_EQ(table.remove("v", 0, false), 0);
    EXPECT_EQ(table.find("v", 0), nullptr);
    EXPECT_EQ(kept->name(), "v");
    EXPECT_EQ(table.remove("v", 0, true), -1);
    EXPECT_EQ(table.count(), 0);
}

TEST(SymtabBlocks, DropBlockDestroysOnlyThatBlockAndNextInBlockWalksIt) {
    Symtab table;
    const char* names[] = {"a", "b", "ab", "ba", "x"};
    for (const char* name : names)
        table.insert(variable(name, 2, kTypeInt, 0));
    table.insert(variable("a", 1, kTypeInt, 0));
    table.insert(variable("keep", 1, kTypeInt, 0));

    std::set<std::string> seen;
    int bucket = 0;
    int lastBucket = -1;
    for (SymtabEntry* e = table.nextInBlock(2, nullptr, bucket); e;
         e = table.nextInBlock(2, e, bucket)) {
        EXPECT_EQ(e->block(), 2);
        EXPECT_GE(bucket, lastBucket); // bucket by bucket
        lastBucket = bucket;
        seen.insert(e->name());
    }
    EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "ab", "ba", "x"}));

    table.dropBlock(2);
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(table.find("ab", 2), nullptr);
    EXPECT_NE(table.find("a", 1), nullptr);
    bucket = 0;
    EXPECT_EQ(table.nextInBlock(2, nullptr, bucket), nullptr);
}

TEST(SymtabBlocks, EntriesOfBlockGiveTheWalkOrderAfterRemovalsAndReinsertion) {
    Symtab table;
    for (int i = 0; i < 3000; ++i)
        table.insert(variable(numbered("v", i % 1700).c_str(), i % 4, kTypeInt, i));
    // Overload-style replacement: out of the table, in again (newest).
    const std::pair<const char*, int> moved[] = {{"v20", 0}, {"v40", 0}, {"v10", 2}, {"v1600", 0}};
    for (const auto& [name, block] : moved) {
        SymtabEntry* e = table.find(name, block);
        ASSERT_NE(e, nullptr) << name;
        ASSERT_EQ(table.remove(name, block, false), 0);
        table.insert(std::unique_ptr<SymtabEntry>(e));
    }
    for (int block = 0; block < 5; ++block) {
        std::vector<SymtabEntry*> walked;
        int bucket = 0;
        for (SymtabEntry* e = table.nextInBlock(block, nullptr, bucket); e;
             e = table.nextInBlock(block, e, bucket))
            walked.push_back(e);
        EXPECT_EQ(table.entriesOfBlock(block), walked) << block;
        size_t counted = 0;
        table.forEachInBlock(block, [&](SymtabEntry* e) {
            EXPECT_EQ(e->block(), block);
            ++counted;
        });
        EXPECT_EQ(counted, walked.size()) << block;
    }
    table.dropBlock(3);
    EXPECT_EQ(table.count(), 3000 - 750);
    EXPECT_TRUE(table.entriesOfBlock(3).empty());
    EXPECT_EQ(table.find("v3", 3), nullptr);
    EXPECT_NE(table.find("v4", 0), nullptr);
}

TEST(SymtabLookup, ShadowingSurvivesTheGrowingIndex) {
    Symtab table;
    SymtabEntry* older = table.insert(variable("x", 1, kTypeInt, 1));
    SymtabEntry* newer = table.insert(variable("x", 1, kTypeInt, 2));
    for (int i = 0; i < 5000; ++i)
        table.insert(variable(numbered("n", i).c_str(), 0, kTypeInt, i));
    EXPECT_EQ(table.find("x", 1), newer);
    for (int i = 0; i < 5000; i += 97)
        EXPECT_NE(table.find(numbered("n", i), 0), nullptr) << i;
    EXPECT_EQ(table.find("n5000", 0), nullptr);
    ASSERT_EQ(table.remove("x", 1, true), 0);
    EXPECT_EQ(table.find("x", 1), older);
}

TEST(SymtabLookup, FindOutwardIsTheWalkFromTheInnerBlockOut) {
    Symtab table;
    // Names a to e in blocks 0 to 3, some shadowed in the same block, some
    // of a kind the predicate refuses.
    uint32_t seed = 7;
    auto next = [&seed](int bound) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(bound));
    };
    for (int i = 0; i < 60; ++i) {
        std::string name(1, static_cast<char>('a' + next(5)));
        int block = next(4);
        if (next(3) == 0)
            table.insert(make<SymtabEntryConst>(name.c_str(), block));
        else
            table.insert(variable(name.c_str(), block, kTypeInt, i));
    }
    auto isVariable = [](const SymtabEntry* e) { return e->kind() == kSymVariable; };
    for (char c = 'a'; c <= 'f'; ++c) {
        std::string name(1, c);
        for (int top = -1; top < 6; ++top) {
            SymtabEntry* want = nullptr;
            for (int block = top; block >= 0 && !want; --block) {
                SymtabEntry* e = table.find(name, block);
                if (e && isVariable(e))
                    want = e;
            }
            EXPECT_EQ(table.findOutward(name, top, isVariable), want) << name << top;
            SymtabEntry* any = nullptr;
            for (int block = top; block >= 0 && !any; --block)
                any = table.find(name, block);
            EXPECT_EQ(table.findOutward(name, top, [](const SymtabEntry*) { return true; }), any);
        }
    }
}

TEST(SymtabStruct, MemberLayoutAlignsEverythingButSingleBytes) {
    auto t = structT();
    EXPECT_EQ(t->storageSize(), 10);
    EXPECT_EQ(t->dataSize(), 7);
    const int expected[] = {0, 4, 8, 9};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(t->memberAt(i)->address, expected[i]) << i;
    EXPECT_EQ(t->memberAt(4), nullptr);
    EXPECT_EQ(t->kind(), kSymStruct);

    // As a member (or an array element) the struct takes 12 bytes.
    SymtabEntryVariable asMember("m");
    asMember.type = kTypeStruct;
    asMember.structType = t.get();
    EXPECT_EQ(asMember.elementSize(), 12);
    EXPECT_EQ(asMember.storageSize(), 12);
    EXPECT_EQ(asMember.dataSize(), 7);
    asMember.arrayCount = 3;
    EXPECT_EQ(asMember.storageSize(), 48);
    EXPECT_EQ(asMember.dataSize(), 21);
}

TEST(SymtabStruct, ArrayMembersCarryTheirHeaderAndHiddenMembersHoldNoData) {
    SymtabEntryStruct s("S");
    ASSERT_EQ(s.addMember("flag", kTypeByte, -1), 0);
    ASSERT_EQ(s.addMember("data", kTypeInt, 4), 0);
    ASSERT_EQ(s.addMember(" hidden", kTypeInt, -1), 0);
    ASSERT_EQ(s.addMember("tail", kTypeByte, 0), 0); // zero-length trailing array

    EXPECT_EQ(s.findMember("data")->address, 4);
    EXPECT_EQ(s.findMember("data")->storageSize(), 28);
    EXPECT_EQ(s.findMember("data")->dataSize(), 16);
    EXPECT_EQ(s.findMember(" hidden")->address, 32);
    EXPECT_EQ(s.findMember("tail")->address, 36);
    EXPECT_EQ(s.storageSize(), 48);
    EXPECT_EQ(s.dataSize(), 1 + 16);

    // A second member of one name is refused and changes nothing.
    EXPECT_EQ(s.addMember("data", kTypeByte, -1), -1);
    EXPECT_EQ(s.addStructMember("flag", &s, -1), -1);
    EXPECT_EQ(s.addInitializedMember("tail", kTypeInt, 1, 0), -1);
    EXPECT_EQ(s.memberCount(), 4);
    EXPECT_EQ(s.storageSize(), 48);
}

TEST(SymtabStruct, SignalAndValueMembersTakeNoStorage) {
    ScExternalStorageHandler signal(9);
    SymtabEntryStruct value("structCandbSignalInt");
    value.addValueMember("Raw", kTypeInt, 0);
    value.addValueMember("Phys", kTypeInt, 1);
    EXPECT_EQ(value.storageSize(), 0);
    EXPECT_EQ(value.kind(), kSymUndefined); // an empty struct is no usable type
    EXPECT_EQ(value.findMember("Phys")->memberNumber, 1);

    SymtabEntryStruct message("CanMessage_M");
    message.addMember("id", kTypeInt, -1);
    message.addSignalMember("Speed", &value, &signal);
    message.addMember("dlc", kTypeByte, -1);
    EXPECT_EQ(message.findMember("Speed")->address, 4);
    EXPECT_EQ(message.findMember("Speed")->handler, &signal);
    EXPECT_EQ(message.findMember("dlc")->address, 4);
    EXPECT_EQ(message.storageSize(), 5);
    EXPECT_EQ(message.dataSize(), 5);
}

TEST(SymtabStruct, RelationsForArgumentMatching) {
    SymtabEntryStruct frame("CanMessage"), own("CanMessage_M"), twin("CanMessage_db_M"), other("X");
    own.baseFrameType = &frame;
    own.twin = &twin;
    EXPECT_EQ(own.structRelation(&own), 5);
    EXPECT_EQ(own.structRelation(&twin), 5);
    EXPECT_EQ(own.structRelation(&frame), 3);
    EXPECT_EQ(own.structRelation(&other), 0);
    EXPECT_EQ(own.structRelation(nullptr), 0);
}

TEST(SymtabSizes, ConstantsAndVariables) {
    SymtabEntryConst c("c");
    c.setIntValue(5);
    EXPECT_EQ(c.constSize(), 4);
    c.setStringValue("abc");
    EXPECT_EQ(c.constSize(), 4);
    EXPECT_EQ(c.valueType, kTypeString);
    c.setDoubleValue(1.5);
    EXPECT_EQ(c.constSize(), 0);

    struct Case {
        int type;
        int count;
        bool reference;
        int element, storage, data;
    } cases[] = {
        {kTypeInt, -1, false, 4, 4, 4},    {kTypeChar, -1, false, 1, 1, 1},
        {kTypeByte, 10, false, 1, 22, 10}, {kTypeFloat, 2, false, 4, 20, 8},
        {kTypeString, -1, false, 4, 4, 4}, {kTypeChar, 10, true, 1, 4, 4},
        {kTypeDouble, -1, false, 0, 0, 0}, {kTypeVoid, -1, false, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SymtabEntryVariable v("v");
        v.type = k.type;
        v.arrayCount = k.count;
        v.reference = k.reference;
        EXPECT_EQ(v.elementSize(), k.element) << k.type << " " << k.count;
        EXPECT_EQ(v.storageSize(), k.storage) << k.type << " " << k.count;
        EXPECT_EQ(v.dataSize(), k.data) << k.type << " " << k.count;
    }
}

TEST(SymtabFunction, ParameterSettersIgnoreIndicesOutOfRange) {
    SymtabEntryFunction f("f");
    f.allocateParameters(2);
    f.putParameterType(0, kTypeInt);
    f.putParameterName(1, "second");
    f.putParameterType(2, kTypeFloat);
    f.putParameterName(-1, "bad");
    EXPECT_EQ(f.parameterCount(), 2);
    EXPECT_EQ(f.parameter(0)->type, kTypeInt);
    EXPECT_EQ(f.parameter(1)->type, kTypeUndefined);
    EXPECT_EQ(f.parameter(2), nullptr);
    EXPECT_EQ(f.findParameter("second"), 1);
    EXPECT_EQ(f.findParameter("bad"), -1);
}

TEST(SymtabPrint, DumpListsBucketsInIndexOrderNumberedFromOne) {
    MessageCapture capture;
    Symtab table;
    ScExternalStorageHandler handler(3);

    auto* t = table.insert(structT());
    auto u = make<SymtabEntryStruct>("U");
    u->addInitializedMember("mode", kTypeByte, 3, 0);
    u->addMember(" hidden", kTypeInt, -1);
    u->addStructMember("inner", t, 2);
    u->handler = &handler;
    table.insert(std::move(u));

    auto f = make<SymtabEntryFunction>("f");
    f->returnType = kTypeInt;
    f->number = 206;
    f->varargs = true;
    f->allocateParameters(3);
    f->putParameterType(0, kTypeInt);
    f->putParameterName(0, "a");
    f->putParameterType(1, kTypeFloat);
    f->putParameterReference(1, true);
    f->putParameterArray(1, true);
    f->putParameterConst(1, true);
    f->putParameterName(1, "b");
    f->putParameterType(2, kTypeStruct);
    f->putParameterStruct(2, t);
    f->putParameterReference(2, true);
    f->putParameterName(2, "s");
    table.insert(std::move(f));

    auto g = make<SymtabEntryFunction>("g");
    g->returnType = kTypeVoid;
    g->number = -12;
    table.insert(std::move(g));

    auto x = make<SymtabEntryConst>("X");
    x->setIntValue(7);
    table.insert(std::move(x));
    auto y = make<SymtabEntryConst>("Y");
    y->setDoubleValue(2.5);
    table.insert(std::move(y));
    auto s = make<SymtabEntryConst>("S");
    s->setStringValue("hi");
    table.insert(std::move(s));

    auto arr = variable("arr", 0, kTypeInt, 0x10);
    arr->arrayCount = 4;
    table.insert(std::move(arr));
    auto r = variable("r", 0, kTypeInt, 0x2C);
    r->reference = true;
    table.insert(std::move(r));
    auto tv = variable("t", 0, kTypeStruct, 0x30);
    tv->structType = t;
    table.insert(std::move(tv));
    table.insert(variable("x", 0, kTypeFloat, 0x3C));
    table.insert(variable("x", 1, kTypeChar, -8));

    capture.clear();
    table.dump();
    EXPECT_EQ(capture.str(), "Symbol Table:\n"
                             "  1: S - string=hi\n"
                             "  2: T - struct: (size=10)\n"
                             "\ta: byte / @0x0000, size=1;\n"
                             "\tb: int / @0x0004, size=4;\n"
                             "\tc: byte / @0x0008, size=1;\n"
                             "\td: byte / @0x0009, size=1;\n"
                             "\n"
                             "  3: U - struct: (size=44) <3>\n"
                             "\tmode: byte = 3 / @0x0000, size=1;\n"
                             "\t hidden: int / @0x0004, size=4;\n"
                             "\tinner: struct {T}[2] / @0x0008, size=36;\n"
                             "\n"
                             "  4: X - int=7\n"
                             "  5: Y - double=2.500000\n"
                             "  6: f - (int  a,const float& [] b,struct {T}&  s, ...) -> int @206\n"
                             "  7: g -  -> void @-12\n"
                             "  8: r - &int / @0x002c, size=4\n"
                             "  9: t - struct {T} / @0x0030, size=12\n"
                             " 10: x - char / @0xfffffff8, size=1\n"
                             " 11: x - float / @0x003c, size=4\n"
                             " 12: arr - int[4] / @0x0010, size=28\n");
}

TEST(SymtabPrint, VariableFormsWithHandlersAndInitialValues) {
    ScExternalStorageHandler handler(42);
    SymtabEntryStruct value("structCandbSignalFloat");
    SymtabEntryVariable v("v");
    v.type = kTypeStruct;
    v.structType = &value;
    v.handler = &handler;
    EXPECT_EQ(v.print(), "struct {structCandbSignalFloat} <42> / @0x0000, size=0");

    SymtabEntryVariable phys("Phys");
    phys.type = kTypeFloat;
    phys.memberNumber = 1;
    phys.hasInitial = true;
    phys.initialFloat = -0.25;
    EXPECT_EQ(phys.print(), "float <1> = -0.250000 / @0x0000, size=4");

    SymtabEntryVariable odd("o");
    odd.type = kTypeString;
    odd.hasInitial = true;
    odd.address = 0x12345;
    EXPECT_EQ(odd.print(), "stringundefined / @0x12345, size=4");

    SymtabEntryConst unknown("u");
    EXPECT_EQ(unknown.print(), "unknown");
    SymtabEntry base("b");
    EXPECT_EQ(base.print(), " *** printf undefined *** ");
}

TEST(SymtabTrace, DebugSymbolsTraceInsertAndDropBlock) {
    MessageCapture capture;
    Symtab table(true);
    table.setCurrentPosition(17, 0);
    table.insert(variable("n", 1, kTypeInt, 4));
    auto c = make<SymtabEntryConst>("K", 1);
    c->setIntValue(3);
    table.insert(std::move(c));
    EXPECT_EQ(capture.str(), "17: n - int / @0x0004, size=4\n"
                             "17: K - int=3\n");

    capture.clear();
    table.setCurrentPosition(20, 0);
    table.dropBlock(1);
    EXPECT_EQ(capture.str(), "20: Block\n"
                             "  K - int=3\n"
                             "  n - int / @0x0004, size=4\n");

    capture.clear();
    table.setCurrentPosition(23, 0);
    table.dropBlock(1);
    EXPECT_EQ(capture.str(), "23: Block has no variables\n");
}

TEST(SymtabTrace, QuietWithoutDebugSymbols) {
    MessageCapture capture;
    Symtab table;
    table.insert(variable("n", 1, kTypeInt, 4));
    table.dropBlock(1);
    table.dropBlock(1);
    EXPECT_EQ(capture.str(), "");
}

TEST(SymtabTrace, LongDumpsAreNeverCut) {
    MessageCapture capture;
    Symtab table;
    auto big = make<SymtabEntryStruct>("Big");
    for (int i = 0; i < 200; ++i)
        big->addMember("member_" + std::to_string(i), kTypeInt, -1);
    table.insert(std::move(big));
    capture.clear();
    table.dump();
    EXPECT_NE(capture.str().find("\tmember_199: int / @0x031c, size=4;\n"), std::string::npos);
}
