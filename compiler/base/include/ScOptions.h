// Option state of one compilation, set from the argument vector. Every run of
// ScRunCommandLine starts from a default-constructed record and hands it to
// the stages that read it.
#pragma once
#include <string>
#include <vector>

struct ScDatabaseEntry {
    bool hasLogicName = false;
    std::string logicName;  // at most 256 characters
    std::string fileName;   // at most 256 characters
};

struct ScOptions {
    static constexpr int kMaxDatabases = 32;
    static constexpr size_t kMaxDirectory = 259;
    static constexpr size_t kMaxKeyText = 513;
    static constexpr size_t kMaxComment = 1024;

    int verbosity = 0;              // -v, -verbose
    bool produceOutput = true;      // -c turns it off
    bool addSource = false;         // -addsrc
    bool lineNumbers = true;        // -devlines turns it off
    bool debugSymbols = false;      // -g: symbol table traces
    bool fileChangeReport = false;  // -g: lexer reports each change of source file
    bool parserTrace = false;       // -dx
    std::string includeDir;         // -L
    std::string outputDir;          // -o, with its trailing backslash
    std::vector<ScDatabaseEntry> databases;  // -dbase=
    std::string constants = "variables {\n";  // -D lines; closed after the last argument
    bool hasConstants = false;      // constants text survived closing (at least one -D)
    std::string keyText;            // -skey=: hex digits, or 'ascii' in single quotes
    int publicKey = 0;              // -pkey=
    std::string comment;            // -comment=
    std::string inputFile;          // last argument naming an existing file
};
