// The DBC reader: a tokenizer over the file held in memory, and one parser per
// record kind. Parsers return the code of the token that follows their record (the
// main loop goes on with it) or -1 for a fatal error.
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "CANdbDBC.h"
#include "zplat/files.h"

namespace {

constexpr std::string_view kPlaceholderNode = "Vector__XXX";
constexpr size_t kMaxStringChars = 999;
constexpr size_t kMaxWordChars = CANdbDBC::kTokenBufferSize - 1;

enum : uint8_t {
    kBlank = 1, // skipped between tokens, except line feed and NUL
    kIdentStart = 2,
    kIdentPart = 4,
    kDigit = 8,
    kHex = 16,
    kStringPlain = 32, // taken as it is inside a string
    kBreak = 64,       // line feed, NUL or '/': perhaps more than blanks before a token
    kNumberTail = 128, // what may follow the digits of a number: digits, '.', 'x', 'e'
};

constexpr std::array<uint8_t, 256> buildClasses() {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        uint8_t k = 0;
        // Control characters, blanks and every byte from 0x80 up separate tokens.
        if ((c <= 32 || c >= 0x80) && c != '\n' && c != 0)
            k |= kBlank;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')
            k |= kIdentStart | kIdentPart;
        if (c >= '0' && c <= '9')
            k |= kDigit | kIdentPart | kHex;
        if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
            k |= kHex;
        if (c != '"' && c != '\\' && c != '\n' && c != '\r' && c != 0)
            k |= kStringPlain;
        if (c == '\n' || c == 0 || c == '/')
            k |= kBreak;
        if ((c >= '0' && c <= '9') || c == '.' || c == 'x' || c == 'X' || c == 'e' || c == 'E')
            k |= kNumberTail;
        t[static_cast<size_t>(c)] = k;
    }
    return t;
}
constexpr std::array<uint8_t, 256> kClass = buildClasses();

// The three-letter keywords, which begin most records.
int keyword3(const unsigned char* w) {
    switch (w[0]) {
    case 'B':
        return w[1] == 'A'   ? CANdbDBC::kBA
               : w[1] == 'U' ? CANdbDBC::kBU
               : w[1] == 'O' ? CANdbDBC::kBO
                             : 0;
    case 'S':
        return w[1] == 'G' ? CANdbDBC::kSG : 0;
    case 'E':
        return w[1] == 'V' ? CANdbDBC::kEV : 0;
    case 'C':
        return w[1] == 'M' ? CANdbDBC::kCM : 0;
    case 'N':
        return w[1] == 'S' ? CANdbDBC::kNS : 0;
    default:
        return 0;
    }
}

inline bool isDigit(unsigned char c) {
    return kClass[c] & kDigit;
}
inline bool isHex(unsigned char c) {
    return kClass[c] & kHex;
}
inline int hexValue(unsigned char c) {
    if (c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// A decimal or exponent text as a double, independent of the locale. Texts whose
// value lies outside the double range give infinity or zero, as strtod does.
double parseDouble(const char* first, const char* last) {
    if (first < last && *first == '+')
        ++first;
    double value = 0;
    auto r = std::from_chars(first, last, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        bool negative = *first == '-';
        std::string_view text(first, static_cast<size_t>(last - first));
        size_t e = text.find_first_of("eE");
        bool tiny;
        if (e != std::string_view::npos)
            tiny = e + 1 < text.size() && text[e + 1] == '-';
        else
            tiny = text.substr(0, text.find('.')).find_first_not_of("-0") == std::string_view::npos;
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        if (negative)
            value = -value;
    }
    return value;
}

// A DBC start bit (most significant bit of a big-endian signal) and the position
// of the least significant bit are related through m, which mirrors the bit order
// within a byte.
int64_t mirror(int64_t x) {
    int64_t byte = x >= 0 ? x / 8 : -((-x + 7) / 8);
    return 8 * byte + 7 - (x - 8 * byte);
}

bool isNumber(int token) {
    return token == CANdbDBC::kInteger || token == CANdbDBC::kFloat;
}

// The access words of environment variables.
int accessCode(std::string_view word, bool* data) {
    static constexpr std::string_view kPlain = "DUMMY_NODE_VECTOR";
    *data = false;
    if (word.substr(0, kPlain.size()) != kPlain)
        return 0;
    std::string_view rest = word.substr(kPlain.size());
    if (rest.size() == 1 && rest[0] >= '0' && rest[0] <= '3')
        return rest[0] - '0' + 1;
    if (rest.size() == 4 && rest.substr(0, 3) == "800" && rest[3] >= '0' && rest[3] <= '3') {
        *data = true;
        return rest[3] - '0' + 1;
    }
    return 0;
}

// The multiplex value of an indicator "m<number>", read as atoi reads it.
int32_t multiplexNumber(std::string_view rest) {
    size_t i = 0;
    bool negative = false;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-'))
        negative = rest[i++] == '-';
    int64_t v = 0;
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
        v = v * 10 + (rest[i] - '0');
        if (v > std::numeric_limits<int32_t>::max())
            v = std::numeric_limits<int32_t>::max() + 1LL;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int32_t>::max())
        v = std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        v = std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

} // namespace

// ---------------------------------------------------------------------------
// Tokenizer

int CANdbDBC::scanToken(CANdbToken* value) {
    int code = next();
    if (value)
        *value = token_;
    return code;
}

// The file buffer ends in a NUL, which stops every scanning loop; only at a NUL is
// the position compared with the end.
int CANdbDBC::next() {
    const unsigned char* p = pos_;
    while (kClass[*p] & kBlank)
        ++p;
    unsigned char c = *p;
    uint8_t k = kClass[c];
    if ((k & kBreak) && (c != '/' || p[1] == '*')) {
        int code = crossLines(p);
        if (code != kIdentifier)
            return code;
        c = *p;
        k = kClass[c];
    }
    if (k & kIdentStart) {
        const unsigned char* start = p++;
        while (kClass[*p] & kIdentPart)
            ++p;
        pos_ = p;
        size_t n = static_cast<size_t>(p - start);
        token_.text = std::string_view(reinterpret_cast<const char*>(start), n);
        if (n > kMaxWordChars) {
            error("Name longer than %d characters", static_cast<int>(kMaxWordChars));
            return -1;
        }
        // Keywords end in an underscore and have 3 to 12 characters.
        if (p[-1] == '_' && n >= 3 && n <= 12) {
            int code = n == 3 ? keyword3(start) : keywordCode(token_.text);
            if (code > 0)
                return code;
        }
        return kIdentifier;
    }
    if (k & kDigit) {
        // Most numbers are short decimal integers.
        const unsigned char* q = p;
        uint64_t sum = 0;
        do
            sum = sum * 10 + (*q++ - '0');
        while (isDigit(*q));
        if (!(kClass[*q] & kNumberTail) && q - p <= 18) {
            pos_ = q;
            token_.integer = static_cast<int64_t>(sum);
            token_.number = static_cast<double>(sum);
            return kInteger;
        }
        pos_ = p;
        return scanNumber();
    }
    pos_ = p;
    if ((c == '+' || c == '-' || c == '.') && isDigit(p[1]))
        return scanNumber();
    if (c == '"')
        return scanString();
    pos_ = p + 1;
    return c;
}

// Line feeds, NUL bytes and block comments between tokens. Returns the code to
// deliver (a line break, the end of the file, a failure), or kIdentifier when a
// token follows on the same line at *position.
__attribute__((noinline)) int CANdbDBC::crossLines(const unsigned char*& position) {
    const unsigned char* p = position;
    int32_t line = line_;
    int32_t startLine = line;
    for (;;) {
        unsigned char c;
        while (kClass[c = *p] & kBlank)
            ++p;
        if (c == '\n') {
            ++line;
            ++p;
            continue;
        }
        if (c == 0) {
            if (p < end_) {
                ++p; // a NUL byte in the file
                continue;
            }
            line_ = line;
            pos_ = p;
            if (!eof_) {
                eof_ = true;
                return kLineBreak;
            }
            return kEof;
        }
        // A line break is reported once, before the first token of a later line.
        if (line != startLine) {
            line_ = line;
            pos_ = p;
            return kLineBreak;
        }
        if (c == '/' && p[1] == '*') {
            p += 2;
            for (;; ++p) {
                if (*p == '\n') {
                    ++line;
                } else if (*p == '*' && p[1] == '/') {
                    p += 2;
                    break;
                } else if (*p == 0 && p >= end_) {
                    line_ = line;
                    pos_ = p;
                    error("Error: Unexpected eof in comment");
                    return -1;
                }
            }
            // A comment that spans lines is no line break.
            startLine = line;
            continue;
        }
        line_ = line;
        position = p;
        return kIdentifier;
    }
}

int CANdbDBC::scanNumber() {
    const unsigned char* start = pos_;
    const unsigned char* p = start;
    bool negative = *p == '-';
    bool leadingDot = *p == '.';
    if (*p == '+' || *p == '-' || *p == '.')
        ++p;
    // Digits are summed up on the way; the sum is used only while it cannot overflow.
    const unsigned char* digits = p;
    uint64_t sum = 0;
    while (isDigit(*p))
        sum = sum * 10 + (*p++ - '0');
    size_t intDigits = static_cast<size_t>(p - digits);
    const char* first = reinterpret_cast<const char*>(start);

    if (*p == 'x' || *p == 'X') {
        size_t n = static_cast<size_t>(p - start);
        bool zero = (n == 1 && start[0] == '0') ||
                    (n == 2 && (start[0] == '+' || start[0] == '-') && start[1] == '0');
        if (!zero) {
            pos_ = p;
            return -1;
        }
        ++p;
        uint64_t magnitude = 0;
        double full = 0;
        for (; isHex(*p); ++p) {
            magnitude = (magnitude << 4) | static_cast<uint64_t>(hexValue(*p));
            full = full * 16 + hexValue(*p);
        }
        pos_ = p;
        token_.integer = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
        token_.number = negative ? -full : full;
        return kInteger;
    }

    bool isFloat = leadingDot;
    bool fastPath = true;
    size_t fracDigits = 0;
    if (leadingDot) {
        fracDigits = intDigits;
        intDigits = 0;
    }
    if (*p == '.') {
        isFloat = true;
        ++p;
        const unsigned char* f = p;
        while (isDigit(*p))
            ++p;
        if (leadingDot) {
            fastPath = false; // a second fraction: the text is read as strtod reads it
        } else {
            for (const unsigned char* d = f; d < p; ++d)
                sum = sum * 10 + (*d - '0');
            fracDigits = static_cast<size_t>(p - f);
        }
    }
    int exponent = 0;
    bool exponentFits = true;
    if (*p == 'e' || *p == 'E') {
        isFloat = true;
        ++p;
        bool negativeExponent = false;
        if (*p == '+' || *p == '-')
            negativeExponent = *p++ == '-';
        if (!isDigit(*p)) {
            pos_ = p;
            return -1;
        }
        for (; isDigit(*p); ++p) {
            if (exponent < 10000)
                exponent = exponent * 10 + (*p - '0');
            else
                exponentFits = false;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    pos_ = p;
    const char* last = reinterpret_cast<const char*>(p);
    if (static_cast<size_t>(last - first) > kMaxWordChars) {
        error("Number longer than %d characters", static_cast<int>(kMaxWordChars));
        return -1;
    }

    if (isFloat) {
        // Up to 15 digits and a power of ten up to 22 are exact doubles, so one
        // multiplication or division gives the correctly rounded value.
        static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        token_.integer = 0;
        if (fastPath && exponentFits && intDigits + fracDigits <= 15) {
            int scale = exponent - static_cast<int>(fracDigits);
            if (scale >= -22 && scale <= 22) {
                double v = static_cast<double>(sum);
                v = scale < 0 ? v / kPowers[-scale] : v * kPowers[scale];
                token_.number = negative ? -v : v;
                return kFloat;
            }
        }
        token_.number = parseDouble(first, last);
        return kFloat;
    }

    if (intDigits <= 18) {
        token_.integer = negative ? -static_cast<int64_t>(sum) : static_cast<int64_t>(sum);
        token_.number = static_cast<double>(token_.integer);
        return kInteger;
    }
    // A long decimal integer, saturating at the 64-bit limits.
    uint64_t magnitude = 0;
    bool overflow = false;
    for (const unsigned char* d = digits; d < p; ++d) {
        unsigned digit = static_cast<unsigned>(*d - '0');
        if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
            overflow = true;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (!negative && (overflow || magnitude > kMaxPositive)) {
        token_.integer = std::numeric_limits<int64_t>::max();
        token_.number = parseDouble(first, last);
    } else if (negative && (overflow || magnitude > kMaxPositive + 1)) {
        token_.integer = std::numeric_limits<int64_t>::min();
        token_.number = parseDouble(first, last);
    } else {
        token_.integer =
            negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
        token_.number = static_cast<double>(token_.integer);
    }
    return kInteger;
}

int CANdbDBC::scanString() {
    const unsigned char* p = pos_ + 1;
    buffer_.clear();
    bool cut = false;
    auto put = [&](char ch) {
        if (buffer_.size() < kMaxStringChars)
            buffer_.push_back(ch);
        else
            cut = true;
    };
    for (;;) {
        // Copy a run of ordinary characters at once.
        const unsigned char* run = p;
        while (kClass[*p] & kStringPlain)
            ++p;
        if (p > run) {
            size_t n = static_cast<size_t>(p - run);
            size_t room = kMaxStringChars - buffer_.size();
            if (n > room) {
                n = room;
                cut = true;
            }
            buffer_.append(reinterpret_cast<const char*>(run), n);
        }
        unsigned char c = *p;
        if (c == 0) {
            if (p >= end_) {
                pos_ = p;
                return -1; // end of file inside the string
            }
            put(0);
            ++p;
            continue;
        }
        ++p;
        if (c == '"') {
            if (*p == '"') {
                ++p;
                put('"');
                continue;
            }
            break;
        }
        if (c == '\\') {
            switch (*p) {
            case 'n':
                put('\n');
                ++p;
                continue;
            case 't':
                put('\t');
                ++p;
                continue;
            case 'r':
                put('\r');
                ++p;
                continue;
            case '"':
                put('"');
                ++p;
                continue;
            case '\\':
                put('\\');
                ++p;
                continue;
            case 'x':
                // The writer's form of other control characters.
                if (isHex(p[1]) && isHex(p[2])) {
                    int v = hexValue(p[1]) * 16 + hexValue(p[2]);
                    if (v > 0 && v < 0x20) {
                        put(static_cast<char>(v));
                        p += 3;
                        continue;
                    }
                }
                break;
            default:
                break;
            }
            put('\\'); // any other character after it is read normally
            continue;
        }
        if (c == '\n') {
            ++line_;
            put('\n');
            continue;
        }
        // c is a carriage return: as in a text-mode read, CR LF is a line feed.
        if (*p == '\n')
            continue;
        put('\r');
    }
    pos_ = p;
    token_.text = buffer_;
    if (cut)
        warning("String longer than %d characters cut", static_cast<int>(kMaxStringChars));
    return kString;
}

// next() == c for a punctuation character that starts no other token (not '/',
// '+', '-', '.', '"'), without the full scan when c follows on the same line.
inline bool CANdbDBC::take(char c) {
    const unsigned char* p = pos_;
    while (kClass[*p] & kBlank)
        ++p;
    if (*p == static_cast<unsigned char>(c)) {
        pos_ = p + 1;
        return true;
    }
    return next() == c;
}

bool CANdbDBC::expect(bool ok, const char* message) {
    if (!ok)
        error("%s", message);
    return ok;
}

// Skips tokens from the given one up to and including the next `stop`; returns the
// token after it (or the end of the file, or a failure).
int CANdbDBC::skipPast(int token, int stop) {
    while (token > 0 && token != stop)
        token = next();
    if (token == stop)
        token = next();
    return token;
}

// ---------------------------------------------------------------------------
// Read

// The file in one piece, without a second copy, and a NUL behind it.
bool CANdbDBC::loadFile() {
    data_.reset();
    size_ = 0;
    zplat::File file;
    if (!file.open(fileName(), zplat::OpenMode::Read))
        return false;
    int64_t size = file.size();
    if (size < 0)
        return false;
    size_t capacity = static_cast<size_t>(size) + 1;
    data_.reset(new char[capacity]);
    // Read to the end, even when the file grew meanwhile.
    for (;;) {
        size_ += file.read(data_.get() + size_, capacity - 1 - size_);
        if (size_ < capacity - 1)
            break;
        char probe;
        if (file.read(&probe, 1) == 0)
            break;
        std::unique_ptr<char[]> grown(new char[capacity * 2]);
        std::memcpy(grown.get(), data_.get(), size_);
        grown[size_++] = probe;
        data_ = std::move(grown);
        capacity *= 2;
    }
    data_[size_] = 0;
    return true;
}

CANdbNode* CANdbDBC::findNode(std::string_view name) const {
    if (lastNodeValid_ && name == lastNodeName_)
        return lastNode_;
    auto it = nodesByName_.find(name);
    lastNodeName_ = name;
    lastNode_ = it == nodesByName_.end() ? nullptr : it->second;
    lastNodeValid_ = true;
    return lastNode_;
}

CANdbAttributeDef* CANdbDBC::findAttributeDef(std::string_view name) const {
    auto it = defsByName_.find(name);
    return it == defsByName_.end() ? nullptr : it->second;
}

// The first record of a name is the one the database's lookups find.
void CANdbDBC::addNode(CANdbNode* node) {
    database_->addNode(node);
    lastNodeValid_ = false;
    nodesByName_.emplace(node->nameText().view(), node);
}

void CANdbDBC::addAttributeDef(CANdbAttributeDef* definition) {
    database_->addAttributeDef(definition);
    defsByName_.emplace(definition->nameText().view(), definition);
}

int CANdbDBC::read(CANdbDatabase* database) {
    database_ = database;
    if (!fileName() || !database) {
        ok_ = 0;
        return -1;
    }
    if (!loadFile()) {
        data_.reset();
        ok_ = 0;
        eof_ = true;
        return -1;
    }
    nodesByName_.clear();
    defsByName_.clear();
    lastNodeValid_ = false;
    for (CANdbNode* n = database->nodes().first(); n; n = n->next())
        if (n->name())
            nodesByName_.emplace(n->nameText().view(), n);
    for (CANdbAttributeDef* d = database->attributeDefs().first(); d; d = d->next())
        if (d->name())
            defsByName_.emplace(d->nameText().view(), d);
    pos_ = reinterpret_cast<const unsigned char*>(data_.get());
    end_ = pos_ + size_;
    eof_ = false;
    line_ = 1;

    // A UTF-16 file reads as 8-bit text with a zero byte in every other place; refuse
    // it rather than read an empty database.
    if (size_ >= 2 && (data_[0] == 0 || data_[1] == 0 || (pos_[0] == 0xFF && pos_[1] == 0xFE) ||
                       (pos_[0] == 0xFE && pos_[1] == 0xFF))) {
        error("File is UTF-16 encoded; DBC files must be 8-bit text");
        ok_ = 0;
        data_.reset();
        return -1;
    }

    int b = next();
    ok_ = 1;
    while (b != kEof) {
        if (b < 0) {
            ok_ = 0;
            break;
        }
        switch (b) {
        case kNS:
            // Everything up to BU_ (the keyword list and BS_) is skipped.
            do
                b = next();
            while (b > 0 && b != kBU);
            break;
        case kBU:
            b = readNodes();
            break;
        case kBO: {
            auto* message = new CANdbMessage;
            b = readMessage(message);
            if (b >= 0)
                database->addMessage(message);
            else
                delete message;
            break;
        }
        case kCM:
            b = readComment();
            break;
        case kBA:
            b = readAttributeValue();
            break;
        case kBA_DEF:
            b = readAttributeDef();
            break;
        case kBA_DEF_DEF:
            b = readAttributeDefault();
            break;
        case kEV: {
            auto* variable = new CANdbVariable;
            b = readVariable(variable);
            if (b >= 0)
                database->addVariable(variable);
            else
                delete variable;
            break;
        }
        case kSIG_VALTYPE:
            b = readSignalValueType();
            break;
        case kENVVAR_DATA:
            b = readVariableData();
            break;
        case kVAL:
            b = readValueDescriptions();
            break;
        case kCAT:
            b = skipPast(next(), ';');
            break;
        default:
            b = next();
            break;
        }
    }

    if (ok_) {
        database->detectProtocol();
        for (CANdbMessage* m = database->messages().first(); m; m = m->next())
            m->finishSignals();
    }
    data_.reset();
    size_ = 0;
    nodesByName_.clear();
    defsByName_.clear();
    pos_ = end_ = nullptr;
    token_ = CANdbToken();
    return ok_ ? 0 : -1;
}

int CANdbDBC::readNodes() {
    int t = next();
    if (!expect(t == ':', "':' expected"))
        return -1;
    for (t = next(); t == kIdentifier; t = next()) {
        if (token_.text != kPlaceholderNode)
            addNode(new CANdbNode(token_.text));
    }
    return t;
}

int CANdbDBC::readMessage(CANdbMessage* message) {
    int t = next();
    if (!expect(t == kInteger, "CAN id expected"))
        return -1;
    uint32_t id = token_.uint32();
    message->setIdentifier(id & ~kCANdbExtendedFlag);
    message->setExtended((id & kCANdbExtendedFlag) != 0);

    if (!expect(next() == kIdentifier, "Message name missing or invalid"))
        return -1;
    message->setName(token_.text);
    if (!expect(take(':'), "':' expected after message name (invalid character in name?)"))
        return -1;
    if (!expect(next() == kInteger, "DLC expected"))
        return -1;
    message->setSize(token_.int32());

    t = next();
    if (t == kIdentifier) {
        if (token_.text != kPlaceholderNode)
            message->setSender(findNode(token_.text));
    } else if (!expect(t == kLineBreak, "Sender name expected")) {
        return -1;
    }

    t = next();
    for (;;) {
        if (t == kLineBreak) {
            t = next();
        } else if (t == kSG) {
            auto* signal = new CANdbSignal;
            t = readSignal(signal);
            if (t < 0) {
                delete signal;
                return -1;
            }
            message->addSignal(signal);
        } else {
            return t;
        }
    }
}

int CANdbDBC::readSignal(CANdbSignal* signal) {
    if (!expect(next() == kIdentifier, "Signal name missing or invalid"))
        return -1;
    signal->setName(token_.text);

    int t = next();
    if (t == kIdentifier) {
        std::string_view indicator = token_.text;
        if (indicator[0] == 'm')
            signal->setMultiplexValue(multiplexNumber(indicator.substr(1)));
        else if (indicator == "M")
            signal->setMultiplexor(true);
        t = next();
    }
    if (!expect(t == ':', "':' expected after signal name (invalid character in name?)"))
        return -1;
    if (!expect(next() == kInteger, "Signal bit position expected"))
        return -1;
    int64_t start = token_.int32();
    if (!expect(take('|'), "'|' expected after signal name"))
        return -1;
    if (!expect(next() == kInteger, "Signal length expected"))
        return -1;
    int32_t length = token_.int32();
    signal->setLength(length);
    if (!expect(take('@'), "'@' expected after signal name"))
        return -1;
    if (!expect(next() == kInteger, "Signal number expected"))
        return -1;
    if (token_.integer == 0) {
        // The DBC start bit of a big-endian signal is its most significant bit.
        signal->setMotorola(true);
        signal->setStartBit(static_cast<int32_t>(mirror(mirror(start) + length - 1)));
    } else {
        signal->setStartBit(static_cast<int32_t>(start));
    }

    t = next();
    if (t == '+') {
        signal->setValueType(kCANdbUnsigned);
    } else if (t == '-') {
        signal->setValueType(kCANdbSigned);
    } else {
        error("'+' or '-' expected");
        return -1;
    }

    if (!expect(take('('), "'(' expected after signal name"))
        return -1;
    if (!expect(isNumber(next()), "Factor expected"))
        return -1;
    signal->setFactor(token_.number);
    if (!expect(take(','), "',' expected after signal name"))
        return -1;
    if (!expect(isNumber(next()), "Offset expected"))
        return -1;
    signal->setOffset(token_.number);
    if (!expect(take(')'), "')' expected after signal name"))
        return -1;

    if (!expect(take('['), "'[' expected after signal name"))
        return -1;
    if (!expect(isNumber(next()), "Min value expected"))
        return -1;
    signal->setMinimum(token_.number);
    if (!expect(take('|'), "'|' expected after signal name"))
        return -1;
    if (!expect(isNumber(next()), "Max value expected"))
        return -1;
    signal->setMaximum(token_.number);
    if (!expect(take(']'), "']' expected after signal name"))
        return -1;

    if (!expect(next() == kString, "Signal unit expected"))
        return -1;
    signal->setUnit(token_.text);

    for (t = next(); t == kIdentifier || t == ','; t = next()) {
        if (t == kIdentifier && token_.text != kPlaceholderNode)
            signal->addReceiver(findNode(token_.text));
    }
    return t;
}

int CANdbDBC::readVariable(CANdbVariable* variable) {
    if (!expect(next() == kIdentifier, "Variable name expected"))
        return -1;
    variable->setName(token_.text);
    if (!expect(take(':'), "':' expected after variable name"))
        return -1;
    if (!expect(next() == kInteger, "variable type expected"))
        return -1;
    if (token_.integer == 0) {
        variable->setType(kCANdbVarInteger);
    } else if (token_.integer == 1) {
        variable->setType(kCANdbVarFloat);
    } else {
        error("Unknown environment variable type");
        return -1;
    }

    if (!expect(take('['), "'[' expected after variable type"))
        return -1;
    if (!expect(isNumber(next()), "Min value expected"))
        return -1;
    variable->setMinimum(token_.number);
    if (!expect(take('|'), "'|' expected in variable min/max"))
        return -1;
    if (!expect(isNumber(next()), "Max value expected"))
        return -1;
    variable->setMaximum(token_.number);
    if (!expect(take(']'), "']' expected after variable min/max"))
        return -1;

    if (!expect(next() == kString, "Variable unit expected"))
        return -1;
    variable->setUnit(token_.text);
    if (!expect(isNumber(next()), "Start value expected"))
        return -1;
    variable->setInitialValue(token_.number);
    if (!expect(next() == kInteger, "Num id expected"))
        return -1;
    variable->setIdentifier(token_.int32());

    if (!expect(next() == kIdentifier, "dummy place holder expected"))
        return -1;
    variable->setAccessText(token_.text);
    bool data = false;
    int32_t access = accessCode(token_.text, &data);
    variable->setAccess(access);
    if (data) {
        if (!expect(variable->type() == kCANdbVarInteger,
                    "Inconsistent environment variable type."))
            return -1;
        variable->setType(kCANdbVarData);
    }

    int t;
    for (t = next(); t == kIdentifier || t == ','; t = next()) {
        if (t == kIdentifier && token_.text != kPlaceholderNode)
            variable->addAccessNode(findNode(token_.text));
    }
    return t;
}

int CANdbDBC::readComment() {
    int t = next();
    switch (t) {
    case kString:
        database_->setComment(token_.text);
        t = next();
        break;
    case kBU: {
        if ((t = next()) != kIdentifier) {
            error("Name expected for module comment");
            break;
        }
        CANdbNode* node = findNode(token_.text);
        if (!node) {
            error("No node found for comment line");
            break;
        }
        if ((t = next()) != kString) {
            error("String expected for node comment");
            break;
        }
        node->setComment(token_.text);
        t = next();
        break;
    }
    case kBO: {
        if ((t = next()) != kInteger) {
            error("Id expected for message comment");
            break;
        }
        CANdbMessage* message = database_->findMessageById(token_.uint32());
        if (!message) {
            error("No message found for comment line");
            break;
        }
        if ((t = next()) != kString) {
            error("String expected for message comment");
            break;
        }
        message->setComment(token_.text);
        t = next();
        break;
    }
    case kSG: {
        if ((t = next()) != kInteger) {
            error("Id expected for signal comment");
            break;
        }
        CANdbMessage* message = database_->findMessageById(token_.uint32());
        if (!message) {
            error("No message found for comment line");
            break;
        }
        if ((t = next()) != kIdentifier) {
            error("Signal name expected for signal comment");
            break;
        }
        CANdbSignal* signal = message->findSignal(token_.text);
        if (!signal) {
            error("Signal not found");
            break;
        }
        if ((t = next()) != kString) {
            error("String expected for signal comment");
            break;
        }
        signal->setComment(token_.text);
        t = next();
        break;
    }
    case kEV: {
        if ((t = next()) != kIdentifier) {
            error("Name expected for variable comment");
            break;
        }
        CANdbVariable* variable = database_->findVariable(token_.text);
        if (!variable) {
            error("No variable found for comment line");
            break;
        }
        if ((t = next()) != kString) {
            error("String expected for variable comment");
            break;
        }
        variable->setComment(token_.text);
        t = next();
        break;
    }
    default:
        break;
    }
    return skipPast(t, ';');
}

int CANdbDBC::readAttributeDef() {
    int t = next();
    uint8_t kind;
    switch (t) {
    case kBU:
        kind = kCANdbObjNode;
        break;
    case kBO:
        kind = kCANdbObjMessage;
        break;
    case kSG:
        kind = kCANdbObjSignal;
        break;
    case kEV:
        kind = kCANdbObjVariable;
        break;
    case kString:
        kind = kCANdbObjNetwork;
        break;
    default:
        error("Attribute name expected");
        return -1;
    }
    if (kind != kCANdbObjNetwork)
        t = next();
    if (!expect(t == kString, "Attribute name expected"))
        return -1;
    auto* def = new CANdbAttributeDef;
    def->setObjectKind(kind);
    def->setName(token_.text);

    if (next() != kIdentifier) {
        delete def;
        error("Attribute type expected");
        return -1;
    }
    std::string_view word = token_.text;
    int32_t type = word == "ENUM"     ? kCANdbAttrEnum
                   : word == "INT"    ? kCANdbAttrInt
                   : word == "HEX"    ? kCANdbAttrHex
                   : word == "STRING" ? kCANdbAttrString
                   : word == "FLOAT"  ? kCANdbAttrFloat
                                      : kCANdbAttrUnknown;
    def->setType(type);

    switch (type) {
    case kCANdbAttrInt:
    case kCANdbAttrHex: {
        int32_t minimum = std::numeric_limits<int32_t>::min();
        int32_t maximum = std::numeric_limits<int32_t>::max();
        if (next() == kInteger)
            minimum = token_.int32();
        else
            warning("Integer attribute min value expected");
        if (next() == kInteger)
            maximum = token_.int32();
        else
            warning("Integer attribute max value expected");
        def->setIntRange(minimum, maximum);
        t = next();
        break;
    }
    case kCANdbAttrFloat: {
        double minimum = -3.4028234663852886e38;
        double maximum = 3.4028234663852886e38;
        if (isNumber(next()))
            minimum = token_.number;
        else
            warning("Attributes min value expected");
        if (isNumber(next()))
            maximum = token_.number;
        else
            warning("Attributes max value expected");
        def->setFloatRange(minimum, maximum);
        t = next();
        break;
    }
    case kCANdbAttrEnum: {
        int32_t index = 0;
        for (t = next(); t > 0 && t != ';'; t = next())
            if (t == kString)
                def->setEnumText(token_.text, index++);
        break;
    }
    case kCANdbAttrString:
        if (!take(';')) {
            delete def;
            error("';' expected (String Attribute)");
            return -1;
        }
        addAttributeDef(def);
        return next();
    default:
        t = next();
        break;
    }
    if (t < 0) {
        delete def;
        return -1;
    }
    if (t == ';')
        t = next();
    addAttributeDef(def);
    return t;
}

int CANdbDBC::readAttributeDefault() {
    if (!expect(next() == kString, "Attribute name expected"))
        return -1;
    CANdbAttributeDef* def = findAttributeDef(token_.text);
    if (!def) {
        std::string name(token_.text);
        error("Attribute '%s' not found\n", name.c_str());
        return -1;
    }
    int t = next();
    switch (def->valueType()) {
    case kCANdbAttrString:
        if (!expect(t == kString, "String expected"))
            return -1;
        def->setStringDefault(token_.text);
        t = next();
        break;
    case kCANdbAttrEnum:
        if (!expect(t == kString, "String expected"))
            return -1;
        def->setEnumDefault(def->enumIndex(token_.text));
        t = next();
        break;
    case kCANdbAttrInt:
    case kCANdbAttrHex:
        if (!expect(t == kInteger, "Integer value expected"))
            return -1;
        def->setIntDefault(token_.int32());
        t = next();
        break;
    case kCANdbAttrFloat:
        if (!isNumber(t)) {
            error("Float value expected");
            return -1;
        }
        def->setFloatDefault(token_.number);
        t = next();
        break;
    default:
        break; // a definition of unknown type takes no value
    }
    if (!expect(t == ';', "';' expected (attribute default value)"))
        return -1;
    return next();
}

int CANdbDBC::readAttributeValue() {
    if (!expect(next() == kString, "Attribute name expected"))
        return -1;
    CANdbAttributeDef* def = findAttributeDef(token_.text);
    if (!def) {
        std::string name(token_.text);
        std::printf("Attribute '%s' not found\n", name.c_str());
        error("Attribute '%s' not found\n", name.c_str());
        return -1;
    }

    CANdbAttributeList* owner = nullptr;
    int t = next();
    switch (t) {
    case kBU:
        if (!expect(next() == kIdentifier, "Node name expected"))
            return -1;
        if (CANdbNode* node = findNode(token_.text))
            owner = &node->attributes();
        t = next();
        break;
    case kBO:
    case kSG: {
        bool forSignal = t == kSG;
        if (!expect(next() == kInteger, "Message Id expected"))
            return -1;
        CANdbMessage* message = database_->findMessageById(token_.uint32());
        if (message)
            owner = &message->attributes();
        else
            warning("Message %d not found", token_.int32());
        if (forSignal) {
            if (!expect(next() == kIdentifier, "Message name expected"))
                return -1;
            // A value for a signal that the message lacks is dropped rather than
            // given to the message, whose attributes it does not describe.
            CANdbSignal* signal = message ? message->findSignal(token_.text) : nullptr;
            owner = signal ? &signal->attributes() : nullptr;
        }
        t = next();
        break;
    }
    case kEV:
        if (!expect(next() == kIdentifier, "EnvVar name expected"))
            return -1;
        if (CANdbVariable* variable = database_->findVariable(token_.text))
            owner = &variable->attributes();
        t = next();
        break;
    default:
        // The token is already the value of a network attribute.
        owner = &database_->attributes();
        break;
    }

    auto* value = new CANdbAttributeValue(def);
    switch (def->valueType()) {
    case kCANdbAttrString:
        if (t != kString) {
            delete value;
            error("String expected");
            return -1;
        }
        value->setString(token_.text);
        t = next();
        break;
    case kCANdbAttrInt:
    case kCANdbAttrHex:
    case kCANdbAttrEnum:
        if (t != kInteger) {
            delete value;
            error("Integer value expected");
            return -1;
        }
        value->setInt(token_.int32());
        t = next();
        break;
    case kCANdbAttrFloat:
        if (!isNumber(t)) {
            delete value;
            error("Float value expected");
            return -1;
        }
        value->setFloat(token_.number);
        t = next();
        break;
    default:
        break;
    }
    if (t != ';') {
        delete value;
        error("';' expected (attribute value)");
        return -1;
    }
    if (owner)
        owner->append(value);
    else
        delete value;
    return next();
}

int CANdbDBC::readSignalValueType() {
    int t = next();
    if (t != kInteger) {
        error("Id expected for signal type");
        return t;
    }
    CANdbMessage* message = database_->findMessageById(token_.uint32());
    if (!message) {
        error("Message not found");
        return t;
    }
    if ((t = next()) != kIdentifier) {
        error("Signal name expected for signal type");
        return t;
    }
    CANdbSignal* signal = message->findSignal(token_.text);
    if (!signal) {
        error("Signal not found");
        return t;
    }
    if ((t = next()) != ':') {
        error("Expected ':'");
        return t;
    }
    if ((t = next()) != kInteger) {
        error("Number expected for signal type");
        return t;
    }
    if (token_.integer == 1)
        signal->setValueType(kCANdbSingle);
    else if (token_.integer == 2)
        signal->setValueType(kCANdbDouble);
    else
        error("Unknown signal type %d", token_.int32());
    t = next();
    if (t == ';')
        t = next();
    return t;
}

int CANdbDBC::readVariableData() {
    int t = next();
    if (t != kIdentifier) {
        error("variable name expected for variable data");
        return t;
    }
    std::string_view name = token_.text;
    if ((t = next()) != ':') {
        error("':' expected");
        return t;
    }
    CANdbVariable* variable = database_->findVariable(name);
    if (!variable) {
        error("No variable found for data line");
        return t;
    }
    if (!isNumber(t = next())) {
        error("Value expected");
        return t;
    }
    variable->setDataSize(token_.number);
    if ((t = next()) != ';') {
        error("';' expected after variable data");
        return t;
    }
    return next();
}

int CANdbDBC::readValueDescriptions() {
    int t = next();
    CANdbValueDescriptionList* list = nullptr;
    const char* numberError;
    const char* textError;
    if (t == kIdentifier) {
        CANdbVariable* variable = database_->findVariable(token_.text);
        if (!variable) {
            error("Variable not found");
            return t;
        }
        list = &variable->valueDescriptions();
        numberError = "Number expected for variable value";
        textError = "String expected for variable value name";
    } else if (t == kInteger) {
        CANdbMessage* message = database_->findMessageById(token_.uint32());
        if (!message) {
            error("Message not found");
            return t;
        }
        if ((t = next()) != kIdentifier) {
            error("Signal name expected for signal value");
            return t;
        }
        CANdbSignal* signal = message->findSignal(token_.text);
        if (!signal) {
            error("Signal not found");
            return t;
        }
        list = &signal->valueDescriptions();
        numberError = "Number expected for signal value";
        textError = "String expected for signal value";
    } else {
        error("Unsupported VAL record");
        return skipPast(t, ';');
    }

    for (;;) {
        t = next();
        if (t == ';')
            return next();
        if (t != kInteger) {
            error("%s", numberError);
            return t;
        }
        int32_t value = token_.int32();
        if ((t = next()) != kString) {
            error("%s", textError);
            return t;
        }
        CANdbAddValueDescription(*list, value, token_.text);
    }
}
