// Compile speed of qsc beside tcc: generates q scripts of several sizes with a
// C twin each, and prints the time and lines per second of
//   qsc -c         the qsc program, compile only (spawned, as a user runs it)
//   qsc            the qsc program writing the container into a temporary folder
//   ScRun -c       ScRunCommandLine in this process, compile only
//   ScRun          ScRunCommandLine in this process, with the container
//   tcc -c         tcc compiling the C twin to an object file (spawned)
// Each figure is the median of several rounds.
//   qsc_bench [-sizes N,N,...] [-rounds N] [-qsc PATH] [-tcc PATH] [-keep] [-emit DIR]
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

namespace {

struct Settings {
    std::vector<size_t> sizes{10000, 20000, 50000, 100000, 200000};
    int rounds = 5;
    std::string qsc = ZK_QSC_PROGRAM;
    std::string tcc = "tcc";
    bool keep = false;
    std::string emitDir;
};

std::string quote(const std::string& s) {
#if defined(_WIN32)
    // A Windows program splits its command line by the C runtime's rules:
    // backslashes are literal unless they precede a double quote.
    std::string q = "\"";
    size_t backslashes = 0;
    for (char c : s) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        q.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        q += c;
    }
    q.append(2 * backslashes, '\\');
    return q + "\"";
#else
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
#endif
}

// A command line of the shell; its output goes to the file outPath.
std::string commandLine(const std::vector<std::string>& words, const std::string& outPath) {
    std::string line;
#if !defined(_WIN32)
    line = "exec";
#endif
    for (const std::string& w : words)
        line.append(line.empty() ? "" : " ").append(quote(w));
    return line + " >" + quote(outPath) + " 2>&1";
}

// The exit code of a std::system call.
int exitCode(int status) {
#if defined(_WIN32)
    return status;
#else
    return (status & 0x7F) == 0 ? (status >> 8) & 0xFF : -1;
#endif
}

struct Measure {
    uint64_t medianUs = 0;
    bool ok = true;
};

// Runs once untimed (which also warms the file cache), then `rounds` timed
// runs; false from `run` stops the measure.
Measure measure(int rounds, const std::function<bool()>& run) {
    Measure m;
    if (!run()) {
        m.ok = false;
        return m;
    }
    std::vector<uint64_t> times;
    for (int r = 0; r < rounds; ++r) {
        uint64_t start = zplat::monotonicMicroseconds();
        bool ok = run();
        times.push_back(zplat::monotonicMicroseconds() - start);
        if (!ok) {
            m.ok = false;
            return m;
        }
    }
    std::sort(times.begin(), times.end());
    m.medianUs = times[times.size() / 2];
    return m;
}

// A spawned program whose exit code must be 0; on failure its output is shown.
bool spawn(const std::vector<std::string>& words, const std::string& outPath) {
    std::string line = commandLine(words, outPath);
    int rc = exitCode(std::system(line.c_str()));
    if (rc == 0)
        return true;
    std::string out;
    zplat::readFile(outPath, out, true);
    std::fprintf(stderr, "failed (exit code %d): %s\n%.2000s\n", rc, line.c_str(), out.c_str());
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
        } else {
            return false;
        }
    }
    return true;
}

struct Row {
    size_t lines = 0, cLines = 0;
    uint64_t qscCheck = 0, qscFull = 0, inCheck = 0, inFull = 0, tcc = 0;
};

void printRow(const Row& r) {
    auto cell = [](size_t lines, uint64_t us) {
        std::printf(" %9.1f %9.0f", static_cast<double>(us) / 1000.0, linesPerSecond(lines, us));
    };
    std::printf("%7zu", r.lines);
    cell(r.lines, r.qscCheck);
    cell(r.lines, r.qscFull);
    cell(r.lines, r.inCheck);
    cell(r.lines, r.inFull);
    std::printf(" %7zu", r.cLines);
    cell(r.cLines, r.tcc);
    double tccRate = linesPerSecond(r.cLines, r.tcc);
    auto ratio = [&](uint64_t us) {
        return tccRate == 0.0 ? 0.0 : linesPerSecond(r.lines, us) / tccRate;
    };
    std::printf(" %6.2f %6.2f\n", ratio(r.qscCheck), ratio(r.qscFull));
    std::fflush(stdout);
}

// How time grew from the smallest to the largest program, beside the lines.
void printGrowth(const std::vector<Row>& rows) {
    if (rows.size() < 2)
        return;
    const Row& a = rows.front();
    const Row& b = rows.back();
    auto growth = [](uint64_t from, uint64_t to) {
        return from == 0 ? 0.0 : static_cast<double>(to) / static_cast<double>(from);
    };
    std::printf("\ngrowth from %zu to %zu lines (x%.1f lines): time x%.1f qsc -c, x%.1f qsc, "
                "x%.1f ScRun -c, x%.1f ScRun, x%.1f tcc -c (C lines x%.1f)\n",
                a.lines, b.lines, growth(a.lines, b.lines), growth(a.qscCheck, b.qscCheck),
                growth(a.qscFull, b.qscFull), growth(a.inCheck, b.inCheck),
                growth(a.inFull, b.inFull), growth(a.tcc, b.tcc), growth(a.cLines, b.cLines));
}

} // namespace

int main(int argc, char** argv) {
    Settings s;
    if (!parseArguments(argc, argv, s)) {
        std::fprintf(stderr, "usage: qsc_bench [-sizes N,N,...] [-rounds N] [-qsc PATH] "
                             "[-tcc PATH] [-keep] [-emit DIR]\n");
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
    std::string log = zplat::joinPath(dir, "output.txt");
    std::string object = zplat::joinPath(dir, "twin.o");

    std::printf("qsc: %s\ntcc: %s\nmedian of %d rounds; times in ms, speeds in lines/s; "
                "ratio = qsc lines/s / tcc lines/s\n\n",
                s.qsc.c_str(), s.tcc.c_str(), s.rounds);
    std::printf("%7s %19s %19s %19s %19s %7s %19s %13s\n", "", "qsc -c", "qsc", "ScRun -c", "ScRun",
                "", "tcc -c", "ratio");
    std::printf("%7s %9s %9s %9s %9s %9s %9s %9s %9s %7s %9s %9s %6s %6s\n", "lines", "ms",
                "lines/s", "ms", "lines/s", "ms", "lines/s", "ms", "lines/s", "C lines", "ms",
                "lines/s", "-c", "full");

    std::vector<Row> rows;
    int rc = 0;
    for (size_t size : s.sizes) {
        GeneratedProgram p = generateProgram(size);
        std::string script = zplat::joinPath(dir, "bench" + std::to_string(size) + ".q");
        std::string twin = zplat::joinPath(dir, "bench" + std::to_string(size) + ".c");
        if (!zplat::writeFile(script, p.script) || !zplat::writeFile(twin, p.c)) {
            std::fprintf(stderr, "cannot write into %s\n", dir.c_str());
            rc = 1;
            break;
        }
        Row row;
        row.lines = p.scriptLines;
        row.cLines = p.cLines;
        const std::string outOption = "-o" + outDir;
        Measure m[5] = {
            measure(s.rounds,
                    [&] {
                        return spawn({s.qsc, "-c", script}, log);
                    }),
            measure(s.rounds,
                    [&] {
                        return spawn({s.qsc, outOption, script}, log);
                    }),
            measure(s.rounds,
                    [&] {
                        return runInProcess({"-c", script});
                    }),
            measure(s.rounds,
                    [&] {
                        return runInProcess({outOption, script});
                    }),
            measure(s.rounds,
                    [&] {
                        return spawn({s.tcc, "-c", twin, "-o", object}, log);
                    }),
        };
        if (!std::all_of(std::begin(m), std::end(m), [](const Measure& x) { return x.ok; })) {
            rc = 1;
            break;
        }
        row.qscCheck = m[0].medianUs;
        row.qscFull = m[1].medianUs;
        row.inCheck = m[2].medianUs;
        row.inFull = m[3].medianUs;
        row.tcc = m[4].medianUs;
        printRow(row);
        rows.push_back(row);
    }
    if (rc == 0)
        printGrowth(rows);

    if (s.keep)
        std::printf("\nprograms kept in %s\n", dir.c_str());
    else
        zplat::removeTree(dir);
    return rc;
}
