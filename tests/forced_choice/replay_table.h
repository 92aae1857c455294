#pragma once
// The table of simulated observers that tests/forced_choice/golden.tsv records:
// each runs a short forced-choice session, and every trial is printed with its
// stimulus, the answer and the track's posterior after it. The test compares the
// text with the committed file on each target it runs on (Linux, and Windows under
// Wine); forced_choice_replay prints it, to write the file anew after a deliberate
// change of the procedure:
//   build/tests/forced_choice_replay > tests/forced_choice/golden.tsv
#include <string>

namespace ponzo::forced_choice {

std::string ReplayTable();

}  // namespace ponzo::forced_choice
