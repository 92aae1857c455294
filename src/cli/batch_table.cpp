#include "cli/batch_table.h"

#include <optional>
#include <unordered_set>

#include "core/convert.h"
#include "core/error_text.h"
#include "core/errors.h"

namespace ponzo::cli {
namespace {

constexpr std::string_view kNameColumn = "name";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// Table text quoted for a message; control characters are not sent to the terminal.
std::string Quoted(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) quoted += IsControl(c) ? '?' : c;
    return quoted + "'";
}

// Why a name cannot start a file name in the output folder, or nothing.
std::optional<std::string> NameProblem(std::string_view name) {
    if (name.empty()) return "empty name";
    if (name == "." || name == "..") return "name " + Quoted(name) + " is not a file name";
    for (const char c : name) {
        // A backslash would become a folder separator in a Windows-form folder.
        if (c == '/' || c == '\\') return "name " + Quoted(name) + " contains a folder separator";
        if (IsControl(c)) return "name " + Quoted(name) + " contains a control character";
    }
    return std::nullopt;
}

// One column of the header: the name column or a parameter.
struct Column {
    const ParameterOption* parameter = nullptr;  // null: the name column
};

std::vector<Column> ReadHeader(std::string_view line) {
    std::vector<Column> columns;
    std::unordered_set<std::string_view> seen;
    bool hasName = false;
    for (const std::string_view field : SplitFields(line)) {
        if (!seen.insert(field).second) throw BatchTableError(1, "duplicate column " + Quoted(field));
        if (field == kNameColumn) {
            hasName = true;
            columns.push_back(Column{});
            continue;
        }
        const ParameterOption* parameter = FindParameterOption(field);
        if (!parameter) throw BatchTableError(1, "unknown column " + Quoted(field));
        columns.push_back(Column{parameter});
    }
    if (!hasName) throw BatchTableError(1, "no 'name' column");
    return columns;
}

}  // namespace

BatchTableError::BatchTableError(std::size_t line, std::string problem, std::string boxText)
    : std::runtime_error("line " + std::to_string(line) + ": " + problem),
      line_(line),
      problem_(std::move(problem)),
      boxText_(std::move(boxText)) {}

std::vector<RenderJob> ReadBatchTable(std::string_view text, const RenderParameters& defaults) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    if (text.empty()) throw BatchTableError(1, "the table is empty");
    // A final line end ends the last row; it does not start another.
    if (text.ends_with('\n')) text.remove_suffix(1);

    std::vector<Column> columns;
    std::vector<RenderJob> jobs;
    std::unordered_set<std::string> names;
    std::size_t lineNumber = 0;
    for (bool more = true; more;) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        more = end != std::string_view::npos;
        if (more) text.remove_prefix(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        ++lineNumber;

        if (lineNumber == 1) {
            columns = ReadHeader(line);
            continue;
        }
        const auto fields = SplitFields(line);
        if (fields.size() != columns.size())
            throw BatchTableError(lineNumber, "the row has " + std::to_string(fields.size()) +
                                                  (fields.size() == 1 ? " field" : " fields") + ", the header " +
                                                  std::to_string(columns.size()));
        RenderJob job{.name = {}, .line = lineNumber, .parameters = defaults};
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const ParameterOption* parameter = columns[k].parameter;
            if (!parameter) {
                job.name = fields[k];
                if (const auto problem = NameProblem(job.name)) throw BatchTableError(lineNumber, *problem);
                if (!names.insert(job.name).second)
                    throw BatchTableError(lineNumber, "duplicate name " + Quoted(job.name));
                continue;
            }
            try {
                ParseInteger(fields[k]);
            } catch (const EConvertError& e) {
                throw BatchTableError(lineNumber, "bad value in column " + Quoted(parameter->name),
                                      ErrorBoxText(e.Message()));
            }
            job.parameters.*parameter->text = fields[k];
        }
        jobs.push_back(std::move(job));
    }
    if (jobs.empty()) throw BatchTableError(lineNumber, "the table has no rows after its header");
    return jobs;
}

std::string BatchOutputPath(std::string_view folder, std::string_view name, std::string_view suffix) {
    std::string path(folder);
    if (!path.ends_with('/')) path += '/';
    return path + std::string(name) + "-" + std::string(suffix) + ".bmp";
}

}  // namespace ponzo::cli
