// Key wrapping and the container's key block (type 6).
#include <algorithm>
#include <new>

#include "BigNum.h"
#include "ScKeys.h"
#include "ScMessages.h"
#include "zplat/files.h"

namespace {

constexpr uint32_t kKeyBlockType = 6;
constexpr size_t kKeyBlockHead = 16;

void putWord(std::string& out, size_t at, uint32_t value) {
    for (int k = 0; k < 4; ++k)
        out[at + k] = char(uint8_t(value >> (8 * k)));
}

} // namespace

int ScWrapKey(const ScPublicKey& key, const uint8_t* padded, size_t paddedLength,
              std::vector<uint8_t>& wrapped) {
    const BigNum m = BigNum::fromBytes(padded, paddedLength);
    const BigNum e(key.exponent);
    const BigNum n = BigNum::fromBytes(key.modulus.data(), key.modulus.size());
    BigNum c;
    // Plain RSA: only 0 < m < n can be recovered by the private half.
    if (m.isZero() || m >= n || !BigNum::modExp(m, e, n, c)) {
        callback_printf("Encryption of skey failed\n");
        return 1;
    }
    wrapped = c.toBytes();
    return 0;
}

int ScBuildKeyBlock(bool encipher, int keyNumber, const uint8_t* padded, size_t paddedLength,
                    std::string& out) {
    try {
        std::vector<uint8_t> wrapped;
        if (encipher) {
            if (keyNumber < 1 || keyNumber > kMaxPublicKeyNumber) {
                callback_printf("Too large pkey number!\n");
                return 1;
            }
            ScPublicKey key;
            if (ScLoadPublicKey(keyNumber, key))
                return 1;
            if (ScWrapKey(key, padded, paddedLength, wrapped))
                return 1;
        }
        const size_t room = (wrapped.size() + 3) & ~size_t(3);
        out.assign(kKeyBlockHead + room, '\0');
        putWord(out, 0, uint32_t(kKeyBlockHead + room));
        putWord(out, 4, kKeyBlockType);
        putWord(out, 8, encipher ? uint32_t(keyNumber) : 0);
        putWord(out, 12, encipher ? 1 : 0);
        std::copy(wrapped.begin(), wrapped.end(), out.end() - ptrdiff_t(wrapped.size()));
        return 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int ScWriteKeyBlock(zplat::File& file, bool encipher, int keyNumber, const uint8_t* padded,
                    size_t paddedLength) {
    std::string block;
    const int result = ScBuildKeyBlock(encipher, keyNumber, padded, paddedLength, block);
    if (result)
        return result;
    return file.write(block) ? 0 : -2;
}
