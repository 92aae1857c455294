// Our exp, log and Phi against the standard library's over the ranges the
// procedure uses and beyond: within a few units in the last place (glibc's own are
// within one), and right at the special values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "forced_choice/portable_math.h"

namespace ponzo::forced_choice {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kUlp = std::numeric_limits<double>::epsilon();

double Relative(double ours, double reference) { return std::fabs(ours - reference) / std::fabs(reference); }

TEST(PortableMath, ExpIsWithinTwoUlpsWhereTheResultIsNormal) {
    double worst = 0, at = 0;
    for (double x = -708.3; x < 709.7; x += 0.0173) {
        const double r = Relative(Exp(x), std::exp(x));
        if (r > worst) worst = r, at = x;
    }
    for (double x = -1; x < 1; x += 1.37e-5) {
        const double r = Relative(Exp(x), std::exp(x));
        if (r > worst) worst = r, at = x;
    }
    EXPECT_LE(worst, 2 * kUlp) << "at x = " << at;
}

TEST(PortableMath, ExpAtTheEdges) {
    EXPECT_EQ(Exp(0), 1.0);
    EXPECT_EQ(Exp(710), kInf);
    EXPECT_EQ(Exp(-746), 0.0);
    EXPECT_TRUE(std::isnan(Exp(std::nan(""))));
    EXPECT_EQ(Exp(-kInf), 0.0);
    EXPECT_EQ(Exp(kInf), kInf);
    // Results past the normal range keep their magnitude (subnormal: fewer bits).
    for (const double x : {-709.5, -720.0, -740.0, 709.78}) EXPECT_LE(Relative(Exp(x), std::exp(x)), 1e-10) << x;
}

TEST(PortableMath, LogIsWithinTwoUlps) {
    double worst = 0, at = 0;
    for (double e = -1074; e < 1023; e += 0.731) {
        const double x = std::ldexp(1.0 + std::fmod(e * 0.618, 1.0), static_cast<int>(e));
        const double reference = std::log(x);
        if (reference == 0) continue;
        const double r = Relative(Log(x), reference);
        if (r > worst) worst = r, at = x;
    }
    // Near 1, where log x is small and relative error shows every lost bit.
    for (double x = 0.5; x < 2; x += 1.3e-5) {
        const double reference = std::log(x);
        if (reference == 0) continue;
        const double r = Relative(Log(x), reference);
        if (r > worst) worst = r, at = x;
    }
    EXPECT_LE(worst, 2 * kUlp) << "at x = " << at;
}

TEST(PortableMath, LogAtTheEdges) {
    EXPECT_EQ(Log(1), 0.0);
    EXPECT_EQ(Log(0), -kInf);
    EXPECT_EQ(Log(kInf), kInf);
    EXPECT_TRUE(std::isnan(Log(-1)));
    EXPECT_TRUE(std::isnan(Log(std::nan(""))));
    EXPECT_NEAR(Log(std::numeric_limits<double>::denorm_min()), std::log(std::numeric_limits<double>::denorm_min()),
                1e-12);
}

TEST(PortableMath, XLogXIsWithinItsBoundOfULogU) {
    double worst = 0, at = 0;
    for (double e = -1074; e <= 0; e += 0.0731) {
        const double u = std::exp2(e);
        const double d = std::fabs(XLogX(u) - u * std::log(u));
        if (d > worst) worst = d, at = u;
    }
    for (double u = 0.5; u <= 1; u += 1.1e-6) {
        const double d = std::fabs(XLogX(u) - u * std::log(u));
        if (d > worst) worst = d, at = u;
    }
    EXPECT_LE(worst, 2e-16) << "at u = " << at;
    EXPECT_EQ(XLogX(0), 0.0);
    EXPECT_EQ(XLogX(1), 0.0);
    EXPECT_EQ(XLogX(-0.0), 0.0);
}

double ReferencePhi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

TEST(PortableMath, NormalCdfMatchesErfc) {
    // Absolutely everywhere; relatively in the lower tail, where the likelihood of
    // a far "longer" lives, down to where Phi leaves the normal doubles.
    double worstAbsolute = 0, worstRelative = 0, atAbsolute = 0, atRelative = 0;
    for (double x = -40; x <= 40; x += 0.00097) {
        const double ours = NormalCdf(x), reference = ReferencePhi(x);
        const double a = std::fabs(ours - reference);
        if (a > worstAbsolute) worstAbsolute = a, atAbsolute = x;
        if (x < -37 || x > 0) continue;
        const double r = Relative(ours, reference);
        if (r > worstRelative) worstRelative = r, atRelative = x;
    }
    EXPECT_LE(worstAbsolute, 1e-15) << "at x = " << atAbsolute;
    EXPECT_LE(worstRelative, 1e-12) << "at x = " << atRelative;
}

TEST(PortableMath, NormalCdfAtTheEdges) {
    EXPECT_EQ(NormalCdf(0), 0.5);
    EXPECT_EQ(NormalCdf(41), 1.0);
    EXPECT_EQ(NormalCdf(-41), 0.0);
    EXPECT_EQ(NormalCdf(kInf), 1.0);
    EXPECT_EQ(NormalCdf(-kInf), 0.0);
    EXPECT_TRUE(std::isnan(NormalCdf(std::nan(""))));
    // Each side of the switch between the series and the continued fraction.
    for (const double x : {-2.1213203435596424, -2.1213203435596428, 2.1213203435596424, 2.1213203435596428})
        EXPECT_LE(Relative(NormalCdf(x), ReferencePhi(x)), 1e-13) << x;
}

}  // namespace
}  // namespace ponzo::forced_choice
