#include "zide/vyr_feature_definitions.h"

namespace zide {

// EAN-13 numbers held as BCD digits: the high word has the first five
// digits, the low word the last eight (item number and check digit).
const std::array<uint32_t, 26> kScriptCapableEanLow = {
    0x00001012, // 59-32100-00101-2  Corvo Duo HS
    0x00001029, // 59-32100-00102-9  Corvo Duo HS/LS
    0x00001036, // 59-32100-00103-6  Corvo Mono HS
    0x00001043, // 59-32100-00104-3  Corvo Quad HS
    0x00001050, // 59-32100-00105-0  Corvo Duo HS, galvanic isolation
    0x00001111, // 59-32100-00111-1  Corvo Mini Mono
    0x00001128, // 59-32100-00112-8  Corvo Mini Duo
    0x00001210, // 59-32100-00121-0  Corvo Ethernet Duo
    0x00001227, // 59-32100-00122-7  Corvo Ethernet Quad
    0x00001319, // 59-32100-00131-9  Corvo Wireless Duo
    0x00001326, // 59-32100-00132-6  Corvo Wireless Mono
    0x00001418, // 59-32100-00141-8  Corvo Rugged Duo
    0x00001425, // 59-32100-00142-5  Corvo Rugged Quad
    0x00001517, // 59-32100-00151-7  Corvo OBD Mono
    0x00002149, // 59-32100-00214-9  Corvo FD Duo
    0x00002156, // 59-32100-00215-6  Corvo FD Mono
    0x00002163, // 59-32100-00216-3  Corvo FD Quad
    0x00002217, // 59-32100-00221-7  Corvo FD Mini Duo
    0x00002224, // 59-32100-00222-4  Corvo FD Mini Mono
    0x00002316, // 59-32100-00231-6  Corvo FD Ethernet Duo
    0x00002323, // 59-32100-00232-3  Corvo FD Ethernet Quad
    0x00002415, // 59-32100-00241-5  Corvo FD Rugged Duo
    0x00002514, // 59-32100-00251-4  Corvo FD Wireless Duo
    0x00002521, // 59-32100-00252-1  Corvo FD Wireless Mono
    0x00002613, // 59-32100-00261-3  Corvo FD OBD Mono
    0x00002712, // 59-32100-00271-2  Corvo FD Automotive Duo
};

bool IsScriptCapableDevice(uint32_t eanHigh, uint32_t eanLow) {
    if (eanHigh != kZelmarEanHigh)
        return false;
    for (uint32_t low : kScriptCapableEanLow) {
        if (low == eanLow)
            return true;
    }
    return false;
}

} // namespace zide
