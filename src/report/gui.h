#pragma once
// The part of ponzo-report that needs Qt: the PNG of the plot (--out) and --show's
// window. It is a module of its own that the program loads only for these, so the
// summary, the table, summary.csv and summary.svg never load Qt; a build without Qt
// (Windows) has no module at all.
#include <ostream>

#include "report/report.h"

namespace ponzo::report {

struct GuiRequest {
    const GuiStepRequest* step;
    std::ostream* out;
    std::ostream* err;
    // The program's own, for QApplication (which may take Qt's options out of them).
    int* argc;
    char** argv;
};

// Writes the PNG and then shows the window until it is closed; returns the program's
// exit status.
int RunGui(const GuiRequest& request);

// The name the program looks the module's entry up by, and the entry's type.
inline constexpr const char* kGuiEntry = "ponzo_report_gui";
using GuiEntry = int (*)(const GuiRequest*);

}  // namespace ponzo::report
