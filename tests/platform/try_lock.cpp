// A second process for the lock tests: opens the file named on its command line to
// append, tries to take it, and says what came of it by its exit status.
#include "platform/files.h"

int main(int argc, char** argv) {
    namespace platform = ponzo::platform;
    const std::vector<std::string> args = platform::Utf8Arguments(argc, argv);
    if (args.size() != 2) return 64;
    const platform::Handle file = platform::OpenToAppend(args[1]);
    if (file == platform::kNoHandle) return 5;
    const platform::LockResult result = platform::TryLock(file);
    platform::Close(file);
    switch (result) {
        case platform::LockResult::Locked: return 0;
        case platform::LockResult::InUse: return 3;
        case platform::LockResult::Failed: return 4;
    }
    return 4;
}
