#pragma once
// ponzo-report's run: gather the files, summarise, print, write, show.
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "report/options.h"
#include "report/summary.h"

namespace ponzo::report {

// The files the inputs (UTF-8, as typed) stand for, sorted within each folder and
// without repeats. Problems (a missing path, a folder without data files) go to
// `err`; returns false then.
bool GatherDataFiles(const std::vector<std::string>& inputs, std::vector<std::filesystem::path>& files,
                     std::ostream& err);

// Writes summary.csv and summary.svg into the folder (made when missing), each whole
// or not at all; problems go to `err`, returns false then.
bool WriteSummaryFiles(const Summary& summary, const std::string& svg, const std::string& folder,
                       std::ostream& err);

// What the module with Qt does after the files: the PNG of the plot, then the window.
struct GuiStepRequest {
    const Summary* summary;
    const std::string* svg;  // the plot, the bytes of summary.svg
    std::string pngPath;     // UTF-8; empty: no PNG
    std::string wrote;       // the "wrote ..." line so far, completed and printed once the PNG is written
    bool show = false;
};
// Returns the exit status.
using GuiStep = std::function<int(const GuiStepRequest&)>;

// The whole program once the command line is parsed (not for --help or --version):
// reads the data, prints the summary and the table, writes --out's files and hands
// the PNG and --show to `gui`; a build without the module passes an empty `gui`, and
// --out then writes summary.csv and summary.svg alone. Returns the exit status.
int RunReport(const ReportCommand& command, std::ostream& out, std::ostream& err, const GuiStep& gui);

}  // namespace ponzo::report
