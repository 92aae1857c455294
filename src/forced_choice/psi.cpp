#include "forced_choice/psi.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "forced_choice/portable_math.h"

// Compiled with -ffp-contract=off, like portable_math.cpp: the sums and products
// below must round the same way on every target. Every sum runs in storage order.
namespace ponzo::forced_choice {
namespace {

// A parameter's marginal posterior, summarised from the mass at each of its points.
Estimate Summary(const std::vector<double>& points, const std::vector<double>& mass) {
    Estimate e;
    for (std::size_t i = 0; i < points.size(); ++i) e.mean += mass[i] * points[i];
    double variance = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double off = points[i] - e.mean;
        variance += mass[i] * (off * off);
    }
    e.sd = std::sqrt(variance);  // correctly rounded on every target, and no choice depends on it
    return e;
}

}  // namespace

Grids::Grids(int minD, int maxD) : minD_(minD), maxD_(maxD) {
    const double width = static_cast<double>(maxD) - minD;
    mu_.resize(kMuPoints);
    for (int i = 0; i < kMuPoints; ++i) mu_[i] = minD + width * i / (kMuPoints - 1);

    const double sigmaMax = width / 2 > kSigmaMaxAtLeast ? width / 2 : kSigmaMaxAtLeast;
    const double logMin = Log(kSigmaMin), logStep = (Log(sigmaMax) - logMin) / (kSigmaPoints - 1);
    sigma_.resize(kSigmaPoints);
    for (int j = 0; j < kSigmaPoints; ++j) sigma_[j] = Exp(logMin + logStep * j);
    sigma_.front() = kSigmaMin;  // the ends exactly as stated, not as exp(log(x)) rounds
    sigma_.back() = sigmaMax;

    lapse_.resize(kLapsePoints);
    for (int k = 0; k < kLapsePoints; ++k) lapse_[k] = kLapseMax * k / (kLapsePoints - 1);

    phi_.resize(static_cast<std::size_t>(Candidates()) * kCells);
    double* out = phi_.data();
    for (int d = minD; d <= maxD; ++d)
        for (int i = 0; i < kMuPoints; ++i)
            for (int j = 0; j < kSigmaPoints; ++j) *out++ = NormalCdf((d - mu_[i]) / sigma_[j]);
}

std::shared_ptr<const Grids> Grids::Make(int minD, int maxD) { return std::make_shared<const Grids>(minD, maxD); }

std::size_t Grids::Bytes() const {
    return sizeof(*this) + (mu_.capacity() + sigma_.capacity() + lapse_.capacity() + phi_.capacity()) * sizeof(double);
}

Track::Track(std::shared_ptr<const Grids> grids)
    : grids_(std::move(grids)), posterior_(Grids::kPoints, 1.0 / static_cast<double>(Grids::kPoints)) {}

double Track::ExpectedEntropy(int candidate, const std::vector<double>& a, const std::vector<double>& b) const {
    // For a cell (mu, sigma), u1 = sum over lambda of w P("longer") = a Phi + b and
    // u0 = a (1 - Phi) + b. With p_r the sum of u_r over the cells, the expected
    // entropy sum_r p_r H_r is sum_r p_r log p_r - sum over cells and r of u_r log u_r.
    const double* phi = grids_->PhiRow(candidate);
    double p1 = 0, p0 = 0, uLogU = 0;
    for (std::size_t c = 0; c < Grids::kCells; ++c) {
        const double u1 = a[c] * phi[c] + b[c];
        const double u0 = a[c] * (1.0 - phi[c]) + b[c];
        p1 += u1;
        p0 += u0;
        uLogU += XLogX(u1) + XLogX(u0);
    }
    return XLogX(p1) + XLogX(p0) - uLogU;
}

std::vector<double> Track::ExpectedEntropies() const {
    // Lambda summed out once per cell: sum w (lambda/2 + (1 - lambda) Phi) =
    // Phi sum w (1 - lambda) + sum w lambda / 2.
    const std::vector<double>& lapse = grids_->Lapse();
    std::vector<double> a(Grids::kCells), b(Grids::kCells);
    const double* w = posterior_.data();
    for (std::size_t c = 0; c < Grids::kCells; ++c) {
        double sa = 0, sb = 0;
        for (int k = 0; k < kLapsePoints; ++k, ++w) {
            sa += *w * (1.0 - lapse[k]);
            sb += *w * (0.5 * lapse[k]);
        }
        a[c] = sa;
        b[c] = sb;
    }
    std::vector<double> entropies(static_cast<std::size_t>(grids_->Candidates()));
    for (int candidate = 0; candidate < grids_->Candidates(); ++candidate)
        entropies[candidate] = ExpectedEntropy(candidate, a, b);
    return entropies;
}

int Track::NextD() const {
    const std::vector<double> entropies = ExpectedEntropies();
    double least = entropies[0];
    for (const double e : entropies)
        if (e < least) least = e;
    std::size_t chosen = 0;
    while (entropies[chosen] > least + kTieTolerance) ++chosen;
    return grids_->MinD() + static_cast<int>(chosen);
}

void Track::Update(int d, bool longer) {
    if (d < grids_->MinD() || d > grids_->MaxD()) throw std::out_of_range("d is outside the track's range");
    const std::vector<double>& lapse = grids_->Lapse();
    const double* phi = grids_->PhiRow(d - grids_->MinD());
    double* w = posterior_.data();
    double sum = 0;
    for (std::size_t c = 0; c < Grids::kCells; ++c) {
        const double yes = phi[c], no = 1.0 - phi[c];
        for (int k = 0; k < kLapsePoints; ++k, ++w) {
            const double guess = 0.5 * lapse[k], keep = 1.0 - lapse[k];
            *w *= longer ? guess + keep * yes : guess + keep * no;
            sum += *w;
        }
    }
    // Never 0: every cell with a lapse rate above 0 gives either answer some chance.
    for (double& p : posterior_) p /= sum;
}

std::vector<double> Track::MuMarginal() const {
    std::vector<double> mass(kMuPoints, 0.0);
    const double* w = posterior_.data();
    for (int i = 0; i < kMuPoints; ++i)
        for (int k = 0; k < kSigmaPoints * kLapsePoints; ++k) mass[i] += *w++;
    return mass;
}

Estimate Track::Mu() const { return Summary(grids_->Mu(), MuMarginal()); }

Estimate Track::Sigma() const {
    std::vector<double> mass(kSigmaPoints, 0.0);
    const double* w = posterior_.data();
    for (int i = 0; i < kMuPoints; ++i)
        for (int j = 0; j < kSigmaPoints; ++j)
            for (int k = 0; k < kLapsePoints; ++k) mass[j] += *w++;
    return Summary(grids_->Sigma(), mass);
}

Estimate Track::Lapse() const {
    std::vector<double> mass(kLapsePoints, 0.0);
    const double* w = posterior_.data();
    for (std::size_t c = 0; c < Grids::kCells; ++c)
        for (int k = 0; k < kLapsePoints; ++k) mass[k] += *w++;
    return Summary(grids_->Lapse(), mass);
}

std::pair<double, double> Track::MuInterval(double mass) const {
    const std::vector<double> marginal = MuMarginal();
    // Each point's mass spread evenly over the half steps either side of it, so
    // the interval's ends fall between the points.
    const std::vector<double>& mu = grids_->Mu();
    const double halfStep = (mu[1] - mu[0]) / 2;
    const auto quantile = [&](double q) {
        double below = 0;
        for (int i = 0; i < kMuPoints; ++i) {
            if (below + marginal[i] >= q && marginal[i] > 0)
                return mu[i] - halfStep + 2 * halfStep * ((q - below) / marginal[i]);
            below += marginal[i];
        }
        return mu.back() + halfStep;
    };
    return {quantile((1 - mass) / 2), quantile((1 + mass) / 2)};
}

}  // namespace ponzo::forced_choice
