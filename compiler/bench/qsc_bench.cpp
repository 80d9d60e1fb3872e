// Compile speed of qsc beside tcc: generates q scripts of several sizes with a
// C twin each, and prints the time and lines per second of
//   qsc -c         the qsc program, compile only (spawned, as a user runs it)
//   qsc            the qsc program writing the container into a temporary folder
//   ScRun -c       ScRunCommandLine in this process, compile only
//   ScRun          ScRunCommandLine in this process, with the container
//   tcc -c         tcc compiling the C twin to an object file (spawned)
// Each figure is the median of several rounds, taken in turn.
//   qsc_bench [-sizes N,N,...] [-rounds N] [-best] [-qsc PATH] [-tcc PATH]
//             [-no-inprocess] [-keep] [-emit DIR]
// -best takes the fastest round instead of the median (on a busy machine);
// -no-inprocess leaves out the ScRunCommandLine columns (for timing another
// build's qsc with -qsc); -keep keeps the generated programs; -emit DIR only
// writes them, for profiling.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ScCommandLine.h"
#include "ScriptGenerator.h"
#include "zplat/clock.h"
#include "zplat/files.h"
#include "zplat/paths.h"
#include "zplat/process.h"

namespace {

struct Settings {
    std::vector<size_t> sizes{10000, 20000, 50000, 100000, 200000};
    int rounds = 5;
    std::string qsc = ZK_QSC_PROGRAM;
    std::string tcc = "tcc";
    bool keep = false;
    bool inProcess = true;
    bool best = false; // the fastest round instead of the median
    std::string emitDir;
};

// A program started as a user starts it, its output collected; its exit code
// must be 0, else its output is shown.
bool spawn(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& w : words)
        line.append(line.empty() ? "" : " ").append(zplat::quoteArgument(w));
    zplat::ProcessOptions options;
    options.captureOutput = true;
    zplat::Process process;
    if (!process.start(line, options)) {
        std::fprintf(stderr, "cannot start: %s\n", line.c_str());
        return false;
    }
    std::string out;
    process.readAll(out);
    process.wait();
    uint32_t code = 1;
    if (process.exitCode(&code) && code == 0)
        return true;
    std::fprintf(stderr, "failed (exit code %u): %s\n%.2000s\n", static_cast<unsigned>(code),
                 line.c_str(), out.c_str());
    return false;
}

bool runInProcess(std::vector<std::string> args) {
    std::vector<const char*> argv{"qsc"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    int rc = ScRunCommandLine(static_cast<int>(argv.size()), argv.data());
    if (rc != 0)
        std::fprintf(stderr, "ScRunCommandLine failed with exit code %d\n", rc);
    return rc == 0;
}

double linesPerSecond(size_t lines, uint64_t us) {
    return us == 0 ? 0.0 : static_cast<double>(lines) * 1e6 / static_cast<double>(us);
}

std::vector<size_t> parseSizes(const char* text) {
    std::vector<size_t> sizes;
    for (const char* p = text; *p;) {
        char* end = nullptr;
        unsigned long long v = std::strtoull(p, &end, 10);
        if (end == p)
            return {};
        sizes.push_back(static_cast<size_t>(v));
        p = *end == ',' ? end + 1 : end;
        if (*end && *end != ',')
            return {};
    }
    return sizes;
}

bool parseArguments(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "-sizes" && hasValue) {
            s.sizes = parseSizes(argv[++i]);
            if (s.sizes.empty())
                return false;
        } else if (a == "-rounds" && hasValue) {
            s.rounds = std::atoi(argv[++i]);
            if (s.rounds <= 0)
                return false;
        } else if (a == "-qsc" && hasValue) {
            s.qsc = argv[++i];
        } else if (a == "-tcc" && hasValue) {
            s.tcc = argv[++i];
        } else if (a == "-emit" && hasValue) {
            s.emitDir = argv[++i];
        } else if (a == "-keep") {
            s.keep = true;
        } else if (a == "-no-inprocess") {
            s.inProcess = false;
        } else if (a == "-best") {
            s.best = true;
        } else {
            return false;
        }
    }
    return true;
}

// One thing timed per program size: a compiler run on the script or its twin.
struct Column {
    const char* title;
    bool onTwin; // counts the lines of the C twin
    std::function<bool()> run;
    uint64_t us = 0;
};

// Runs every column once untimed (which also fills the file cache), then
// `rounds` times in turn, so that a change in the machine's load hits all
// columns alike; keeps the median (or the fastest) of each. False when a run
// failed.
bool measure(std::vector<Column>& columns, int rounds, bool best) {
    for (Column& c : columns) {
        if (!c.run())
            return false;
    }
    std::vector<std::vector<uint64_t>> times(columns.size());
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < columns.size(); ++i) {
            uint64_t start = zplat::monotonicMicroseconds();
            if (!columns[i].run())
                return false;
            times[i].push_back(zplat::monotonicMicroseconds() - start);
        }
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        std::sort(times[i].begin(), times[i].end());
        columns[i].us = best ? times[i].front() : times[i][times[i].size() / 2];
    }
    return true;
}

struct Row {
    size_t lines = 0, cLines = 0;
    std::vector<uint64_t> us; // per column
};

void printHeader(const std::vector<Column>& columns) {
    std::printf("%7s %7s", "", "");
    for (const Column& c : columns)
        std::printf(" %19s", c.title);
    std::printf(" %13s\n", "ratio");
    std::printf("%7s %7s", "lines", "C lines");
    for (size_t i = 0; i < columns.size(); ++i)
        std::printf(" %9s %9s", "ms", "lines/s");
    std::printf(" %6s %6s\n", "-c", "full");
}

void printRow(const std::vector<Column>& columns, const Row& r) {
    std::printf("%7zu %7zu", r.lines, r.cLines);
    for (size_t i = 0; i < columns.size(); ++i) {
        size_t lines = columns[i].onTwin ? r.cLines : r.lines;
        std::printf(" %9.1f %9.0f", static_cast<double>(r.us[i]) / 1000.0,
                    linesPerSecond(lines, r.us[i]));
    }
    // The first two columns are qsc -c and qsc, the last one tcc -c.
    double tccRate = linesPerSecond(r.cLines, r.us.back());
    auto ratio = [&](uint64_t us) {
        return tccRate == 0.0 ? 0.0 : linesPerSecond(r.lines, us) / tccRate;
    };
    std::printf(" %6.2f %6.2f\n", ratio(r.us[0]), ratio(r.us[1]));
    std::fflush(stdout);
}

// How time grew from the smallest to the largest program, beside the lines.
void printGrowth(const std::vector<Column>& columns, const std::vector<Row>& rows) {
    if (rows.size() < 2)
        return;
    const Row& a = rows.front();
    const Row& b = rows.back();
    auto growth = [](uint64_t from, uint64_t to) {
        return from == 0 ? 0.0 : static_cast<double>(to) / static_cast<double>(from);
    };
    std::printf("\ngrowth from %zu to %zu lines (x%.1f; C lines x%.1f), time:", a.lines, b.lines,
                growth(a.lines, b.lines), growth(a.cLines, b.cLines));
    for (size_t i = 0; i < columns.size(); ++i)
        std::printf("%s x%.1f %s", i == 0 ? "" : ",", growth(a.us[i], b.us[i]), columns[i].title);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    Settings s;
    if (!parseArguments(argc, argv, s)) {
        std::fprintf(stderr, "usage: qsc_bench [-sizes N,N,...] [-rounds N] [-best] [-qsc PATH] "
                             "[-tcc PATH] [-no-inprocess] [-keep] [-emit DIR]\n");
        return 2;
    }

    if (!s.emitDir.empty()) {
        // Only the programs, for profiling the compiler on them.
        zplat::makeDirectories(s.emitDir);
        for (size_t size : s.sizes) {
            GeneratedProgram p = generateProgram(size);
            std::string base = zplat::joinPath(s.emitDir, "bench" + std::to_string(size));
            if (!zplat::writeFile(base + ".q", p.script) || !zplat::writeFile(base + ".c", p.c)) {
                std::fprintf(stderr, "cannot write %s.q or .c\n", base.c_str());
                return 1;
            }
            std::printf("%s.q: %zu lines, %s.c: %zu lines\n", base.c_str(), p.scriptLines,
                        base.c_str(), p.cLines);
        }
        return 0;
    }

    std::string dir = zplat::makeTempDirectory("qsc_bench");
    std::string outDir = zplat::joinPath(dir, "out");
    zplat::makeDirectory(outDir);
    std::string object = zplat::joinPath(dir, "twin.o");

    std::string script, twin;
    const std::string outOption = "-o" + outDir;
    std::vector<Column> columns;
    columns.push_back({"qsc -c", false, [&] { return spawn({s.qsc, "-c", script}); }});
    columns.push_back({"qsc", false, [&] { return spawn({s.qsc, outOption, script}); }});
    if (s.inProcess) {
        columns.push_back({"ScRun -c", false, [&] { return runInProcess({"-c", script}); }});
        columns.push_back({"ScRun", false, [&] { return runInProcess({outOption, script}); }});
    }
    columns.push_back({"tcc -c", true, [&] { return spawn({s.tcc, "-c", twin, "-o", object}); }});

    std::printf("qsc: %s\ntcc: %s\n%s of %d rounds; times in ms, speeds in lines/s; "
                "ratio = qsc lines/s / tcc lines/s\n\n",
                s.qsc.c_str(), s.tcc.c_str(), s.best ? "fastest" : "median", s.rounds);
    printHeader(columns);

    std::vector<Row> rows;
    int rc = 0;
    for (size_t size : s.sizes) {
        GeneratedProgram p = generateProgram(size);
        script = zplat::joinPath(dir, "bench" + std::to_string(size) + ".q");
        twin = zplat::joinPath(dir, "bench" + std::to_string(size) + ".c");
        if (!zplat::writeFile(script, p.script) || !zplat::writeFile(twin, p.c)) {
            std::fprintf(stderr, "cannot write into %s\n", dir.c_str());
            rc = 1;
            break;
        }
        if (!measure(columns, s.rounds, s.best)) {
            rc = 1;
            break;
        }
        Row row;
        row.lines = p.scriptLines;
        row.cLines = p.cLines;
        for (const Column& c : columns)
            row.us.push_back(c.us);
        printRow(columns, row);
        rows.push_back(row);
    }
    if (rc == 0)
        printGrowth(columns, rows);

    if (s.keep)
        std::printf("\nprograms kept in %s\n", dir.c_str());
    else
        zplat::removeTree(dir);
    return rc;
}
