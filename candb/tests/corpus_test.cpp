// Every file of the DBC corpus is read, or refused with the reader's own message,
// without a crash or a sanitizer report. The outcome per file is kept in
// data/corpus_outcomes.txt, so that a change in outcome shows in review.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "CANdbDump.h"
#include "CANdbTestSupport.h"

namespace {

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

std::string corpusPath(const std::string& name) {
    return zplat::joinPath(ZK_DBC_CORPUS, name);
}

TEST(CANdbCorpus, EveryFileHasItsRecordedOutcome) {
    std::vector<std::string> files = corpusFiles();
    if (files.empty())
        GTEST_SKIP() << "no DBC corpus at " << ZK_DBC_CORPUS;

    std::string actual;
    testing::internal::CaptureStdout(); // the reader prints a few lines itself
    for (const std::string& f : files)
        actual += f + ": " + CANdbReadOutcome(corpusPath(f).c_str()) + "\n";
    testing::internal::GetCapturedStdout();

    std::string expected;
    std::string recorded = std::string(ZK_CANDB_TEST_DATA) + "/corpus_outcomes.txt";
    ASSERT_TRUE(zplat::readFile(recorded, expected, true)) << recorded;
    if (actual != expected) {
        std::string out = zplat::joinPath(ZK_CANDB_TEST_OUTPUT, "corpus_outcomes.actual.txt");
        zplat::writeFile(out, actual);
        ADD_FAILURE() << "outcomes differ from " << recorded << "; the new ones are in " << out;
    }
}

} // namespace
