// `ponzo --resume` on a session whose JSON was damaged by hand or by a disk fault:
// the program refuses it before any window, naming the JSON, and never crashes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "../data/damaged_json.h"
#include "read_file.h"
#include "session/session.h"
#include "temp_folder.h"
#include "window/session_start.h"

namespace ponzo {
namespace {

namespace fs = std::filesystem;

// Starts one real session to obtain a matching CSV and JSON, then overwrites the JSON with each
// damaged variant in turn and asks ReadSessionRequest to resume from the CSV path.
TEST(ReadSessionRequest, ADamagedSessionFileGetsAMessageNamingIt) {
    const testing_files::TempDir temp("ponzo-resume");
    const fs::path folder = temp.FsPath();
    // Declared outside the block because only the paths outlive the session, which is destroyed
    // before its JSON is overwritten.
    std::string csv, json;
    {
        session::SessionSetup setup;
        setup.participant = "P01";
        setup.conditionsFile = session::ConditionsFile{"t.tsv", "name\tlength\nshort\t80\nlong\t120\n"};
        setup.repetitions = 2;
        setup.seed = 5;
        setup.start = {.balanced = true, .min = 1, .max = 5};
        setup.folder = folder.string();
        const session::Stamp stamp{"2026-12-15T14:03:22.517+09:00", "20261215_140322"};
        session::Session started = session::Session::Start(setup, {}, stamp, "0.1.0");
        csv = started.File().Path();
        json = started.JsonPath();
    }
    const std::string good = testing_files::ReadFile(json);
    // Stops here if the intact text was not read, since the variants are derived from it.
    ASSERT_NE(good.find("\"planned_trials\""), std::string::npos);

    for (const auto& damaged : testing_data::DamagedJsons(good)) {
        // The temporary stream closes at the semicolon, so the text is flushed before the request
        // reads it.
        std::ofstream(json, std::ios::binary | std::ios::trunc) << damaged.text;
        const std::vector<std::string_view> args{"--resume", csv};
        std::ostringstream err;
        std::streambuf* const old = std::cerr.rdbuf(err.rdbuf());
        const SessionRequest request = ReadSessionRequest(args, true);
        // Restored before err, whose buffer cerr was using, goes out of scope.
        std::cerr.rdbuf(old);
        EXPECT_EQ(request.exitStatus, kExitBadInput) << damaged.name;
        EXPECT_FALSE(request.resumed) << damaged.name;
        // With position 0, rfind matches only a prefix, leaving the reason after the colon free to
        // vary.
        EXPECT_EQ(err.str().rfind("ponzo: cannot resume: '" + json + "' is no session file of this program: ", 0), 0u)
            << damaged.name << ": " << err.str();
    }
}

}  // namespace
}  // namespace ponzo
