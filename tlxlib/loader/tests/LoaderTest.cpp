// The loader end to end: the host application loads zmatlxlib by name in a
// process of its own (the loader's state is the process's) and works through
// both generation libraries on file sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClassicRecords.h"
#include "HostProcess.h"
#include "RecordingBuilder.h"
#include "TlxLoader.h"
#include "zplat/dynlib.h"
#include "zplat/files.h"
#include "zplat/paths.h"

using namespace tlxtest;

namespace {

TEST(LoaderDriverName, ReadAsTheScanFormatDoes) {
    struct Case {
        const char* name;
        int fields;
        int32_t card;
    } cases[] = {
        {"zcany0a", 2, 0},   {"zcany3a", 2, 3},
        {"zcany12b", 2, 12}, {"zcany 7a", 2, 7},
        {"zcany+4a", 2, 4},  {"zcany3", 1, 3},
        {"zcany3ab", 3, 3},  {"zcany", 0, -1},
        {"zcanya", 0, -1},   {"zcanl0a", 0, -1},
        {"", 0, -1},         {nullptr, 0, -1},
        {"zcany-2a", 2, -2}, {"zcany99999999999a", 0, -1},
    };
    for (const auto& c : cases) {
        int32_t card = -1;
        EXPECT_EQ(tlx::loader::parseDriverName(c.name, &card), c.fields)
            << (c.name ? c.name : "null");
        EXPECT_EQ(card, c.card) << (c.name ? c.name : "null");
    }
}

// A file set of each generation with one recording of one CAN record.
class LoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TriggerFields f;
        f.serial = 77;
        f.clockMHz = 1;
        f.start = 1600000000;
        f.fwMajor = 4;
        f.ticks56 = f.ticks64 = 1000; // the start was taken at 1 ms
        layRecordings(older_,
                      {{8, {dataSector(0, 1600000009, {classicCan(1, 0x123, 2000000, {9})})}}}, f);
        layRecordings(newer_,
                      {{8, {dataSector(0, 1600000009, {canRecord(0, 0x456, 3000000, {8})})}}}, f);
    }
    std::string older() const { return zplat::quoteArgument(older_.path()); }
    std::string newer() const { return zplat::quoteArgument(newer_.path()); }

    VolumeBuilder older_{64, "LOGDAT00.ZTF", 3};
    VolumeBuilder newer_{64};
};

const char* const kOlderEvents = "logopen 0\n"
                                 "clock 1600000000 1000000\n"
                                 "can 291 2000000000 ch1 dlc8 flags2 0900000000000000\n"
                                 "clock 1600000009 2000000000\n"
                                 "end -10\n";
const char* const kNewerEvents = "logopen 0\n"
                                 "version 5.0 fw 4.0.0 serial 77\n"
                                 "clock 1600000000 1000000\n"
                                 "can 1110 3000000000 ch0 dlc1 flags2 0800000000000000\n"
                                 "end -10\n";

TEST_F(LoaderTest, EveryCallBeforeAnInitialiseFunctionFails) {
    EXPECT_EQ(runHost("zmatlxlib open 0 7 count close disk x"),
              "open -1 0\ncount -1 0\nclose -1\ndisk -1 0x0000\n");
}

TEST_F(LoaderTest, InitialiseOnce) {
    EXPECT_EQ(runHost("zmatlxlib zmtinit zmtinit init"), "zmtinit 0\nzmtinit 1\ninit 1\n");
    EXPECT_EQ(runHost("zmatlxlib init init zmtinit"), "init 0\ninit 1\nzmtinit 1\n");
}

TEST_F(LoaderTest, NewApplicationsLoadTheGenerationOfTheDeviceType) {
    const std::string out =
        runHost("zmatlxlib zmtinit open 0 5 open 0 7 disk " + older() +
                " count events 0 close count open 0 9 disk " + newer() + " count events 0 close");
    EXPECT_EQ(out, std::string("zmtinit 0\n"
                               "open -3 0\n"
                               "open 0 1\n"
                               "disk 0 0x0300\n"
                               "count 0 1\n") +
                       kOlderEvents +
                       "close 0\n"
                       // The closed wrapper finds no library loaded.
                       "count -1 0\n"
                       "open 0 1\n"
                       "disk 0 0x0500\n"
                       "count 0 1\n" +
                       kNewerEvents + "close 0\n");
}

TEST_F(LoaderTest, OldApplicationsGetTheFirstLibraryThatLoads) {
    // The older generation loads first; it refuses the newer device types,
    // and after the first close no library is left.
    EXPECT_EQ(runHost("zmatlxlib init open 0 9 open 0 7 disk " + older() +
                      " count events 0 close open 0 7"),
              std::string("init 0\nopen -3 0\nopen 0 1\ndisk 0 0x0300\ncount 0 1\n") +
                  kOlderEvents + "close 0\nopen -1 0\n");
}

TEST_F(LoaderTest, AFailedGenerationOpenUnloadsTheLibrary) {
    // This process holds the older generation's claim, against the host's.
    void* older = zplat::loadLibrary("zmatlxlib0600");
    ASSERT_NE(older, nullptr);
    auto open = reinterpret_cast<TlxFn_tlxOpen>(zplat::findSymbol(older, "tlxOpen"));
    auto close = reinterpret_cast<TlxFn_tlxClose>(zplat::findSymbol(older, "tlxClose"));
    ASSERT_TRUE(open && close);
    int32_t status = 1;
    TlxHandle held = open(&status, 0, 0, tlx_VDISK);
    ASSERT_NE(held, nullptr);
    // The status comes through, and with the library unloaded a newer
    // device type loads the newer generation.
    EXPECT_EQ(runHost("zmatlxlib zmtinit open 0 7 open 0 9 close"),
              "zmtinit 0\nopen -38 0\nopen 0 1\nclose 0\n");
    // Also for a caller that gives no status.
    EXPECT_EQ(runHost("zmatlxlib zmtinit openquiet 0 7 open 0 9 close"),
              "zmtinit 0\nopenquiet 0\nopen 0 1\nclose 0\n");
    EXPECT_EQ(close(held), 0);
    EXPECT_EQ(runHost("zmatlxlib zmtinit openquiet 0 7 close"),
              "zmtinit 0\nopenquiet 1\nclose 0\n");
    zplat::freeLibrary(older);
}

TEST_F(LoaderTest, OpenByDriverName) {
    EXPECT_EQ(runHost("zmatlxlib opendrv zcany3a 8"), "opendrv 99 0\n")
        << "not initialised: the status stays as it was";
    EXPECT_EQ(runHost("zmatlxlib zmtinit opendrv zcany3 8 opendrv zcany3ab 6 opendrv zcany3a 8 "
                      "opendrv anything 9 close"),
              "zmtinit 0\n"
              "opendrv -3 0\n"
              "opendrv -3 0\n"
              // Card 3 is no logger here.
              "opendrv -37 0\n"
              // Card 0 of a file set, whatever the name.
              "opendrv 0 1\n"
              "close 0\n");
}

TEST_F(LoaderTest, LoggersByDriverName) {
    // The card number of the driver name chooses the logger; the device type
    // the generation library.
    EXPECT_EQ(runHost("zmatlxlib zmtinit opendrv zcany1a 6 serial close opendrv zcany2b 8 serial "
                      "close opendrv zcany1a 8 close"),
              "zmtinit 0\n"
              "opendrv 0 1\nserial 0 30561\nclose 0\n"
              "opendrv 0 1\nserial 0 40117\nclose 0\n"
              // Either generation's library reaches either logger.
              "opendrv 0 1\nclose 0\n");
    // An old application gets the older generation's library for both.
    EXPECT_EQ(runHost("zmatlxlib init opendrv zcany2a 6 serial close"),
              "init 0\nopendrv 0 1\nserial 0 40117\nclose 0\n");
}

// A folder with copies of the host, the loader and the given libraries,
// for runs where a generation library is missing or broken.
class LoaderFolder {
  public:
    LoaderFolder() : dir_(zplat::makeTempDirectory("tlxloader")) { copy("zmatlxlib"); }
    ~LoaderFolder() { zplat::removeTree(dir_); }
    void copy(const std::string& library, const std::string& as = "") {
        std::string bytes;
        EXPECT_TRUE(zplat::readFile(
            zplat::joinPath(zplat::programDirectory(), zplat::libraryFileName(library)), bytes));
        EXPECT_TRUE(zplat::writeFile(
            zplat::joinPath(dir_, zplat::libraryFileName(as.empty() ? library : as)), bytes));
    }
    std::string run(const std::string& commands) {
#if defined(_WIN32)
        // The loader finds the generation libraries on the system's search
        // path, which starts at the program's folder: the host runs from here.
        std::string host;
        EXPECT_TRUE(zplat::readFile(hostProgram(), host));
        const std::string copy = zplat::joinPath(dir_, "tlxhost.exe");
        EXPECT_TRUE(zplat::writeFile(copy, host));
        return runHost("zmatlxlib " + commands, copy);
#else
        // The loader finds them beside itself.
        return runHost(
            zplat::quoteArgument(zplat::joinPath(dir_, zplat::libraryFileName("zmatlxlib"))) + " " +
            commands);
#endif
    }

  private:
    std::string dir_;
};

TEST_F(LoaderTest, AMissingLibraryLeavesTheLoaderUninitialised) {
    LoaderFolder folder;
    folder.copy("zmatlxlib0600");
    EXPECT_EQ(folder.run("zmtinit open 0 9 open 0 7 zmtinit open 0 7 close"),
              "zmtinit 0\nopen -1 0\nopen -1 0\nzmtinit 0\nopen 0 1\nclose 0\n");
    // An old application gets the other one.
    EXPECT_EQ(folder.run("init open 0 7 close"), "init 0\nopen 0 1\nclose 0\n");
}

TEST_F(LoaderTest, OldApplicationsFallBackToTheNewerGeneration) {
    LoaderFolder folder;
    folder.copy("zmatlxlib0700");
    EXPECT_EQ(folder.run("init open 0 9 close"), "init 0\nopen 0 1\nclose 0\n");
    // A library that lacks one of the names counts as missing.
    folder.copy("tlxstub", "zmatlxlib0600");
    EXPECT_EQ(folder.run("init open 0 9 close"), "init 0\nopen 0 1\nclose 0\n");
    EXPECT_EQ(folder.run("zmtinit open 0 7 open 0 9"), "zmtinit 0\nopen -1 0\nopen -1 0\n");
}

TEST_F(LoaderTest, WithNeitherLibraryNothingStarts) {
    LoaderFolder folder;
    EXPECT_EQ(folder.run("init open 0 7 init"), "init 0\nopen -1 0\ninit 0\n");
}

} // namespace
