/*
 * Turns the command's paths into one list of files, summarises those that parse, and prints the
 * table before anything is written or shown. RunReport drives the steps: GatherDataFiles, one
 * Summariser fed file by file, then WriteSummaryFiles when a folder was asked for, and last the
 * optional GUI callback. The SVG is built once, so the saved file and the callback get the same
 * text. Results go to `out`, problems to `err`, and the outcome comes back as an exit status.
 */
#include "report/report.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "core/error_text.h"
#include "platform/files.h"
#include "report/plot_svg.h"
#include "report/summary.h"
#include "report/table.h"

namespace ponzo::report {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view kProgram = "ponzo-report";

std::string InFolder(const std::string& folder, const char* name) {
    return platform::Utf8FromPath(platform::PathFromUtf8(folder) / name);
}

}  // namespace

bool GatherDataFiles(const std::vector<std::string>& inputs, std::vector<fs::path>& files, std::ostream& err) {
    bool ok = true;
    std::set<fs::path> seen;
    // Repeats are found by the real path; a folder's is looked up once, not per file.
    auto add = [&](const fs::path& file, const fs::path& key) {
        // The key serves only for comparison; the list keeps the path as first reached. Given a
        // folder and then a file inside it, that file is listed once, under the folder's spelling.
        if (seen.insert(key).second) files.push_back(file);
    };
    for (const std::string& input : inputs) {
        const fs::path path = platform::PathFromUtf8(input);
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        if (fs::is_directory(status)) {
            std::vector<fs::path> found;
            // With `ec`, a folder that cannot be opened gives an empty range instead of an
            // exception, so `ec` must be tested before the empty-folder message.
            for (const auto& entry : fs::directory_iterator(path, ec))
                if (entry.is_regular_file() && BelongsToFolderReport(entry.path()))
                    found.push_back(entry.path());
            if (ec) {
                err << kProgram << ": " << input << ": " << ec.message() << '\n';
                ok = false;
                continue;
            }
            if (found.empty()) {
                err << kProgram << ": " << input << ": no ponzo data files (NAME_sN_YYYYMMDD_HHMMSS.csv, or .csv saved by jsPsych with ponzo's trials) in this folder\n";
                ok = false;
            }
            // Directory iteration has no specified order; sorting keeps the order of files the
            // same from run to run.
            std::sort(found.begin(), found.end());
            const fs::path real = fs::weakly_canonical(path, ec);
            for (const fs::path& f : found) add(f, (ec ? path : real) / f.filename());
        } else if (fs::exists(status)) {
            const fs::path real = fs::weakly_canonical(path, ec);
            add(path, ec ? path : real);
        } else {
            err << kProgram << ": " << input << ": " << (ec ? ec.message() : "no such file or folder") << '\n';
            ok = false;
        }
    }
    return ok;
}

int RunReport(const ReportCommand& command, std::ostream& out, std::ostream& err, const GuiStep& gui) {
    std::vector<fs::path> files;
    // A bad input does not stop the run here: the files found are still read, so their errors are
    // reported too before the run is refused.
    bool ok = GatherDataFiles(command.inputs, files, err);
    Summariser summariser({command.pixelPitchMm, command.distanceCm, command.bootstrap.value_or(kDefaultBootstrap)});
    // A file refused is named with its reason and left out; the others are summarised.
    long bad = 0;
    for (const fs::path& file : files) {
        try {
            summariser.TakeFile(file);
        } catch (const InputError& e) {
            err << kProgram << ": " << platform::Utf8FromPath(file);
            if (e.Line() > 0) err << ':' << e.Line();
            err << ": " << e.what() << '\n';
            ++bad;
        }
    }
    const auto files_ = [](long n) { return std::to_string(n) + (n == 1 ? " file" : " files"); };
    // Also true when no file was gathered, as 0 == 0. With three good inputs, one refused file
    // still gives a summary; three refused give none.
    if (!ok || bad == static_cast<long>(files.size())) {
        err << kProgram << ": nothing summarised";
        if (bad > 0) err << " (" << files_(bad) << " with errors)";
        err << '\n';
        return kReportBadInput;
    }
    if (bad > 0) err << kProgram << ": " << files_(bad) << " refused, left out of the summary\n";
    const int status = bad > 0 ? kReportSomeRefused : kReportOk;
    const Summary summary = summariser.Finish();
    out << FormatPreamble(summary) << '\n' << FormatTable(summary);
    out.flush();
    if (!command.outFolder && !command.show) return status;

    const std::string svg = ReportSvg(summary);
    // Points at this function's locals, so the request is valid only until the callback returns.
    GuiStepRequest request{&summary, &svg, {}, {}, command.show};
    if (command.outFolder) {
        if (!WriteSummaryFiles(summary, svg, *command.outFolder, err)) return kReportBadInput;
        request.wrote = "wrote " + InFolder(*command.outFolder, "summary.csv") + ", summary.svg";
        if (gui) {
            request.pngPath = InFolder(*command.outFolder, "summary.png");
        } else {
            out << request.wrote << " (summary.png needs " << WhereTheGuiIs() << ")\n";
            out.flush();
        }
    }
    const int guiStatus = gui ? gui(request) : kReportOk;
    // A failure in the callback outranks the status for refused files.
    return guiStatus != kReportOk ? guiStatus : status;
}

bool WriteSummaryFiles(const Summary& summary, const std::string& svg, const std::string& folder,
                       std::ostream& err) {
    if (!platform::MakeFolders(folder)) {
        err << kProgram << ": cannot create folder " << Quoted(folder) << ": "
            << platform::ErrorText(platform::LastError()) << '\n';
        return false;
    }
    const std::string csv = SummaryCsv(summary);
    // The pairs hold references, so `csv` needs a name that outlives the loop. The first failure
    // ends it: if summary.svg fails, the new summary.csv stays.
    for (const auto& [name, bytes] : {std::pair<const char*, const std::string&>{"summary.csv", csv},
                                      std::pair<const char*, const std::string&>{"summary.svg", svg}}) {
        const std::string path = InFolder(folder, name);
        // Cleared so that an older error code is not reported as the reason for this failure.
        platform::SetLastError(0);
        if (platform::SaveReplacing(path, bytes) != platform::SaveResult::Saved) {
            // A folder of that name fails before any system call, without an error code.
            const int error = platform::LastError();
            err << kProgram << ": cannot write " << Quoted(path) << ": "
                << (error != 0 ? platform::ErrorText(error) : "not a file that can be written") << '\n';
            return false;
        }
    }
    return true;
}

}  // namespace ponzo::report
