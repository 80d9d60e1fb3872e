// Helpers for the database tests: DBC text read through a temporary file, and a
// reporter that records messages and warnings.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CANdb.h"
#include "zplat/files.h"
#include "zplat/paths.h"

struct RecordingLogger : CANdbMessageLogger {
    void message(int32_t line, const char*, const char* text) override {
        messages.push_back(std::to_string(line) + ": " + text);
    }
    void error(int32_t, const char*, const char*) override { ++errorCalls; }
    void warning(int32_t line, const char*, const char* text) override {
        warnings.push_back(std::to_string(line) + ": " + text);
    }
    std::vector<std::string> messages;
    std::vector<std::string> warnings;
    int errorCalls = 0;
};

// A folder of its own for each test, removed afterwards.
class TempFolder {
  public:
    TempFolder() : dir_(zplat::makeTempDirectory("candb_test_")) {}
    ~TempFolder() { zplat::removeTree(dir_); }
    std::string path(std::string_view name) const { return zplat::joinPath(dir_, name); }
    std::string write(std::string_view name, std::string_view text) const {
        std::string p = path(name);
        zplat::writeFile(p, text);
        return p;
    }

  private:
    std::string dir_;
};

struct ReadResult {
    int rc = 0;
    std::string errors; // the reader's error text, empty without errors
    std::vector<std::string> warnings;
    std::unique_ptr<CANdbDatabase> db = std::make_unique<CANdbDatabase>();
};

inline ReadResult readDbcText(std::string_view text) {
    TempFolder folder;
    std::string file = folder.write("test.dbc", text);
    ReadResult r;
    RecordingLogger logger;
    CANdbDBC reader(file.c_str());
    reader.setReporter(&logger);
    r.rc = reader.read(r.db.get());
    if (reader.errorText())
        r.errors = reader.errorText();
    r.warnings = logger.warnings;
    return r;
}
