#pragma once
// The stimulus parameters, described once: the window's fields and their start
// texts, the painters' defaults, ponzo-render's options and --batch columns, and the
// columns of the conditions table and the session data file all come from here.
#include <array>
#include <cstddef>
#include <string_view>

namespace ponzo {

enum class Parameter {
    Kind,
    Diameter,
    InducerGrey,
    BackgroundGrey,
    Length,
    UpperRow,
    LowerRow,
    UpperComparison,
    LowerComparison,
};

struct ParameterInfo {
    Parameter id;
    const char* column;       // table and data-file column, snake_case for R and pandas
    const char* option;       // ponzo-render's option; also accepted as a --batch column
    const char* defaultText;  // the window's start-up text
    const char* field;        // the window's control that holds it
    const char* meaning;
};

// In the data file's column order. The comparison lengths are the spinners: a session
// sets them from its start rule, so only ponzo-render takes them from a table.
inline constexpr std::array<ParameterInfo, 9> kParameters{{
    {Parameter::Kind, "kind", "kind", "0", "RadioGroup1",
     "test figure: 0 subjective contour, 1 solid line, any other integer none"},
    {Parameter::Diameter, "diameter", "diameter", "100", "Edit1", "diameter of the notched discs"},
    {Parameter::InducerGrey, "inducer_grey", "inducer-grey", "0", "Edit5", "grey level of the discs or outline"},
    {Parameter::BackgroundGrey, "background_grey", "background-grey", "255", "Edit6", "grey level of the background"},
    {Parameter::Length, "length", "length", "100", "Edit2", "length of the test bars"},
    {Parameter::UpperRow, "upper_row", "upper-row", "170", "Edit7", "row of the upper bar"},
    {Parameter::LowerRow, "lower_row", "lower-row", "250", "Edit8", "row of the lower bar"},
    {Parameter::UpperComparison, "upper_comparison", "upper-comparison", "100", "SpinEdit1",
     "length of the upper comparison bar"},
    {Parameter::LowerComparison, "lower_comparison", "lower-comparison", "100", "SpinEdit2",
     "length of the lower comparison bar"},
}};

// The parameters a session puts into the window's fields, in data-file order.
inline constexpr std::size_t kFieldParameterCount = 7;

// Each row stands at its id's place, so an id indexes the table and the data file's
// parameter columns.
constexpr bool RowsInIdOrder() {
    for (std::size_t i = 0; i < kParameters.size(); ++i)
        if (static_cast<std::size_t>(kParameters[i].id) != i) return false;
    return true;
}
static_assert(RowsInIdOrder());

constexpr const ParameterInfo& InfoOf(Parameter id) {
    for (const ParameterInfo& info : kParameters)
        if (info.id == id) return info;
    return kParameters[0];  // unreachable: every id has its row
}

constexpr const char* DefaultText(Parameter id) { return InfoOf(id).defaultText; }

// The parameter a table column names, by its column name or ponzo-render's older
// hyphenated one; nullptr for any other name.
constexpr const ParameterInfo* ParameterByColumn(std::string_view name) {
    for (const ParameterInfo& info : kParameters)
        if (name == info.column || name == info.option) return &info;
    return nullptr;
}

}  // namespace ponzo
