#include <utility>

#include "ScCrypto.h"

bool rc4InitDrop(Rc4State& state, const uint8_t* key, size_t keyLength, size_t dropCount) {
    for (int k = 0; k < 256; ++k)
        state.s[k] = uint8_t(k);
    state.i = 0;
    state.j = 0;
    if (!key || keyLength == 0)
        return false;

    uint8_t j = 0;
    for (size_t i = 0; i < 256; ++i) {
        j = uint8_t(j + state.s[i] + key[i % keyLength]);
        std::swap(state.s[i], state.s[j]);
    }
    uint8_t i = 0;
    j = 0;
    for (size_t n = 0; n < dropCount; ++n) {
        i = uint8_t(i + 1);
        j = uint8_t(j + state.s[i]);
        std::swap(state.s[i], state.s[j]);
    }
    state.i = i;
    state.j = j;
    return true;
}

void rc4Crypt(Rc4State& state, uint8_t* buffer, size_t length) {
    uint8_t i = state.i;
    uint8_t j = state.j;
    for (size_t n = 0; n < length; ++n) {
        i = uint8_t(i + 1);
        j = uint8_t(j + state.s[i]);
        std::swap(state.s[i], state.s[j]);
        buffer[n] ^= state.s[uint8_t(state.s[i] + state.s[j])];
    }
    state.i = i;
    state.j = j;
}
