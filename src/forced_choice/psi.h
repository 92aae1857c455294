#pragma once
// The psi-marginal method (Kontsevich and Tyler 1999; Prins 2013) for one track:
// a posterior over a grid of psychometric functions
//
//     P("longer" | d) = lambda / 2 + (1 - lambda) Phi((d - mu) / sigma),
//
// d = comparison - test length in whole pixels, mu the point of subjective
// equality, sigma the spread, lambda the lapse rate. Each next d is the one whose
// answer leaves the least expected entropy of (mu, sigma), lambda summed out: the
// lapse rate is a nuisance, and trials spent on it would be lost to mu and sigma.
//
// Everything here is our own arithmetic in a fixed order (portable_math.h), so a
// posterior and every choice are the same bits on every target.
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace ponzo::forced_choice {

// The grids' sizes and ends, fixed so that a session file can name them.
inline constexpr int kMuPoints = 61;      // evenly from the range's lowest to its highest d
inline constexpr int kSigmaPoints = 21;   // log-spaced from kSigmaMin to half the range's width
inline constexpr int kLapsePoints = 11;   // evenly from 0 to kLapseMax
inline constexpr double kSigmaMin = 0.5;  // pixels; below it whole-pixel steps cannot tell sigma apart
inline constexpr double kSigmaMaxAtLeast = 1.0;  // pixels; for very narrow ranges
inline constexpr double kLapseMax = 0.1;

// Two candidates whose expected entropies differ by no more than this (in nats,
// against entropies of a few nats) count as tied: rounding alone may part them,
// and a tie goes to the lower d, whichever way the rounding fell.
inline constexpr double kTieTolerance = 1e-10;

// The grids of one range of d and the table Phi((d - mu) / sigma) over them,
// shared by every track of a session.
class Grids {
public:
    // minD < maxD (checked by the option that sets them).
    static std::shared_ptr<const Grids> Make(int minD, int maxD);

    int MinD() const { return minD_; }
    int MaxD() const { return maxD_; }
    int Candidates() const { return maxD_ - minD_ + 1; }
    const std::vector<double>& Mu() const { return mu_; }
    const std::vector<double>& Sigma() const { return sigma_; }
    const std::vector<double>& Lapse() const { return lapse_; }
    // Phi((d - mu) / sigma) for a candidate (d - MinD()) and a cell (mu * kSigmaPoints + sigma).
    const double* PhiRow(int candidate) const { return &phi_[static_cast<std::size_t>(candidate) * kCells]; }
    // The memory the grids and table hold, in bytes.
    std::size_t Bytes() const;

    static constexpr std::size_t kCells = std::size_t{kMuPoints} * kSigmaPoints;
    static constexpr std::size_t kPoints = kCells * kLapsePoints;

    Grids(int minD, int maxD);  // use Make

private:
    int minD_, maxD_;
    std::vector<double> mu_, sigma_, lapse_;
    std::vector<double> phi_;
};

// A summary of one parameter's marginal posterior.
struct Estimate {
    double mean = 0;
    double sd = 0;
};

class Track {
public:
    // A flat prior over the grids.
    explicit Track(std::shared_ptr<const Grids> grids);

    // The d that minimises the expected entropy of (mu, sigma) after its answer;
    // of tied candidates, the lowest.
    int NextD() const;
    // The expected entropy (nats) of (mu, sigma) after a trial at d, for each
    // candidate d from MinD() to MaxD() in turn.
    std::vector<double> ExpectedEntropies() const;

    // Takes the answer to a trial at d; raises std::out_of_range unless MinD() <= d
    // <= MaxD().
    void Update(int d, bool longer);

    Estimate Mu() const;
    Estimate Sigma() const;
    Estimate Lapse() const;
    // The central interval holding `mass` of mu's marginal posterior, with each
    // grid point's mass spread evenly over the half steps either side of it.
    std::pair<double, double> MuInterval(double mass) const;

    // The posterior over the grid, mu slowest, lapse fastest; sums to 1.
    const std::vector<double>& Posterior() const { return posterior_; }
    const Grids& GridsUsed() const { return *grids_; }

private:
    std::vector<double> MuMarginal() const;
    double ExpectedEntropy(int candidate, const std::vector<double>& a, const std::vector<double>& b) const;

    std::shared_ptr<const Grids> grids_;
    std::vector<double> posterior_;
};

}  // namespace ponzo::forced_choice
