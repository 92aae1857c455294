#pragma once

namespace ponzo::bench {

// The experiment window the spinner-step benchmarks drive; open it once the
// application object exists and close it before that goes.
void OpenWindow();
void CloseWindow();

}  // namespace ponzo::bench
