#pragma once
// What start-up writes to the standard streams (help, a bad command line, a data
// file in use) is kept while it runs, then passed on to the real streams and, when
// the program ends there, also shown in a box: a GUI program's streams go nowhere
// unless redirected. The box is the toolkit's.
#include <functional>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>

namespace ponzo {

class StreamsToBox {
public:
    // Shows the text; error: the program ends with a failure.
    using Box = std::function<void(const std::string& text, bool error)>;

    explicit StreamsToBox(Box box);
    ~StreamsToBox();
    StreamsToBox(const StreamsToBox&) = delete;
    StreamsToBox& operator=(const StreamsToBox&) = delete;

    // Start-up is over: the text goes on to the real streams and, when the program
    // ends now (exitStatus set) and there is any, to the box, the error stream's
    // first after a failure, the output's first otherwise. Later writes go to the
    // real streams alone.
    void Finish(const std::optional<int>& exitStatus);

private:
    void Restore();

    Box box_;
    std::ostringstream outText_, errText_;
    std::streambuf* out_;
    std::streambuf* err_;
};

}  // namespace ponzo
