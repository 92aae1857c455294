#pragma once
// The psychometric function of a forced-choice track fitted by maximum likelihood:
// P("longer" | d) = lapse / 2 + (1 - lapse) Phi((d - mu) / sigma), the function the
// procedure itself assumes, with the lapse rate bounded to [0, kLapseMax] and sigma
// > 0; intervals from a seeded parametric bootstrap; the deviance against the
// saturated model. Every figure is IEEE arithmetic and the procedure's own Phi,
// exp and log, so Linux and Windows get the same bits for the same answers.
#include <cstdint>
#include <vector>

namespace ponzo::report {

// The answers at one shown d.
struct Level {
    int d = 0;
    long n = 0;       // answers
    long longer = 0;  // of them "longer"
};

struct Psychometric {
    double mu = 0;     // the point of subjective equality, pixels of d
    double sigma = 1;  // the spread, pixels
    double lapse = 0;  // answers at random, half of them "longer"
};

inline constexpr double kLapseMax = 0.1;
// Phi^-1(0.75): the 75 % just noticeable difference is sigma times this.
inline constexpr double kJndFactor = 0.674489750196081743;

// The model's P("longer") at d.
double LongerProbability(const Psychometric& f, double d);
// The log-likelihood of the answers (the binomial coefficients left out).
double LogLikelihood(const std::vector<Level>& levels, const Psychometric& f);
// Twice the log-likelihood ratio of the saturated model (one probability per level)
// to f: large when f does not describe the answers.
double Deviance(const std::vector<Level>& levels, const Psychometric& f);

enum class Lapse { Free, Zero };

struct Fit {
    Psychometric f;
    double logLikelihood = 0;
    // The answers split perfectly (or nearly) at some d, so the likelihood rises
    // without end as sigma shrinks; the fit stops at its floor and says so.
    bool sigmaAtFloor = false;
    // The answers hardly change over the shown d: sigma stops at its ceiling.
    bool sigmaAtCeiling = false;
    // The answers change too little over the shown d to place mu within twice the
    // range beyond its ends; mu stops at that bound.
    bool muAtBound = false;
};

// The maximum-likelihood fit. The levels (sorted by d or not) hold both answers;
// with Lapse::Zero it is a probit regression of the answers on d. sigma is kept to
// [kSigmaFloor, 10 (range + 1)] and mu to the range widened by twice its width on
// either side, so that answers that split perfectly still give a finite fit.
inline constexpr double kSigmaFloor = 0.5;
Fit FitPsychometric(const std::vector<Level>& levels, Lapse lapse = Lapse::Free);

// 95 % percentile intervals of mu and sigma from `resamples` data sets drawn from
// `fitted` at the same d with the same numbers of answers, each fitted as the
// answers were. The draws come from SplitMix64 with the seed, so the intervals are
// the same on every run and system.
struct Range {
    double low = 0, high = 0;
};
struct BootstrapIntervals {
    Range mu, sigma;
};
BootstrapIntervals Bootstrap(const std::vector<Level>& levels, const Psychometric& fitted, int resamples,
                             std::uint64_t seed, Lapse lapse = Lapse::Free);

// Phi(x) as the fits work it out (x <= 0): the forced-choice procedure's NormalCdf
// carried from a table by a Taylor series; for the tests.
double FitNormalCdf(double x);

// P(X >= x) for X chi-square with df degrees of freedom (df >= 1).
double ChiSquareUpperTail(double x, int df);

// The p-quantile of sorted values, interpolated between neighbours (R's type 7).
double SortedQuantile(const std::vector<double>& sorted, double p);

}  // namespace ponzo::report
