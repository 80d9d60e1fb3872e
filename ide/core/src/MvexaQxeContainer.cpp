#include "zide/MvexaQxeContainer.h"

#include "ScCrypto.h"
#include "ScKeys.h"
#include "zide/Global.h"
#include "zide/rc4.h"
#include "zplat/cformat.h"
#include "zplat/files.h"

namespace zide {

namespace {

// Little-endian words from data at offset; bytes past the end read as zero,
// as a short read leaves a record's tail untouched.
void readWords(const std::string& data, size_t offset, uint32_t* words, size_t count) {
    for (size_t w = 0; w < count; ++w) {
        uint32_t v = 0;
        for (size_t b = 0; b < 4; ++b) {
            size_t at = offset + w * 4 + b;
            if (at < data.size())
                v |= static_cast<uint32_t>(static_cast<uint8_t>(data[at])) << (8 * b);
        }
        words[w] = v;
    }
}

void readVersion(const std::string& data, size_t offset, Tblk_version& v) {
    uint32_t w[9];
    readWords(data, offset, w, 9);
    v = {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]};
}

std::string payload(const std::string& data, size_t offset, uint32_t size) {
    if (size <= 16 || offset + 16 >= data.size())
        return std::string();
    size_t length = size - 16;
    return data.substr(offset + 16, length);
}

} // namespace

std::string CleanSourceText(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == 0)
            out += "\r\n";
        else if ((c >= 1 && c <= 9) || c == 11 || c == 12 || (c >= 14 && c <= 31) || c == 127)
            continue;
        else
            out += ch;
    }
    return out;
}

int TQxeContainer::ParseQxe() {
    std::string data;
    if (!zplat::fileExists(Ffilename) || !zplat::readFile(Ffilename, data))
        return -1;
    FFileSize = static_cast<uint32_t>(data.size());
    readVersion(data, 0, Fversion);
    if (Fversion.magic_number != kQxeMagic)
        return -1;
    size_t offset = 0;
    while (offset < data.size()) {
        uint32_t head[2];
        readWords(data, offset, head, 2);
        const size_t start = offset;
        const uint32_t size = head[0];
        if (size < 8 || offset + 8 > data.size())
            return -3; // a block that cannot hold its own head ends the walk
        offset += size;
        switch (head[1]) {
        case 1:
            readVersion(data, start, Fversion);
            if (Fversion.magic_number != kQxeMagic)
                return -1;
            break;
        case 2:
            FDescriptionBuffer = payload(data, start, size);
            break;
        case 3: {
            uint32_t w[8];
            readWords(data, start, w, 8);
            Fdate = {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]};
            break;
        }
        case 4:
            FSourceCode = true;
            Fcode = payload(data, start, size);
            break;
        case 5:
            if (size > 16)
                FCodeSize += size - 16;
            FPcodeStr = payload(data, start, size);
            break;
        case 6: {
            uint32_t w[4];
            readWords(data, start, w, 4);
            FKey = {w[0], w[1], w[2], w[3]};
            break;
        }
        case 255:
            return 0;
        default:
            return -3;
        }
    }
    return -3;
}

std::string TQxeContainer::file_version_to_string() const {
    return Concat({"v", UIntToStr(Fversion.file_major), ".", UIntToStr(Fversion.file_minor), ".",
                   UIntToStr(Fversion.file_build)});
}

std::string TQxeContainer::compiler_version_to_string() const {
    return Concat({"v", UIntToStr(Fversion.compiler_major), ".", UIntToStr(Fversion.compiler_minor),
                   ".", UIntToStr(Fversion.compiler_build)});
}

std::string TQxeContainer::date_to_string() const {
    return zplat::cformat("%2.2u-%2.2u-%2.2u %2.2u:%2.2u", Fdate.year, Fdate.mon, Fdate.day,
                          Fdate.hour, Fdate.min);
}

std::string TQxeContainer::description_to_string() const {
    return BufferText(FDescriptionBuffer.data(), FDescriptionBuffer.size());
}

std::string TQxeContainer::encryption_to_string() const {
    switch (FKey.encryption_type) {
    case 0:
        return "No";
    case 1:
        return "ARCFOUR";
    default:
        return "Unknown";
    }
}

std::string TQxeContainer::has_encryption_to_string() const {
    return FKey.encryption_type != 0 ? "Yes" : "No";
}

std::string TQxeContainer::file_size_to_string() const {
    return UIntToStr(FFileSize) + " bytes";
}

std::string TQxeContainer::code_size_to_string() const {
    return UIntToStr(FCodeSize) + " bytes";
}

std::string TQxeContainer::pcode_to_string() const {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(FPcodeStr.size() * 3);
    for (size_t i = 0; i < FPcodeStr.size(); ++i) {
        if (i)
            out += ' ';
        unsigned char c = static_cast<unsigned char>(FPcodeStr[i]);
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool TQxeContainer::GetSourceDecoded(const std::string& pwd, bool ishex, std::string& text,
                                     std::string* error) const {
    text.clear();
    std::string key;
    if (!RC4KeyBytes(pwd, ishex, key, error))
        return false;
    std::vector<uint8_t> padded =
        ScPadKey(reinterpret_cast<const uint8_t*>(key.data()), key.size());
    std::string keyBytes(padded.begin(), padded.end());
    text = CleanSourceText(RC4DecipherBytes(Fcode, keyBytes, kRc4ContainerDrop));
    return true;
}

} // namespace zide
