#include "forced_choice/portable_math.h"

#include <bit>
#include <cstdint>
#include <limits>

// This file is compiled with -ffp-contract=off (src/forced_choice/CMakeLists.txt):
// a fused multiply-add rounds once where a multiply and an add round twice, so a
// compiler that fuses on one target and not on another would change the bits.
namespace ponzo::forced_choice {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ln 2 in two parts: the high part has its last 32 bits of mantissa zero, so
// k * kLn2High is exact for every exponent k a double can have.
constexpr double kLn2High = 6.93147180369123816490e-01;
constexpr double kLn2Low = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;
constexpr double kSqrtHalf = 0.70710678118654752440;
constexpr double kTwoOverSqrtPi = 1.12837916709551257390;
constexpr double kInvSqrtPi = 0.56418958354775628695;

// 2^k for a normal result, -1022 <= k <= 1023, built from its bits.
double PowerOfTwo(int k) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// Taylor coefficients 1/n! of e^r, worked out by the compiler in correctly rounded
// division, which every target shares.
struct ExpCoefficients {
    static constexpr int kDegree = 13;
    double c[kDegree + 1];
    constexpr ExpCoefficients() : c() {
        c[0] = 1.0;
        for (int n = 1; n <= kDegree; ++n) c[n] = c[n - 1] / n;
    }
};
constexpr ExpCoefficients kExp;

}  // namespace

double Exp(double x) {
    if (x != x) return x;
    if (x > 709.782712893383973096) return kInf;
    if (x < -745.133219101941108420) return 0.0;
    // x = k ln 2 + r with |r| <= ln 2 / 2, k rounded half away from zero.
    const double t = x * kInvLn2;
    const int k = static_cast<int>(t < 0 ? t - 0.5 : t + 0.5);
    const double r = (x - k * kLn2High) - k * kLn2Low;
    // |r| <= 0.347: the first term left out, r^14 / 14!, is below 5e-18.
    double p = kExp.c[ExpCoefficients::kDegree];
    for (int n = ExpCoefficients::kDegree - 1; n >= 0; --n) p = p * r + kExp.c[n];
    if (k >= -1022) return k > 1023 ? (p * 2.0) * PowerOfTwo(k - 1) : p * PowerOfTwo(k);
    // A subnormal result: scale in two steps, so that only the last one rounds.
    return (p * PowerOfTwo(k + 1000)) * PowerOfTwo(-1000);
}

double Log(double x) {
    if (x != x || x < 0) return kNaN;
    if (x == 0) return -kInf;
    if (x == kInf) return x;
    int e = 0;
    if (x < std::numeric_limits<double>::min()) {  // subnormal: make it normal first
        x *= 18014398509481984.0;                    // 2^54
        e = -54;
    }
    const auto bits = std::bit_cast<std::uint64_t>(x);
    e += static_cast<int>(bits >> 52) - 1023;
    // The mantissa m in [1, 2), then moved to [sqrt(1/2), sqrt(2)).
    double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFu) | 0x3FF0000000000000u);
    if (m > 1.41421356237309504880) {
        m *= 0.5;
        ++e;
    }
    // log m = 2 atanh s, s = (m - 1) / (m + 1), |s| <= 0.1716: the series
    // 2 (s + s^3/3 + s^5/5 + ...) to s^23 leaves out less than 1e-18.
    const double s = (m - 1.0) / (m + 1.0);
    const double z = s * s;
    double series = 1.0 / 23.0;
    for (int n = 21; n >= 1; n -= 2) series = series * z + 1.0 / n;
    const double logM = 2.0 * s * series;
    return e * kLn2High + (e * kLn2Low + logM);
}

namespace {

// log c and 1 / c for c = 1 + i / 128, the left ends of the mantissa's 128 slices.
struct LogTable {
    double c[128];
    double logC[128];
    double invC[128];
    LogTable() {
        for (int i = 0; i < 128; ++i) {
            c[i] = 1.0 + i / 128.0;
            logC[i] = Log(c[i]);
            invC[i] = 1.0 / c[i];
        }
    }
};

// Made before main, not on first use: XLogX runs a million times an answer, and a
// guarded local static would be checked on each.
const LogTable g_logTable;
const LogTable& Table() { return g_logTable; }

}  // namespace

double XLogX(double u) {
    if (!(u > 0)) return 0.0;
    int e = 0;
    if (u < std::numeric_limits<double>::min()) {
        u *= 18014398509481984.0;  // 2^54
        e = -54;
    }
    const LogTable& table = Table();
    const auto bits = std::bit_cast<std::uint64_t>(u);
    e += static_cast<int>(bits >> 52) - 1023;
    const auto slice = static_cast<int>((bits >> 45) & 127);
    const double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFu) | 0x3FF0000000000000u);
    // m = c (1 + r) with 0 <= r < 1/128; m - c is exact. log(1 + r) to r^8 leaves
    // out less than 2e-20.
    const double r = (m - table.c[slice]) * table.invC[slice];
    constexpr double kSeries[8] = {1.0, -1.0 / 2, 1.0 / 3, -1.0 / 4, 1.0 / 5, -1.0 / 6, 1.0 / 7, -1.0 / 8};
    double p = kSeries[7];
    for (int n = 6; n >= 0; --n) p = kSeries[n] + r * p;
    const double logU = e * kLn2High + (table.logC[slice] + (e * kLn2Low + r * p));
    return u * logU;
}

double NormalCdf(double x) {
    if (x != x) return x;
    if (x > 40) return 1.0;
    if (x < -40) return 0.0;
    const double a = x < 0 ? -x : x;
    const double z = a * kSqrtHalf;     // Phi(x) = (1 + erf(x / sqrt 2)) / 2
    const double gauss = Exp(-0.5 * (a * a));  // e^(-z^2), from x^2 / 2 to round once less
    double tail;  // erfc(z) = 1 - erf(z)
    if (z < 1.5) {
        // erf z = 2/sqrt(pi) e^(-z^2) sum 2^n z^(2n+1) / (1 3 5 ... (2n+1)): every
        // term positive, so nothing cancels within the sum; 1 - erf loses at most
        // a few bits where erfc(1.5) = 0.034.
        const double twoZ2 = a * a;  // 2 z^2
        double term = z, sum = z;
        for (int n = 1; n <= 60; ++n) {
            term = term * twoZ2 / (2 * n + 1);
            sum += term;
            if (term < sum * 1e-17) break;
        }
        tail = 1.0 - kTwoOverSqrtPi * gauss * sum;
    } else {
        // erfc z = e^(-z^2) / sqrt(pi) / (z + (1/2) / (z + 1 / (z + (3/2) / (z + ...)))),
        // worked upwards from a fixed depth: the depths agree with a fraction of 400
        // levels to the last bit or so, and the fraction needs fewer the larger z is.
        const int depth = z < 2 ? 100 : z < 3 ? 80 : z < 6 ? 30 : 16;
        double f = z;
        for (int k = depth; k >= 1; --k) f = z + (0.5 * k) / f;
        tail = kInvSqrtPi * gauss / f;
    }
    return x < 0 ? 0.5 * tail : 1.0 - 0.5 * tail;
}

}  // namespace ponzo::forced_choice
