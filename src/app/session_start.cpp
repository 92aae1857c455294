/*
 * Turns the command line into a session to record, in two stages. The first parses the options,
 * answers help and version, and reopens a session to resume or reads and checks a conditions
 * table, all without a window. The second takes that request, asks for the participant if none was
 * named, and creates the session with its files. Each stage reports failure by printing to the
 * error stream and setting an exit status, which the caller must test before going on. The second
 * stage shows a dialog and reads the screen, so it needs the application object.
 */
#include "app/session_start.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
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


// Needs the application object; with no primary screen the defaults of ScreenInfo are returned.
session::ScreenInfo Screen() {
    session::ScreenInfo info;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return info;
    // Device pixels: the logical size times the ratio Qt scales by.
    const double ratio = screen->devicePixelRatio();
    info.devicePixelRatio = ratio;
    // Rounded to the nearest pixel, since a fractional ratio seldom gives a whole number: 1463
    // logical pixels at 1.75 are 2560.25, stored as 2560.
    info.widthPx = static_cast<int>(screen->geometry().width() * ratio + 0.5);
    info.heightPx = static_cast<int>(screen->geometry().height() * ratio + 0.5);
    const QSizeF mm = screen->physicalSize();
    // A screen may report no physical size; both lengths then keep their defaults.
    if (mm.width() > 0 && mm.height() > 0) {
        info.physicalWidthMm = mm.width();
        info.physicalHeightMm = mm.height();
    }
    return info;
}

// Nanoseconds since the clock's epoch, masked so that the seed never exceeds kMaxSeed.
std::uint64_t ClockSeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) &
           session::kMaxSeed;
}

// Prints the message and hands back the exit status, so a caller can report and set the status in
// one statement.
int Usage(const std::string& message) {
    std::cerr << UsageErrorText(kProgram, message);
    return kExitBadInput;
}

}  // namespace

// The arguments supply the starting values and are overwritten only when the dialog is accepted.
bool AskParticipant(std::string& participant, int& sessionNumber) {
    QDialog dialog;
    dialog.setWindowTitle(QApplication::applicationName());
    auto* layout = new QVBoxLayout(&dialog);
    // Created without a parent; addLayout below gives it to the outer layout, and the dialog on
    // the stack frees the whole tree.
    auto* form = new QFormLayout;
    auto* who = new QLineEdit(QString::fromStdString(participant), &dialog);
    who->setObjectName("participant");
    auto* number = new QSpinBox(&dialog);
    number->setObjectName("session");
    number->setRange(1, session::kMaxSession);
    number->setValue(sessionNumber);
    form->addRow("参加者 ID", who);
    form->addRow("セッション番号", number);
    layout->addLayout(form);
    auto* problem = new QLabel(&dialog);
    problem->setObjectName("problem");
    problem->setStyleSheet("color: #b00000");
    problem->setWordWrap(true);
    problem->hide();
    layout->addWidget(problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Acceptance goes through this check instead of straight to accept(), so a refused name leaves
    // the dialog open with the reason shown and the entries intact.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // A participant that cannot be part of a file name is refused here, in words.
        // Blanks an input method adds at either end are no part of the name.
        if (const auto why = session::ParticipantProblem(who->text().trimmed().toStdString())) {
            problem->setText(QString::fromStdString(*why));
            problem->show();
            return;
        }
        dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted) return false;
    participant = who->text().trimmed().toStdString();
    sessionNumber = number->value();
    return true;
}

// May be called twice for one start. With finalTry false, a command line that does not parse is no
// error yet: the request comes back with understood false and no exit status, and the caller tries
// again with finalTry true.
SessionRequest ReadSessionRequest(std::span<const std::string_view> args, bool finalTry) {
    SessionRequest request;
    session::SessionOptions& options = request.options;
    try {
        options = session::ParseSessionOptions(args);
    } catch (const UsageError& e) {
        if (finalTry) request.exitStatus = Usage(e.what());
        return request;
    }
    // Set as soon as the options parse, even if a later step fails; exitStatus alone tells whether
    // to stop.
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
    // Resuming returns before the conditions are looked at, so a table named beside it is not read
    // here.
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
        request.table = platform::ReadSmallFile(*options.conditions, kMaxTableBytes, why);
        if (!request.table) {
            std::cerr << kProgram << ": cannot read '" << *options.conditions << "': " << why << '\n';
            request.exitStatus = kExitBadInput;
            return request;
        }
        // The whole table is checked before anything is asked or made.
        try {
            // The parsed conditions serve this check only; the request carries the table on as raw
            // text.
            session::CheckStartRule(session::ReadConditions(*request.table), options.start);
        } catch (const TableError& e) {
            if (!e.BoxText().empty()) std::cerr << e.BoxText() << '\n';
            // The position reads file:line:column, with the column left out when it is 0:
            // "t.csv:7:3: " or "t.csv:7: " before the problem.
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

// Ends in one of three ways: a session, an exit status, or neither, which means the window runs
// without recording. A resumed session is moved out of the request, so a request serves one call.
SessionStart StartSession(SessionRequest& request) {
    SessionStart start;
    const session::SessionOptions& options = request.options;
    if (request.resumed) {
        start.session = std::move(request.resumed);
        return start;
    }
    if (!options.Any()) return start;

    session::SessionSetup setup;
    if (options.conditions) {
        // The table is present here because reading the request either filled it in or set an exit
        // status, on which the caller must already have stopped.
        setup.conditionsFile = session::ConditionsFile{*options.conditions, *request.table};
        setup.repetitions = options.repetitions;
        setup.order = options.order;
        // The test is whether a seed was given, not its value, so an explicit 0 is kept.
        setup.seed = options.seed ? *options.seed : ClockSeed();
        setup.start = options.start;
    }
    // Session 1 unless the options say otherwise; the dialog offers this number for editing, while
    // a participant named on the command line skips the dialog and uses it as it is.
    setup.session = options.session.value_or(1);
    if (options.participant) {
        setup.participant = *options.participant;
    } else if (!AskParticipant(setup.participant, setup.session)) {
        start.exitStatus = 0;  // cancelled: nothing written
        return start;
    }
    setup.folder = options.dataFolder ? *options.dataFolder : session::DefaultDataFolder();
    try {
        // When this throws FileError, start.session stays empty and the exit status is set
        // instead, so the caller never gets both.
        start.session = std::make_unique<session::Session>(session::Session::Start(
            setup, Screen(), session::LocalStamp(std::chrono::system_clock::now()), PONZO_VERSION));
        std::cerr << kProgram << ": recording to '" << start.session->File().Path() << "'\n";
    } catch (const session::FileError& e) {
        std::cerr << kProgram << ": " << e.what() << '\n';
        start.exitStatus = kExitFilesFailed;
    }
    return start;
}

}  // namespace ponzo
