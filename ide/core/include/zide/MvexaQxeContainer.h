// The reader of compiled-script containers (".qxe"): a chain of little-endian
// blocks {size, type, ...}. It only reads; the compiler writes containers and
// the channel library downloads them unparsed.
#pragma once
#include <cstdint>
#include <string>

namespace zide {

constexpr uint32_t kQxeMagic = 0xEBA7ACA4u;

struct Tblk_version {
    uint32_t size = 0, blk_type = 0, magic_number = 0;
    uint32_t file_major = 0, file_minor = 0, file_build = 0;
    uint32_t compiler_major = 0, compiler_minor = 0, compiler_build = 0;
};

struct Tblk_date {
    uint32_t size = 0, blk_type = 0, year = 0, mon = 0, day = 0, hour = 0, min = 0, sec = 0;
};

struct Tblk_key {
    uint32_t size = 0, blk_type = 0, key_id = 0, encryption_type = 0;
};

// Source text made readable: every zero byte (between file names and files)
// becomes a line break, control characters other than CR and LF are dropped.
std::string CleanSourceText(const std::string& bytes);

class TQxeContainer {
  public:
    explicit TQxeContainer(std::string filename) : Ffilename(std::move(filename)) {}

    // 0 when the chain ends with an end block; -1 for a missing file or a
    // wrong magic number; -3 for an unknown block type, a chain that runs
    // out before its end block or a block smaller than its head.
    int ParseQxe();

    std::string filename_to_string() const { return Ffilename; }
    std::string file_version_to_string() const;
    std::string compiler_version_to_string() const;
    std::string date_to_string() const;
    std::string description_to_string() const;
    std::string source_to_string() const { return CleanSourceText(Fcode); }
    std::string encryption_to_string() const;
    std::string has_encryption_to_string() const;
    std::string has_sourcecode_to_string() const { return FSourceCode ? "Yes" : "No"; }
    std::string file_size_to_string() const;
    std::string code_size_to_string() const;
    std::string pcode_to_string() const;

    // The source block deciphered with the key (hexadecimal digits with
    // ishex) and cleaned. The key is filled out with zero bytes in front to a
    // whole number of 4-byte words, as the compiler keys its cipher. False
    // with the conversion message for a bad hexadecimal key.
    bool GetSourceDecoded(const std::string& pwd, bool ishex, std::string& text,
                          std::string* error = nullptr) const;

    const Tblk_version& Version() const { return Fversion; }
    const Tblk_date& Date() const { return Fdate; }
    const Tblk_key& Key() const { return FKey; }
    bool HasSource() const { return FSourceCode; }
    const std::string& SourceBytes() const { return Fcode; }
    const std::string& CodeBytes() const { return FPcodeStr; }
    uint32_t FileSize() const { return FFileSize; }
    uint32_t CodeSize() const { return FCodeSize; }

  private:
    std::string Ffilename;
    Tblk_version Fversion;
    Tblk_date Fdate;
    bool FSourceCode = false;
    Tblk_key FKey;
    std::string FDescriptionBuffer;
    std::string Fcode;
    std::string FPcodeStr;
    uint32_t FFileSize = 0;
    uint32_t FCodeSize = 0;
};

} // namespace zide
