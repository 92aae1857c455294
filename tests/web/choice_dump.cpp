// Runs a forced-choice session on the desktop's own session code, for ponzo online's
// tests to hold the browser's trials and rows against:
//   choice_dump FOLDER TABLE TRIALS RANGE SEED ANSWERS [RESUME_AT]
// ANSWERS holds one letter per trial in turn, l ("longer") or s ("shorter"); the
// session answers them as a window would, writing its data file in FOLDER. With
// RESUME_AT the session is given up after that many answers and resumed from its
// data file, as `ponzo --resume` does, before the rest. Prints the data file. A
// table or option the session refuses: its message, status 2.
#include <iostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "session/option_values.h"
#include "session/session.h"

int main(int argc, char** argv) {
    using namespace ponzo;
    using namespace ponzo::session;
    platform::UseBinaryStandardStreams();
    const std::vector<std::string> args = platform::Utf8Arguments(argc, argv);
    if (args.size() != 7 && args.size() != 8) {
        std::cerr << "usage: choice_dump FOLDER TABLE TRIALS RANGE SEED ANSWERS [RESUME_AT]\n";
        return 2;
    }
    std::string why;
    const auto table = platform::ReadSmallFile(args[2], 1 << 24, why);
    if (!table) {
        std::cerr << "choice_dump: " << why << '\n';
        return 2;
    }
    const std::string& answers = args[6];
    const std::size_t resumeAt = args.size() == 8 ? std::stoul(args[7]) : answers.size();
    try {
        SessionSetup setup;
        setup.folder = args[1];
        setup.participant = std::string(1, 'P');  // not = "P": GCC 12 warns falsely (-Wrestrict) of that
        setup.conditionsFile = ConditionsFile{"conditions.tsv", *table};
        TakeProcedureOption(setup.procedure, "procedure", "forced-choice");
        TakeProcedureOption(setup.procedure, "trials", args[3]);
        TakeProcedureOption(setup.procedure, "range", args[4]);
        setup.seed = std::stoull(args[5]);
        std::size_t next = 0;
        const auto answer = [&](Session& s) {
            if (answers[next] != 'l' && answers[next] != 's') throw std::invalid_argument("answers are l or s");
            const bool longer = answers[next++] == 'l';
            if (!s.Answer(longer, 500, "2027-01-03T12:00:00.000+00:00")) throw FileError(s.File().Error());
        };
        std::string path;
        {
            Session first = Session::Start(setup, ScreenInfo{1920, 1080, 1.0, 344.0, 193.0},
                                           {"2027-01-03T12:00:00.000+00:00", "20270103_120000"}, "0.1.0");
            path = first.File().Path();
            while (!first.Done() && next < resumeAt && next < answers.size()) answer(first);
            if (!first.Flush()) throw FileError(first.File().Error());
        }
        std::string note;
        Session resumed = Session::Resume(path, &note);
        while (!resumed.Done() && next < answers.size()) answer(resumed);
        if (!resumed.Flush()) throw FileError(resumed.File().Error());
        const auto text = platform::ReadSmallFile(path, 1 << 26, why);
        if (!text) throw std::runtime_error(why);
        std::cout << *text;
    } catch (const std::exception& e) {
        std::cout << e.what() << '\n';
        return 2;
    }
    return 0;
}
