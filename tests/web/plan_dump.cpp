// Prints the desktop program's trial plan, for ponzo online's tests to hold the
// WebAssembly build's plan against: plan_dump TABLE REPETITIONS ORDER START SEED.
// One line per trial: trial, repetition, condition index, upper and lower offset,
// tab-separated. A table or start rule the session refuses: its message, status 2.
#include <cstdint>
#include <iostream>
#include <string>

#include "core/parameter_table.h"
#include "platform/files.h"
#include "session/conditions.h"
#include "session/plan.h"

int main(int argc, char** argv) {
    using namespace ponzo;
    using namespace ponzo::session;
    if (argc != 6) {
        std::cerr << "usage: plan_dump TABLE REPETITIONS ORDER START SEED\n";
        return 2;
    }
    std::string why;
    const auto text = platform::ReadSmallFile(argv[1], 1 << 24, why);
    const auto order = ParseOrder(argv[3]);
    const auto rule = ParseStartRule(argv[4]);
    if (!text || !order || !rule) {
        std::cerr << "plan_dump: bad argument " << why << '\n';
        return 2;
    }
    try {
        const Conditions conditions = ReadConditions(*text);
        CheckStartRule(conditions, *rule);
        for (const PlannedTrial& t : MakePlan(conditions.rows.size(), std::stoi(argv[2]), *order, *rule,
                                              std::stoull(argv[5])))
            std::cout << t.trial << '\t' << t.repetition << '\t' << t.condition << '\t' << t.upperOffset << '\t'
                      << t.lowerOffset << '\n';
    } catch (const TableError& e) {
        std::cout << e.what() << '\n';
        return 2;
    }
    return 0;
}
