#pragma once
// ponzo-report's run: gather the files, summarise, print, write, show.
#include <filesystem>
#include <functional>
#include <ostream>
#include <vector>

#include "report/options.h"
#include "report/summary.h"

namespace ponzo::report {

// The files the inputs stand for, sorted within each folder and without repeats.
// Problems (a missing path, a folder without data files) go to `err`; returns false then.
bool GatherDataFiles(const std::vector<std::string>& inputs, std::vector<std::filesystem::path>& files,
                     std::ostream& err);

// --out and --show, given the summary; returns the exit status.
using GuiStep = std::function<int(const Summary&)>;

// The whole program once the command line is parsed (not for --help or --version):
// reads the data, prints the summary and the table, then hands --out and --show to
// `gui`. Returns the exit status.
int RunReport(const ReportCommand& command, std::ostream& out, std::ostream& err, const GuiStep& gui);

}  // namespace ponzo::report
