/*
 * Turns streamed data-file rows into running sums for a participant, condition and bar, and those
 * sums into the rows and notes of a report. TakeFile runs a file through a separate Summariser and
 * compares its conditions with those already held before AddFile reads it into the real sums. For
 * a row that counts, AddFile checks for a repeat, then finds the condition and the entry, then
 * adds to the entry's cells. These look-ups share the buffer key_, so their order matters: each
 * step overwrites what the step before left there. Finish changes no sums; it sorts, describes and
 * words what has been gathered.
 */
#include "report/summary.h"

#include <algorithm>
#include <boost/math/distributions/students_t.hpp>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <numbers>

#include "core/error_text.h"
#include "platform/files.h"

namespace ponzo::report {
namespace {

// These values index the array of five accumulators in Finish, so a new measure needs a larger
// array there too.
enum Measure : std::size_t { kSetting, kError, kPercent, kMm, kDeg };

std::string FormatPitch(double mm) {
    char buffer[32];
    // Six significant digits, so 0.26458333 becomes 0.264583. to_chars writes no terminating null,
    // hence the string is built up to result.ptr; the longest such number is far shorter than the
    // buffer.
    const auto result = std::to_chars(buffer, std::end(buffer), mm, std::chars_format::general, 6);
    return std::string(buffer, result.ptr) + " mm";
}

std::string HandLabel(const std::array<std::string_view, kFieldParameterCount>& p) {
    const auto text = [&](Parameter parameter) { return std::string(ParameterIn(p, parameter)); };
    return "by hand: length " + text(Parameter::Length) + ", rows " + text(Parameter::UpperRow) + "/" +
           text(Parameter::LowerRow) + ", kind " + text(Parameter::Kind) + ", diameter " + text(Parameter::Diameter) +
           ", grey " + text(Parameter::InducerGrey) + "/" + text(Parameter::BackgroundGrey);
}

// substr takes what there is when the text is shorter than 12 characters, so an empty hash is
// accepted.
std::string ShortSha(const std::string& sha) { return Masked(sha.substr(0, 12)); }

// A length that does not parse becomes NaN, which Finish then carries into the setting and the
// percentage instead of stopping the report.
double LengthOf(const Condition& c) {
    const auto length = ParseDecimal(ParameterIn(c.parameters, Parameter::Length));
    return length ? static_cast<double>(*length) : kNaN;
}

// The figures of offset + scale * x from those of x.
Stats Shifted(const Stats& s, double offset, double scale) {
    // The copy keeps n, and figures that are NaN stay NaN through the arithmetic.
    Stats t = s;
    t.mean = offset + scale * s.mean;
    // An offset moves the mean but not the spread, and the absolute value keeps the spread
    // positive under a negative scale.
    t.sd = std::abs(scale) * s.sd;
    t.se = std::abs(scale) * s.se;
    // A negative scale turns the interval round, so its ends change places: 1 to 3 scaled by -2
    // gives -6 to -2, not -2 to -6.
    t.low = offset + scale * (scale < 0 ? s.high : s.low);
    t.high = offset + scale * (scale < 0 ? s.low : s.high);
    return t;
}

}  // namespace

Stats Describe(const Accumulator& values) {
    Stats s;
    s.n = values.Count();
    s.mean = values.Mean();
    // One value has a mean but no spread, and this guard also keeps the degrees of freedom at 1 or
    // more. For 2, 4 and 6 the mean is 4, the SD 2, the standard error about 1.155 and t for 2
    // degrees about 4.303, so the interval is about -0.97 to 8.97.
    if (s.n > 1) {
        s.sd = std::sqrt(values.Variance());
        s.se = s.sd / std::sqrt(static_cast<double>(s.n));
        const double half = TQuantile975(s.n - 1) * s.se;
        s.low = s.mean - half;
        s.high = s.mean + half;
    }
    return s;
}

double TQuantile975(long df) {
    // Each quantile is an iterative solve; a report asks for the same few many times.
    static std::map<long, double> known;
    const auto found = known.find(df);
    if (found != known.end()) return found->second;
    const boost::math::students_t distribution(static_cast<double>(df));
    // The complement asks for the point with 0.025 of the distribution above it, which is the
    // 97.5% quantile; for 9 degrees of freedom that is about 2.262.
    const double t = boost::math::quantile(boost::math::complement(distribution, 0.025));
    known.emplace(df, t);
    return t;
}

// The factor 180 / pi turns radians into degrees. A signed error of 10 mm seen from 570 mm gives
// about 1.005 degrees, and -10 mm gives about -1.005.
double VisualAngleDeg(double size, double distance) {
    return 2.0 * std::atan(size / (2.0 * distance)) * 180.0 / std::numbers::pi;
}

// Walks both names together, taking a digit run as one unit where both have a digit and single
// characters elsewhere. The positions i and j can drift apart, because equal numbers may have
// different numbers of leading zeros.
bool NaturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            std::size_t ie = i, je = j;
            while (ie < a.size() && digit(a[ie])) ++ie;
            while (je < b.size() && digit(b[je])) ++je;
            // The runs are compared as text, never converted, so a long run of digits cannot
            // overflow.
            std::string_view x(a.data() + i, ie - i), y(b.data() + j, je - j);
            while (x.size() > 1 && x.front() == '0') x.remove_prefix(1);
            while (y.size() > 1 && y.front() == '0') y.remove_prefix(1);
            // Without leading zeros the longer run is the larger number: 2 has one digit and 10
            // has two, so c2 comes first. Runs of equal length compare correctly as plain text.
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            i = ie;
            j = je;
        } else {
            // The unsigned comparison puts bytes above 127, as in UTF-8 names, after ASCII whether
            // or not char is signed.
            if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    // At least one name is used up here, so the one with nothing left comes first. Remainders are
    // compared, not whole lengths, as leading zeros already passed must not count.
    if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
    // Names such as c02 and c2 tie up to here; plain text order separates them, so two different
    // names are never equivalent to a sort.
    return a < b;
}

// Fills key_ for ConditionOf. The first letter keeps a named condition apart from one recorded by
// hand, and the separator after each parameter keeps 1, 23 apart from 12, 3.
void Summariser::ConditionKey(const RowFacts& trial) {
    key_.clear();
    if (trial.condition.empty()) {
        key_ += 'H';
        for (const auto p : trial.parameters) {
            key_ += p;
            key_ += '\x1f';
        }
    } else {
        key_ += 'N';
        key_ += trial.condition;
    }
}

namespace {

// One name, one condition: rows of another table under the same name are refused.
[[noreturn]] void RefuseMixing(const RowFacts& trial, const Condition& c, const std::string& what) {
    // The text in what has to read on into "than at", as in "has another kind (...) than at
    // FILE:LINE". The error carries the line of the refused row, while firstSeen points to the row
    // it disagrees with.
    throw InputError(trial.line, "condition " + Quoted(c.name) + " " + what + " than at " + c.firstSeen +
                                     ": files of different conditions tables are not mixed");
}

// Columns of the table that both rows' parts of the file have: a row under a header
// of its own with a column more says nothing about that column for the others.
std::optional<std::string> OtherExtras(const std::vector<std::string>& names, const std::vector<std::string_view>& values,
                                       const std::vector<bool>& given, const Condition& c) {
    // names, values and given run in parallel. Columns are matched by name, so their order may
    // differ between files, and a column that one side lacks is passed over.
    for (std::size_t e = 0; e < names.size(); ++e) {
        if (!given[e]) continue;
        for (std::size_t k = 0; k < c.extras.size(); ++k)
            if (c.extras[k].first == names[e] && c.extrasGiven[k] && c.extras[k].second != values[e])
                return "has other values in the conditions table's own columns here";
    }
    return std::nullopt;
}

void CheckSameCondition(const RowFacts& trial, const std::vector<std::string>& extraColumns, const Condition& c) {
    if (trial.condition.empty()) return;  // by hand, the parameters are the key
    // Parameters are compared as text, not as numbers, so 10 and 10.0 would count as different.
    for (std::size_t p = 0; p < c.parameters.size(); ++p)
        if (trial.parameters[p] != c.parameters[p])
            RefuseMixing(trial, c,
                         "has another " + std::string(kParameters[p].column) + " (" + Masked(trial.parameters[p]) +
                             " here, " + Masked(c.parameters[p]) + ")");
    if (const auto why = OtherExtras(extraColumns, trial.extras, trial.extrasGiven, c)) RefuseMixing(trial, c, *why);
}

}  // namespace

// key_ holds the trial's condition key.
std::size_t Summariser::ConditionOf(const RowFacts& trial, const std::vector<std::string>& extraColumns,
                                    const SessionFacts& facts, const std::string& file) {
    // ConditionKey must have run for this trial, with nothing writing to key_ since; the key is
    // used both for this search and for storing a new condition.
    const auto found = conditionIndex_.find(key_);
    if (found == conditionIndex_.end()) {
        Condition c;
        c.name = trial.condition;
        c.label = trial.condition.empty() ? HandLabel(trial.parameters) : std::string(trial.condition);
        // The row's parameters and extras are views, so they are copied into strings that the
        // condition owns and that outlast the row.
        for (std::size_t p = 0; p < c.parameters.size(); ++p) c.parameters[p] = trial.parameters[p];
        for (std::size_t e = 0; e < extraColumns.size(); ++e) {
            c.extras.emplace_back(extraColumns[e], trial.extras[e]);
            c.extrasGiven.push_back(trial.extrasGiven[e]);
        }
        c.tableName = facts.tableName;
        c.tableSha256 = facts.tableSha256;
        c.firstSeen = file + ":" + std::to_string(trial.line);
        c.firstLine = trial.line;
        conditions_.push_back(std::move(c));
        // Conditions are referred to by index, as growth of the vector may move the elements. The
        // index is taken after push_back, so size() - 1 is the new condition.
        conditionIndex_.emplace(key_, conditions_.size() - 1);
        return conditions_.size() - 1;
    }
    const Condition& c = conditions_[found->second];
    // Hashes are compared where both sides have one; otherwise the comparison of parameters and
    // extra columns below has to decide. Equal hashes do not skip that comparison.
    if (!trial.condition.empty() && !facts.tableSha256.empty() && !c.tableSha256.empty() &&
        facts.tableSha256 != c.tableSha256)
        RefuseMixing(trial, c,
                     "comes from another conditions table (" + Quoted(facts.tableName) + ", sha256 " +
                         ShortSha(facts.tableSha256) + "…) here (" + Quoted(c.tableName) + ", sha256 " +
                         ShortSha(c.tableSha256) + "…)");
    CheckSameCondition(trial, extraColumns, c);
    return found->second;
}

void Summariser::CheckFits(const Summariser& file) const {
    // Works on the condition records, each filled from the first row of its condition. Conditions
    // new to this summary have nothing to conflict with and are passed over.
    for (const auto& [key, index] : file.conditionIndex_) {
        const auto found = conditionIndex_.find(key);
        if (found == conditionIndex_.end()) continue;
        const Condition& seen = file.conditions_[index];
        const Condition& c = conditions_[found->second];
        if (seen.name.empty()) continue;  // by hand, the parameters are the key
        const auto refuse = [&](const std::string& what) {
            // The line reported belongs to the file being tried, taken from the record because its
            // rows are no longer at hand.
            throw InputError(seen.firstLine, "condition " + Quoted(c.name) + " " + what + " than at " + c.firstSeen +
                                                 ": files of different conditions tables are not mixed");
        };
        if (!seen.tableSha256.empty() && !c.tableSha256.empty() && seen.tableSha256 != c.tableSha256)
            refuse("comes from another conditions table (" + Quoted(seen.tableName) + ", sha256 " +
                   ShortSha(seen.tableSha256) + "…) here (" + Quoted(c.tableName) + ", sha256 " + ShortSha(c.tableSha256) +
                   "…)");
        for (std::size_t p = 0; p < c.parameters.size(); ++p)
            if (seen.parameters[p] != c.parameters[p])
                refuse("has another " + std::string(kParameters[p].column) + " (" + Masked(seen.parameters[p]) +
                       " here, " + Masked(c.parameters[p]) + ")");
        // Splits the stored pairs into the parallel lists that OtherExtras takes. The views point
        // into the strings of seen, which outlive the call.
        std::vector<std::string> names;
        std::vector<std::string_view> values;
        for (const auto& [name, value] : seen.extras) {
            names.push_back(name);
            values.push_back(value);
        }
        if (const auto why = OtherExtras(names, values, seen.extrasGiven, c)) refuse(*why);
    }
}

void Summariser::TakeFile(const std::filesystem::path& file) {
    // Reads the file twice: the trial summary has the same units but an empty set of row keys, so
    // rows already counted from earlier files are checked here as well. CheckFits has to come
    // before the second reading, which changes this summary's sums.
    Summariser alone(units_);
    alone.AddFile(file);
    CheckFits(alone);
    AddFile(file);
}

void Summariser::AddFile(const std::filesystem::path& file) {
    const SessionFacts facts = ReadSessionFacts(file);
    // The pitch from the command line replaces the one in the JSON file; a row's own measure still
    // comes before both, in unitsOf.
    const std::optional<double> filePitch = units_.pixelPitchMm ? units_.pixelPitchMm : facts.pixelPitchMm;
    // The option is in centimetres and the sums work in millimetres: 57 cm becomes 570 mm.
    const std::optional<double> givenDistanceMm =
        units_.distanceCm ? std::optional<double>(*units_.distanceCm * 10.0) : std::nullopt;
    const platform::OpenFile fd(platform::OpenToRead(platform::Utf8FromPath(file)));
    if (!fd.IsOpen()) throw InputError(0, "cannot be read: " + platform::ErrorText(platform::LastError()));

    DataFileReader reader(
        [&] {
            // The sources handed to the reader share one open file, so each must start again from
            // its beginning.
            if (!platform::Rewind(fd.Get()))
                throw InputError(0, "cannot be read again: " + platform::ErrorText(platform::LastError()));
            return platform::ReadingSource(fd.Get());
        },
        DataFileReader::TakeChoice{});
    ++files_;
    if (reader.IsJsPsych()) {
        ++jsPsychFiles_;
    } else {
        ++sessionFiles_;
        // These tallies serve the wording of pitchSource in Finish, which does not use them when
        // the command line gives a pitch.
        if (!units_.pixelPitchMm) {
            if (facts.pixelPitchMm) ++jsonPitches_[*facts.pixelPitchMm];
            else ++filesWithoutPitch_;
        }
    }
    const std::string name = platform::Utf8FromPath(file);
    // Lives for one file, so the first row of a named condition in each file passes through
    // ConditionOf, where the table hashes are compared.
    FileIndex index;
    // A summarised row's pixel pitch and viewing distance (mm): the page's own
    // measures of this participant's screen and seat first.
    const auto unitsOf = [&](const RowFacts& trial) {
        // Looking up the units also counts, so this is to be called once per summarised row, after
        // repeated and closed trials have been dropped.
        if (!trial.shownExact) ++notExact_;
        const std::optional<double> pitch = trial.pixelPitchMm ? trial.pixelPitchMm : filePitch;
        const std::optional<double> distanceMm = trial.viewingDistanceMm ? trial.viewingDistanceMm : givenDistanceMm;
        if (pitch && !distanceMm) ++mmWithoutDistance_;
        return std::pair(pitch, distanceMm);
    };
    if (reader.IsChoice()) {
        ChoiceTrial trial;
        while (reader.Next(trial)) {
            // The check comes before EntryOf, so a repeated row creates no entry and adds to no
            // count but its own.
            if (Repeated(trial)) continue;
            Entry& entry = EntryOf(trial, reader.ExtraColumns(), facts, name, index);
            if (reader.IsJsPsych()) NotePageMeasures(trial);
            entry.chosen = true;
            ++choiceAnswers_;
            const auto [pitch, distanceMm] = unitsOf(trial);
            ChoiceCell& cell = entry.choice[trial.bar == Bar::Upper ? 0 : 1];
            // A new d starts at zero for both counts. Three answers at one d, two of them
            // "longer", end as the pair 3, 2.
            auto& level = cell.levels[trial.d];
            ++level.first;
            if (trial.longer) ++level.second;
            // An absent or differing value is noted as well: one such answer is enough for the
            // track to have no single pitch or distance.
            cell.pitch.Add(pitch);
            cell.distance.Add(distanceMm);
        }
    } else {
        Trial trial;
        while (reader.Next(trial)) {
            // Such a row makes no entry, so a participant with nothing else does not appear in the
            // report.
            if (!trial.hasLength) {
                ++withoutLength_;
                continue;
            }
            if (Repeated(trial)) continue;
            Entry& entry = EntryOf(trial, reader.ExtraColumns(), facts, name, index);
            // Set before the test for a closed window, so a participant whose trials were all cut
            // short still gets lines, with no trials and their closed count.
            entry.adjusted = true;
            if (reader.IsJsPsych()) NotePageMeasures(trial);
            if (trial.endedBy == EndedBy::Closed) {
                // Closing the window cuts a trial short: the observer had not finished.
                ++entry.closed;
                ++closed_;
                continue;
            }
            ++trials_;
            const auto [pitch, distanceMm] = unitsOf(trial);
            // One trial holds an error for both bars and adds to both cells.
            for (std::size_t b = 0; b < 2; ++b) {
                Cell& cell = entry.bars[b];
                const auto error = static_cast<double>(trial.error[b]);
                cell.error.Add(error);
                // With a pitch of 0.25 mm an error of 12 adds 3 mm. Trials without a pitch are
                // counted, as a single one makes Finish withhold the participant's millimetres for
                // this condition and bar.
                if (pitch) cell.mm.Add(error * *pitch);
                else ++cell.withoutMm;
                if (pitch && distanceMm) cell.deg.Add(VisualAngleDeg(error * *pitch, *distanceMm));
                else ++cell.withoutDeg;
            }
        }
    }
    skippedRows_ += reader.SkippedRows();
    // Zero means that no line was cut short; otherwise the value is the line's number.
    if (reader.CutShortLine()) cutShort_.push_back(name + ":" + std::to_string(reader.CutShortLine()));
}

bool Summariser::Repeated(const RowFacts& trial) {
    // Without a session id a row cannot be told from another, so it is always counted.
    if (trial.sessionId.empty()) return false;
    key_.assign(trial.participant);
    for (const std::string_view part : {trial.sessionId, trial.trialNumber, trial.attempt}) {
        // The null between the parts keeps ab, c apart from a, bc.
        key_ += '\0';
        key_ += part;
    }
    // The insertion both tests and records the key. The file is not part of it, so a row is
    // recognised again in a later file.
    if (rowKeys_.insert(key_).second) return false;
    ++repeatedRows_;
    return true;
}

Summariser::Entry& Summariser::EntryOf(const RowFacts& trial, const std::vector<std::string>& extraColumns,
                                       const SessionFacts& facts, const std::string& file, FileIndex& index) {
    // Named conditions are found by their name; by hand, by the parameters' key.
    const bool byHand = trial.condition.empty();
    // A condition by hand needs its key for the search below; a named one is compared by name,
    // which spares building a key for most look-ups.
    if (byHand) ConditionKey(trial);
    std::size_t condition = SIZE_MAX;
    for (const auto& [key, c] : index.conditions)
        if (byHand ? key == key_ : key == trial.condition) {
            condition = c;
            // Later rows of a condition are checked too, not just its first in the file.
            CheckSameCondition(trial, extraColumns, conditions_[c]);
            break;
        }
    if (condition == SIZE_MAX) {
        if (!byHand) ConditionKey(trial);
        condition = ConditionOf(trial, extraColumns, facts, file);
        // ConditionOf leaves key_ unchanged, so it still holds the by-hand key here; it must be
        // stored before key_ is reused for the entry below.
        index.conditions.emplace_back(byHand ? key_ : std::string(trial.condition), condition);
    }
    for (const FileEntry& e : index.entries)
        if (e.condition == condition && e.participant == trial.participant) return entries_[e.entry];
    key_.assign(trial.participant);
    key_ += '\0';
    // The index goes in as its raw bytes, a fixed width at the end of the key. Such a key has
    // meaning within this run alone.
    key_.append(reinterpret_cast<const char*>(&condition), sizeof condition);
    auto found = entryIndex_.find(key_);
    if (found == entryIndex_.end()) {
        Entry entry;
        entry.participant = trial.participant;
        entry.condition = condition;
        entries_.push_back(std::move(entry));
        found = entryIndex_.emplace(key_, entries_.size() - 1).first;
    }
    index.entries.push_back({std::string(trial.participant), condition, found->second});
    // The reference holds until entries_ next grows, so a caller must not keep it past the row;
    // the file's index stores positions for that reason.
    return entries_[found->second];
}

void Summariser::NotePageMeasures(const RowFacts& trial) {
    // This creates the participant's record even when the row has neither measure, and Finish
    // relies on that: the size of the map is its total of participants.
    PageMeasures& m = pageMeasures_[std::string(trial.participant)];
    const auto widen = [](double& low, double& high, const std::optional<double>& value) {
        if (!value) return;
        // NaN stands for nothing measured yet, so the first value sets both ends. Pitches of 0.25,
        // 0.27 and 0.24 leave 0.24 and 0.27.
        low = std::isnan(low) ? *value : std::min(low, *value);
        high = std::isnan(high) ? *value : std::max(high, *value);
    };
    widen(m.minPitch, m.maxPitch, trial.pixelPitchMm);
    widen(m.minDistance, m.maxDistance, trial.viewingDistanceMm);
}

Summary Summariser::Finish() const {
    Summary s;
    s.files = files_;
    s.trials = trials_;
    s.closed = closed_;
    s.withoutLength = withoutLength_;
    s.cutShort = cutShort_;
    s.distanceCm = units_.distanceCm;
    s.choiceAnswers = choiceAnswers_;
    s.bootstrap = units_.bootstrap;

    // Named conditions first, then those recorded by hand, each in natural order.
    std::vector<std::size_t> order(conditions_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Condition &x = conditions_[a], &y = conditions_[b];
        // Reached with one named and one by-hand condition, this is true when y is the one by
        // hand, which puts names first.
        if (x.name.empty() != y.name.empty()) return y.name.empty();
        return NaturalLess(x.label, y.label);
    });
    // The inverse of order: with order 2, 0, 1 the position of condition 2 is 0, of 0 is 1 and of
    // 1 is 2. Entries hold indices into conditions_, while report rows hold positions.
    std::vector<std::size_t> position(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        position[order[i]] = i;
        s.conditions.push_back(conditions_[order[i]]);
    }

    // A participant has an entry for each condition they took part in, so names are added once;
    // those with forced-choice rows alone are left out.
    for (const Entry& e : entries_)
        if (e.adjusted && std::find(s.participants.begin(), s.participants.end(), e.participant) == s.participants.end())
            s.participants.push_back(e.participant);
    std::sort(s.participants.begin(), s.participants.end(), NaturalLess);

    s.needsDistance = mmWithoutDistance_ > 0;

    std::vector<const Entry*> sorted;
    for (const Entry& e : entries_) sorted.push_back(&e);
    std::sort(sorted.begin(), sorted.end(), [&](const Entry* a, const Entry* b) {
        if (a->condition != b->condition) return position[a->condition] < position[b->condition];
        return NaturalLess(a->participant, b->participant);
    });
    for (std::size_t c = 0; c < order.size(); ++c) {
        for (std::size_t b = 0; b < 2; ++b) {
            // Gathers the participants' means, so a participant weighs the same whatever their
            // number of trials: means of 2 from ten trials and 4 from one pool to 3.
            std::array<Accumulator, 5> means;
            SummaryRow pooled;
            pooled.pooled = true;
            pooled.condition = c;
            pooled.bar = kBars[b];
            bool mmEverywhere = true, degEverywhere = true, any = false;
            for (const Entry* e : sorted) {
                if (position[e->condition] != c || !e->adjusted) continue;
                any = true;
                const Cell& cell = e->bars[b];
                SummaryRow row;
                row.participant = e->participant;
                row.condition = c;
                row.bar = kBars[b];
                row.trials = cell.error.Count();
                row.closed = e->closed;
                row.measures.error = Describe(cell.error);
                const double length = LengthOf(conditions_[e->condition]);
                row.measures.setting = Shifted(row.measures.error, length, 1);
                // An error of 5 on a length of 200 is scaled by 0.5 to 2.5%. A length of zero,
                // below zero or NaN fails the test and gives NaN instead of a division.
                row.measures.percent = Shifted(row.measures.error, 0, length > 0 ? 100 / length : kNaN);
                // A participant's millimetres and degrees only when all their trials have them.
                if (cell.withoutMm == 0) row.measures.mm = Describe(cell.mm);
                if (cell.withoutDeg == 0) row.measures.deg = Describe(cell.deg);
                s.hasMm = s.hasMm || row.measures.mm.n > 0;
                s.hasDeg = s.hasDeg || row.measures.deg.n > 0;
                pooled.trials += row.trials;
                pooled.closed += row.closed;
                // With no trials the mean is NaN, and adding it would turn the pooled mean into
                // NaN.
                if (row.trials > 0) {
                    means[kSetting].Add(row.measures.setting.mean);
                    means[kError].Add(row.measures.error.mean);
                    means[kPercent].Add(row.measures.percent.mean);
                    mmEverywhere = mmEverywhere && cell.withoutMm == 0;
                    degEverywhere = degEverywhere && cell.withoutDeg == 0;
                    // The mean may be NaN here when the participant's millimetres were withheld;
                    // mmEverywhere is then false and this accumulator is not used.
                    means[kMm].Add(row.measures.mm.mean);
                    means[kDeg].Add(row.measures.deg.mean);
                }
                s.rows.push_back(std::move(row));
            }
            // A condition of forced-choice files alone has no adjustment lines.
            if (s.participants.size() < 2 || !any) continue;
            // Here n is the number of participants with trials, so the interval reflects the
            // spread between people. It can be 1, leaving a mean without an interval, when others
            // in the report did not take this condition.
            pooled.measures.setting = Describe(means[kSetting]);
            pooled.measures.error = Describe(means[kError]);
            pooled.measures.percent = Describe(means[kPercent]);
            if (mmEverywhere) pooled.measures.mm = Describe(means[kMm]);
            if (degEverywhere) pooled.measures.deg = Describe(means[kDeg]);
            s.rows.push_back(std::move(pooled));
        }
    }

    FinishChoice(s, order, position);

    long measuredPitch = 0, measuredDistance = 0;
    PageMeasures range;
    for (const auto& [participant, m] : pageMeasures_) {
        // Both ends are set together, so testing the lower one is enough. Participants are counted
        // here, not rows.
        if (!std::isnan(m.minPitch)) {
            ++measuredPitch;
            range.minPitch = std::isnan(range.minPitch) ? m.minPitch : std::min(range.minPitch, m.minPitch);
            range.maxPitch = std::isnan(range.maxPitch) ? m.maxPitch : std::max(range.maxPitch, m.maxPitch);
        }
        if (!std::isnan(m.minDistance)) {
            ++measuredDistance;
            range.minDistance = std::isnan(range.minDistance) ? m.minDistance : std::min(range.minDistance, m.minDistance);
            range.maxDistance = std::isnan(range.maxDistance) ? m.maxDistance : std::max(range.maxDistance, m.maxDistance);
        }
    }
    if (units_.pixelPitchMm) {
        s.pitchSource = "pixel pitch " + FormatPitch(*units_.pixelPitchMm) + ", from --pixel-pitch";
        if (measuredPitch > 0) s.pitchSource += ", where the page measured none";
    } else if (sessionFiles_ > 0 && jsonPitches_.empty()) {
        s.pitchSource = "no pixel pitch: no session's JSON file reports one; give --pixel-pitch MM for millimetres";
    } else if (sessionFiles_ > 0) {
        // The map's keys are exact values, so pitches that differ beyond the sixth digit are
        // listed separately though they print alike.
        if (jsonPitches_.size() == 1)
            s.pitchSource = "pixel pitch " + FormatPitch(jsonPitches_.begin()->first) + ", from the sessions' JSON files";
        else {
            s.pitchSource = "pixel pitch from each session's JSON file:";
            for (const auto& [mm, count] : jsonPitches_)
                s.pitchSource += " " + FormatPitch(mm) + " (" + std::to_string(count) + " files)";
        }
        // Reached when at least one session's file did report a pitch; the case where none did has
        // its own message above.
        if (filesWithoutPitch_ > 0)
            s.pitchSource += "; " + std::to_string(filesWithoutPitch_) +
                             " files have none (no JSON file, or no pitch in it), so no millimetres; give "
                             "--pixel-pitch MM";
    }
    if (jsPsychFiles_ > 0) {
        const auto count = [](long n, const char* noun) {
            return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
        };
        const long participants = static_cast<long>(pageMeasures_.size());
        s.onlineNotes.push_back(count(jsPsychFiles_, "file") + " saved by jsPsych (ponzo online): " +
                                count(skippedRows_, "row") + " of other plugins skipped");
        if (repeatedRows_ > 0)
            s.onlineNotes.push_back(count(repeatedRows_, "row") + " that came again (the same participant, " +
                                    std::string(data::NameOf(data::HostColumn::SessionId)) + ", trial and " +
                                    std::string(data::NameOf(data::HostColumn::Attempt)) + ") counted once");
        // Words a line such as "pixel pitch measured by the page for 3 of 4 participants (0.24 mm
        // to 0.27 mm); the others: --pixel-pitch". The range is left out when nobody was measured,
        // as its ends are then NaN. FormatPitch serves the viewing distance too, which is also in
        // millimetres.
        const auto note = [&](const char* what, long measured, double low, double high, const char* option) {
            std::string text = std::string(what) + " measured by the page for " + std::to_string(measured) + " of " +
                               count(participants, "participant");
            if (measured > 0) text += " (" + FormatPitch(low) + (low == high ? "" : " to " + FormatPitch(high)) + ")";
            if (measured < participants) text += std::string("; the others: ") + option;
            s.onlineNotes.push_back(std::move(text));
        };
        if (notExact_ > 0)
            s.onlineNotes.push_back(count(notExact_, "trial") +
                                    " summarised whose page says a frame was not one raster pixel on one device "
                                    "pixel (" + std::string(data::NameOf(data::BrowserColumn::PixelsExact)) +
                                    " false)");
        if (participants > 0) note("pixel pitch", measuredPitch, range.minPitch, range.maxPitch,
             units_.pixelPitchMm ? "--pixel-pitch" : "no millimetres (give --pixel-pitch MM)");
        if (participants > 0) note("viewing distance", measuredDistance, range.minDistance, range.maxDistance,
             units_.distanceCm ? "--distance" : "no degrees (give --distance CM)");
    }
    return s;
}

}  // namespace ponzo::report
