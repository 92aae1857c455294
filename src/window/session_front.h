#pragma once
// What both kinds of session ask of the window alike, and do with it alike: the data
// file's label, the caption, the boxes for rows not yet written and for the session's
// end, each shown once the handler that asked has ended. The adjustment's and the
// forced choice's drivers build on it; a toolkit's window gives the port.
#include <functional>
#include <string>

#include "session/session.h"

namespace ponzo {

struct Component;
struct ChoiceStimulus;

// What a session asks of the window that only its toolkit can do.
class WindowPort {
public:
    // Sets a text field, or the kind's selection, without the events that would
    // start a next trial.
    virtual void SetFieldSilently(const Component& field, const std::string& text) = 0;
    virtual void SetKindSilently(int index) = 0;
    // A text field takes no typing, or (the radio group) its items no choice.
    virtual void SetReadOnly(const Component& control) = 0;
    // Label32 names the data file (placed by DataFileLabel), the whole path in its
    // tooltip.
    virtual void ShowDataFile(const std::string& fileName, const std::string& path) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // Runs work once the handler now running has ended, from the event loop.
    virtual void RunLater(std::function<void()> work) = 0;
    virtual void CloseWindow() = 0;
    // Paints both views of a forced-choice trial and puts them on the screen.
    virtual void ShowTrial(const ChoiceStimulus& stimulus) = 0;

protected:
    ~WindowPort() = default;
};

class SessionFront {
public:
    SessionFront(const SessionFront&) = delete;
    SessionFront& operator=(const SessionFront&) = delete;

protected:
    SessionFront(session::Session& session, WindowPort& port) : session_(session), port_(port) {}
    virtual ~SessionFront() = default;

    // Label32 names the session's data file.
    void ShowSessionDataFile();
    // A write failed: one box, once the handler now running has ended, unless the
    // rows are written by then.
    void ReportWriteFailure();
    // The session is complete: once the handler now running has ended, flush (true:
    // every row is on the disk), show the end box and close the window; once however
    // often it is asked.
    void FinishSession(std::function<bool()> flush);

    session::Session& session_;
    WindowPort& port_;

private:
    bool reportQueued_ = false;
    bool finishQueued_ = false;
};

}  // namespace ponzo
