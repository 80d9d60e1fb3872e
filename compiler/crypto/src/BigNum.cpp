#include "BigNum.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace {

using Limbs = std::vector<uint32_t>;
constexpr uint64_t kBase = uint64_t(1) << 32;

int compareLimbs(const Limbs& a, const Limbs& b) {
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (size_t k = a.size(); k-- > 0;) {
        if (a[k] != b[k])
            return a[k] < b[k] ? -1 : 1;
    }
    return 0;
}

// Knuth's algorithm D (long division) on normalised limb vectors; v has at
// least two limbs.
void divideLong(const Limbs& u, const Limbs& v, Limbs* q, Limbs* r) {
    const size_t n = v.size();
    const size_t m = u.size() - n;
    const int shift = std::countl_zero(v[n - 1]);

    Limbs vn(n);
    Limbs un(u.size() + 1);
    for (size_t k = n - 1; k > 0; --k) {
        vn[k] = (v[k] << shift) | (shift ? v[k - 1] >> (32 - shift) : 0);
    }
    vn[0] = v[0] << shift;
    un[u.size()] = shift ? u[u.size() - 1] >> (32 - shift) : 0;
    for (size_t k = u.size() - 1; k > 0; --k) {
        un[k] = (u[k] << shift) | (shift ? u[k - 1] >> (32 - shift) : 0);
    }
    un[0] = u[0] << shift;

    if (q)
        q->assign(m + 1, 0);
    for (size_t j = m + 1; j-- > 0;) {
        const uint64_t top = (uint64_t(un[j + n]) << 32) | un[j + n - 1];
        uint64_t qhat = top / vn[n - 1];
        uint64_t rhat = top % vn[n - 1];
        while (qhat >= kBase || qhat * vn[n - 2] > ((rhat << 32) | un[j + n - 2])) {
            --qhat;
            rhat += vn[n - 1];
            if (rhat >= kBase)
                break;
        }
        // un[j..j+n] -= qhat * vn
        int64_t borrow = 0;
        uint64_t carry = 0;
        for (size_t k = 0; k < n; ++k) {
            const uint64_t p = qhat * vn[k] + carry;
            carry = p >> 32;
            const int64_t t = int64_t(un[k + j]) - borrow - int64_t(p & 0xFFFFFFFFu);
            un[k + j] = uint32_t(t);
            borrow = t < 0 ? 1 : 0;
        }
        const int64_t t = int64_t(un[j + n]) - borrow - int64_t(carry);
        un[j + n] = uint32_t(t);
        if (t < 0) {
            // qhat was one too large: add the divisor back.
            --qhat;
            uint64_t c = 0;
            for (size_t k = 0; k < n; ++k) {
                const uint64_t s = uint64_t(un[k + j]) + vn[k] + c;
                un[k + j] = uint32_t(s);
                c = s >> 32;
            }
            un[j + n] = uint32_t(uint64_t(un[j + n]) + c);
        }
        if (q)
            (*q)[j] = uint32_t(qhat);
    }
    if (r) {
        r->assign(n, 0);
        for (size_t k = 0; k < n; ++k) {
            (*r)[k] =
                (un[k] >> shift) | (shift ? uint32_t(uint64_t(un[k + 1]) << (32 - shift)) : 0);
        }
    }
}

} // namespace

BigNum::BigNum(uint64_t value) {
    if (value)
        limbs_.push_back(uint32_t(value));
    if (value >> 32)
        limbs_.push_back(uint32_t(value >> 32));
}

void BigNum::trim() {
    while (!limbs_.empty() && limbs_.back() == 0)
        limbs_.pop_back();
}

BigNum BigNum::fromBytes(const uint8_t* bytes, size_t length) {
    BigNum r;
    r.limbs_.assign((length + 3) / 4, 0);
    for (size_t k = 0; k < length; ++k) {
        const size_t bit = (length - 1 - k) * 8;
        r.limbs_[bit / 32] |= uint32_t(bytes[k]) << (bit % 32);
    }
    r.trim();
    return r;
}

std::vector<uint8_t> BigNum::toBytes() const {
    std::vector<uint8_t> out((bitLength() + 7) / 8);
    toBytes(out.data(), out.size());
    return out;
}

bool BigNum::toBytes(uint8_t* out, size_t length) const {
    const size_t needed = (bitLength() + 7) / 8;
    if (needed > length)
        return false;
    for (size_t k = 0; k < length; ++k) {
        const size_t bit = (length - 1 - k) * 8;
        out[k] = bit / 32 < limbs_.size() ? uint8_t(limbs_[bit / 32] >> (bit % 32)) : 0;
    }
    return true;
}

size_t BigNum::bitLength() const {
    if (limbs_.empty())
        return 0;
    return limbs_.size() * 32 - size_t(std::countl_zero(limbs_.back()));
}

bool BigNum::testBit(size_t bit) const {
    return bit / 32 < limbs_.size() && ((limbs_[bit / 32] >> (bit % 32)) & 1u);
}

std::strong_ordering operator<=>(const BigNum& a, const BigNum& b) {
    return compareLimbs(a.limbs_, b.limbs_) <=> 0;
}

BigNum operator+(const BigNum& a, const BigNum& b) {
    const Limbs& x = a.limbs_.size() >= b.limbs_.size() ? a.limbs_ : b.limbs_;
    const Limbs& y = a.limbs_.size() >= b.limbs_.size() ? b.limbs_ : a.limbs_;
    BigNum r;
    r.limbs_.resize(x.size() + 1);
    uint64_t carry = 0;
    for (size_t k = 0; k < x.size(); ++k) {
        const uint64_t s = uint64_t(x[k]) + (k < y.size() ? y[k] : 0) + carry;
        r.limbs_[k] = uint32_t(s);
        carry = s >> 32;
    }
    r.limbs_[x.size()] = uint32_t(carry);
    r.trim();
    return r;
}

BigNum operator-(const BigNum& a, const BigNum& b) {
    if (compareLimbs(a.limbs_, b.limbs_) < 0)
        throw std::domain_error("negative difference");
    BigNum r;
    r.limbs_.resize(a.limbs_.size());
    int64_t borrow = 0;
    for (size_t k = 0; k < a.limbs_.size(); ++k) {
        const int64_t t =
            int64_t(a.limbs_[k]) - (k < b.limbs_.size() ? int64_t(b.limbs_[k]) : 0) - borrow;
        r.limbs_[k] = uint32_t(t);
        borrow = t < 0 ? 1 : 0;
    }
    r.trim();
    return r;
}

BigNum operator*(const BigNum& a, const BigNum& b) {
    BigNum r;
    if (a.isZero() || b.isZero())
        return r;
    r.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
    for (size_t i = 0; i < a.limbs_.size(); ++i) {
        uint64_t carry = 0;
        const uint64_t ai = a.limbs_[i];
        for (size_t j = 0; j < b.limbs_.size(); ++j) {
            const uint64_t t = ai * b.limbs_[j] + r.limbs_[i + j] + carry;
            r.limbs_[i + j] = uint32_t(t);
            carry = t >> 32;
        }
        r.limbs_[i + b.limbs_.size()] = uint32_t(carry);
    }
    r.trim();
    return r;
}

BigNum operator<<(const BigNum& a, size_t bits) {
    BigNum r;
    if (a.isZero())
        return r;
    const size_t words = bits / 32;
    const unsigned shift = unsigned(bits % 32);
    r.limbs_.assign(a.limbs_.size() + words + 1, 0);
    for (size_t k = 0; k < a.limbs_.size(); ++k) {
        const uint64_t v = uint64_t(a.limbs_[k]) << shift;
        r.limbs_[k + words] |= uint32_t(v);
        r.limbs_[k + words + 1] |= uint32_t(v >> 32);
    }
    r.trim();
    return r;
}

BigNum operator>>(const BigNum& a, size_t bits) {
    BigNum r;
    const size_t words = bits / 32;
    if (words >= a.limbs_.size())
        return r;
    const unsigned shift = unsigned(bits % 32);
    r.limbs_.assign(a.limbs_.size() - words, 0);
    for (size_t k = 0; k < r.limbs_.size(); ++k) {
        uint64_t v = a.limbs_[k + words];
        if (k + words + 1 < a.limbs_.size())
            v |= uint64_t(a.limbs_[k + words + 1]) << 32;
        r.limbs_[k] = uint32_t(v >> shift);
    }
    r.trim();
    return r;
}

bool BigNum::divMod(const BigNum& a, const BigNum& b, BigNum* quotient, BigNum* remainder) {
    if (b.isZero())
        return false;
    BigNum q, r;
    if (compareLimbs(a.limbs_, b.limbs_) < 0) {
        r = a;
    } else if (b.limbs_.size() == 1) {
        const uint64_t d = b.limbs_[0];
        uint64_t rest = 0;
        q.limbs_.resize(a.limbs_.size());
        for (size_t k = a.limbs_.size(); k-- > 0;) {
            const uint64_t cur = (rest << 32) | a.limbs_[k];
            q.limbs_[k] = uint32_t(cur / d);
            rest = cur % d;
        }
        r = BigNum(rest);
    } else {
        divideLong(a.limbs_, b.limbs_, &q.limbs_, &r.limbs_);
    }
    q.trim();
    r.trim();
    if (quotient)
        *quotient = std::move(q);
    if (remainder)
        *remainder = std::move(r);
    return true;
}

BigNum operator/(const BigNum& a, const BigNum& b) {
    BigNum q;
    if (!BigNum::divMod(a, b, &q, nullptr))
        throw std::domain_error("division by zero");
    return q;
}

BigNum operator%(const BigNum& a, const BigNum& b) {
    BigNum r;
    if (!BigNum::divMod(a, b, nullptr, &r))
        throw std::domain_error("division by zero");
    return r;
}

bool BigNum::modExp(const BigNum& base, const BigNum& exponent, const BigNum& modulus,
                    BigNum& result) {
    if (modulus.isZero())
        return false;
    BigNum b = base % modulus;
    BigNum r = BigNum(1) % modulus;
    // Left to right: square for every bit, multiply for every set bit.
    for (size_t bit = exponent.bitLength(); bit-- > 0;) {
        r = (r * r) % modulus;
        if (exponent.testBit(bit))
            r = (r * b) % modulus;
    }
    result = std::move(r);
    return true;
}
