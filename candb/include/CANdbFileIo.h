// Common base of the file-format classes: file name, line position, and the routing
// of messages, warnings and errors.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

#include "CANdbTypes.h"

class CANdbFileFormat;

// Receives messages and warnings in place of standard output. The library calls
// message and warning; error is never called (errors are collected in errorText).
class CANdbMessageLogger {
  public:
    virtual ~CANdbMessageLogger() = default;
    virtual void message(int32_t line, const char* fileName, const char* text) = 0;
    virtual void error(int32_t line, const char* fileName, const char* text) = 0;
    virtual void warning(int32_t line, const char* fileName, const char* text) = 0;
};

class CANdbFileIo {
  public:
    // Formatted texts are cut to this many characters.
    static constexpr int kMaxText = 200;

    explicit CANdbFileIo(const char* fileName = nullptr);
    CANdbFileIo(const CANdbFileIo&) = delete;
    CANdbFileIo& operator=(const CANdbFileIo&) = delete;
    virtual ~CANdbFileIo();

    // A message goes to the reporter, else to standard output with a line feed.
    void message(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // An error is appended to errorText as "Error (line %d): %s\n"; never printed.
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A warning goes to the reporter, else to standard output as "Warning (line %d): %s\n".
    void warning(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // 0 on success; the meaning of other results is the format's.
    virtual int read(CANdbDatabase* database) = 0;
    virtual int write(CANdbDatabase* database) = 0;

    const char* fileName() const { return fileName_.get(); }
    void setFileName(const char* name) { fileName_.set(name); }
    // Set while a read proceeds without a fatal error.
    bool ok() const { return ok_ != 0; }
    // The registry entry that made this object, or null.
    const CANdbFileFormat* format() const { return format_; }
    // Not owned; null sends messages and warnings to standard output.
    CANdbMessageLogger* reporter() const { return reporter_; }
    void setReporter(CANdbMessageLogger* reporter) { reporter_ = reporter; }
    // All recorded errors, concatenated; null before the first error.
    const char* errorText() const { return errorText_.empty() ? nullptr : errorText_.c_str(); }
    int32_t line() const { return line_; }

    // Sets the database's logic name from this object's file name.
    void nameDatabase(CANdbDatabase* database) const;

  protected:
    virtual void vmessage(const char* format, va_list args);
    virtual void verror(const char* format, va_list args);
    virtual void vwarning(const char* format, va_list args);

    int32_t line_ = 1;
    uint8_t ok_ = 0;

  private:
    friend class CANdbFileFormat;
    CANdbText fileName_;
    const CANdbFileFormat* format_ = nullptr;
    CANdbMessageLogger* reporter_ = nullptr;
    std::string errorText_;
};
