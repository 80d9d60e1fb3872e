#include "ScContainer.h"

#include <new>
#include <vector>

#include "ScByteOrder.h"
#include "ScCrypto.h"
#include "ScKeys.h"
#include "ScMessages.h"
#include "ScVersion.h"
#include "zplat/clock.h"
#include "zplat/files.h"

namespace {

std::string versionBlock() {
    std::string b;
    const uint32_t words[] = {kVersionBlockSize, kBlockVersion,  kContainerMagic,
                              kFileMajor,        kFileMinor,     kFileBuild,
                              kCompilerMajor,    kCompilerMinor, kCompilerBuild};
    for (uint32_t w : words)
        appendLe32(b, w);
    return b;
}

std::string dateBlock(const zplat::UtcTime& t) {
    std::string b;
    const uint32_t words[] = {kDateBlockSize,
                              kBlockDate,
                              static_cast<uint32_t>(t.year),
                              static_cast<uint32_t>(t.month),
                              static_cast<uint32_t>(t.day),
                              static_cast<uint32_t>(t.hour),
                              static_cast<uint32_t>(t.minute),
                              static_cast<uint32_t>(t.second)};
    for (uint32_t w : words)
        appendLe32(b, w);
    return b;
}

// Head, two zero words, the text with its NUL, zero bytes up to
// (length + 20) rounded down to a multiple of 4.
std::string commentBlock(const std::string& comment) {
    size_t size = (comment.size() + 20) & ~size_t{3};
    std::string b;
    b.reserve(size);
    appendLe32(b, static_cast<uint32_t>(size));
    appendLe32(b, kBlockComment);
    appendLe32(b, 0);
    appendLe32(b, 0);
    b += comment;
    b.resize(size, '\0');
    return b;
}

std::string endBlock() {
    std::string b;
    for (uint32_t w : {uint32_t{kEndBlockSize}, uint32_t{kBlockEnd}, 0u, 0u})
        appendLe32(b, w);
    return b;
}

// Deletes the temporary image however the writing ends.
class ImageRemover {
  public:
    explicit ImageRemover(const std::string& path) : path_(path) {}
    ~ImageRemover() {
        if (zplat::fileExists(path_) && !zplat::removeFile(path_)) {
            callback_printf("Error: Could not delete %s\n", path_.c_str());
        }
    }

  private:
    const std::string& path_;
};

int writeContainer(const std::string& imagePath, const std::string& containerPath, bool encipher,
                   const std::string& comment, std::string_view sourceImage, int publicKey,
                   const std::string& keyText, int verbosity) {
    std::vector<uint8_t> padded;
    if (encipher) {
        std::vector<uint8_t> key;
        if (ScDeriveKey(keyText, publicKey, key) != 0)
            return 1;
        padded = ScPadKey(key.data(), key.size());
        // An empty key cannot key the cipher; the blocks would go out in the
        // clear while the key block says they are enciphered.
        if (padded.empty())
            return 1;
    }

    const std::string workPath = ScContainerWorkName(containerPath);
    zplat::File out;
    if (!out.open(workPath, zplat::OpenMode::Write)) {
        callback_printf("Error: Could not open %s\n", containerPath.c_str());
        return 1;
    }
    // Whatever ends the writing early, the unfinished file goes.
    struct WorkFile {
        zplat::File& file;
        const std::string& path;
        bool done = false;
        ~WorkFile() {
            if (done)
                return;
            file.close();
            zplat::removeFile(path);
        }
    } work{out, workPath};

    zplat::File image;
    if (!image.open(imagePath, zplat::OpenMode::Read)) {
        callback_printf("Error: Could not open %s\n", imagePath.c_str());
        return 1;
    }

    auto put = [&out](const std::string& block) {
        return out.write(block.data(), block.size()) == block.size();
    };

    if (!put(versionBlock()))
        return -2;

    std::string keyBlock;
    int rc = ScBuildKeyBlock(encipher, publicKey, padded.data(), padded.size(), keyBlock);
    if (rc != 0)
        return rc;
    if (!put(keyBlock))
        return -2;

    zplat::UtcTime now = zplat::utcNow();
    if (!put(dateBlock(now)))
        return -2;
    if (verbosity >= 1) {
        callback_printf("Date and time (UTC): %02d%02d%02d, %02d:%02d:%02d\n", now.year, now.month,
                        now.day, now.hour, now.minute, now.second);
    }

    if (!put(commentBlock(comment)))
        return -2;
    if (verbosity >= 1)
        callback_printf("Comment size: %d bytes\n", int(comment.size() + 1));

    // The image's length is taken from the file; anything less read is a
    // failure, never a shorter image with a valid checksum.
    int64_t imageSize = image.size();
    if (imageSize < 0)
        return -2;
    std::string code(static_cast<size_t>(imageSize), '\0');
    if (image.read(code.data(), code.size()) != code.size())
        return -2;
    image.close();

    const uint8_t* key = encipher ? padded.data() : nullptr;
    std::string block = ScDataBlock(kBlockCode, code, key, padded.size());
    if (verbosity >= 1)
        callback_printf("Code size: %d bytes\n", int(block.size() - 16));
    if (!put(block))
        return -2;

    if (!sourceImage.empty()) {
        block = ScDataBlock(kBlockSource, sourceImage, key, padded.size());
        callback_printf("Source size: %d bytes\n", int(block.size() - 16));
        if (!put(block))
            return -2;
    }

    if (!put(endBlock()))
        return -2;
    if (!out.close())
        return -2;
    if (!zplat::renameFile(workPath, containerPath))
        return -2;
    work.done = true;
    return 0;
}

} // namespace

std::string ScContainerWorkName(const std::string& containerPath) {
    return containerPath + ".tmp~";
}

std::string ScDataBlock(uint32_t type, std::string_view payload, const uint8_t* key,
                        size_t keyLength) {
    size_t size = (payload.size() + 19) & ~size_t{3};
    std::string b;
    b.reserve(size);
    appendLe32(b, static_cast<uint32_t>(size));
    appendLe32(b, type);
    appendLe32(b, kChecksumCrc32);
    appendLe32(b, 0);
    b.append(payload);
    b.resize(size, '\0');

    auto* bytes = reinterpret_cast<uint8_t*>(b.data());
    uint32_t crc =
        crc32Final(crc32Update(crc32Init(), bytes + kDataBlockHeadSize, size - kDataBlockHeadSize));
    putLe32(bytes + 12, crc);
    if (key) {
        Rc4State state;
        if (rc4InitDrop(state, key, keyLength, kRc4ContainerDrop)) {
            rc4Crypt(state, bytes + kDataBlockHeadSize, size - kDataBlockHeadSize);
            rc4Crypt(state, bytes + 12, 4);
        }
    }
    return b;
}

int ScWriteContainer(const std::string& imagePath, const std::string& containerPath, bool encipher,
                     const std::string& comment, std::string_view sourceImage, int publicKey,
                     const std::string& keyText, int verbosity) {
    ImageRemover remover(imagePath);
    try {
        return writeContainer(imagePath, containerPath, encipher, comment, sourceImage, publicKey,
                              keyText, verbosity);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}
