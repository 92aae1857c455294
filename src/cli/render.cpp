/*
 * Runs ponzo-render from its arguments to an exit status. The command line, the parameter texts
 * and, for a batch, the table are checked in that order, and the first error ends the run with
 * kExitBadInput. What passes becomes a list of jobs and then a list of outputs, which WriteAll
 * paints and saves one at a time. Help and version texts go to out, error messages to err.
 */
#include "cli/render.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch_table.h"
#include "cli/pictures.h"
#include "core/convert.h"
#include "core/error_text.h"
#include "core/errors.h"
#include "platform/files.h"
#include "export/save.h"

namespace ponzo::cli {
namespace {

constexpr std::string_view kProgram = "ponzo-render";
// Far beyond any real stimulus set; keeps a mistaken --batch /dev/zero from eating memory.
constexpr std::size_t kMaxTableBytes = 16 * 1024 * 1024;

struct Output {
    std::string path;  // as typed
    bool test = true;  // otherwise the comparison
    // Points into the jobs of RunRender, which must outlive the outputs and not grow once these
    // are built. WriteAll uses it without a null check.
    const RenderParameters* parameters = nullptr;
};

// The table's bytes, or nothing after reporting why they cannot be read.
std::optional<std::string> ReadTable(const std::string& path, std::ostream& err) {
    std::string why;
    auto text = platform::ReadSmallFile(path, kMaxTableBytes, why);
    if (!text) err << kProgram << ": cannot read '" << path << "': " << why << '\n';
    return text;
}

void ReportTableError(const std::string& table, const BatchTableError& e, std::ostream& err) {
    // A bad value reads exactly as in the window's error box; the place follows.
    if (!e.BoxText().empty()) err << e.BoxText() << '\n';
    err << kProgram << ": " << table << ':' << e.Line() << ": " << e.Problem() << '\n';
}

// The first Exception, from painting or from saving, ends the loop. Pictures saved before it stay:
// if the third output fails, the first two are already written.
int WriteAll(const std::vector<Output>& outputs, std::ostream& err) {
    try {
        for (const Output& output : outputs) {
            // A new raster for each output, so nothing painted for the previous picture carries
            // over.
            const auto raster = std::make_unique<Raster>();
            if (output.test)
                PaintTestPicture(*output.parameters, *raster);
            else
                PaintComparisonPicture(*output.parameters, *raster);
            SaveBmp(*raster, output.path);
        }
    } catch (const Exception& e) {
        err << ErrorBoxText(e.Message()) << '\n';
        return kExitWriteFailed;
    }
    return kExitOk;
}

}  // namespace

int RunRender(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    CommandLine line;
    try {
        line = ParseCommandLine(args);
    } catch (const UsageError& e) {
        err << UsageErrorText(kProgram, e.what());
        return kExitBadInput;
    }
    if (line.help) {
        out << UsageText();
        return kExitOk;
    }
    if (line.version) {
        out << VersionText();
        return kExitOk;
    }

    try {
        // For a batch these texts are the defaults, which ReadBatchTable does not check. A bad one
        // is therefore refused here even when the table has a column that would replace it.
        ValidateParameters(line.parameters);
    } catch (const EConvertError& e) {
        err << ErrorBoxText(e.Message()) << '\n';
        return kExitBadInput;
    }

    std::vector<RenderJob> jobs;
    if (line.batchTable) {
        const auto text = ReadTable(*line.batchTable, err);
        if (!text) return kExitBadInput;
        try {
            jobs = ReadBatchTable(*text, line.parameters);
        } catch (const BatchTableError& e) {
            ReportTableError(*line.batchTable, e, err);
            return kExitBadInput;
        }
    } else {
        jobs.push_back(RenderJob{.name = {}, .line = 0, .parameters = line.parameters});
    }

    // This comes after the table has been read, so a bad table leaves no new folder behind.
    if (line.batchTable) {
        // A stimulus set usually goes to a folder of its own: make it when missing.
        if (!platform::MakeFolders(MapTypedPath(*line.outFolder))) {
            err << kProgram << ": cannot create folder '" << *line.outFolder
                << "': " << platform::ErrorText(platform::LastError()) << '\n';
            return kExitWriteFailed;
        }
    }

    std::vector<Output> outputs;
    // The loop must go by reference: the outputs keep the address of each job's parameters, and a
    // copy would be gone after its turn.
    for (const RenderJob& job : jobs) {
        if (line.batchTable) {
            outputs.push_back({BatchOutputPath(*line.outFolder, job.name, "test"), true, &job.parameters});
            outputs.push_back({BatchOutputPath(*line.outFolder, job.name, "comparison"), false, &job.parameters});
            continue;
        }
        if (line.testPath) outputs.push_back({*line.testPath, true, &job.parameters});
        if (line.comparisonPath) outputs.push_back({*line.comparisonPath, false, &job.parameters});
    }
    return WriteAll(outputs, err);
}

}  // namespace ponzo::cli
