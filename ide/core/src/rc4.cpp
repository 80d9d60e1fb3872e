#include "zide/rc4.h"

#include "ScCrypto.h"
#include "ScKeys.h"
#include "zide/Global.h"

namespace zide {

bool RC4KeyBytes(std::string_view key, bool keyIsHex, std::string& bytes, std::string* error) {
    bytes.clear();
    if (key.size() > 256 || !keyIsHex) {
        bytes = std::string(key.substr(0, 256));
        return true;
    }
    for (size_t i = 0; i < key.size(); i += 2) {
        std::string_view pair = key.substr(i, 2);
        int value = 0;
        for (char c : pair) {
            int d = ScHexDigit(c);
            if (d < 0) {
                if (error)
                    *error = InvalidIntegerMessage(Concat({"$", pair}));
                bytes.clear();
                return false;
            }
            value = value * 16 + d;
        }
        bytes += static_cast<char>(value);
    }
    return true;
}

std::string RC4DecipherBytes(std::string_view data, std::string_view keyBytes, size_t drop) {
    if (data.empty() || keyBytes.empty())
        return std::string();
    Rc4State state;
    if (!rc4InitDrop(state, reinterpret_cast<const uint8_t*>(keyBytes.data()), keyBytes.size(),
                     drop))
        return std::string();
    std::string out(data);
    rc4Crypt(state, reinterpret_cast<uint8_t*>(out.data()), out.size());
    return out;
}

bool RC4Decipher(std::string_view data, std::string_view key, size_t drop, bool keyIsHex,
                 std::string& out, std::string* error) {
    out.clear();
    std::string bytes;
    if (!RC4KeyBytes(key, keyIsHex, bytes, error))
        return false;
    out = RC4DecipherBytes(data, bytes, drop);
    return true;
}

} // namespace zide
