// Reads the whole DBC corpus repeatedly in one process and prints the reader's
// throughput in MB/s and messages per second.
//   candb_bench [-rounds N] [files...]     (default: the corpus list of the build)
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "CANdb.h"
#include "zplat/clock.h"
#include "zplat/files.h"
#include "zplat/paths.h"

namespace {

struct Quiet : CANdbMessageLogger {
    void message(int32_t, const char*, const char*) override {}
    void error(int32_t, const char*, const char*) override {}
    void warning(int32_t, const char*, const char*) override {}
};

std::vector<std::string> defaultFiles() {
    std::vector<std::string> files;
    std::string list;
    if (!zplat::readFile(ZK_DBC_CORPUS_LIST, list, true))
        return files;
    std::istringstream in(list);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            files.push_back(zplat::joinPath(ZK_DBC_CORPUS, line));
    return files;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 50;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-rounds") == 0 && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else
            files.push_back(argv[i]);
    }
    if (files.empty())
        files = defaultFiles();
    if (files.empty() || rounds <= 0) {
        std::fprintf(stderr, "usage: candb_bench [-rounds N] [files...]\n");
        return 2;
    }

    uint64_t bytesPerRound = 0;
    for (const std::string& f : files) {
        zplat::FileStatus st;
        if (zplat::fileStatus(f, &st))
            bytesPerRound += static_cast<uint64_t>(st.size);
    }

    // Each round is timed on its own; the median round stands for the reader's
    // speed, undisturbed by the odd slow round of a busy machine.
    Quiet quiet;
    uint64_t messages = 0, signals = 0;
    std::vector<uint64_t> roundTimes;
    for (int r = 0; r < rounds; ++r) {
        uint64_t start = zplat::monotonicMicroseconds();
        for (const std::string& f : files) {
            CANdbDatabase db;
            CANdbDBC reader(f.c_str());
            reader.setReporter(&quiet);
            reader.read(&db);
            if (r == 0) {
                messages += static_cast<uint64_t>(db.messageCount());
                for (const CANdbMessage* m = db.messages().first(); m; m = m->next())
                    signals += static_cast<uint64_t>(m->signalCount());
            }
        }
        roundTimes.push_back(zplat::monotonicMicroseconds() - start);
    }
    std::sort(roundTimes.begin(), roundTimes.end());
    auto perSecond = [](double amount, uint64_t micros) {
        return amount * 1e6 / static_cast<double>(micros ? micros : 1);
    };
    double mb = static_cast<double>(bytesPerRound) / 1e6;
    uint64_t median = roundTimes[roundTimes.size() / 2];
    uint64_t best = roundTimes.front();
    std::printf("%zu files, %.2f MB, %" PRIu64 " messages, %" PRIu64
                " signals per round; %d rounds\n",
                files.size(), mb, messages, signals, rounds);
    std::printf("median round: %.1f MB/s, %.0f messages/s, %.0f signals/s\n", perSecond(mb, median),
                perSecond(static_cast<double>(messages), median),
                perSecond(static_cast<double>(signals), median));
    std::printf("best round:   %.1f MB/s, %.0f messages/s\n", perSecond(mb, best),
                perSecond(static_cast<double>(messages), best));
    return 0;
}
