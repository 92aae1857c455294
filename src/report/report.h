#pragma once
// ponzo-report's run: gather the files, summarise, print, write, show.
#include <filesystem>
#include <functional>
#include <ostream>
#include <vector>

#include "report/options.h"

namespace ponzo::report {

// The files the inputs stand for, sorted within each folder and without repeats.
// Problems (a missing path, a folder without data files) go to `err`; returns false then.
bool GatherDataFiles(const std::vector<std::string>& inputs, std::vector<std::filesystem::path>& files,
                     std::ostream& err);

// The whole program once the command line is parsed (not for --help or --version).
// `startGui` is called once the data are read and before --out or --show: it makes
// the QGuiApplication the files need (a QApplication for --show). --show returns
// when its window is closed.
int RunReport(const ReportCommand& command, std::ostream& out, std::ostream& err,
              const std::function<void()>& startGui);

}  // namespace ponzo::report
