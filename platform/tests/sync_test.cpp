#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "test_support.h"
#include "zplat/clock.h"
#include "zplat/lasterror.h"
#include "zplat/sync.h"

using zplat::Event;
using zplat::NamedMutex;
using zplat::WaitResult;
using zplat_test::LockDirTest;
using zplat_test::runChild;
using zplat_test::uniqueName;

namespace {

constexpr uint32_t kLong = 30000; // a generous bound for things that must happen

// ---- events ----

TEST(Event, AutoResetReleasesOneWaitManualResetStaysSet) {
    Event autoEvent, manualEvent;
    ASSERT_TRUE(autoEvent.create(false, false));
    ASSERT_TRUE(manualEvent.create(true, false));
    EXPECT_EQ(autoEvent.wait(0), WaitResult::Timeout);
    EXPECT_EQ(manualEvent.wait(0), WaitResult::Timeout);

    ASSERT_TRUE(autoEvent.set());
    ASSERT_TRUE(manualEvent.set());
    EXPECT_EQ(autoEvent.wait(0), WaitResult::Signaled);
    EXPECT_EQ(autoEvent.wait(0), WaitResult::Timeout);
    EXPECT_EQ(manualEvent.wait(0), WaitResult::Signaled);
    EXPECT_EQ(manualEvent.wait(0), WaitResult::Signaled);
    ASSERT_TRUE(manualEvent.reset());
    EXPECT_EQ(manualEvent.wait(10), WaitResult::Timeout);

    Event initiallySet;
    ASSERT_TRUE(initiallySet.create(false, true));
    EXPECT_EQ(initiallySet.wait(0), WaitResult::Signaled);
    EXPECT_EQ(initiallySet.wait(0), WaitResult::Timeout);
}

TEST(Event, WaitAnyTakesTheLowestSignalledAndResetsOnlyIt) {
    Event a, b, c;
    ASSERT_TRUE(a.create(false, false));
    ASSERT_TRUE(b.create(false, true));
    ASSERT_TRUE(c.create(true, true));
    Event* all[] = {&a, &b, &c};
    size_t which = 99;
    EXPECT_EQ(Event::waitAny(all, 3, 0, &which), WaitResult::Signaled);
    EXPECT_EQ(which, 1u);
    EXPECT_EQ(b.wait(0), WaitResult::Timeout); // b was consumed...
    EXPECT_EQ(Event::waitAny(all, 3, 0, &which), WaitResult::Signaled);
    EXPECT_EQ(which, 2u); // ...c is manual and stays set
    EXPECT_EQ(Event::waitAny(all, 3, 0, &which), WaitResult::Signaled);
    EXPECT_EQ(which, 2u);
    ASSERT_TRUE(c.reset());
    EXPECT_EQ(Event::waitAny(all, 3, 20, &which), WaitResult::Timeout);
}

TEST(Event, AnotherThreadWakesAWaitByHandleValue) {
    Event rx, shutdown;
    ASSERT_TRUE(rx.create(false, false));
    ASSERT_TRUE(shutdown.create(true, false));
    uint32_t value = shutdown.handleValue();
    std::thread driver([value] { EXPECT_TRUE(Event::setByHandle(value)); });
    Event* both[] = {&rx, &shutdown};
    size_t which = 99;
    EXPECT_EQ(Event::waitAny(both, 2, kLong, &which), WaitResult::Signaled);
    EXPECT_EQ(which, 1u);
    driver.join();

    // An auto-reset event set while a thread waits releases that thread once.
    std::atomic<int> woke{0};
    std::thread waiter([&] {
        if (rx.wait(kLong) == WaitResult::Signaled)
            ++woke;
    });
    ASSERT_TRUE(Event::setByHandle(rx.handleValue()));
    waiter.join();
    EXPECT_EQ(woke.load(), 1);
    EXPECT_EQ(rx.wait(0), WaitResult::Timeout);
}

TEST(Event, HandleValuesAreUniqueAndDieWithTheEvent) {
    Event events[8];
    std::set<uint32_t> values;
    for (Event& e : events) {
        ASSERT_TRUE(e.create(false, false));
        EXPECT_NE(e.handleValue(), 0u);
        values.insert(e.handleValue());
    }
    EXPECT_EQ(values.size(), 8u);

    uint32_t gone = events[3].handleValue();
    events[3].close();
    EXPECT_FALSE(events[3].isOpen());
    EXPECT_EQ(events[3].handleValue(), 0u);
#if !defined(_WIN32)
    // Windows may hand the value to the next kernel object of any kind.
    EXPECT_FALSE(Event::setByHandle(gone));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorInvalidHandle);
#endif
    (void)gone;
    EXPECT_FALSE(Event::setByHandle(0));
}

TEST(Event, AnOpenedHandleIsTheSameEvent) {
    Event original;
    ASSERT_TRUE(original.create(false, false));
    Event opened;
    ASSERT_TRUE(opened.openHandle(original.handleValue()));
    EXPECT_NE(opened.handleValue(), original.handleValue());
    ASSERT_TRUE(original.set());
    EXPECT_EQ(opened.wait(0), WaitResult::Signaled);
    EXPECT_EQ(original.wait(0), WaitResult::Timeout) << "one auto-reset event";
    opened.close();
    // Closing the opened handle leaves the event and its first handle alone.
    EXPECT_TRUE(Event::setByHandle(original.handleValue()));
    EXPECT_EQ(original.wait(0), WaitResult::Signaled);
    Event none;
    EXPECT_FALSE(none.openHandle(0));
}

TEST(Event, BadWaitsFail) {
    Event open, closed;
    ASSERT_TRUE(open.create(true, true));
    Event* withClosed[] = {&open, &closed};
    size_t which = 0;
    EXPECT_EQ(Event::waitAny(withClosed, 2, 0, &which), WaitResult::Failed);
    EXPECT_EQ(closed.wait(0), WaitResult::Failed);
    EXPECT_FALSE(closed.set());
    Event* one[] = {&open};
    EXPECT_EQ(Event::waitAny(one, 0, 0, &which), WaitResult::Failed);

    Event many[zplat::kMaxWaitObjects + 1];
    Event* ptrs[zplat::kMaxWaitObjects + 1];
    for (size_t i = 0; i <= zplat::kMaxWaitObjects; ++i) {
        ASSERT_TRUE(many[i].create(true, i == zplat::kMaxWaitObjects - 1));
        ptrs[i] = &many[i];
    }
    EXPECT_EQ(Event::waitAny(ptrs, zplat::kMaxWaitObjects + 1, 0, &which), WaitResult::Failed);
    EXPECT_EQ(Event::waitAny(ptrs, zplat::kMaxWaitObjects, 0, &which), WaitResult::Signaled);
    EXPECT_EQ(which, zplat::kMaxWaitObjects - 1);
}

// ---- named mutexes in one process ----

using NamedMutexTest = LockDirTest;

TEST_F(NamedMutexTest, ExistsWhileAnyHandleIsOpen) {
    std::string name = uniqueName("exists");
    NamedMutex first, second;
    bool existed = true;
    ASSERT_TRUE(first.create(name, true, &existed));
    EXPECT_FALSE(existed);
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorSuccess);
    ASSERT_TRUE(second.create(name, true, &existed));
    EXPECT_TRUE(existed);
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorAlreadyExists);

    first.close();
    NamedMutex third;
    ASSERT_TRUE(third.create(name, false, &existed));
    EXPECT_TRUE(existed) << "the second handle keeps it";
    second.close();
    third.close();
    ASSERT_TRUE(third.create(name, false, &existed));
    EXPECT_FALSE(existed);

    // Without a name a mutex is nobody else's.
    NamedMutex a, b;
    ASSERT_TRUE(a.create("", true, &existed));
    EXPECT_FALSE(existed);
    ASSERT_TRUE(b.create("", false, &existed));
    EXPECT_FALSE(existed);
    std::thread other([&] {
        EXPECT_EQ(b.lock(0), WaitResult::Signaled);
        b.unlock();
    });
    other.join();
}

TEST_F(NamedMutexTest, OwnershipIsRecursivePerThread) {
    std::string name = uniqueName("recursive");
    NamedMutex mine, theirs;
    ASSERT_TRUE(mine.create(name, true));
    ASSERT_TRUE(theirs.create(name, false));
    EXPECT_EQ(mine.lock(0), WaitResult::Signaled);
    EXPECT_EQ(theirs.lock(0), WaitResult::Signaled) << "same thread, other handle";

    auto otherThreadTries = [&](uint32_t timeout) {
        WaitResult r = WaitResult::Failed;
        std::thread t([&] {
            r = theirs.lock(timeout);
            if (r == WaitResult::Signaled)
                theirs.unlock();
        });
        t.join();
        return r;
    };
    EXPECT_EQ(otherThreadTries(0), WaitResult::Timeout);
    EXPECT_TRUE(mine.unlock());
    EXPECT_TRUE(mine.unlock());
    EXPECT_EQ(otherThreadTries(20), WaitResult::Timeout) << "one level is still held";
    EXPECT_TRUE(theirs.unlock());
    EXPECT_EQ(otherThreadTries(0), WaitResult::Signaled);

    EXPECT_FALSE(mine.unlock());
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorNotOwner);
}

TEST_F(NamedMutexTest, OpeningDoesNotTakeOwnershipAndAWaiterGetsItWhenReleased) {
    std::string name = uniqueName("handover");
    NamedMutex holder;
    ASSERT_TRUE(holder.create(name, false));
    ASSERT_EQ(holder.lock(), WaitResult::Signaled);

    Event opened, released;
    ASSERT_TRUE(opened.create(true, false));
    ASSERT_TRUE(released.create(true, false));
    WaitResult late = WaitResult::Failed;
    bool ownedAfterCreate = true;
    std::thread t([&] {
        NamedMutex m;
        bool existed = false;
        ASSERT_TRUE(m.create(name, true, &existed));
        EXPECT_TRUE(existed);
        ownedAfterCreate = m.unlock(); // initialOwner does not apply to an opened mutex
        opened.set();
        late = m.lock(kLong); // waits for the release below
        if (late == WaitResult::Signaled)
            m.unlock();
    });
    ASSERT_EQ(opened.wait(kLong), WaitResult::Signaled);
    EXPECT_TRUE(holder.unlock());
    t.join();
    EXPECT_FALSE(ownedAfterCreate);
    EXPECT_EQ(late, WaitResult::Signaled);
}

#if !defined(_WIN32)
TEST_F(NamedMutexTest, LockFoldersSeparateNamespaces) {
    std::string name = uniqueName("folders");
    NamedMutex inFirst, inSecond;
    ASSERT_TRUE(inFirst.create(name, true));
    std::string other = zplat::makeTempDirectory("zplat_locks2_");
    ASSERT_TRUE(zplat::setEnv("ZELMAR_LOCK_DIR", other));
    bool existed = true;
    ASSERT_TRUE(inSecond.create(name, false, &existed));
    EXPECT_FALSE(existed);
    std::thread t([&] {
        EXPECT_EQ(inSecond.lock(0), WaitResult::Signaled);
        inSecond.unlock();
    });
    t.join();
    inSecond.close();
    zplat::removeTree(other);
}
#endif

// ---- named mutexes across processes ----

TEST_F(NamedMutexTest, AnotherProcessSeesItExistAndHeld) {
    std::string name = uniqueName("probe");
    NamedMutex m;
    ASSERT_TRUE(m.create(name, true));
    EXPECT_EQ(runChild("mutex-probe " + name), "existed=1 lock=timeout\n");
    ASSERT_TRUE(m.unlock());
    EXPECT_EQ(runChild("mutex-probe " + name), "existed=1 lock=signaled\n");
    m.close();
    EXPECT_EQ(runChild("mutex-probe " + name), "existed=0 lock=signaled\n");
}

TEST_F(NamedMutexTest, OfProcessesOpeningAtOnceOneCreates) {
    std::string name = uniqueName("race");
    std::string go = zplat::joinPath(dir_, "go");
    constexpr int kChildren = 4;
    zplat::Process children[kChildren];
    zplat::ProcessOptions options;
    options.captureOutput = true;
    for (auto& c : children)
        ASSERT_TRUE(
            c.start(zplat_test::childCommand("mutex-hold " + name + " " + zplat::quoteArgument(go)),
                    options));
    // Each reports once it has the mutex open, and keeps it open until "go".
    std::string reports[kChildren];
    for (int i = 0; i < kChildren; ++i) {
        for (int round = 0; round < 3000 && reports[i].find('\n') == std::string::npos; ++round) {
            char buffer[64];
            size_t n = children[i].readAvailable(buffer, sizeof buffer);
            reports[i].append(buffer, n);
            if (n == 0)
                zplat::sleepMilliseconds(10);
        }
    }
    ASSERT_TRUE(zplat::writeFile(go, "go"));
    int created = 0;
    for (int i = 0; i < kChildren; ++i) {
        children[i].readAll(reports[i]);
        EXPECT_EQ(children[i].wait(kLong), WaitResult::Signaled);
        std::string report = zplat_test::lines(reports[i]);
        EXPECT_TRUE(report == "existed=0\n" || report == "existed=1\n") << report;
        created += report == "existed=0\n";
    }
    EXPECT_EQ(created, 1);
}

TEST_F(NamedMutexTest, TwoProcessesContend) {
    std::string name = uniqueName("contend");
    NamedMutex m;
    ASSERT_TRUE(m.create(name, true));
    zplat::Process child;
    zplat::ProcessOptions options;
    options.captureOutput = true;
    ASSERT_TRUE(child.start(zplat_test::childCommand("mutex-lock " + name), options));
    // The child cannot end while this process holds the mutex.
    EXPECT_EQ(child.wait(50), WaitResult::Timeout);
    ASSERT_TRUE(m.unlock());
    std::string out;
    child.readAll(out);
    ASSERT_EQ(child.wait(kLong), WaitResult::Signaled);
    EXPECT_EQ(zplat_test::lines(out), "lock=signaled\n");
    uint32_t code = 1;
    EXPECT_TRUE(child.exitCode(&code));
    EXPECT_EQ(code, 0u);
    // It gave the mutex back before it ended.
    EXPECT_EQ(m.lock(0), WaitResult::Signaled);
    m.unlock();
}

TEST_F(NamedMutexTest, AProcessThatDiesHoldingItAbandonsIt) {
    std::string name = uniqueName("abandon");
    NamedMutex m;
    ASSERT_TRUE(m.create(name, false));
    uint32_t code = 0;
    EXPECT_EQ(runChild("mutex-die " + name, &code), "holding\n");
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(m.lock(kLong), WaitResult::Abandoned);
    EXPECT_TRUE(m.unlock());
    EXPECT_EQ(m.lock(0), WaitResult::Signaled) << "released properly this time";
    EXPECT_TRUE(m.unlock());
    EXPECT_EQ(runChild("mutex-probe " + name), "existed=1 lock=signaled\n");
}

} // namespace
