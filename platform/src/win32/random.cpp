#include <windows.h>
// After windows.h:
#include <ntsecapi.h>
#include <wincrypt.h>

#include "common/internal.h"
#include "zplat/random.h"

namespace zplat {

bool detail::systemRandomBytes(void* buffer, size_t length) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (length > 0) {
        ULONG piece = length > 0x40000000u ? 0x40000000u : static_cast<ULONG>(length);
        if (!RtlGenRandom(out, piece)) {
            SetLastError(ERROR_GEN_FAILURE);
            return false;
        }
        out += piece;
        length -= piece;
    }
    return true;
}

// A full-RSA provider context for the named container (created on first use);
// each failing step is reported as such, with the system's error as last error.
RandomFailure detail::systemKeyContainerRandom(const char* container, void* buffer, size_t length) {
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextA(&provider, container, nullptr, PROV_RSA_FULL, 0)) {
        if (static_cast<DWORD>(GetLastError()) != static_cast<DWORD>(NTE_BAD_KEYSET))
            return RandomFailure::Acquire;
        if (!CryptAcquireContextA(&provider, container, nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET))
            return RandomFailure::CreateContainer;
    }
    auto* out = static_cast<BYTE*>(buffer);
    bool generated = true;
    for (size_t done = 0; done < length && generated;) {
        DWORD piece = length - done > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length - done);
        generated = CryptGenRandom(provider, piece, out + done) != 0;
        done += piece;
    }
    if (!generated) {
        DWORD err = GetLastError();
        CryptReleaseContext(provider, 0);
        SetLastError(err);
        return RandomFailure::Generate;
    }
    if (!CryptReleaseContext(provider, 0))
        return RandomFailure::Release;
    return RandomFailure::None;
}

} // namespace zplat
