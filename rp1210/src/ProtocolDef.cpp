#include "ProtocolDef.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace rp {

namespace {

struct NamedKind {
    const char* name;
    int32_t kind;
};
// Upper-case names; the client's name is upper-cased before the lookup.
constexpr NamedKind kProtocols[] = {
    {"CAN", kProtoCan},
    {"J1939", kProtoJ1939},
    {"ISO15765", kProtoIso15765},
    {"MULTICAN", kProtoMultiCan},
    {"MULTIJ1939", kProtoMultiJ1939},
    {"MULTIISO15765", kProtoMultiIso15765},
    {"J1708", kProtoJ1708},
    {"PLC", kProtoPlc},
    {"J1850_3H", kProtoJ1850_3H},
    {"J1850_1H", kProtoJ1850_1H},
    {"J1850_104K", kProtoJ1850_104k},
    {"J1850_416K", kProtoJ1850_416k},
};

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Tokens between any of ':', '=' and ','; empty tokens are skipped (strtok).
std::vector<std::string_view> tokens(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ':' || s[i] == '=' || s[i] == ','))
            ++i;
        size_t start = i;
        while (i < s.size() && s[i] != ':' && s[i] != '=' && s[i] != ',')
            ++i;
        if (i > start)
            out.push_back(s.substr(start, i - start));
    }
    return out;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The leading decimal integer of a value (blanks and a sign allowed before
// it); none gives 0.
int32_t leadingInt(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > 0x80000000LL)
            v = 0x80000000LL;
    }
    v = negative ? -v : v;
    if (v > INT32_MAX)
        v = INT32_MAX;
    return static_cast<int32_t>(v);
}

// The leading decimal number of a value, read in the C locale; none gives 0.
double leadingNumber(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    if (i < s.size() && s[i] == '+')
        ++i;
    double v = 0;
    auto r = std::from_chars(s.data() + i, s.data() + s.size(), v, std::chars_format::general);
    return r.ec == std::errc() ? v : 0.0;
}

} // namespace

ProtocolDef::ProtocolDef(std::string_view protocol, int32_t defaultBaud) : baud(defaultBaud) {
    parse(protocol);
    if (kind >= kProtoCan && kind <= kProtoMultiIso15765)
        computeTiming();
}

void ProtocolDef::parse(std::string_view protocol) {
    std::vector<std::string_view> t = tokens(protocol);
    if (t.empty()) {
        valid = 0;
        return;
    }
    std::string name = upper(t[0]);
    bool known = false;
    for (const NamedKind& p : kProtocols) {
        if (name == p.name) {
            kind = p.kind;
            known = true;
            break;
        }
    }
    if (!known)
        valid = 0;

    struct IntKey {
        const char* key;
        int32_t ProtocolDef::*field;
    };
    static const IntKey kIntKeys[] = {
        {"BAUD", &ProtocolDef::baud},
        {"CHANNEL", &ProtocolDef::channel},
        {"IDSIZE", &ProtocolDef::idSize},
        {"SAMPLETIMES", &ProtocolDef::sampleTimes},
        {"SJW", &ProtocolDef::sjw},
        {"PROP_SEG", &ProtocolDef::propSeg},
        {"PHASE_SEG1", &ProtocolDef::phaseSeg1},
        {"TSEG1", &ProtocolDef::phaseSeg1},
        {"PHASE_SEG2", &ProtocolDef::phaseSeg2},
        {"TSEG2", &ProtocolDef::phaseSeg2},
    };
    size_t i = 1;
    while (i < t.size()) {
        std::string key = upper(t[i]);
        const IntKey* intKey = nullptr;
        for (const IntKey& k : kIntKeys)
            if (key == k.key)
                intKey = &k;
        if (!intKey && key != "SAMPLELOCATION") {
            // An unknown key spoils the string; its value is read as a key.
            valid = 0;
            ++i;
            continue;
        }
        if (i + 1 >= t.size())
            break; // a key without a value ends the string
        std::string_view value = t[i + 1];
        if (intKey)
            this->*(intKey->field) = leadingInt(value);
        else
            samplePoint = static_cast<float>(leadingNumber(value) / 100.0);
        i += 2;
    }
}

void ProtocolDef::computeTiming() {
    if ((idSize != 11 && idSize != 29) || (sampleTimes != 1 && sampleTimes != 3)) {
        valid = 0;
        return;
    }
    const uint8_t tripleSampling = sampleTimes == 3 ? 0x80 : 0x00;
    if (samplePoint > 0.0f) {
        if (samplePoint < 0.5f || samplePoint > 0.95f || baud < 1 || baud > 1000000 || sjw < 1 ||
            sjw > 4) {
            valid = 0;
            return;
        }
        // The first prescaler whose bit holds a whole number of quanta (at
        // most 25) that the sample point divides into whole segments.
        for (uint32_t a = 1;; ++a) {
            float x = 16000000.0f / static_cast<float>(2 * a) / static_cast<float>(baud);
            float b = std::floor(x);
            if (b < 5.0f) {
                valid = 0;
                return;
            }
            if (b <= 25.0f && x == b) {
                float y = x * samplePoint;
                if (y == std::floor(y)) {
                    int32_t seg1 = static_cast<int32_t>(y);
                    int32_t quanta = static_cast<int32_t>(b);
                    phaseSeg1 = seg1;
                    phaseSeg2 = quanta - seg1;
                    btr0 = static_cast<uint8_t>((a - 1) | ((sjw - 1) & 3) << 6);
                    btr1 = static_cast<uint8_t>((seg1 - 2) | ((quanta - seg1 - 1) & 7) << 4);
                    btr1 |= tripleSampling;
                    return;
                }
            }
        }
    }
    int32_t quanta = 0;
    if (propSeg != 0 || phaseSeg1 != 0) {
        if (propSeg != 0) {
            if (baud < 1 || baud > 1000000 || propSeg > 8 || phaseSeg1 < 1 || phaseSeg1 > 8 ||
                phaseSeg2 < 1 || phaseSeg2 > 8 || sjw < 1 || sjw > 4) {
                valid = 0;
                return;
            }
            btr1 = static_cast<uint8_t>((propSeg - 1 + phaseSeg1) | ((phaseSeg2 - 1) & 7) << 4);
            quanta = propSeg + phaseSeg1 + phaseSeg2 + 1;
        } else {
            if (baud < 1 || baud > 1000000 || phaseSeg1 < 2 || phaseSeg1 > 15 || phaseSeg2 > 7 ||
                sjw < 1 || sjw > 4) {
                valid = 0;
                return;
            }
            btr1 = static_cast<uint8_t>(phaseSeg1 | (phaseSeg2 & 7) << 4);
            quanta = phaseSeg1 + phaseSeg2 + 3;
        }
        float pf = 16000000.0f / static_cast<float>(baud * quanta) / 2.0f;
        // Checked before the conversion, which is undefined out of range.
        if (!(pf >= 1.0f && pf < 65.0f)) {
            valid = 0;
            return;
        }
        uint32_t p = static_cast<uint32_t>(pf);
        btr0 = static_cast<uint8_t>((p - 1) | ((sjw - 1) & 3) << 6);
        btr1 |= tripleSampling;
        return;
    }
    if (baud == 0) {
        if (phaseSeg2 != 0 || sjw != 0 || sampleTimes != 1 || idSize != 29) {
            valid = 0;
            return;
        }
        baud = 250;
    }
    switch (baud) {
    case 125:
        btr0 = 3;
        btr1 = 0x1C;
        break;
    case 250:
        btr0 = 1;
        btr1 = 0x1C;
        break;
    case 500:
        btr0 = 1;
        btr1 = 0x14;
        break;
    case 1000:
        btr0 = 0;
        btr1 = 0x14;
        break;
    default:
        valid = 0;
        break;
    }
}

} // namespace rp
