#pragma once
// The --batch table: outside input, read strictly (core/parameter_table.h).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "core/parameter_table.h"

namespace ponzo::cli {

struct RenderJob {
    std::string name;     // the table's name column
    std::size_t line = 0; // the table line it came from, 1 being the header
    RenderParameters parameters;
};

using BatchTableError = TableError;

// The parameter table with no further columns; columns the table lacks take their
// texts from defaults, which are not checked here. Raises BatchTableError; returns
// at least one job.
std::vector<RenderJob> ReadBatchTable(std::string_view text, const RenderParameters& defaults);

// The typed path of one output of a job: DIR/NAME-SUFFIX.bmp.
std::string BatchOutputPath(std::string_view folder, std::string_view name, std::string_view suffix);

}  // namespace ponzo::cli
