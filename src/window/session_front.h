#pragma once
// What both kinds of session ask of the window alike, and do with it alike: the data
// file's label, the caption, the boxes for rows not yet written and for the session's
// end, each shown once the handler that asked has ended. The adjustment's and the
// forced choice's drivers build on it; a toolkit's window gives the hooks.
#include <functional>
#include <string>

#include "session/session.h"

namespace ponzo {

class SessionFront {
public:
    SessionFront(const SessionFront&) = delete;
    SessionFront& operator=(const SessionFront&) = delete;

protected:
    explicit SessionFront(session::Session& session) : session_(session) {}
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

    // Label32 names the data file (placed by DataFileLabel), the whole path in its
    // tooltip.
    virtual void ShowDataFile(const std::string& fileName, const std::string& path) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // Runs work once the handler now running has ended, from the event loop.
    virtual void RunLater(std::function<void()> work) = 0;
    // The end-of-session box; returns once it is dismissed.
    virtual void ShowSessionEnd(const std::string& text) = 0;
    virtual void CloseWindow() = 0;

private:
    bool reportQueued_ = false;
    bool finishQueued_ = false;
};

}  // namespace ponzo
