// The code image: header, one record per section or hook, and the p-code record.
// The container writer copies it byte for byte into the container's code block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "ScImageSink.h"
#include "ScScriptTrigger.h"

// The six header words; the upper halves of the last three are the compiler version.
constexpr size_t kImageHeaderSize = 24;
constexpr uint32_t kImageHeader[6] = {0x06113216, kImageHeaderSize, 1,
                                      0x00030008, 0x000D0029,       0x01310131};

constexpr size_t kMaxSectionRecordSize = 255;
constexpr size_t kMaxSectionNameLength = 32;
constexpr size_t kCodeRecordHeadSize = 8;
constexpr size_t kCodePieceSize = 32;

// The bytes of one section record: kind, 0, argument count, record length,
// identifier, address, extra word, argument words, the name cut to 32
// characters with its NUL, zero bytes up to a multiple of 4. An empty result
// means the record would exceed 255 bytes.
std::string ScSectionRecord(const ScScriptTrigger& section);

// What the image writer reads from a compilation.
struct ScProgramImage {
    std::span<const ScScriptTrigger> sections; // in the parser's order
    std::span<const uint8_t> code;             // the patched p-code
    uint32_t dataSize = 0;                     // bytes of variable storage
};

// Writes the image into fileName through the sink: the section records grouped
// by kind 3 to 26 (the parser's order within a kind), then the code record when
// there is code. With listing, each record's write result is printed.
// Returns 0 only when the sink opened, took every byte and closed cleanly;
// otherwise the sink's open result, or -1 (a record too long or a failed write),
// or the close result. A nonzero result means the file is not a complete image.
int ScWriteCodeImage(ScImageSink& sink, const ScProgramImage& program, bool listing,
                     const std::string& fileName);
