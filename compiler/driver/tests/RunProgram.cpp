#include "RunProgram.h"

#include <cstdlib>

#include "zplat/files.h"
#include "zplat/paths.h"

namespace {

std::string quote(const std::string& s) {
#if defined(_WIN32)
    // The rules by which a Windows program splits its command line: backslashes
    // are literal unless they precede a double quote, which they then escape.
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
    for (char c : s) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
#endif
}

} // namespace

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd, const std::string& scratch) {
    std::string outPath = zplat::joinPath(scratch, "stdout.txt");
    std::string errPath = zplat::joinPath(scratch, "stderr.txt");
#if defined(_WIN32)
    std::string command = "cd /d " + quote(cwd) + " && " + quote(program);
#else
    std::string command = "cd " + quote(cwd) + " && exec " + quote(program);
#endif
    for (const std::string& a : args)
        command.append(1, ' ').append(quote(a));
    command.append(" >").append(quote(outPath)).append(" 2>").append(quote(errPath));

    ProgramResult result;
    int status = std::system(command.c_str());
#if defined(_WIN32)
    result.exitCode = status;
#else
    // A wait status: the exit code sits in the second byte when the low seven
    // bits (the terminating signal) are zero.
    result.exitCode = (status & 0x7F) == 0 ? (status >> 8) & 0xFF : -1;
#endif
    // As text: a Windows program's line ends read as line feeds.
    zplat::readFile(outPath, result.out, true);
    zplat::readFile(errPath, result.err, true);
    zplat::removeFile(outPath);
    zplat::removeFile(errPath);
    return result;
}
