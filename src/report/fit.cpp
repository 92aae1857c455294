#include "report/fit.h"

#include <algorithm>
#include <array>
#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>
#include <limits>

#include "core/split_mix64.h"
#include "forced_choice/portable_math.h"

namespace ponzo::report {
namespace {

using forced_choice::Exp;
using forced_choice::Log;
using forced_choice::NormalCdf;

constexpr double kInvSqrt2Pi = 0.398942280401432677940;

// The fit works on z = a + b d (b = 1 / sigma, a = -mu / sigma): with the lapse
// rate at 0 the log-likelihood is concave in (a, b), and Fisher scoring climbs it
// as a probit regression's IRLS does.
struct Point {
    double a = 0, b = 1, lapse = 0;
};

Psychometric ToFunction(const Point& p) { return {-p.a / p.b, 1 / p.b, p.lapse}; }
Point ToPoint(const Psychometric& f) { return {-f.mu / f.sigma, 1 / f.sigma, f.lapse}; }

struct Bounds {
    double muLow, muHigh, sigmaLow, sigmaHigh;
};

Bounds BoundsOf(const std::vector<Level>& levels) {
    int low = levels.front().d, high = low;
    for (const Level& l : levels) {
        low = std::min(low, l.d);
        high = std::max(high, l.d);
    }
    const double width = static_cast<double>(high - low) + 1;
    return {low - 2 * width, high + 2 * width, kSigmaFloor, 10 * width};
}

// The point moved into the bounds.
Point Clamp(const Point& p, const Bounds& bounds, double lapseLow, double lapseHigh) {
    Psychometric f = ToFunction(p);
    // A step past b = 0 would turn the function round: "longer" less often for longer
    // comparisons, which no observer means; it stops at the flattest slope.
    if (!(f.sigma > 0) || f.sigma > bounds.sigmaHigh) f.sigma = bounds.sigmaHigh;
    else if (f.sigma < bounds.sigmaLow) f.sigma = bounds.sigmaLow;
    if (!(f.mu >= bounds.muLow)) f.mu = bounds.muLow;
    if (f.mu > bounds.muHigh) f.mu = bounds.muHigh;
    f.lapse = std::clamp(f.lapse, lapseLow, lapseHigh);
    return ToPoint(f);
}

struct Terms {
    double p, q, phi, cdf;  // P("longer"), P("shorter"), the normal density and Phi at z
};

// Phi and the normal density for x <= 0, as the procedure's own NormalCdf gives them
// but some five times faster, which a bootstrap of a thousand fits per track needs:
// both are tabulated at every 1/64 from -40 to 0 by the procedure's own functions
// (so every system has the same table), and carried to x by their Taylor series
// about the nearest point, Phi's derivatives being phi(x0) times the Hermite
// polynomials He_n(x0) with alternating signs. With |h| <= 1/128 the n-th term is
// about (|x0| h)^n / n! of phi(x0): 11 terms leave less than 1e-17 of it down to
// x0 = -8, where nearly all of a fit's work is, and 18 terms down to -40.
class LowerTail {
public:
    static const LowerTail& Get() {
        static const LowerTail table;
        return table;
    }

    // Phi(x) and phi(x) for x <= 0.
    void At(double x, double& cdf, double& density) const {
        if (!(x >= -40)) {
            cdf = NormalCdf(x);
            density = x != x ? x : kInvSqrt2Pi * Exp(-(x * x) / 2);
            return;
        }
        const auto i = static_cast<long>(std::floor(-x * kPerUnit + 0.5));  // the nearest grid point, as -x0 * 64
        const double x0 = -static_cast<double>(i) / kPerUnit;
        const double h = x - x0;
        // He_n(x0) for n = 0 .. terms - 1, then both series by Horner's rule.
        const int terms = x0 >= -8 ? 11 : kTerms;
        std::array<double, kTerms> he;
        he[0] = 1;
        he[1] = x0;
        for (int n = 1; n + 1 < terms; ++n) he[n + 1] = x0 * he[n] - n * he[n - 1];
        double cdfSum = 0, densitySum = 0;
        for (int n = terms - 1; n >= 0; --n) {
            const double signed_ = (n % 2 ? -he[n] : he[n]);
            cdfSum = signed_ * kInverseFactorial[n + 1] + h * cdfSum;
            densitySum = signed_ * kInverseFactorial[n] + h * densitySum;
        }
        cdf = cdf_[i] + density_[i] * (h * cdfSum);
        density = density_[i] * densitySum;
    }

private:
    static constexpr int kPerUnit = 64, kTerms = 18;
    static constexpr std::array<double, kTerms + 1> kInverseFactorial = [] {
        std::array<double, kTerms + 1> f{};
        double factorial = 1;
        for (int n = 0; n <= kTerms; ++n) {
            if (n > 0) factorial *= n;  // exact up to 18!, below 2^53 * 2^11
            f[n] = 1 / factorial;
        }
        return f;
    }();

    LowerTail() {
        for (int i = 0; i <= 40 * kPerUnit; ++i) {
            const double x0 = -static_cast<double>(i) / kPerUnit;
            cdf_.push_back(NormalCdf(x0));
            density_.push_back(kInvSqrt2Pi * Exp(-(x0 * x0) / 2));
        }
    }
    std::vector<double> cdf_, density_;
};

Terms TermsAt(const Point& pt, int d) {
    const double z = pt.a + pt.b * d;
    const double c = pt.lapse / 2, k = 1 - pt.lapse;
    Terms t;
    // The smaller tail from Phi and the other as its complement: 1 - Phi(z) for a
    // large z would lose "shorter"'s small probabilities.
    double smaller = 0;
    LowerTail::Get().At(z <= 0 ? z : -z, smaller, t.phi);
    t.cdf = z <= 0 ? smaller : 1 - smaller;
    const double ccdf = z <= 0 ? 1 - smaller : smaller;
    t.p = c + k * t.cdf;
    t.q = c + k * ccdf;
    return t;
}

double LogLikelihoodAt(const std::vector<Level>& levels, const Point& pt) {
    double sum = 0;
    for (const Level& l : levels) {
        const Terms t = TermsAt(pt, l.d);
        if (l.longer > 0) sum += static_cast<double>(l.longer) * Log(t.p);
        if (l.n > l.longer) sum += static_cast<double>(l.n - l.longer) * Log(t.q);
    }
    return sum;
}

// Solves m x = v for the first `size` unknowns by Gaussian elimination with partial
// pivoting; false when m is singular.
bool Solve(std::array<std::array<double, 3>, 3> m, std::array<double, 3> v, int size, std::array<double, 3>& x) {
    for (int col = 0; col < size; ++col) {
        int pivot = col;
        for (int r = col + 1; r < size; ++r)
            if (std::abs(m[r][col]) > std::abs(m[pivot][col])) pivot = r;
        if (!(std::abs(m[pivot][col]) > 1e-300)) return false;
        std::swap(m[col], m[pivot]);
        std::swap(v[col], v[pivot]);
        for (int r = col + 1; r < size; ++r) {
            const double factor = m[r][col] / m[col][col];
            for (int c = col; c < size; ++c) m[r][c] -= factor * m[col][c];
            v[r] -= factor * v[col];
        }
    }
    for (int r = size - 1; r >= 0; --r) {
        double sum = v[r];
        for (int c = r + 1; c < size; ++c) sum -= m[r][c] * x[c];
        x[r] = sum / m[r][r];
    }
    return true;
}

// Fisher scoring from `start`, every step halved until the likelihood rises, the
// lapse rate kept to [lapseLow, lapseHigh] and held at a bound while the likelihood
// would have it beyond (held throughout when the two are one).
Fit Climb(const std::vector<Level>& levels, Point start, double lapseLow, double lapseHigh, const Bounds& bounds) {
    Point at = Clamp(start, bounds, lapseLow, lapseHigh);
    double ll = LogLikelihoodAt(levels, at);
    for (int iteration = 0; iteration < 200; ++iteration) {
        const Point p = at;
        std::array<double, 3> score{};
        std::array<std::array<double, 3>, 3> info{};
        for (const Level& l : levels) {
            const Terms t = TermsAt(p, l.d);
            const double pq = t.p * t.q;
            if (!(pq > 0)) continue;
            const double n = static_cast<double>(l.n);
            const double residual = (static_cast<double>(l.longer) - n * t.p) / pq;
            const double weight = n / pq;
            const double slope = (1 - p.lapse) * t.phi;
            const std::array<double, 3> g{slope, slope * l.d, 0.5 - t.cdf};
            for (int i = 0; i < 3; ++i) {
                score[i] += residual * g[i];
                for (int j = 0; j < 3; ++j) info[i][j] += weight * g[i] * g[j];
            }
        }
        const bool lapseHeld = lapseLow == lapseHigh || (p.lapse <= lapseLow && score[2] <= 0) ||
                               (p.lapse >= lapseHigh && score[2] >= 0);
        const int size = lapseHeld ? 2 : 3;
        std::array<double, 3> step{};
        if (!Solve(info, score, size, step)) break;
        bool rose = false;
        double t = 1;
        for (int halving = 0; halving < 40; ++halving, t /= 2) {
            Point next{p.a + t * step[0], p.b + t * step[1], p.lapse + (size == 3 ? t * step[2] : 0.0)};
            const Point candidate = Clamp(next, bounds, lapseLow, lapseHigh);
            const double candidateLl = LogLikelihoodAt(levels, candidate);
            if (candidateLl > ll) {
                rose = candidateLl - ll > 1e-11 * (1 + std::abs(ll));
                at = candidate;
                ll = candidateLl;
                break;
            }
        }
        if (!rose) break;
    }
    Fit fit;
    fit.f = ToFunction(at);
    fit.logLikelihood = ll;
    // At a bound to within the round trip through (a, b).
    const double near = 1e-9;
    fit.sigmaAtFloor = fit.f.sigma <= bounds.sigmaLow * (1 + near);
    fit.sigmaAtCeiling = fit.f.sigma >= bounds.sigmaHigh * (1 - near);
    const double slack = near * (bounds.muHigh - bounds.muLow);
    fit.muAtBound = fit.f.mu <= bounds.muLow + slack || fit.f.mu >= bounds.muHigh - slack;
    return fit;
}

}  // namespace

double FitNormalCdf(double x) {
    double cdf = 0, density = 0;
    LowerTail::Get().At(x, cdf, density);
    return cdf;
}

double LongerProbability(const Psychometric& f, double d) {
    return f.lapse / 2 + (1 - f.lapse) * NormalCdf((d - f.mu) / f.sigma);
}

double LogLikelihood(const std::vector<Level>& levels, const Psychometric& f) {
    return LogLikelihoodAt(levels, ToPoint(f));
}

double Deviance(const std::vector<Level>& levels, const Psychometric& f) {
    const Point pt = ToPoint(f);
    double sum = 0;
    for (const Level& l : levels) {
        const Terms t = TermsAt(pt, l.d);
        const double n = static_cast<double>(l.n), y = static_cast<double>(l.longer);
        if (l.longer > 0) sum += y * Log(y / (n * t.p));
        if (l.n > l.longer) sum += (n - y) * Log((n - y) / (n * t.q));
    }
    return 2 * sum;
}

Fit FitPsychometric(const std::vector<Level>& levels, Lapse lapse) {
    const Bounds bounds = BoundsOf(levels);
    // The probit fit from a flat start: z = 0 everywhere but for a gentle slope.
    double sum = 0, weight = 0;
    for (const Level& l : levels) {
        sum += static_cast<double>(l.n) * l.d;
        weight += static_cast<double>(l.n);
    }
    const double centre = weight > 0 ? sum / weight : 0;
    const double spread = (bounds.muHigh - bounds.muLow) / 10;
    const Point flat{-centre / spread, 1 / spread, 0};
    const Fit probit = Climb(levels, flat, 0, 0, bounds);
    if (lapse == Lapse::Zero) return probit;
    // With the lapse rate free the likelihood may have more than one peak: a gentle
    // slope without lapses, a steep one with lapses taking the odd answer. So each
    // lapse rate of a grid is fitted first (each from its neighbour's fit), and the
    // best of them, and the probit fit (the likelihood is never below the probit's),
    // climb with the lapse rate free.
    Fit best = Climb(levels, ToPoint(probit.f), 0, kLapseMax, bounds);
    Point from = ToPoint(probit.f);
    Fit bestHeld;
    bestHeld.logLikelihood = -std::numeric_limits<double>::infinity();
    constexpr int kGrid = 5;
    for (int i = 1; i <= kGrid; ++i) {
        const double held = kLapseMax * i / kGrid;
        from.lapse = held;
        const Fit fit = Climb(levels, from, held, held, bounds);
        from = ToPoint(fit.f);
        if (fit.logLikelihood > bestHeld.logLikelihood) bestHeld = fit;
    }
    const Fit fromGrid = Climb(levels, ToPoint(bestHeld.f), 0, kLapseMax, bounds);
    return fromGrid.logLikelihood > best.logLikelihood ? fromGrid : best;
}

BootstrapIntervals Bootstrap(const std::vector<Level>& levels, const Psychometric& fitted, int resamples,
                             std::uint64_t seed, Lapse lapse) {
    SplitMix64 random(seed);
    std::vector<double> mus, sigmas;
    mus.reserve(static_cast<std::size_t>(resamples));
    sigmas.reserve(static_cast<std::size_t>(resamples));
    std::vector<double> p;
    for (const Level& l : levels) p.push_back(LongerProbability(fitted, l.d));
    std::vector<Level> drawn = levels;
    const Bounds bounds = BoundsOf(levels);
    const Point start = ToPoint(fitted);
    for (int r = 0; r < resamples; ++r) {
        for (std::size_t i = 0; i < levels.size(); ++i) {
            long longer = 0;
            for (long k = 0; k < levels[i].n; ++k) {
                // A uniform double of 53 bits in [0, 1).
                const double u = static_cast<double>(random.Next() >> 11) * 0x1.0p-53;
                if (u < p[i]) ++longer;
            }
            drawn[i].longer = longer;
        }
        // Each resample climbs from the track's own fit, near which its peak lies: a
        // fraction of the work of the many starts that the track's fit makes.
        const Fit fit = Climb(drawn, start, 0, lapse == Lapse::Zero ? 0 : kLapseMax, bounds);
        mus.push_back(fit.f.mu);
        sigmas.push_back(fit.f.sigma);
    }
    std::sort(mus.begin(), mus.end());
    std::sort(sigmas.begin(), sigmas.end());
    return {{SortedQuantile(mus, 0.025), SortedQuantile(mus, 0.975)},
            {SortedQuantile(sigmas, 0.025), SortedQuantile(sigmas, 0.975)}};
}

double SortedQuantile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return std::numeric_limits<double>::quiet_NaN();
    const double h = (static_cast<double>(sorted.size()) - 1) * p;
    const auto below = static_cast<std::size_t>(std::floor(h));
    if (below + 1 >= sorted.size()) return sorted.back();
    return sorted[below] + (h - static_cast<double>(below)) * (sorted[below + 1] - sorted[below]);
}

double ChiSquareUpperTail(double x, int df) {
    // Boost's incomplete gamma calls the C library's exp and log, whose last bits
    // differ between systems; the p-value is printed to four decimals, far above them.
    const boost::math::chi_squared distribution(static_cast<double>(df));
    return boost::math::cdf(boost::math::complement(distribution, std::max(x, 0.0)));
}

}  // namespace ponzo::report
