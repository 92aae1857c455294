// ponzo-render's --batch table reader on any bytes: it never crashes, and every
// table it accepts gives usable, unique names and values that are integers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "cli/batch_table.h"
#include "integer_model.h"
#include "fuzz_check.h"

namespace {

using ponzo::fuzz::Fail;
using ponzo::fuzz::UsableName;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ponzo::cli::RenderParameters defaults;
    std::vector<ponzo::cli::RenderJob> jobs;
    try {
        jobs = ponzo::cli::ReadBatchTable(text, defaults);
    } catch (const ponzo::cli::BatchTableError& e) {
        if (e.Line() < 1) Fail("an error without a line", e.what());
        return 0;
    }
    if (jobs.empty()) Fail("an accepted table without jobs", text);

    std::set<std::string> names;
    std::size_t previousLine = 1;
    for (const auto& job : jobs) {
        if (!UsableName(job.name)) Fail("an unusable name was accepted", job.name);
        if (!names.insert(job.name).second) Fail("a duplicate name was accepted", job.name);
        if (job.line <= previousLine) Fail("job lines out of order", job.name);
        previousLine = job.line;
        // The output files land directly in the output folder.
        const std::filesystem::path out = ponzo::cli::BatchOutputPath("out", job.name, "test");
        if (out.parent_path() != "out") Fail("an output path leaves its folder", out.string());
        for (const auto& option : ponzo::cli::kParameterOptions) {
            const std::string& value = job.parameters.*option.text;
            if (!ponzo::fuzz::ModelParse(value)) Fail("a value that is no integer was accepted", value);
        }
    }
    return 0;
}
