#include "window/session_front.h"

#include "platform/files.h"
#include "window/guard.h"
#include "window/session_texts.h"

namespace ponzo {

void SessionFront::ShowSessionDataFile() {
    const std::string& path = session_.File().Path();
    port_.ShowDataFile(platform::Utf8FromPath(platform::PathFromUtf8(path).filename()), path);
}

// The boxes are shown once the handler that wrote has ended, so a trial's steps run
// whole; each through the guard, as any entry from the event loop.
void SessionFront::ReportWriteFailure() {
    if (reportQueued_) return;
    reportQueued_ = true;
    port_.RunLater([this] {
        Guarded([this] {
            reportQueued_ = false;
            if (session_.File().Pending() == 0) return;
            ShowErrorBox(WriteFailureText(session_));
        });
    });
}

void SessionFront::FinishSession(std::function<bool()> flush) {
    // One box, however often the ended session is asked for a next trial before it shows.
    if (finishQueued_) return;
    finishQueued_ = true;
    port_.RunLater([this, flush = std::move(flush)] {
        Guarded([this, &flush] {
            const bool flushed = flush();
            ShowInformationBox(SessionEndText(session_, flushed));
            port_.CloseWindow();
        });
    });
}

}  // namespace ponzo
