/*
 * Gives columns and the enumerations around them their names, finds some of them again by name,
 * and puts together the column lists for the two kinds of data. Both lists place the extra columns
 * just before the first parameter column. The order of kColumnNames carries meaning, as its
 * positions are converted to and from Column values.
 */
#include "data/columns.h"

namespace ponzo::data {

std::optional<Column> ColumnNamed(std::string_view name) {
    for (std::size_t k = 0; k < kColumnCount; ++k)
        if (kColumnNames[k] == name) return static_cast<Column>(k);
    return std::nullopt;
}

std::string_view KindName(ColumnKind kind) {
    // Without a default case a compiler can warn about an enumerator that has no name here; a
    // value that matches no case gives the empty text.
    switch (kind) {
        case ColumnKind::Integer: return "integer";
        case ColumnKind::Real: return "real";
        case ColumnKind::Text: return "text";
        case ColumnKind::Boolean: return "boolean";
    }
    return "";
}

std::string_view SourceName(OnlineSource source) {
    switch (source) {
        case OnlineSource::Session: return "session";
        case OnlineSource::Trial: return "trial";
        case OnlineSource::Row: return "row";
        case OnlineSource::Page: return "page";
        case OnlineSource::Key: return "key";
        case OnlineSource::Host: return "host";
    }
    return "";
}

std::vector<std::string> DataColumns(const std::vector<std::string>& extraColumns) {
    std::vector<std::string> columns(kColumnNames.begin(), kColumnNames.begin() + Index(kFirstParameterColumn));
    columns.insert(columns.end(), extraColumns.begin(), extraColumns.end());
    columns.insert(columns.end(), kColumnNames.begin() + Index(kFirstParameterColumn), kColumnNames.end());
    return columns;
}

std::vector<std::string> ChoiceDataColumns(const std::vector<std::string>& extraColumns) {
    // Stops before the first result column, as the choice columns take the place of everything
    // from there on.
    std::vector<std::string> columns(kColumnNames.begin(), kColumnNames.begin() + Index(kFirstResultColumn));
    // Needs the first parameter column to stand no later than the first result column, or this
    // position would lie past the end of the shortened list.
    columns.insert(columns.begin() + Index(kFirstParameterColumn), extraColumns.begin(), extraColumns.end());
    for (const ColumnInfo& info : kChoiceColumns) columns.emplace_back(info.name);
    return columns;
}

bool IsChoiceColumn(std::string_view name) {
    for (const ColumnInfo& info : kChoiceColumns)
        if (info.name == name) return true;
    return false;
}

std::string_view EndedByName(EndedBy how) {
    switch (how) {
        case EndedBy::Button: return "button";
        case EndedBy::Background: return "background";
        case EndedBy::Kind: return "kind";
        case EndedBy::Closed: return "closed";
    }
    return "";
}

std::optional<EndedBy> ParseEndedBy(std::string_view name) {
    // Compares with what EndedByName gives, so each ending has one spelling for both directions;
    // one left out of kEndings would not be recognised.
    for (const EndedBy how : kEndings)
        if (EndedByName(how) == name) return how;
    return std::nullopt;
}

std::string EndedByNames() {
    std::string names;
    for (const EndedBy how : kEndings) {
        if (!names.empty()) names += ", ";
        names += EndedByName(how);
    }
    return names;
}

}  // namespace ponzo::data
