#include "ScCommandLine.h"

#include <charconv>
#include <climits>
#include <cstring>
#include <new>
#include <string_view>

#include "ScCodeImage.h"
#include "ScContainer.h"
#include "ScMessages.h"
#include "ScPipeline.h"
#include "ScSourceImage.h"
#include "zplat/files.h"
#include "zplat/paths.h"

namespace {

constexpr size_t kMaxDatabaseName = 256; // logic name and file name of -dbase
constexpr size_t kMaxConstantPart = 256; // name and value of -D
constexpr size_t kMaxHexKey = 513;
constexpr size_t kMaxAsciiKey = 511;
constexpr int kFirstUserFunction = 206;

// The text after a prefix, if arg starts with it.
bool afterPrefix(std::string_view arg, std::string_view prefix, std::string_view& rest) {
    if (arg.substr(0, prefix.size()) != prefix)
        return false;
    rest = arg.substr(prefix.size());
    return true;
}

std::string_view cut(std::string_view text, size_t limit) {
    return text.substr(0, limit);
}

// "-dbase=<logic name>@<file name>": the logic name ends at the first at sign
// or blank and must be followed by the at sign and a file name.
bool parseNamedDatabase(std::string_view rest, ScDatabaseEntry& entry) {
    size_t end = rest.find_first_of("@ ");
    if (end == 0 || end == std::string_view::npos || end > kMaxDatabaseName)
        return false;
    if (rest[end] != '@' || end + 1 == rest.size())
        return false;
    entry.hasLogicName = true;
    entry.logicName = std::string(rest.substr(0, end));
    entry.fileName = std::string(cut(rest.substr(end + 1), kMaxDatabaseName));
    return true;
}

// "-D<name><separator><value>": the name ends at the first "[", "]" or "=",
// the value at the first ";".
bool parseConstant(std::string_view rest, std::string_view separator, std::string& name,
                   std::string& value) {
    size_t end = rest.find_first_of("[]=");
    if (end == 0 || end == std::string_view::npos || end > kMaxConstantPart)
        return false;
    if (rest.substr(end, separator.size()) != separator)
        return false;
    std::string_view v = rest.substr(end + separator.size());
    v = v.substr(0, v.find(';'));
    if (v.empty())
        return false;
    name = std::string(rest.substr(0, end));
    value = std::string(cut(v, kMaxConstantPart));
    return true;
}

// A decimal integer as scanf's %d reads it: leading blanks, an optional sign,
// digits; whatever follows is ignored. Values beyond int are clamped.
bool parseDecimal(std::string_view text, int& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    size_t digits = i;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == i)
        return false;
    long long v = 0;
    for (size_t k = i; k < digits && v <= INT_MAX; ++k)
        v = v * 10 + (text[k] - '0');
    if (negative)
        v = -v;
    value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    return true;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void printUsage() {
    callback_printf("%s", ScUsageText().c_str());
}

// Removes the temporary code image on every way out of a compilation.
class TemporaryFile {
  public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (zplat::fileExists(path_))
            zplat::removeFile(path_);
    }

  private:
    std::string path_;
};

int compile(const ScOptions& options) {
    const int verbosity = options.verbosity;
    ScOutputNames names = ScDeriveOutputNames(options.inputFile, options.outputDir);
    const std::string* constants = options.hasConstants ? &options.constants : nullptr;

    std::unique_ptr<ScCompilation> compilation = ScCreateCompilation(options);
    if (compilation->loadAndCompile(options.databases, verbosity, options.inputFile, constants) !=
        0) {
        callback_printf("Error: Compile failed\n");
        return kExitFailed;
    }
    if (verbosity >= 1)
        callback_printf("Patch function addresses\n");
    if (compilation->patchCalls(kFirstUserFunction, verbosity >= 3) != 0) {
        callback_printf("Error: Patchup failed\n");
        return kExitFailed;
    }
    if (!options.produceOutput)
        return kExitSuccess;

    TemporaryFile temporary(names.temporary);
    if (verbosity >= 1)
        callback_printf("Upload section to SimHw ...\n");
#if defined(ZK_HEX_CODE_IMAGE)
    SimHw sink;
#else
    SimHwBinary sink;
#endif
    ScProgramImage program{compilation->sections(), compilation->code(), compilation->dataSize()};
    // A missing or short image must not reach the container: its checksum
    // would vouch for a truncated program.
    if (ScWriteCodeImage(sink, program, verbosity >= 3, names.temporary) != 0) {
        callback_printf("Error: Write failed\n");
        return kExitFailed;
    }

    bool encipher = true;
    int keyNumber = options.publicKey;
    if (keyNumber < 1 || keyNumber > 6) {
        if (!options.keyText.empty()) {
            keyNumber = 2;
        } else {
            encipher = false;
            keyNumber = 0;
        }
    }

    std::string sourceImage;
    if (options.addSource)
        sourceImage = ScBuildSourceImage(constants, compilation->filesRead());

    int rc = ScWriteContainer(names.temporary, names.container, encipher, options.comment,
                              sourceImage, keyNumber, options.keyText, verbosity);
    switch (rc) {
    case 0:
        callback_printf("Compilation succeeded\n");
        return kExitSuccess;
    case -2:
        callback_printf("Error: Write failed\n");
        break;
    case -1:
        callback_printf("Error: Memory allocation\n");
        break;
    default:
        callback_printf("Error: Unknown\n");
        break;
    }
    return kExitFailed;
}

} // namespace

int ScParseCommandLine(int argc, const char* const* argv, ScOptions& options) {
    for (int i = 1; i < argc; ++i) {
        if (!argv[i])
            continue;
        const std::string_view arg = argv[i];
        std::string_view rest;

        if (arg == "-verbose" || arg == "-v") {
            ++options.verbosity;
        } else if (arg == "-?" || arg == "-h" || arg == "-help") {
            printUsage();
        } else if (arg == "-c") {
            options.produceOutput = false;
        } else if (arg == "-addsrc") {
            options.addSource = true;
        } else if (arg == "-devlines") {
            options.lineNumbers = false;
        } else if (arg == "-g") {
            options.debugSymbols = true;
            options.fileChangeReport = true;
        } else if (arg == "-dx") {
            options.parserTrace = true;
        } else if (afterPrefix(arg, "-L", rest)) {
            options.includeDir = std::string(cut(rest, ScOptions::kMaxDirectory));
        } else if (afterPrefix(arg, "-o", rest)) {
            std::string dir(cut(rest, ScOptions::kMaxDirectory));
            if (!dir.empty() && !zplat::isSeparator(dir.back())) {
                if (dir.size() >= ScOptions::kMaxDirectory)
                    dir.resize(ScOptions::kMaxDirectory - 1);
                dir += '\\';
            }
            options.outputDir = dir;
        } else if (afterPrefix(arg, "-dbase=", rest) && !rest.empty()) {
            ScDatabaseEntry entry;
            if (!parseNamedDatabase(rest, entry))
                entry.fileName = std::string(cut(rest, kMaxDatabaseName));
            if (options.databases.size() < ScOptions::kMaxDatabases) {
                options.databases.push_back(std::move(entry));
            } else {
                callback_printf(
                    "Warning: No more than %d databases can be used; '%s' is ignored.\n",
                    ScOptions::kMaxDatabases, argv[i]);
            }
        } else if (std::string name, value;
                   afterPrefix(arg, "-D", rest) && parseConstant(rest, "[]=", name, value)) {
            options.constants += "  const char " + name + "[] = \"" + value + "\";\n";
        } else if (afterPrefix(arg, "-D", rest) && parseConstant(rest, "=", name, value)) {
            options.constants += "  const int " + name + " = " + value + ";\n";
        } else if (afterPrefix(arg, "-skey=0x", rest) && !rest.empty()) {
            rest = cut(rest, kMaxHexKey);
            for (char c : rest) {
                if (!isHexDigit(c)) {
                    callback_printf("Symmetric key in hex format contains bad character.\n");
                    return kExitFailed;
                }
            }
            options.keyText = std::string(rest);
        } else if (afterPrefix(arg, "-skey=", rest) && !rest.empty()) {
            options.keyText.assign(1, '\'').append(cut(rest, kMaxAsciiKey)).append(1, '\'');
        } else if (int number; afterPrefix(arg, "-pkey=", rest) && parseDecimal(rest, number)) {
            options.publicKey = number;
        } else if (afterPrefix(arg, "-comment=", rest) && !rest.empty()) {
            options.comment = std::string(cut(rest, ScOptions::kMaxComment));
        } else if (zplat::fileStatus(arg)) {
            options.inputFile = std::string(arg);
        } else {
            callback_printf("Error: '%s' is not a valid switch or filename.\n", argv[i]);
            return kExitFailed;
        }
    }

    options.constants += "}\n";
    options.hasConstants = options.constants.size() >= 16;
    if (!options.hasConstants)
        options.constants.clear();

    if (options.inputFile.empty()) {
        callback_printf("No input file found.\n");
        printUsage();
        return kExitUsage;
    }
    if (options.publicKey < 0 || options.publicKey > 6) {
        callback_printf("Error: Invalid Zelmar public key number\n");
        printUsage();
        return kExitUsage;
    }
    return -1;
}

ScOutputNames ScDeriveOutputNames(const std::string& inputFile, const std::string& outputDir) {
    zplat::PathParts in = zplat::splitPath(inputFile);
    if (!outputDir.empty()) {
        std::string dir = outputDir;
        if (!zplat::isSeparator(dir.back()))
            dir += '\\';
        zplat::PathParts out = zplat::splitPath(dir);
        in.drive = out.drive;
        in.dir = out.dir;
    }
    return {zplat::makePath(in.drive, in.dir, in.fname, "qxe"),
            zplat::makePath(in.drive, in.dir, in.fname, "qxe_temp")};
}

int ScRunCommandLine(int argc, const char* const* argv) {
    // Every run starts from the defaults: nothing of an earlier run in the
    // same process carries over.
    ScOptions options;
    if (!argv)
        argc = 0;
    try {
        int rc = ScParseCommandLine(argc, argv, options);
        if (rc >= 0)
            return rc;
    } catch (const std::bad_alloc&) {
        return kExitNoMemory;
    }
    try {
        return compile(options);
    } catch (const std::bad_alloc&) {
        callback_printf("Error: Memory allocation\n");
    } catch (...) {
        callback_printf("Error: Unknown\n");
    }
    return kExitFailed;
}
