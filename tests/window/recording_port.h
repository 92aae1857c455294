#pragma once
// What the drivers' tests put in place of a window: a port that keeps what the
// driver asks of it (the caption, the data file's label, work deferred until the
// test runs it) and an error box that keeps what it was asked to show. Each test
// adds the rest of the port as its driver needs it.
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "window/guard.h"
#include "window/session_front.h"

namespace ponzo::testing_window {

class RecordingPort : public WindowPort {
public:
    // Runs the deferred work, and what it defers in turn, as the event loop would.
    void RunDeferred() {
        while (!later.empty()) {
            auto work = std::move(later.front());
            later.pop_front();
            work();
        }
    }

    std::deque<std::function<void()>> later;
    std::string caption, label;
    std::vector<std::string> captions;  // every caption, in turn

protected:
    void ShowDataFile(const std::string& fileName, const std::string&) override { label = fileName; }
    void SetCaption(const std::string& text) override {
        caption = text;
        captions.push_back(text);
    }
    void RunLater(std::function<void()> work) override { later.push_back(std::move(work)); }
};

struct RecordingBox : ErrorBox {
    std::vector<std::string> texts;
    std::string ended;  // the session's end
    void Show(const std::string&, const std::string& text) override { texts.push_back(text); }
    void Inform(const std::string&, const std::string& text) override { ended = text; }
};

}  // namespace ponzo::testing_window
