#pragma once
// The part of ponzo-report that needs Qt: --out's files (summary.csv, the SVG and
// the PNG) and --show's window. It is built as a module of its own that the program
// loads only for these two options, so the summary and the terminal table start
// without loading Qt.
#include <ostream>

#include "report/options.h"
#include "report/summary.h"

namespace ponzo::report {

struct GuiRequest {
    const ReportCommand* command;
    const Summary* summary;
    std::ostream* out;
    std::ostream* err;
    // The program's own, for QApplication (which may take Qt's options out of them).
    int* argc;
    char** argv;
};

// Writes --out's files and then shows --show's window until it is closed; returns
// the program's exit status.
int RunGui(const GuiRequest& request);

// The name the program looks the module's entry up by, and the entry's type.
inline constexpr const char* kGuiEntry = "ponzo_report_gui";
using GuiEntry = int (*)(const GuiRequest*);

}  // namespace ponzo::report
