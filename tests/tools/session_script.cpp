// Runs a whole session without a window, the same way on every system, so that the
// files it leaves can be held against another system's byte for byte:
//   session_script FOLDER PARTICIPANT TABLE REPETITIONS ORDER START SEED
// The session starts at a fixed time, records half of its planned trials, is given
// up, resumed from its data file, and recorded to its end. Each trial's settings
// follow from its number alone. Prints the data file's path, with '/' between its
// parts; a refused input: its message, status 2.
#include <algorithm>
#include <iostream>
#include <string>

#include "core/parameter_table.h"
#include "core/parameters.h"
#include "platform/files.h"
#include "session/session.h"

namespace {

using namespace ponzo;
using namespace ponzo::session;

// The second trial is first ended by closing the window, as a session given up would
// end it, and then run again.
void RecordTrial(Session& session, bool& closedOnce) {
    const PlannedTrial& plan = *session.Current();
    const Condition& condition = *session.CurrentCondition();
    TrialRecord record;
    for (std::size_t i = 0; i < record.parameters.size(); ++i) record.parameters[i] = kParameters[i].defaultText;
    for (const auto& [parameter, text] : condition.values)
        if (static_cast<std::size_t>(parameter) < record.parameters.size())
            record.parameters[static_cast<std::size_t>(parameter)] = text;
    const std::int32_t length = std::stoi(record.parameters[static_cast<std::size_t>(Parameter::Length)]);
    record.upperStart = StartValue(length, plan.upperOffset);
    record.lowerStart = StartValue(length, plan.lowerOffset);
    record.upperSetting = length + plan.trial % 7 - 3;
    record.lowerSetting = length - plan.trial % 5 + 2;
    record.upperSteps = plan.trial % 4;
    record.lowerSteps = plan.trial % 3;
    record.revealed = plan.trial % 2 == 0;
    record.durationMs = 1000 + plan.trial * 37;
    record.endedBy = plan.trial == 2 && !closedOnce ? EndedBy::Closed : EndedBy::Button;
    if (record.endedBy == EndedBy::Closed) closedOnce = true;
    record.localTime = "2026-12-16T09:00:" + std::string(plan.trial < 10 ? "0" : "") + std::to_string(plan.trial % 60) +
                       ".250+09:00";
    if (!session.Record(record)) throw FileError(session.File().Error());
}

}  // namespace

int main(int argc, char** argv) {
    platform::UseBinaryStandardStreams();
    const std::vector<std::string> args = platform::Utf8Arguments(argc, argv);
    if (args.size() != 8) {
        std::cerr << "usage: session_script FOLDER PARTICIPANT TABLE REPETITIONS ORDER START SEED\n";
        return 2;
    }
    std::string why;
    const auto table = platform::ReadSmallFile(args[3], 1 << 24, why);
    const auto order = ParseOrder(args[5]);
    const auto rule = ParseStartRule(args[6]);
    if (!table || !order || !rule) {
        std::cerr << "session_script: bad argument " << why << '\n';
        return 2;
    }
    if (const auto problem = ParticipantProblem(args[2])) {
        std::cout << *problem << '\n';
        return 2;
    }
    try {
        SessionSetup setup;
        setup.folder = args[1];
        setup.participant = args[2];
        setup.conditionsFile = ConditionsFile{"conditions.tsv", *table};
        setup.repetitions = std::stoi(args[4]);
        setup.order = *order;
        setup.start = *rule;
        setup.seed = std::stoull(args[7]);
        const ScreenInfo screen{1920, 1080, 1.5, 344.0, 193.0};
        std::string path;
        bool closedOnce = false;
        {
            Session first = Session::Start(setup, screen, {"2026-12-16T09:00:00.000+09:00", "20261216_090000"}, "0.1.0");
            path = first.File().Path();
            while (first.Recorded() * 2 < first.Planned()) RecordTrial(first, closedOnce);
        }
        std::string note;
        Session resumed = Session::Resume(path, &note);
        while (!resumed.Done()) RecordTrial(resumed, closedOnce);
        // Each system joins the folder and the name with its own separator; printed
        // with '/', so that the two systems' outputs compare.
        std::replace(path.begin(), path.end(), '\\', '/');
        std::cout << path << '\n';
    } catch (const TableError& e) {
        std::cout << e.what() << '\n';
        return 2;
    } catch (const std::exception& e) {
        std::cout << e.what() << '\n';
        return 2;
    }
    return 0;
}
