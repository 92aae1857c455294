// The forced-choice side of a summary: each track's answers per d, their fits,
// and the PSE in the adjustment report's units beside the adjustment's own error.
#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <tuple>

#include "report/summary.h"
#include "report/table.h"

namespace ponzo::report {
namespace {

std::string Answers(long n) { return std::to_string(n) + (n == 1 ? " answer" : " answers"); }

// Gives NaN for a length that holds no integer. FinishChoice's test length > 0 is false for NaN,
// so such a row gets no percent.
double LengthOf(const Condition& c) {
    const auto length = ParseDecimal(ParameterIn(c.parameters, Parameter::Length));
    return length ? static_cast<double>(*length) : kNaN;
}

// The figure and interval of scale * x (scale > 0, or NaN: none).
Converted Scaled(double value, const Range& range, double scale) {
    // Negated so that NaN, which fails every comparison, ends here along with zero and negative
    // scales. A positive scale keeps the interval's ends in order.
    if (!(scale > 0)) return {};
    return {value * scale, range.low * scale, range.high * scale};
}

// Fits are independent and each is deterministic, so they share out among threads
// in any order and still give the same figures.
template <typename Work>
void ForEachInParallel(std::size_t count, const Work& work) {
    // hardware_concurrency may return 0 when it cannot tell, hence the floor of 1. On 16 hardware
    // threads, 3 fits start 3 threads and 40 fits start 8; with no fits the plain loop runs zero
    // times.
    const std::size_t threads = std::min<std::size_t>({count, std::max(1u, std::thread::hardware_concurrency()), 8});
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) work(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            // The increment is atomic, so an index goes to one thread only, and a thread done with
            // a quick fit takes the next at once. The counter may run past count, which just ends
            // the loops.
            for (std::size_t i = next++; i < count; i = next++) work(i);
        });
    // The threads hold references to this call's locals, so they must end before it returns.
    for (std::thread& thread : pool) thread.join();
}

}  // namespace

// A 64-bit FNV-1a hash of the track's own texts. The seed does not depend on the row's place in
// the report or on the thread that fits it, so adding a participant leaves the other participants'
// seeds as they were.
std::uint64_t TrackSeed(const std::string& participant, const std::string& condition, Bar bar, bool pooled) {
    std::uint64_t hash = 14695981039346656037ULL;
    const auto add = [&](std::string_view text) {
        for (const char c : text) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ULL;
        }
        hash ^= 0xFF;  // no text ends another's: "a" + "bc" is not "ab" + "c"
        hash *= 1099511628211ULL;
    };
    // A pooled row has an empty participant. The leading \x01 keeps its bytes apart from those of
    // a participant who is called "pooled".
    add(pooled ? std::string_view("\x01pooled") : std::string_view(participant));
    add(condition);
    add(BarName(bar));
    return hash;
}

// Fills answers and levels in either case, then returns early with a note if the answers cannot
// carry a fit. Notes added after that point go with a finished fit, so fitted, not an empty note,
// tells whether there are figures.
ChoiceFit FitTrack(std::vector<Level> levels, int resamples, std::uint64_t seed) {
    ChoiceFit fit;
    std::sort(levels.begin(), levels.end(), [](const Level& a, const Level& b) { return a.d < b.d; });
    long longer = 0;
    for (const Level& l : levels) {
        fit.answers += l.n;
        longer += l.longer;
    }
    fit.levels = std::move(levels);
    if (fit.answers < kMinChoiceAnswers)
        fit.note = "too few answers to fit: " + Answers(fit.answers) + ", at least " +
                   std::to_string(kMinChoiceAnswers);
    else if (fit.levels.size() < 2)
        fit.note = "every answer at one d (" + std::to_string(fit.levels.front().d) + "): no slope to fit";
    else if (longer == 0 || longer == fit.answers)
        fit.note = std::string("every answer \"") + (longer == 0 ? "shorter" : "longer") + "\": no PSE to fit";
    if (!fit.note.empty()) return fit;

    const Fit best = FitPsychometric(fit.levels);
    fit.fitted = true;
    fit.f = best.f;
    // A fit at a bound is a figure of the bound as much as of the answers: it says so.
    std::vector<std::string> bounds;
    if (best.sigmaAtFloor)
        bounds.push_back("sigma at its floor of " + FormatNumber(kSigmaFloor, 2) +
                         " px: the answers split all but perfectly at some d");
    if (best.sigmaAtCeiling)
        bounds.push_back("sigma at its ceiling of " + FormatNumber(best.f.sigma, 0) +
                         " px (ten times the shown range): the answers hardly change with d");
    if (best.muAtBound)
        bounds.push_back("the PSE at the shown range widened by twice its width: too few answers on one side of it");
    for (const std::string& b : bounds) fit.note += (fit.note.empty() ? "" : "; ") + b;
    const BootstrapIntervals intervals = Bootstrap(fit.levels, best.f, resamples, seed);
    fit.mu = intervals.mu;
    fit.sigma = intervals.sigma;
    fit.deviance = Deviance(fit.levels, best.f);
    // Seven levels give df 4. With three or fewer df is below 1: the deviance is kept, but no p is
    // worked out.
    fit.df = static_cast<int>(fit.levels.size()) - 3;
    if (fit.df >= 1) fit.p = ChiSquareUpperTail(fit.deviance, fit.df);
    return fit;
}

// Collects the rows, fits them in parallel, then converts the figures. Row i of s.choiceRows,
// answers[i] and units[i] belong together, so s.choiceRows must be empty on entry and the three
// must grow in step.
void Summariser::FinishChoice(Summary& s, const std::vector<std::size_t>& order,
                              const std::vector<std::size_t>& position) const {
    std::vector<const Entry*> sorted;
    for (const Entry& e : entries_)
        if (e.chosen) sorted.push_back(&e);
    std::sort(sorted.begin(), sorted.end(), [&](const Entry* a, const Entry* b) {
        if (a->condition != b->condition) return position[a->condition] < position[b->condition];
        return NaturalLess(a->participant, b->participant);
    });
    for (const Entry* e : sorted)
        if (std::find(s.choiceParticipants.begin(), s.choiceParticipants.end(), e->participant) ==
            s.choiceParticipants.end())
            s.choiceParticipants.push_back(e->participant);
    std::sort(s.choiceParticipants.begin(), s.choiceParticipants.end(), NaturalLess);

    // The adjustment's mean signed error of each line, to stand beside the PSE.
    std::map<std::tuple<bool, std::string, std::size_t, Bar>, const SummaryRow*> adjustment;
    // The pointers stay good because s.rows is not changed below; only s.choiceRows grows.
    for (const SummaryRow& row : s.rows) adjustment[{row.pooled, row.participant, row.condition, row.bar}] = &row;

    std::vector<std::pair<std::optional<double>, std::optional<double>>> units;  // pitch, distance (mm) per line
    std::vector<std::vector<Level>> answers;
    const auto levelsOf = [](const ChoiceCell& cell) {
        std::vector<Level> levels;
        for (const auto& [d, counts] : cell.levels) levels.push_back({d, counts.first, counts.second});
        return levels;
    };
    for (std::size_t c = 0; c < order.size(); ++c) {
        for (std::size_t b = 0; b < 2; ++b) {
            ChoiceCell pooled;
            for (const Entry* e : sorted) {
                if (position[e->condition] != c) continue;
                const ChoiceCell& cell = e->choice[b];
                // A participant who gave no answers about this bar gets no row for it.
                if (cell.levels.empty()) continue;
                ChoiceRow row;
                row.participant = e->participant;
                row.condition = c;
                row.bar = kBars[b];
                s.choiceRows.push_back(std::move(row));
                answers.push_back(levelsOf(cell));
                units.emplace_back(cell.pitch.Get(), cell.distance.Get());
                // Counts add up per d: (10, 3) and (10, 6) at d = 4 pool to (20, 9). The pooled
                // row is thus fitted to all the answers, not averaged from the participants' fits.
                for (const auto& [d, counts] : cell.levels) {
                    auto& level = pooled.levels[d];
                    level.first += counts.first;
                    level.second += counts.second;
                }
                pooled.pitch.Add(cell.pitch);
                pooled.distance.Add(cell.distance);
            }
            // The number of participants is that of the whole summary. A condition answered by one
            // of several participants still gets a pooled row, with the same counts as that
            // participant's.
            if (s.choiceParticipants.size() < 2 || pooled.levels.empty()) continue;
            ChoiceRow row;
            row.pooled = true;
            row.condition = c;
            row.bar = kBars[b];
            s.choiceRows.push_back(std::move(row));
            answers.push_back(levelsOf(pooled));
            // One screen and seat for everyone, or no millimetres and degrees.
            units.emplace_back(pooled.pitch.Get(), pooled.distance.Get());
        }
    }

    // Starts only once s.choiceRows has its final size. Each call writes its own row and empties
    // its own element of answers, so no lock is needed.
    ForEachInParallel(s.choiceRows.size(), [&](std::size_t i) {
        ChoiceRow& row = s.choiceRows[i];
        const Condition& condition = s.conditions[row.condition];
        row.fit = FitTrack(std::move(answers[i]), units_.bootstrap,
                           TrackSeed(row.participant, condition.label, row.bar, row.pooled));
    });

    for (std::size_t i = 0; i < s.choiceRows.size(); ++i) {
        ChoiceRow& row = s.choiceRows[i];
        ChoiceFit& fit = row.fit;
        const auto found = adjustment.find({row.pooled, row.participant, row.condition, row.bar});
        // The adjustment's error is joined before the check for a fit, so a row without a PSE can
        // still show it.
        if (found != adjustment.end() && found->second->measures.error.n > 0) {
            row.adjustmentError = found->second->measures.error.mean;
            row.adjustmentN = found->second->measures.error.n;
        }
        if (!fit.fitted) continue;
        const double length = LengthOf(s.conditions[row.condition]);
        // For a length of 200 the scale is 0.5, so a PSE of 6 px becomes 3 percent.
        fit.percent = Scaled(fit.f.mu, fit.mu, length > 0 ? 100 / length : kNaN);
        const auto& [pitch, distance] = units[i];
        if (pitch) {
            fit.mm = Scaled(fit.f.mu, fit.mu, *pitch);
            s.choiceHasMm = true;
        }
        if (pitch && distance) {
            // The PSE and both ends of its interval go through the angle function one by one, as
            // an angle is not a fixed multiple of the pixels.
            const auto deg = [&](double px) { return VisualAngleDeg(px * *pitch, *distance); };
            fit.deg = {deg(fit.f.mu), deg(fit.mu.low), deg(fit.mu.high)};
            s.choiceHasDeg = true;
        }
    }
}

}  // namespace ponzo::report
