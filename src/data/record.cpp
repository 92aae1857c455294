#include "data/record.h"

#include <charconv>

#include "core/convert.h"
#include "data/csv.h"

namespace ponzo::data {

std::string ParameterValueText(std::string_view fieldText) {
    if (const auto value = TryParseInteger(fieldText)) return std::to_string(*value);
    return std::string(fieldText);
}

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

std::string SummaryText(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    std::string text(buffer, error == std::errc() ? end : buffer);
    return text == "-0.0000" ? "0.0000" : text;
}

std::vector<std::string> ChoiceRowFields(const ChoiceRecord& r) {
    std::vector<std::string> fields{r.participant, std::to_string(r.session), std::to_string(r.trial),
                                    std::to_string(r.repetition), r.condition};
    fields.insert(fields.end(), r.extras.begin(), r.extras.end());
    for (const std::string& p : r.parameters) fields.push_back(ParameterValueText(p));
    for (const ColumnInfo& info : kChoiceColumns) {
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
