#pragma once
// The statistics of a report: running sums per participant, condition and bar
// (rows are streamed, never kept), then means, spreads and 95% intervals per
// participant and pooled over participants.
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "report/data_file.h"
#include "report/fit.h"

namespace ponzo::report {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Mean and spread by Welford's update: stable, and one pass.
class Accumulator {
public:
    void Add(double x) {
        ++n_;
        const double delta = x - mean_;
        mean_ += delta / static_cast<double>(n_);
        m2_ += delta * (x - mean_);
    }
    long Count() const { return n_; }
    double Mean() const { return n_ > 0 ? mean_ : kNaN; }
    double Variance() const { return n_ > 1 ? m2_ / static_cast<double>(n_ - 1) : kNaN; }

private:
    long n_ = 0;
    double mean_ = 0, m2_ = 0;
};

// n, mean, sample SD, standard error and the 95% interval from the t distribution
// with n - 1 degrees of freedom; what n does not allow is NaN.
struct Stats {
    long n = 0;
    double mean = kNaN, sd = kNaN, se = kNaN, low = kNaN, high = kNaN;
};
Stats Describe(const Accumulator& values);

// The 97.5% quantile of Student's t with `df` degrees of freedom (df >= 1).
double TQuantile975(long df);

// The visual angle in degrees of a size at a distance (same unit): 2 atan(s / 2d),
// odd in s, so a signed size gives a signed angle.
double VisualAngleDeg(double size, double distance);

struct Condition {
    std::string name;  // the table's name; empty for trials recorded by hand
    std::string label; // what the table and plot show
    std::array<std::string, kFieldParameterCount> parameters;  // in kParameters order
    std::vector<std::pair<std::string, std::string>> extras;  // the table's other columns
    std::vector<bool> extrasGiven;  // per extra: its first row's part of the file had the column
    std::string tableName, tableSha256;
    std::string firstSeen;  // FILE:LINE of its first trial
    long firstLine = 0;     // that LINE
};

// The signed error in each unit, and the setting itself.
struct Measures {
    Stats setting, error, percent, mm, deg;
};

struct SummaryRow {
    bool pooled = false;      // a mean of participant means
    std::string participant;  // empty when pooled
    std::size_t condition = 0;
    Bar bar = Bar::Upper;
    long trials = 0;          // trials summarised
    long closed = 0;          // trials ended by closing the window, left out
    Measures measures;
};

// A figure of the PSE in one unit, with its 95% interval.
struct Converted {
    double value = kNaN, low = kNaN, high = kNaN;
};

// A forced-choice track's answers and their fit.
struct ChoiceFit {
    std::vector<Level> levels;  // by d
    long answers = 0;
    bool fitted = false;
    // Why the track has no fit, or what bound its fit met; empty otherwise.
    std::string note;
    Psychometric f;
    Range mu, sigma;  // 95 % from the bootstrap
    double deviance = kNaN;
    int df = 0;         // levels - 3; below 1 the deviance has no p-value
    double p = kNaN;
    Converted percent, mm, deg;  // the PSE in % of the test length, mm, degrees
};

// One track's line: a participant's, or the fit to every participant's answers.
struct ChoiceRow {
    bool pooled = false;
    std::string participant;  // empty when pooled
    std::size_t condition = 0;
    Bar bar = Bar::Upper;
    ChoiceFit fit;
    // The same participant's adjustment trials of the condition and bar (pooled: the
    // mean of the participants' means), for the PSE's side; NaN without any.
    double adjustmentError = kNaN;
    long adjustmentN = 0;
};

struct Summary {
    std::vector<Condition> conditions;  // in report order
    std::vector<std::string> participants;
    // Per condition, per bar: each participant, then the pooled row.
    std::vector<SummaryRow> rows;
    long files = 0, trials = 0, closed = 0, withoutLength = 0;
    std::vector<std::string> cutShort;  // "FILE:LINE" of dropped last rows
    // One line: where the pixel pitch of the sessions' files came from; empty when
    // there are none and no --pixel-pitch.
    std::string pitchSource;
    // Lines on the data saved by jsPsych: rows skipped, the page's measures.
    std::vector<std::string> onlineNotes;
    bool hasMm = false, hasDeg = false;  // some participant has them
    bool needsDistance = false;          // trials in millimetres without a viewing distance
    std::optional<double> distanceCm;    // --distance
    // Forced choice: per condition, per bar, each participant's track, then the
    // pooled fit when two or more participants answered.
    std::vector<ChoiceRow> choiceRows;
    std::vector<std::string> choiceParticipants;
    long choiceAnswers = 0;
    int bootstrap = 0;  // resamples per track
    bool choiceHasMm = false, choiceHasDeg = false;
};

// Resamples of a forced-choice track's bootstrap: by default, and the fewest whose
// 2.5 % and 97.5 % points are more than the extremes of a handful of draws.
inline constexpr int kDefaultBootstrap = 1000, kMinBootstrap = 200, kMaxBootstrap = 100000;
// Fewer answers than this, or answers at one d only, or all alike: no fit.
inline constexpr long kMinChoiceAnswers = 10;

// The seed of a track's bootstrap, from what names it (FNV-1a of the texts), so a
// track gets the same intervals whatever else a report holds.
std::uint64_t TrackSeed(const std::string& participant, const std::string& condition, Bar bar, bool pooled);

// The fit, the bootstrap and the deviance of a track's answers.
ChoiceFit FitTrack(std::vector<Level> levels, int resamples, std::uint64_t seed);

// The figures for millimetres and degrees from the command line. A row's own
// measures, which the page of ponzo online takes for its participant, come first;
// then these, for every row without; then a session's JSON file for the pitch.
struct UnitOptions {
    std::optional<double> pixelPitchMm;
    std::optional<double> distanceCm;
    int bootstrap = kDefaultBootstrap;  // resamples per forced-choice track
};

// Orders names with their digit runs compared as numbers: c2 before c10.
bool NaturalLess(const std::string& a, const std::string& b);

class Summariser {
public:
    explicit Summariser(UnitOptions units) : units_(units) {}

    // Reads one data file (and the JSON beside it). Raises InputError; the trials
    // read before the fault stay counted, so a caller that reports the fault should
    // not use the summary. TakeFile reads it into a summary of its own first: a file
    // refused (by its own faults, or as another table's under the same condition
    // names as files read before) raises InputError and leaves this summary as it was.
    void AddFile(const std::filesystem::path& file);
    void TakeFile(const std::filesystem::path& file);

    Summary Finish() const;

private:
    // The setting and the error in % follow from the error, as a condition has one
    // test length; millimetres and degrees need their own sums, as the pitch may
    // differ from session to session.
    struct Cell {
        Accumulator error, mm, deg;
        long withoutMm = 0, withoutDeg = 0;
    };
    // One value for a whole track (a pixel pitch, a viewing distance), or none.
    struct OneValue {
        bool seen = false, missing = false, differs = false;
        double value = 0;
        void Add(const std::optional<double>& v) {
            if (!v) missing = true;
            else if (!seen) value = *v, seen = true;
            else if (*v != value) differs = true;
        }
        void Add(const OneValue& o) {
            missing = missing || o.missing;
            differs = differs || o.differs;
            if (o.seen) Add(std::optional<double>(o.value));
        }
        std::optional<double> Get() const { return seen && !missing && !differs ? std::optional(value) : std::nullopt; }
    };
    struct ChoiceCell {
        std::map<int, std::pair<long, long>> levels;  // d -> answers, "longer"
        OneValue pitch, distance;
    };
    struct Entry {
        std::string participant;
        std::size_t condition = 0;
        std::array<Cell, 2> bars;
        long closed = 0;
        bool adjusted = false, chosen = false;  // has adjustment, forced-choice rows
        std::array<ChoiceCell, 2> choice;
    };
    // This file's conditions and participants so far: a handful, searched in order,
    // which is cheaper per row than hashing.
    struct FileEntry {
        std::string participant;
        std::size_t condition, entry;
    };
    struct FileIndex {
        std::vector<std::pair<std::string, std::size_t>> conditions;
        std::vector<FileEntry> entries;
    };
    Entry& EntryOf(const RowFacts& trial, const std::vector<std::string>& extraColumns, const SessionFacts& facts,
                   const std::string& file, FileIndex& index);
    bool Repeated(const RowFacts& trial);
    void FinishChoice(Summary& s, const std::vector<std::size_t>& order, const std::vector<std::size_t>& position) const;
    void ConditionKey(const RowFacts& trial);  // into key_
    // Raises InputError where a condition of `file` (a summary of one file) has the
    // key of one of this summary's but is not the same.
    void CheckFits(const Summariser& file) const;
    void NotePageMeasures(const RowFacts& trial);
    std::size_t ConditionOf(const RowFacts& trial, const std::vector<std::string>& extraColumns,
                            const SessionFacts& facts, const std::string& file);

    UnitOptions units_;
    std::vector<Condition> conditions_;
    std::unordered_map<std::string, std::size_t> conditionIndex_;
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> entryIndex_;
    std::string key_;  // reused for each row's look-up
    long files_ = 0, trials_ = 0, closed_ = 0, withoutLength_ = 0, choiceAnswers_ = 0;
    std::vector<std::string> cutShort_;
    std::map<double, long> jsonPitches_;  // pitch -> sessions' files
    long filesWithoutPitch_ = 0, sessionFiles_ = 0;
    // Data saved by jsPsych: the page's measures per participant.
    struct PageMeasures {
        double minPitch = kNaN, maxPitch = kNaN, minDistance = kNaN, maxDistance = kNaN;
    };
    std::map<std::string, PageMeasures> pageMeasures_;
    long jsPsychFiles_ = 0, skippedRows_ = 0, notExact_ = 0;
    long mmWithoutDistance_ = 0;  // trials
    // A row that reached a host twice (its answer lost on the way back, a page
    // reloaded before it came), or that stands both in a host's file and in the
    // data saved at the end: counted once, by its key.
    std::unordered_set<std::string> rowKeys_;
    long repeatedRows_ = 0;
};

}  // namespace ponzo::report
