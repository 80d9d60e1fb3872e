// Unsigned multiple-precision integers: just enough arithmetic for wrapping a
// symmetric key with a public key (octet-string conversion, modular
// exponentiation up to 2048-bit moduli, bit length) and for checking that
// wrapping in tests. Portable C++ with 32-bit limbs, so the 32-bit Windows
// build computes exactly what the native one does.
#pragma once
#include <compare>
#include <cstddef>
#include <cstdint>
#include <vector>

class BigNum {
  public:
    BigNum() = default;
    explicit BigNum(uint64_t value);

    // The number whose big-endian octet string is bytes[0..length).
    static BigNum fromBytes(const uint8_t* bytes, size_t length);
    // Big-endian in the fewest bytes that hold the value (none for zero).
    std::vector<uint8_t> toBytes() const;
    // Big-endian, right-aligned in exactly length bytes with zero bytes in
    // front; false (out untouched) when the value needs more bytes.
    bool toBytes(uint8_t* out, size_t length) const;

    size_t bitLength() const;
    bool isZero() const { return limbs_.empty(); }
    bool isOdd() const { return !limbs_.empty() && (limbs_[0] & 1u); }
    bool testBit(size_t bit) const;
    // The value modulo 2^32.
    uint32_t low32() const { return limbs_.empty() ? 0 : limbs_[0]; }

    friend bool operator==(const BigNum& a, const BigNum& b) { return a.limbs_ == b.limbs_; }
    friend std::strong_ordering operator<=>(const BigNum& a, const BigNum& b);

    friend BigNum operator+(const BigNum& a, const BigNum& b);
    // Requires a >= b (throws std::domain_error otherwise).
    friend BigNum operator-(const BigNum& a, const BigNum& b);
    friend BigNum operator*(const BigNum& a, const BigNum& b);
    // Both throw std::domain_error for a zero divisor.
    friend BigNum operator/(const BigNum& a, const BigNum& b);
    friend BigNum operator%(const BigNum& a, const BigNum& b);
    friend BigNum operator<<(const BigNum& a, size_t bits);
    friend BigNum operator>>(const BigNum& a, size_t bits);

    // quotient and remainder of a / b (either may be null); false for b == 0.
    static bool divMod(const BigNum& a, const BigNum& b, BigNum* quotient, BigNum* remainder);
    // result = base^exponent mod modulus; false for a zero modulus.
    static bool modExp(const BigNum& base, const BigNum& exponent, const BigNum& modulus,
                       BigNum& result);

  private:
    void trim();
    std::vector<uint32_t> limbs_; // least significant first, no leading zero limbs
};
