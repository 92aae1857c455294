/*
 * Turns a trial's record into one CSV line, for adjustment trials and forced-choice trials alike.
 * Each row is first built as a list of plain strings in file order, and CsvLine then adds quotes
 * and the line end, so the field builders never escape anything. Both kinds of row open alike:
 * participant to condition, the conditions table's extras, then the parameters. A row carries no
 * column names, so the extras must hold one value per further column of the header, in the
 * header's order. Nothing here keeps state between calls.
 */
#include "data/record.h"

#include <bit>
#include <cstdint>

#include "core/convert.h"
#include "data/csv.h"

namespace ponzo::data {

// An integer is written back from its parsed value, so the file holds one spelling of it; text
// that does not parse goes into the file as it was entered.
std::string ParameterValueText(std::string_view fieldText) {
    if (const auto value = TryParseInteger(fieldText)) return std::to_string(*value);
    return std::string(fieldText);
}

// Subtracts in 64 bits, since the difference of two 32-bit values may not fit in 32: 2147483647
// minus -1 gives 2147483648. Without an integer length the field stays empty rather than showing a
// made-up error.
std::string ErrorText(std::int32_t setting, std::string_view lengthText) {
    const auto length = TryParseInteger(lengthText);
    if (!length) return {};
    return std::to_string(static_cast<std::int64_t>(setting) - *length);
}

std::vector<std::string> RowFields(const TrialRecord& r) {
    std::vector<std::string> fields;
    fields.reserve(kColumnCount + r.extras.size());
    // Field by field in Column order; the extras after Condition.
    for (std::size_t k = 0; k < kColumnCount; ++k) {
        const auto column = static_cast<Column>(k);
        // The extras go in before this column's own field is added: inserting after taking the
        // reference f would shift the element it refers to.
        if (column == kFirstParameterColumn) fields.insert(fields.end(), r.extras.begin(), r.extras.end());
        std::string& f = fields.emplace_back();
        switch (column) {
            case Column::Participant: f = r.participant; break;
            case Column::Session: f = std::to_string(r.session); break;
            case Column::Trial: f = std::to_string(r.trial); break;
            case Column::Repetition: f = std::to_string(r.repetition); break;
            case Column::Condition: f = r.condition; break;
            case Column::Kind:
            case Column::Diameter:
            case Column::InducerGrey:
            case Column::BackgroundGrey:
            case Column::Length:
            case Column::UpperRow:
            case Column::LowerRow:
                // Kind is column 5 and gives parameters[0]; LowerRow is column 11 and gives
                // parameters[6].
                f = ParameterValueText(r.parameters[k - Index(kFirstParameterColumn)]);
                break;
            case Column::UpperStart: f = std::to_string(r.upperStart); break;
            case Column::LowerStart: f = std::to_string(r.lowerStart); break;
            case Column::UpperSetting: f = std::to_string(r.upperSetting); break;
            case Column::LowerSetting: f = std::to_string(r.lowerSetting); break;
            case Column::UpperError:
                f = ErrorText(r.upperSetting, r.parameters[static_cast<std::size_t>(Parameter::Length)]);
                break;
            case Column::LowerError:
                f = ErrorText(r.lowerSetting, r.parameters[static_cast<std::size_t>(Parameter::Length)]);
                break;
            case Column::UpperSteps: f = std::to_string(r.upperSteps); break;
            case Column::LowerSteps: f = std::to_string(r.lowerSteps); break;
            case Column::Revealed: f = r.revealed ? "1" : "0"; break;
            case Column::DurationMs: f = std::to_string(r.durationMs); break;
            case Column::EndedBy: f = EndedByName(r.endedBy); break;
            case Column::LocalTime: f = r.localTime; break;
        }
    }
    return fields;
}

std::string RowLine(const TrialRecord& record) { return CsvLine(RowFields(record)); }

namespace {

// 64 bits are too few for the scaled value in SummaryText, which comes close to 2^67.
__extension__ typedef unsigned __int128 Wide;

// Takes digits from the last to the first; the loop body runs before its test so that zero gives
// "0" and not an empty string.
std::string WideDigits(Wide n) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
        n /= 10;
    } while (n != 0);
    return digits;
}

}  // namespace

// The exact binary value rounded to four decimals, half to even, as
// std::to_chars(fixed, 4) gives it. Worked out here because libc++'s fixed
// to_chars brings some 100 KB of tables into the browser's WebAssembly, which
// writes these rows too.
std::string SummaryText(double value) {
    // Only NaN differs from itself. With it gone, an all-ones exponent below can only mean
    // infinity.
    if (value != value) return "nan";
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0x7FF) return negative ? "-inf" : "inf";
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    // |value| = m * 2^e exactly.
    const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    // Subnormals have no implied leading bit and a fixed exponent. For 1.0 the biased exponent is
    // 1023, so m is 2^52 and e is -52.
    const int e = biased == 0 ? -1074 : biased - 1075;
    std::string text;
    if (m == 0) {
        text = "0.0000";
    } else if (e >= 0) {
        // An integer: its digits, doubled e times.
        std::string digits = WideDigits(m);
        // Doubling goes digit by digit in decimal because e can reach 971, far beyond what Wide
        // holds. The carry is never more than 1, hence the '1' put in front.
        for (int k = 0; k < e; ++k) {
            int carry = 0;
            for (auto d = digits.rbegin(); d != digits.rend(); ++d) {
                const int twice = (*d - '0') * 2 + carry;
                *d = static_cast<char>('0' + twice % 10);
                carry = twice / 10;
            }
            if (carry) digits.insert(digits.begin(), '1');
        }
        text = digits + ".0000";
    } else {
        // m * 10^4 / 2^s, rounded half to even; m * 10^4 < 2^67.
        const int s = -e;
        Wide q = 0;
        // From s = 69 on, the scaled value is below half of 2^s and rounds to zero. Skipping it
        // also keeps the shifts under Wide's 128 bits, as s can reach 1074.
        if (s <= 68) {
            const Wide x = Wide{m} * 10000;
            q = x >> s;
            const Wide r = x & ((Wide{1} << s) - 1), half = Wide{1} << (s - 1);
            // On a tie the even neighbour wins: 0.03125 scales to 312.5 and gives 0.0312, while
            // 0.09375 scales to 937.5 and gives 0.0938.
            if (r > half || (r == half && (q & 1) != 0)) ++q;
        }
        // The fraction needs its leading zeros back: 1.0625 has q = 10625, whose remainder 625
        // becomes "0625".
        std::string frac = WideDigits(q % 10000);
        text = WideDigits(q / 10000) + "." + std::string(4 - frac.size(), '0') + frac;
    }
    // No "-0.0000": a summary that rounds to nothing has no sign.
    return negative && text != "0.0000" ? "-" + text : text;
}

std::vector<std::string> ChoiceRowFields(const ChoiceRecord& r) {
    std::vector<std::string> fields{r.participant, std::to_string(r.session), std::to_string(r.trial),
                                    std::to_string(r.repetition), r.condition};
    fields.insert(fields.end(), r.extras.begin(), r.extras.end());
    for (const std::string& p : r.parameters) fields.push_back(ParameterValueText(p));
    for (const ColumnInfo& info : kChoiceColumns) {
        // The column is the entry's position in kChoiceColumns, found from its address, so the
        // loop must go by reference: a copy would have an unrelated address.
        const auto column = static_cast<ChoiceColumn>(&info - kChoiceColumns.data());
        std::string& f = fields.emplace_back();
        switch (column) {
            case ChoiceColumn::Procedure: f = kForcedChoiceWord; break;
            case ChoiceColumn::Bar: f = r.lowerBar ? kLowerWord : kUpperWord; break;
            case ChoiceColumn::D: f = std::to_string(r.d); break;
            case ChoiceColumn::ComparisonLength: f = std::to_string(r.comparisonLength); break;
            case ChoiceColumn::Answer: f = r.longer ? kLongerWord : kShorterWord; break;
            case ChoiceColumn::ResponseMs: f = std::to_string(r.responseMs); break;
            case ChoiceColumn::MuMean: f = SummaryText(r.muMean); break;
            case ChoiceColumn::MuSd: f = SummaryText(r.muSd); break;
            case ChoiceColumn::SigmaMean: f = SummaryText(r.sigmaMean); break;
            case ChoiceColumn::SigmaSd: f = SummaryText(r.sigmaSd); break;
            case ChoiceColumn::LocalTime: f = r.localTime; break;
        }
    }
    return fields;
}

std::string ChoiceRowLine(const ChoiceRecord& record) { return CsvLine(ChoiceRowFields(record)); }

}  // namespace ponzo::data
