#include "window/guard.h"

#include <utility>

#include "core/error_text.h"
#include "core/errors.h"
#include "window/texts.h"

namespace ponzo {
namespace {

ErrorBox* g_box = nullptr;
std::string g_caption;
std::function<void()> g_after;

}  // namespace

void InstallErrorBox(ErrorBox* box, std::string caption) {
    g_box = box;
    g_caption = std::move(caption);
}

void SetAfterHandler(std::function<void()> after) { g_after = std::move(after); }

void ShowInformationBox(const std::string& text) {
    if (g_box) g_box->Inform(g_caption, text);
}

void ShowErrorBox(const std::string& message) {
    if (g_box) g_box->Show(g_caption, ErrorBoxText(message));
}

bool Guarded(const std::function<void()>& body) {
    std::string error;
    bool failed = false;
    try {
        body();
    } catch (const Exception& e) {
        failed = true;
        error = ErrorMessage(e);
    }
    // Repaint first: the box runs its own event loop, in which the views then show
    // what the stopped handler had drawn so far.
    if (g_after) g_after();
    if (failed && g_box) g_box->Show(g_caption, ErrorBoxText(error));
    return !failed;
}

}  // namespace ponzo
