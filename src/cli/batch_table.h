#pragma once
// The --batch table: outside input, read strictly.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace ponzo::cli {

struct RenderJob {
    std::string name;     // the table's name column
    std::size_t line = 0; // the table line it came from, 1 being the header
    RenderParameters parameters;
};

// A table that cannot be used. Line() is the 1-based table line; for a value that is
// no integer, BoxText() is the window's error box text for it and Problem() names
// the column, otherwise BoxText() is empty.
class BatchTableError : public std::runtime_error {
public:
    BatchTableError(std::size_t line, std::string problem, std::string boxText = {});
    std::size_t Line() const { return line_; }
    const std::string& Problem() const { return problem_; }
    const std::string& BoxText() const { return boxText_; }

private:
    std::size_t line_;
    std::string problem_;
    std::string boxText_;
};

// Reads tab-separated text: a header row naming 'name' and any parameter columns,
// each once, then one row per job with as many fields as the header. Accepts a UTF-8
// byte order mark, CR-LF line ends and a final line end. Every name is usable as the
// start of a file name (not empty, no '/', '\', control character, not . or ..) and
// unique; every value given is an integer in the parameter-field syntax. Columns
// the table lacks take their texts from defaults, which are not checked here.
// Raises BatchTableError; returns at least one job.
std::vector<RenderJob> ReadBatchTable(std::string_view text, const RenderParameters& defaults);

// The typed path of one output of a job: DIR/NAME-SUFFIX.bmp.
std::string BatchOutputPath(std::string_view folder, std::string_view name, std::string_view suffix);

}  // namespace ponzo::cli
