/*
 * Turns each row of a batch table into a render job that starts from the command line's texts, and
 * builds the path of each output file.
 */
#include "cli/batch_table.h"

namespace ponzo::cli {

std::vector<RenderJob> ReadBatchTable(std::string_view text, const RenderParameters& defaults) {
    const ParameterTable table = ReadParameterTable(text, false);
    std::vector<RenderJob> jobs;
    for (const TableRow& row : table.rows) {
        RenderJob job{.name = row.name, .line = row.line, .parameters = defaults};
        for (const auto& [parameter, value] : row.values) job.parameters.*OptionFor(parameter).text = value;
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// The folders out and out/ both give out/a-test.bmp for name a and suffix test.
std::string BatchOutputPath(std::string_view folder, std::string_view name, std::string_view suffix) {
    std::string path(folder);
    if (!path.ends_with('/')) path += '/';
    return path + std::string(name) + "-" + std::string(suffix) + ".bmp";
}

}  // namespace ponzo::cli
