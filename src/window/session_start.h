#pragma once
// Starting ponzo with its session options: reads and checks everything, asks for
// the participant when the command line does not say, and makes the session's
// files before the window opens. Free of any toolkit: each window brings its own
// participant dialog and its screen's facts.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "session/options.h"
#include "session/session.h"

namespace ponzo {

struct SessionStart {
    std::unique_ptr<session::Session> session;  // none: the window alone, recording nothing
    std::optional<int> exitStatus;              // set: end now with this status
};

inline constexpr int kExitFilesFailed = 1;
inline constexpr int kExitBadInput = 2;

// What the command line asks for, read and checked without a display: help and
// version, a bad command line, a bad conditions table and a session that cannot be
// resumed end the program here (exitStatus). Messages go to the standard error
// stream, help and version to the standard output.
struct SessionRequest {
    bool understood = false;  // false: try again once Qt has taken its own options out
    session::SessionOptions options;
    std::optional<std::string> table;            // the conditions table's bytes
    std::unique_ptr<session::Session> resumed;
    std::optional<int> exitStatus;
};
// finalTry: a command line that cannot be read is reported (otherwise it may still
// hold Qt's own options, and understood stays false).
SessionRequest ReadSessionRequest(std::span<const std::string_view> args, bool finalTry);

// One of a toolkit's own command-line options (Qt's -platform, -style ...): its name
// without the dash, and whether it takes the next argument as its value.
struct ToolkitOption {
    std::string_view name;
    bool takesValue;
};
// The arguments without the toolkit's own options (one dash), their values with them
// (as -name=value or as the next argument), so that ponzo's own are read and checked
// before the toolkit opens a display: a value such as -1 is ours.
std::vector<std::string_view> WithoutToolkitOptions(std::span<const std::string_view> args,
                                                    std::span<const ToolkitOption> toolkit);

// What start-up needs of the window's toolkit.
struct SessionStartUi {
    // The participant and session dialog; false when it was cancelled.
    std::function<bool(std::string& participant, int& session)> askParticipant;
    // The screen the session runs on, for the session file.
    std::function<session::ScreenInfo()> screen;
};

// Once the application runs: asks for the participant when the command line does
// not say, and makes the session's files.
SessionStart StartSession(SessionRequest& request, const SessionStartUi& ui);

}  // namespace ponzo
