#include "ScCodeImage.h"

#include <algorithm>
#include <cstring>

#include "ScByteOrder.h"
#include "ScMessages.h"

std::string ScSectionRecord(const ScScriptTrigger& section) {
    size_t argc = section.arguments.size();
    if (argc > ScScriptTrigger::kMaxArguments)
        argc = ScScriptTrigger::kMaxArguments;
    size_t nameLength = strnlen(section.name.c_str(), kMaxSectionNameLength);
    size_t length = (16 + 4 * argc + nameLength + 1 + 3) & ~size_t{3};
    if (length > kMaxSectionRecordSize)
        return {};

    std::string record;
    record.reserve(length);
    record += static_cast<char>(section.kind);
    record += '\0';
    record += static_cast<char>(argc);
    record += static_cast<char>(length);
    appendLe32(record, section.identifier);
    appendLe32(record, section.address);
    appendLe32(record, section.extra);
    for (size_t i = 0; i < argc; ++i)
        appendLe32(record, section.arguments[i]);
    record.append(section.name.c_str(), nameLength);
    record.resize(length, '\0');
    return record;
}

int ScWriteCodeImage(ScImageSink& sink, const ScProgramImage& program, bool listing,
                     const std::string& fileName) {
    int rc = sink.open(fileName);
    if (rc != 0) {
        callback_printf("simhw->open() -> %d\n", rc);
        return rc;
    }
    // Every failed write is remembered: the caller must never pass a short
    // image on as if it were complete.
    bool failed = false;
    for (int kind = kSectionParam; kind <= kSectionOnIoEvent; ++kind) {
        for (const ScScriptTrigger& section : program.sections) {
            if (section.kind != kind)
                continue;
            std::string record = ScSectionRecord(section);
            if (record.empty()) {
                callback_printf("Too many SCT arguments\n");
                sink.close();
                return -1;
            }
            rc = sink.write(record.data(), record.size());
            if (rc != 0)
                failed = true;
            if (listing)
                callback_printf("write () -> %d\n", rc);
        }
    }

    if (!program.code.empty()) {
        uint8_t head[kCodeRecordHeadSize];
        uint32_t recordLength = static_cast<uint32_t>(kCodeRecordHeadSize + program.code.size());
        head[0] = kSectionCode;
        head[1] = static_cast<uint8_t>(recordLength);
        head[2] = static_cast<uint8_t>(recordLength >> 8);
        head[3] = static_cast<uint8_t>(recordLength >> 16);
        putLe32(head + 4, program.dataSize);
        if (sink.write(head, sizeof head) != 0)
            failed = true;
        const size_t pieceSize = std::max<size_t>(sink.codePieceSize(), 1);
        for (size_t at = 0; at < program.code.size();) {
            size_t piece = std::min(program.code.size() - at, pieceSize);
            if (sink.write(program.code.data() + at, piece) != 0)
                failed = true;
            at += piece;
        }
    }

    rc = sink.close();
    if (listing)
        callback_printf("close () -> %d\n", rc);
    if (rc == 0 && failed)
        rc = -1;
    return rc;
}
