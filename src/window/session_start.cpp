/*
 * Takes the program from its command-line arguments to a session that can record, in two steps.
 * ReadSessionRequest parses and checks the arguments and leaves the outcome in a SessionRequest;
 * StartSession then turns that request into a Session, moving out a resumed one or gathering a
 * setup for a new one. A set exitStatus from either step means the program ends with that status,
 * so StartSession must be given only a request that was understood and has none.
 * WithoutToolkitOptions prepares arguments that still hold the toolkit's own options for the first
 * step.
 */
#include "window/session_start.h"

#include <chrono>
#include <iostream>

#include "core/error_text.h"
#include "platform/files.h"
#include "session/naming.h"
#include "session/options.h"

namespace ponzo {
namespace {

constexpr const char* kProgram = "ponzo";
// Far beyond any real conditions table; a mistaken /dev/zero does not eat memory.
constexpr std::size_t kMaxTableBytes = 16 * 1024 * 1024;

// The mask clears every bit that kMaxSeed lacks, so the result cannot exceed that limit whatever
// the clock says.
std::uint64_t ClockSeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) &
           session::kMaxSeed;
}

int Usage(const std::string& message) {
    std::cerr << UsageErrorText(kProgram, message);
    return kExitBadInput;
}

}  // namespace

std::vector<std::string_view> WithoutToolkitOptions(std::span<const std::string_view> args,
                                                    std::span<const ToolkitOption> toolkit) {
    std::vector<std::string_view> ours;
    // With a toolkit option "style" that takes a value, {"-style", "x", "--session", "2"} becomes
    // {"--session", "2"}; the order of what stays is kept.
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        // Qt's own take one dash; with two, the name is ours (--session is not
        // Qt's -session).
        if (name.size() < 2 || name[0] != '-' || name[1] == '-') {
            ours.push_back(args[i]);
            continue;
        }
        name.remove_prefix(1);
        const std::size_t equals = name.find('=');
        const bool inlineValue = equals != std::string_view::npos;
        // Without an equals sign the position is npos and substr keeps the whole name; "style=x"
        // is cut to "style" for the comparison.
        name = name.substr(0, equals);
        bool taken = false;
        for (const ToolkitOption& option : toolkit)
            if (option.name == name) {
                taken = true;
                // The value goes with its option, unless it was given inline or the option is the
                // last argument and has none to skip.
                if (option.takesValue && !inlineValue && i + 1 < args.size()) ++i;
            }
        // An unknown name with one dash is kept, so that the session's parser gets to judge it.
        if (!taken) ours.push_back(args[i]);
    }
    return ours;
}

SessionRequest ReadSessionRequest(std::span<const std::string_view> args, bool finalTry) {
    SessionRequest request;
    session::SessionOptions& options = request.options;
    try {
        options = session::ParseSessionOptions(args);
    } catch (const UsageError& e) {
        // On an earlier try the error is dropped: exitStatus stays empty and understood false,
        // which tells the caller to try again.
        if (finalTry) request.exitStatus = Usage(e.what());
        return request;
    }
    // Set before help and version are handled, since their command line was read even though the
    // program ends there.
    request.understood = true;
    if (options.help) {
        std::cout << session::SessionUsageText();
        request.exitStatus = 0;
        return request;
    }
    if (options.version) {
        std::cout << kProgram << " " PONZO_VERSION "\n";
        request.exitStatus = 0;
        return request;
    }
    // Resuming returns before the conditions are looked at, so table stays empty on this path.
    if (options.resume) {
        std::string note;
        try {
            request.resumed = std::make_unique<session::Session>(session::Session::Resume(*options.resume, &note));
        } catch (const session::ResumeError& e) {
            std::cerr << kProgram << ": cannot resume: " << e.what() << '\n';
            request.exitStatus = kExitBadInput;
            return request;
        }
        if (!note.empty()) std::cerr << kProgram << ": " << note << '\n';
        std::cerr << kProgram << ": resuming at trial " << request.resumed->TrialNumber() << " of '"
                  << request.resumed->File().Path() << "'\n";
        return request;
    }
    if (options.conditions) {
        std::string why;
        // An empty result means the read failed, and why then says the reason for the message
        // below.
        request.table = platform::ReadSmallFile(*options.conditions, kMaxTableBytes, why);
        if (!request.table) {
            std::cerr << kProgram << ": cannot read '" << *options.conditions << "': " << why << '\n';
            request.exitStatus = kExitBadInput;
            return request;
        }
        // The whole table is checked before anything is asked or made.
        try {
            // The parsed conditions serve this check alone; what travels on to StartSession is the
            // table's bytes.
            const session::Conditions conditions = session::ReadConditions(*request.table);
            if (options.procedure.procedure == session::ProcedureKind::ForcedChoice)
                session::CheckForcedChoiceTable(conditions, options.procedure.range);
            else
                session::CheckStartRule(conditions, options.start);
        } catch (const TableError& e) {
            if (!e.BoxText().empty()) std::cerr << e.BoxText() << '\n';
            // The place reads as file:line:column, such as table.csv:3:5, with the column left out
            // when there is none.
            std::cerr << kProgram << ": " << *options.conditions << ':' << e.Line();
            if (e.Column()) std::cerr << ':' << e.Column();
            std::cerr << ": " << e.Problem();
            if (!e.Text().empty()) std::cerr << ": " << Quoted(e.Text());
            std::cerr << '\n';
            request.exitStatus = kExitBadInput;
        }
    }
    return request;
}

SessionStart StartSession(SessionRequest& request, const SessionStartUi& ui) {
    SessionStart start;
    const session::SessionOptions& options = request.options;
    // The session is moved out, so the request no longer holds it after this call.
    if (request.resumed) {
        start.session = std::move(request.resumed);
        return start;
    }
    // Without any session option both fields stay empty: no session and no reason to end.
    if (!options.Any()) return start;

    session::SessionSetup setup;
    if (options.conditions) {
        // The table is dereferenced unchecked: ReadSessionRequest has either filled it for these
        // conditions or set an exitStatus.
        setup.conditionsFile = session::ConditionsFile{*options.conditions, *request.table};
        setup.repetitions = options.repetitions;
        setup.order = options.order;
        // What counts is whether a seed was given, not its value, so a given 0 is used and not
        // replaced by the clock.
        setup.seed = options.seed ? *options.seed : ClockSeed();
        setup.start = options.start;
        setup.procedure = options.procedure;
    }
    // Set before the dialog, which receives it by reference and may change it.
    setup.session = options.session.value_or(1);
    if (options.participant) {
        // A missing dialog counts as a cancelled one, since a new session is not started without a
        // participant step.
        setup.participant = *options.participant;
    } else if (!ui.askParticipant || !ui.askParticipant(setup.participant, setup.session)) {
        start.exitStatus = 0;  // cancelled: nothing written
        return start;
    }
    setup.folder = options.dataFolder ? *options.dataFolder : session::DefaultDataFolder();
    try {
        start.session = std::make_unique<session::Session>(session::Session::Start(
            setup, ui.screen ? ui.screen() : session::ScreenInfo{}, session::LocalStamp(std::chrono::system_clock::now()), PONZO_VERSION));
        std::cerr << kProgram << ": recording to '" << start.session->File().Path() << "'\n";
    } catch (const session::FileError& e) {
        std::cerr << kProgram << ": " << e.what() << '\n';
        start.exitStatus = kExitFilesFailed;
    }
    return start;
}

}  // namespace ponzo
