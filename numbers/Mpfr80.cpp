// SPDX-License-Identifier: GPL-3.0-or-later
#include "numbers/Mpfr80.h"

#include <bit>
#include <cfloat>
#include <climits>
#include <cstring>
#include <utility>

#include <mpfr.h>

namespace farrowick::mpfr80 {
namespace {

static_assert(sizeof(mp_limb_t) == 8, "one 64-bit limb holds the significand");

// The x87 format in MPFR's terms (value = 0.m * 2^e, 1/2 <= 0.m < 1): the
// largest finite value lies below 2^16384, the smallest normal is 2^-16382
// and the smallest subnormal 2^-16445.
constexpr mpfr_prec_t kPrecision = 64;
constexpr mpfr_exp_t kMaxExponent = 16384;
constexpr mpfr_exp_t kMinNormalExponent = -16381;
constexpr mpfr_exp_t kMinExponent = -16444;

// The x87's default NaN (the "real indefinite"): negative, quiet, no payload.
constexpr std::uint64_t kIndefinite = 0xC000000000000000u;
constexpr std::uint64_t kQuietBit = 0x4000000000000000u;

// MPFR keeps its exponent range per thread; each thread sets it once.
void UseExtendedRange() noexcept
{
    static thread_local const bool set = [] {
        mpfr_set_emin(kMinExponent);
        mpfr_set_emax(kMaxExponent);
        return true;
    }();
    (void)set;
}

// A Real seen as an MPFR number of 64 bits, its significand in one limb on
// the stack: no allocation per operation.
class Number {
public:
    Number() { mpfr_custom_init_set(value_, MPFR_ZERO_KIND, 0, kPrecision, &limb_); }

    explicit Number(Real x)
    {
        const bool negative = x.SignBit();
        const int biased = x.SignExponent() & 0x7FFF;
        const std::uint64_t s = x.Significand();
        int kind = MPFR_REGULAR_KIND;
        mpfr_exp_t exponent = 0;
        if (biased == 0x7FFF) {
            kind = (s << 1) == 0 ? MPFR_INF_KIND : MPFR_NAN_KIND;
        } else if (biased == 0) {
            if (s == 0) {
                kind = MPFR_ZERO_KIND;
            } else {
                const int shift = std::countl_zero(s);
                limb_ = s << shift;
                exponent = kMinNormalExponent - shift;
            }
        } else if ((s >> 63) == 0) {
            kind = MPFR_NAN_KIND;  // an unnormal: the x87 refuses it as an operand
        } else {
            limb_ = s;
            exponent = biased - 16382;
        }
        mpfr_custom_init_set(value_, negative ? -kind : kind, exponent, kPrecision, &limb_);
    }

    mpfr_ptr get() { return value_; }

    // The value, already rounded to 64 bits and the exponent range, subnormalized.
    Real ToReal() const
    {
        const int kind = mpfr_custom_get_kind(value_);
        const std::uint16_t sign = kind < 0 ? 0x8000 : 0;
        switch (kind < 0 ? -kind : kind) {
        case MPFR_NAN_KIND: return Real::FromBits(kIndefinite, 0xFFFF);
        case MPFR_INF_KIND: return Real::FromBits(0x8000000000000000u, sign | 0x7FFF);
        case MPFR_ZERO_KIND: return Real::FromBits(0, sign);
        default: break;
        }
        const mpfr_exp_t exponent = mpfr_custom_get_exp(value_);
        const auto limb = *static_cast<const mp_limb_t*>(mpfr_custom_get_significand(value_));
        if (exponent >= kMinNormalExponent)
            return Real::FromBits(limb, static_cast<std::uint16_t>(sign | (exponent + 16382)));
        return Real::FromBits(limb >> (kMinNormalExponent - exponent), sign);
    }

private:
    mpfr_t value_;
    mp_limb_t limb_ = 0;
};

Real Rounded(Number& result, int ternary)
{
    mpfr_subnormalize(result.get(), ternary, MPFR_RNDN);
    return result.ToReal();
}

// An operand NaN comes out quiet, the larger significand of two winning, as
// on the x87; a signalling one is an invalid operation.
bool PropagateNaN(Real a, Real b, Real& result)
{
    const bool nanA = a.IsNaN();
    const bool nanB = b.IsNaN();
    if (!nanA && !nanB)
        return false;
    if ((nanA && !(a.Significand() & kQuietBit)) || (nanB && !(b.Significand() & kQuietBit)))
        mpfr_set_nanflag();
    const Real& pick = !nanB || (nanA && (a.Significand() << 1) >= (b.Significand() << 1)) ? a : b;
    result = Real::FromBits(pick.Significand() | kQuietBit, pick.SignExponent());
    return true;
}

using BinaryOperation = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
using UnaryOperation = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

Real Binary(Real a, Real b, BinaryOperation operation)
{
    Real propagated;
    if (PropagateNaN(a, b, propagated))
        return propagated;
    UseExtendedRange();
    Number x(a), y(b), r;
    return Rounded(r, operation(r.get(), x.get(), y.get(), MPFR_RNDN));
}

Real Unary(Real a, UnaryOperation operation)
{
    Real propagated;
    if (PropagateNaN(a, a, propagated))
        return propagated;
    UseExtendedRange();
    Number x(a), r;
    return Rounded(r, operation(r.get(), x.get(), MPFR_RNDN));
}

// ln 2 as FLDLN2 loads it: rounded to 64 bits, to nearest.
constexpr std::uint64_t kLn2Significand = 0xB17217F7D1CF79ACu;

// log2 x * ln2_64 at ever wider precision until it rounds to 64 bits the same
// whichever way the working error goes (Ziv's strategy).
int ScaledLog2(mpfr_ptr result, mpfr_srcptr x, mpfr_rnd_t)
{
    mp_limb_t ln2Limb = kLn2Significand;
    mpfr_t ln2;
    mpfr_custom_init_set(ln2, MPFR_REGULAR_KIND, 0, kPrecision, &ln2Limb);
    mpfr_t t;
    mpfr_init2(t, 2 * kPrecision);
    int ternary = 0;
    for (mpfr_prec_t precision = 2 * kPrecision;; precision *= 2) {
        mpfr_set_prec(t, precision);
        const bool exactLog = mpfr_log2(t, x, MPFR_RNDN) == 0;
        if (!mpfr_regular_p(t)) {
            ternary = mpfr_set(result, t, MPFR_RNDN);
            break;
        }
        const bool exactProduct = mpfr_mul(t, t, ln2, MPFR_RNDN) == 0;
            // (An exact log2 is an integer, so its product with ln2_64 is exact too.)
        if ((exactLog && exactProduct) || mpfr_can_round(t, precision - 2, MPFR_RNDN, MPFR_RNDZ, kPrecision + 1)) {
            ternary = mpfr_set(result, t, MPFR_RNDN);
            break;
        }
    }
    mpfr_clear(t);
    return ternary;
}

}  // namespace

Real Real::FromInteger(bool negative, std::uint64_t magnitude) noexcept
{
    if (magnitude == 0)
        return FromBits(0, negative ? 0x8000 : 0);
    const int shift = std::countl_zero(magnitude);
    const auto exponent = static_cast<std::uint16_t>(16383 + 63 - shift);
    return FromBits(magnitude << shift, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | exponent));
}

#if LDBL_MANT_DIG == 64
Real Real::FromLongDouble(long double value) noexcept
{
    Real r;
    std::memcpy(&r.significand_, &value, 8);
    std::memcpy(&r.signExponent_, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
    return r;
}

Real::operator long double() const noexcept
{
    long double value = 0;
    std::memcpy(&value, &significand_, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&value) + 8, &signExponent_, 2);
    return value;
}
#else
Real Real::FromLongDouble(long double value) noexcept
{
    if (value != value)
        return FromBits(kIndefinite, 0xFFFF);
    UseExtendedRange();
    Number r;
    return Rounded(r, mpfr_set_ld(r.get(), value, MPFR_RNDN));
}

Real::operator long double() const noexcept
{
    if (IsNaN())
        return SignBit() ? -__builtin_nanl("") : __builtin_nanl("");
    Number x(*this);
    return mpfr_get_ld(x.get(), MPFR_RNDN);
}
#endif

int Real::Compare(Real a, Real b) noexcept
{
    if (a.IsNaN() || b.IsNaN())
        return 2;
    const bool zeroA = (a.signExponent_ & 0x7FFF) == 0 && a.significand_ == 0;
    const bool zeroB = (b.signExponent_ & 0x7FFF) == 0 && b.significand_ == 0;
    if (zeroA && zeroB)
        return 0;
    if (a.SignBit() != b.SignBit())
        return a.SignBit() ? -1 : 1;
    // Same sign: the magnitudes order as (exponent, significand) does.
    const auto magnitude = [](Real x) {
        return std::pair<int, std::uint64_t>(x.signExponent_ & 0x7FFF, x.significand_);
    };
    const auto ma = magnitude(a);
    const auto mb = magnitude(b);
    if (ma == mb)
        return 0;
    const bool less = ma < mb;
    return (less != a.SignBit()) ? -1 : 1;
}

Real operator+(Real a, Real b) noexcept { return Binary(a, b, mpfr_add); }
Real operator-(Real a, Real b) noexcept { return Binary(a, b, mpfr_sub); }
Real operator*(Real a, Real b) noexcept { return Binary(a, b, mpfr_mul); }
Real operator/(Real a, Real b) noexcept { return Binary(a, b, mpfr_div); }

Real Ln(Real x) noexcept { return Unary(x, ScaledLog2); }
Real Sqrt(Real x) noexcept { return Unary(x, mpfr_sqrt); }
Real ArcTan(Real x) noexcept { return Unary(x, mpfr_atan); }

long long ToInt64(Real integral) noexcept
{
    UseExtendedRange();
    Number x(integral);
    return static_cast<long long>(mpfr_get_sj(x.get(), MPFR_RNDN));
}

unsigned StatusFlags() noexcept
{
    unsigned flags = 0;
    if (mpfr_nanflag_p())
        flags |= kInvalid;
    if (mpfr_divby0_p())
        flags |= kZeroDivide;
    if (mpfr_overflow_p())
        flags |= kOverflow;
    return flags;
}

void ClearFlags() noexcept
{
    mpfr_clear_flags();
}

}  // namespace farrowick::mpfr80
