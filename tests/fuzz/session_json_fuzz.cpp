// A session file's bytes read by the data layer (as the report reads it, the
// planned trials dropped, and whole, as resume reads it) and by resume's check of
// the plan: no crash; a refusal gives a message (resume's names the file, a parse
// error its line); the two readings agree; what is read, written again by the
// writer, reads back the same; and a plan resume takes is the one its seed gives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "data/columns.h"
#include "data/session_json.h"
#include "session/session.h"
#include "fuzz_check.h"

namespace {

using ponzo::fuzz::Fail;
using ponzo::data::JsonError;
using ponzo::data::SessionFile;

constexpr const char* kJsonPath = "P01_s1_20261215_140322.json";

// The session's facts, the planned trials and the format version left aside.
bool SameFacts(const SessionFile& a, const SessionFile& b) {
    return a.programVersion == b.programVersion && a.startTime == b.startTime && a.participant == b.participant &&
           a.session == b.session && a.conditions == b.conditions && a.order == b.order && a.seed == b.seed &&
           a.repetitions == b.repetitions && a.startRule == b.startRule && a.columns == b.columns &&
           a.screen == b.screen && a.forcedChoice == b.forcedChoice;
}

std::optional<SessionFile> Read(std::string_view bytes, bool withPlan) {
    try {
        return ponzo::data::ReadSessionJson(bytes, withPlan);
    } catch (const JsonError& e) {
        const std::string_view message = e.what();
        if (message.empty()) Fail("a refusal without a message", bytes);
        if (message.starts_with("not JSON: parse error") && message.find("line ") == std::string_view::npos)
            Fail("a parse error without its line", message);
        return std::nullopt;
    }
}

void CheckPlan(std::string_view bytes) {
    ponzo::session::SessionPlan plan;
    try {
        plan = ponzo::session::ReadSessionPlan(bytes, kJsonPath);
    } catch (const ponzo::session::ResumeError& e) {
        if (std::string_view(e.what()).find(kJsonPath) == std::string_view::npos)
            Fail("a refusal that does not name the file", e.what());
        return;
    }
    const ponzo::session::SessionInfo& info = plan.info;
    if (info.columns != ponzo::data::DataColumns(plan.conditions.extraColumns)) Fail("other columns taken", bytes);
    if (info.conditions) {
        if (info.conditionNames.size() != plan.conditions.rows.size()) Fail("conditions lost", bytes);
        if (info.planned != ponzo::session::MakePlan(plan.conditions.rows.size(), info.repetitions, info.order,
                                                     info.start, info.seed))
            Fail("a plan taken that its seed does not give", bytes);
    }
    // The session writes the plan it took again as it was.
    const std::string written = ponzo::session::SessionJson(info);
    try {
        const ponzo::session::SessionPlan again = ponzo::session::ReadSessionPlan(written, kJsonPath);
        if (again.info.planned != info.planned || again.info.columns != info.columns ||
            again.info.participant != info.participant || again.info.start != info.start ||
            again.info.seed != info.seed)
            Fail("a written session file reads back otherwise", written);
    } catch (const ponzo::session::ResumeError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        Fail("a written session file is refused", written);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto whole = Read(bytes, true);
    const auto facts = Read(bytes, false);
    if (whole) {
        if (!facts) Fail("the facts refused where the whole file is read", bytes);
        if (!SameFacts(*whole, *facts) || !facts->planned.empty()) Fail("the facts read otherwise", bytes);
        const std::string written = ponzo::data::WriteSessionJson(*whole);
        const auto again = Read(written, true);
        if (!again) Fail("a written session file is refused", written);
        if (!SameFacts(*again, *whole) || again->planned != whole->planned ||
            again->formatVersion != (whole->forcedChoice ? ponzo::data::kChoiceFormatVersion
                                                         : ponzo::data::kSessionFormatVersion) ||
            again->forcedChoice != whole->forcedChoice ||
            again->pixelPitchMm != ponzo::data::PixelPitchMm(whole->screen))
            Fail("a written session file reads back otherwise", written);
    }
    CheckPlan(bytes);
    return 0;
}
