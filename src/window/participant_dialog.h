#pragma once
// The participant dialog of both windows, free of any toolkit: what it shows, where
// the Win32 dialog puts it, and what OK does. A toolkit only builds the dialog from
// this description and runs its modal loop.
#include <functional>
#include <string>

#include "core/color.h"

namespace ponzo {

// A control's place in the Win32 dialog: client pixels at 96 dpi, scaled by the
// system's dpi. The Qt dialog lays the same rows out with its form layout.
struct DialogPlace {
    int left, top, width, height;
};

// The dialog's rows, top to bottom: the participant's label and field, the session
// number's label and field (firstSession to lastSession), the problem line
// (hidden until OK finds a problem), then OK and Cancel.
struct ParticipantDialogContents {
    std::string participantLabel, sessionLabel, ok, cancel;  // in the window's language
    int firstSession, lastSession;
    Rgb problemInk;  // the problem line's text
    int clientWidth, clientHeight;
    DialogPlace participantLabelAt, participantAt, sessionLabelAt, sessionAt, problemAt, okAt, cancelAt;
};

// The contents in the window's language; set the language first.
ParticipantDialogContents ParticipantDialog();

// The toolkit's dialog as OK drives it.
struct ParticipantDialogView {
    std::function<std::string()> typedParticipant;
    std::function<int()> typedSession;
    // Shows the problem line saying why; the dialog stays open.
    std::function<void(const std::string& why)> showProblem;
    // Ends the dialog's modal loop: the answer is taken.
    std::function<void()> accept;
};

struct ParticipantChoice {
    std::string participant;
    int session = 1;
};

// What OK does, in both windows: the typed participant loses the blanks at either
// end (one trimming for every front end) and is checked by the core's own rule.
// Refused, the problem line says why and the dialog stays; taken, choice holds the
// participant and the session number within its range, and the dialog ends.
void ParticipantOk(const ParticipantDialogView& dialog, ParticipantChoice& choice);

}  // namespace ponzo
