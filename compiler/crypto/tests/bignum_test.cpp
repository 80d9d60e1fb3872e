#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "BigNum.h"
#include "TestRsa.h"

namespace {

BigNum fromLimbs(std::vector<uint32_t> limbs) { // most significant first
    std::vector<uint8_t> bytes;
    for (uint32_t w : limbs) {
        for (int s = 24; s >= 0; s -= 8)
            bytes.push_back(uint8_t(w >> s));
    }
    return BigNum::fromBytes(bytes.data(), bytes.size());
}

std::string hexOf(const BigNum& v) {
    const auto b = v.toBytes();
    return toHex(b.data(), b.size());
}

} // namespace

TEST(BigNum, OctetStringsAndBitLength) {
    const uint8_t bytes[] = {0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05};
    const BigNum v = BigNum::fromBytes(bytes, sizeof bytes);
    EXPECT_EQ(v, BigNum(0x0102030405ull));
    EXPECT_EQ(hexOf(v), "0102030405"); // fewest bytes: leading zeros gone
    EXPECT_EQ(v.bitLength(), 33u);

    uint8_t wide[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    ASSERT_TRUE(v.toBytes(wide, sizeof wide));
    EXPECT_EQ(toHex(wide, sizeof wide), "0000000102030405");
    uint8_t narrow[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_FALSE(v.toBytes(narrow, sizeof narrow));
    EXPECT_EQ(toHex(narrow, sizeof narrow), "EEEEEEEE");

    EXPECT_TRUE(BigNum::fromBytes(bytes, 2).isZero());
    EXPECT_TRUE(BigNum().toBytes().empty());
    const struct {
        uint64_t value;
        size_t bits;
    } cases[] = {{0, 0},           {1, 1},     {0x80, 8}, {0x100, 9}, {0xFFFFFFFFull, 32},
                 {1ull << 32, 33}, {~0ull, 64}};
    for (const auto& c : cases)
        EXPECT_EQ(BigNum(c.value).bitLength(), c.bits) << c.value;
}

// Division is checked against numbers built from known parts: a = q * b + r.
TEST(BigNum, DivisionRecoversQuotientAndRemainder) {
    // The quotient digit estimate is one too large here: the step that adds the
    // divisor back must run.
    {
        BigNum q, r;
        ASSERT_TRUE(BigNum::divMod(fromLimbs({0x7fffffff, 0x80000000, 0, 0}),
                                   fromLimbs({0x80000000, 0, 1}), &q, &r));
        EXPECT_EQ(q, BigNum(0xfffffffe));
        EXPECT_EQ(r, fromLimbs({0x7fffffff, 0xffffffff, 2}));
    }
    const std::vector<std::vector<uint32_t>> divisors = {
        {7},
        {0xffffffff},
        {1, 0},
        {0x80000000, 0},
        {0xffffffff, 0xffffffff},
        {0x00000001, 0xffffffff, 0xffffffff},
        {0x12345678, 0x9abcdef0, 0x0fedcba9, 0x87654321},
        {0x0000ffff, 0xffff0000, 0x00000001}};
    const std::vector<std::vector<uint32_t>> quotients = {
        {0},
        {1},
        {0xffffffff},
        {0xffffffff, 0xffffffff, 0xffffffff},
        {0x80000000, 0, 0, 1},
        {0x00000003, 0x11111111, 0xdeadbeef, 0xcafebabe, 0x01234567}};
    for (const auto& dv : divisors) {
        const BigNum b = fromLimbs(dv);
        const BigNum rests[] = {BigNum(), BigNum(1), b - BigNum(1), b >> 1};
        for (const auto& qv : quotients) {
            const BigNum q = fromLimbs(qv);
            for (const BigNum& r : rests) {
                const BigNum a = q * b + r;
                BigNum gotQ, gotR;
                ASSERT_TRUE(BigNum::divMod(a, b, &gotQ, &gotR));
                EXPECT_EQ(gotQ, q) << hexOf(a) << " / " << hexOf(b);
                EXPECT_EQ(gotR, r) << hexOf(a) << " % " << hexOf(b);
            }
        }
    }
}

TEST(BigNum, ShiftsAndSubtraction) {
    const BigNum v = fromLimbs({0x80000001, 0x00000003});
    EXPECT_EQ(v << 33, fromLimbs({1, 0x00000002, 0x00000006, 0}));
    EXPECT_EQ((v << 100) >> 100, v);
    EXPECT_EQ(v >> 64, BigNum());
    EXPECT_EQ(fromLimbs({1, 0, 0}) - BigNum(1), fromLimbs({0xffffffff, 0xffffffff}));
    EXPECT_THROW(BigNum(1) - BigNum(2), std::domain_error);
    EXPECT_THROW(BigNum(1) / BigNum(), std::domain_error);
    EXPECT_FALSE(BigNum::divMod(BigNum(1), BigNum(), nullptr, nullptr));
}

TEST(BigNum, ModularExponentiation) {
    BigNum r;
    ASSERT_TRUE(BigNum::modExp(BigNum(4), BigNum(13), BigNum(497), r));
    EXPECT_EQ(r, BigNum(445));
    ASSERT_TRUE(BigNum::modExp(BigNum(12345), BigNum(), BigNum(497), r));
    EXPECT_EQ(r, BigNum(1));
    ASSERT_TRUE(BigNum::modExp(BigNum(12345), BigNum(3), BigNum(1), r));
    EXPECT_EQ(r, BigNum());
    EXPECT_FALSE(BigNum::modExp(BigNum(2), BigNum(3), BigNum(), r));

    // Fermat: a^(p-1) = 1 mod p for the prime 2^127 - 1, and a^p = a.
    const BigNum p = (BigNum(1) << 127) - BigNum(1);
    const BigNum a = fromLimbs({0x0123abcd, 0x98765432, 0x55555555});
    ASSERT_TRUE(BigNum::modExp(a, p - BigNum(1), p, r));
    EXPECT_EQ(r, BigNum(1));
    ASSERT_TRUE(BigNum::modExp(a, p, p, r));
    EXPECT_EQ(r, a);
    // A base above the modulus is reduced first.
    ASSERT_TRUE(BigNum::modExp(p + a, p, p, r));
    EXPECT_EQ(r, a);
}
