// Image sinks: where the code image goes. The compiler writes its image through
// the raw sink into the temporary file that the container writer copies; the
// Intel HEX sink writes the same records as text for inspection on a bench.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "zplat/files.h"

class ScImageSink {
  public:
    virtual ~ScImageSink() = default;
    // 0 on success, -1 when the file cannot be created.
    virtual int open(const std::string& fileName) = 0;
    virtual int close() = 0;
    // 0 when every byte was written, -1 otherwise or when no file is open.
    virtual int write(const void* bytes, size_t length) = 0;
    // The largest piece of code the image writer hands to one write: each
    // piece of the Intel HEX sink becomes a record of its own.
    virtual size_t codePieceSize() const;
};

// Raw binary image: the 24-byte image header, then the bytes as written.
class SimHwBinary final : public ScImageSink {
  public:
    int open(const std::string& fileName) override;
    // 0, or -1 when the file could not be completed (data lost on closing).
    int close() override;
    int write(const void* bytes, size_t length) override;
    // All the code at once: the same bytes, without a system call per piece.
    size_t codePieceSize() const override;

  private:
    zplat::File file_;
};

// Intel HEX text: data records of at most 255 bytes with a running address,
// closed by the end record. No image header.
class SimHw final : public ScImageSink {
  public:
    static constexpr const char* kDefaultFileName = "sc_pcode.ihex";
    static constexpr size_t kMaxRecordBytes = 255;

    int open(const std::string& fileName) override;
    int close() override;
    int write(const void* bytes, size_t length) override;

  private:
    zplat::File file_;
    uint32_t address_ = 0;
};
