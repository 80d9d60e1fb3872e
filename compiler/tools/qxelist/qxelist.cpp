// qxelist <container> [key]: lists the blocks of a compiled-script container
// and checks the checksums of its code and source blocks. The key is given as
// to the compiler (0x and hexadecimal digits, or ASCII text); with it the
// enciphered blocks are deciphered before checking. Exit code 0 when the
// chain is complete and every checksum matches.
#include <cstdio>
#include <string>

#include "QxeReader.h"

namespace {

const char* typeName(uint32_t type) {
    switch (type) {
    case 1:
        return "version";
    case 2:
        return "comment";
    case 3:
        return "date";
    case 4:
        return "source";
    case 5:
        return "code";
    case 6:
        return "key";
    case 255:
        return "end";
    default:
        return "unknown";
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: qxelist <container> [key]\n");
        return 2;
    }
    qxe::Container c;
    bool chainOk = qxe::readContainer(argv[1], c);
    std::vector<uint8_t> key;
    bool enciphered = false;
    if (const qxe::Block* k = qxe::findBlock(c, 6))
        enciphered = qxe::word(*k, 12) == 1;
    if (argc == 3 && enciphered)
        key = qxe::paddedKey(argv[2]);

    bool ok = chainOk;
    std::printf("%8s %8s %4s\n", "offset", "size", "type");
    for (const qxe::Block& b : c.blocks) {
        std::printf("%8u %8u %4u %-8s", b.offset, b.size, b.type, typeName(b.type));
        using qxe::word;
        switch (b.type) {
        case 1:
            std::printf(" magic %08x, file %u.%u.%u, compiler %u.%u.%u", word(b, 8), word(b, 12),
                        word(b, 16), word(b, 20), word(b, 24), word(b, 28), word(b, 32));
            break;
        case 2:
            std::printf(" \"%s\"", b.bytes.c_str() + 16);
            break;
        case 3:
            std::printf(" %04u-%02u-%02u %02u:%02u:%02u UTC", word(b, 8), word(b, 12), word(b, 16),
                        word(b, 20), word(b, 24), word(b, 28));
            break;
        case 4:
        case 5: {
            if (enciphered && key.empty()) {
                std::printf(" enciphered, checksum not checked");
                break;
            }
            qxe::Payload p = qxe::payload(b, key);
            std::printf(" checksum %08x %s", p.checksum, p.checksumOk ? "ok" : "BAD");
            if (!p.checksumOk) {
                std::printf(" (computed %08x)", p.computed);
                ok = false;
            }
            break;
        }
        case 6:
            std::printf(" key %u, encryption %u", word(b, 8), word(b, 12));
            break;
        default:
            break;
        }
        std::printf("\n");
    }
    std::printf("file size %llu\n", static_cast<unsigned long long>(c.fileSize));
    if (!chainOk)
        std::printf("error: %s\n", c.error.c_str());
    return ok ? 0 : 1;
}
