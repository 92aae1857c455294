// The session file: what the writer writes reads back the same, files of the first
// version still read, and a damaged file gets a message, never a crash.
#include <gtest/gtest.h>

#include <string>

#include "data/session_json.h"

namespace ponzo::data {
namespace {

// The cases in kDamaged search the written text for some of these values, such as the session 3,
// the version 9.9.9 and the seed, so a change here needs the same change there.
SessionFile Sample() {
    SessionFile f;
    f.programVersion = "9.9.9";
    f.startTime = "2026-12-15T14:03:22.517+09:00";
    f.participant = "山田, \"T\"";
    f.session = 3;
    // The 64 letters stand where the SHA-256 goes and do not match the content. The file still
    // reads back, so comparing the two is not this reader's work.
    f.conditions = TableFile{"table.tsv", std::string(64, 'a'), "name\tlength\tnote\nshort\t80\tsay \"hi\"\n"};
    f.order = "random";
    // 9007199254740991, or 2^53 - 1: the largest seed the file may hold, and one a double still
    // represents exactly.
    f.seed = static_cast<std::uint64_t>(kMaxJsonInteger);
    f.repetitions = 2;
    f.startRule = "balanced:5..10";
    f.columns = {"participant", "note"};
    f.planned = {{1, 1, "short", 5, -7}, {2, 2, "short", -10, 10}};
    f.screen = {1920, 1080, 1.25, 527, 296};
    return f;
}

TEST(SessionJson, AForcedChoiceSessionIsTheThirdVersionWithItsProcedure) {
    SessionFile f = Sample();
    f.planned.clear();
    f.forcedChoice = ForcedChoiceFacts{40, -30, 30, 61, 21, 11, 0.5, 0.1};
    const std::string text = WriteSessionJson(f);
    EXPECT_NE(text.find("\"format_version\": 3"), std::string::npos);
    // The procedure belongs to the facts, so it has to be there whether or not the plan is read.
    for (const bool withPlan : {true, false}) {
        const SessionFile read = ReadSessionJson(text, withPlan);
        EXPECT_EQ(read.formatVersion, kChoiceFormatVersion);
        EXPECT_EQ(read.forcedChoice, f.forcedChoice);
        EXPECT_EQ(read.seed, f.seed);
    }
    // An adjustment session's file names no procedure, as before.
    EXPECT_EQ(WriteSessionJson(Sample()).find("procedure"), std::string::npos);
    EXPECT_FALSE(ReadSessionJson(WriteSessionJson(Sample())).forcedChoice.has_value());
}

TEST(SessionJson, ReadsBackWhatItWrites) {
    SessionFile f = Sample();
    const SessionFile read = ReadSessionJson(WriteSessionJson(f));
    EXPECT_EQ(read.formatVersion, kSessionFormatVersion);
    EXPECT_EQ(read.programVersion, f.programVersion);
    EXPECT_EQ(read.startTime, f.startTime);
    EXPECT_EQ(read.participant, f.participant);
    EXPECT_EQ(read.session, f.session);
    EXPECT_EQ(read.conditions, f.conditions);
    EXPECT_EQ(read.order, f.order);
    EXPECT_EQ(read.seed, f.seed);
    EXPECT_EQ(read.repetitions, f.repetitions);
    EXPECT_EQ(read.startRule, f.startRule);
    EXPECT_EQ(read.columns, f.columns);
    EXPECT_EQ(read.planned, f.planned);
    EXPECT_EQ(read.screen, f.screen);
    // The pitch is not set in Sample(): it follows from the width, 527 mm over 1920 pixels, about
    // 0.274 mm. Comparing doubles exactly also requires the file to hold enough digits to give the
    // same value back.
    EXPECT_EQ(read.pixelPitchMm, 527.0 / 1920);

    // The facts alone: everything but the plan.
    const SessionFile facts = ReadSessionJson(WriteSessionJson(f), false);
    EXPECT_TRUE(facts.planned.empty());
    EXPECT_EQ(facts.conditions, f.conditions);
    EXPECT_EQ(facts.columns, f.columns);
    EXPECT_EQ(facts.pixelPitchMm, 527.0 / 1920);

    f.conditions.reset();  // recorded by hand
    // The pitch is derived from the physical width, so it goes missing along with it.
    f.screen.physicalWidthMm.reset();
    const SessionFile byHand = ReadSessionJson(WriteSessionJson(f), false);
    EXPECT_FALSE(byHand.conditions.has_value());
    EXPECT_FALSE(byHand.pixelPitchMm.has_value());

    // A screen that says it is 0 mm wide has no pitch, and its file reads back.
    f.screen.physicalWidthMm = 0;
    const SessionFile zeroWide = ReadSessionJson(WriteSessionJson(f));
    EXPECT_EQ(zeroWide.screen.physicalWidthMm, 0);
    EXPECT_FALSE(zeroWide.pixelPitchMm.has_value());
}

// As the first version was written (Qt's JSON): keys in alphabetical order, the
// planned trials before the screen, numbers through a double.
const char* const kFirstVersion = R"({
    "columns": ["participant"],
    "conditions_file": {"content": "name\na\n", "name": "t.tsv", "sha256": "00"},
    "format": "ponzo-session",
    "format_version": 1,
    "mode": "conditions",
    "order": "sequential",
    "participant": "P01",
    "planned_trials": [{"condition": "a", "lower_start_offset": 0, "repetition": 1, "trial": 1,
                        "upper_start_offset": 0}],
    "program_version": "0.1.0",
    "repetitions": 1,
    "screen": {"device_pixel_ratio": 1, "height_px": 1080, "physical_height_mm": null,
               "physical_width_mm": 480, "pixel_pitch_mm": 0.25, "width_px": 1920},
    "seed": 9.007199254740991e+15,
    "session": 1,
    "start_rule": "same",
    "start_time": "2026-12-15T14:03:22.517+09:00"
})";

TEST(SessionJson, ReadsTheFirstVersion) {
    for (const bool withPlan : {true, false}) {
        const SessionFile f = ReadSessionJson(kFirstVersion, withPlan);
        EXPECT_EQ(f.formatVersion, 1);
        // The file has this seed as 9.007199254740991e+15. Although written like a fraction, it
        // must come back as the whole number 9007199254740991 with no digit lost.
        EXPECT_EQ(f.seed, static_cast<std::uint64_t>(kMaxJsonInteger));
        EXPECT_EQ(f.planned.size(), withPlan ? 1u : 0u);
        EXPECT_EQ(f.pixelPitchMm, 0.25);
        // In alphabetical order start_time follows planned_trials, so a reading without the plan
        // has to pass over the plan and go on, not stop at it.
        EXPECT_EQ(f.startTime, "2026-12-15T14:03:22.517+09:00") << "a key after the planned trials";
    }
}

// Changes the first occurrence only, in a copy. When from is absent, the note returned is no JSON,
// so a case that expects a message about a key fails instead of trying an undamaged file.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos) return "(not found: " + from + ")";
    return text.replace(at, from.size(), to);
}

// problem is a part of the expected message, not the whole of it, so the JSON library's own
// wording after "not JSON: " is left open.
struct Damaged {
    const char* name;
    std::string text;
    const char* problem;
};

void PrintTo(const Damaged& c, std::ostream* os) { *os << c.name; }

// Defined above kDamaged because that table is built from it: objects at namespace scope are
// initialized in the order they stand in the file.
const std::string kGood = WriteSessionJson(Sample());

// Walks from the end and copies one line at a time. For "a\nb" it takes "b" first, then a line
// end, then "a", which gives "b\na". A line end at the close of the text becomes an empty first
// line.
std::string LinesReversed(const std::string& text) {
    std::string out;
    std::size_t end = text.size();
    while (end > 0) {
        const std::size_t start = text.rfind('\n', end - 1) == std::string::npos ? 0 : text.rfind('\n', end - 1) + 1;
        out += text.substr(start, end - start);
        if (start == 0) break;
        // Steps to the line end before this line, which the next round then leaves out of its own
        // line.
        end = start - 1;
        out += '\n';
    }
    return out;
}

// Apart from the cases that are to be no JSON at all, each keeps the text well formed and breaks
// one rule. ScreenNoObject, for example, sets the screen to 1 and leaves the real object under the
// key x. Numbers sit just past their limits: format version 4 where 3 is the newest, and a seed of
// 9007199254740992, one too many. 1e400 is beyond a double, whose largest value is about 1.8e308.
const Damaged kDamaged[] = {
    {"LinesShuffled", LinesReversed(kGood), "not JSON: "},
    {"CutShort", kGood.substr(0, kGood.size() / 3), "not JSON: "},
    {"Empty", "", "not JSON: "},
    {"NotUtf8", Replaced(kGood, "9.9.9", "9\xff"), "not JSON: "},
    {"NoObject", "[1, 2]", "not a JSON object"},
    {"AnotherFormat", Replaced(kGood, "ponzo-session", "other"), "not a ponzo session file"},
    {"NewerVersion", Replaced(kGood, "\"format_version\": 2", "\"format_version\": 4"),
     "its format version 4 is newer than this program knows (up to 3)"},
    // Version 3 names its procedure.
    {"ThirdVersionWithoutProcedure", Replaced(kGood, "\"format_version\": 2", "\"format_version\": 3"),
     "the key 'procedure' is missing"},
    {"UnknownProcedure",
     Replaced(Replaced(kGood, "\"format_version\": 2", "\"format_version\": 3"), "\"session\": 3",
              "\"session\": 3, \"procedure\": \"staircase\""),
     "the procedure 'staircase' is unknown"},
    {"MissingKey", Replaced(kGood, "\"participant\":", "\"person\":"), "the key 'participant' is missing"},
    {"TextWhereANumberBelongs", Replaced(kGood, "\"session\": 3", "\"session\": \"3\""),
     "the key 'session' is no integer"},
    {"FractionalInteger", Replaced(kGood, "\"session\": 3", "\"session\": 3.5"), "the key 'session' is no integer"},
    {"SeedBeyondADouble", Replaced(kGood, "\"seed\": 9007199254740991", "\"seed\": 9007199254740992"),
     "the key 'seed' is no integer from 0 to 9007199254740991"},
    {"ScreenNoObject", Replaced(kGood, "\"screen\": {", "\"screen\": 1, \"x\": {"), "the key 'screen' is no object"},
    {"NegativePitch", Replaced(kGood, "\"pixel_pitch_mm\": ", "\"pixel_pitch_mm\": -"),
     "not positive"},
    {"PlannedTrialNoObject", Replaced(kGood, "\"planned_trials\": [", "\"planned_trials\": [1, "),
     "a planned trial that is no object"},
    // Each reader would take another of the two.
    {"KeyTwice", Replaced(kGood, "\"session\": 3", "\"session\": 3, \"session\": 4"),
     "the key 'session' appears twice in one object"},
    {"NumberBeyondADouble", Replaced(kGood, "\"session\": 3", "\"session\": 1e400"), "not JSON: number overflow"},
    // Deep enough to overflow the stack of a recursive copy; brackets in texts count for nothing.
    {"NestedTooDeep",
     Replaced(kGood, "\"session\": 3", "\"x\": \"[[{\\\"[\", \"session\": " + std::string(100000, '[') + std::string(100000, ']')),
     "nested deeper than 64 levels at line 7"},
};

class SessionJsonRefuses : public testing::TestWithParam<Damaged> {};

TEST_P(SessionJsonRefuses, ADamagedFileWithAMessage) {
    // The facts alone are checked as strictly, up to where they are read.
    for (const bool withPlan : {true, false}) {
        // This case's damage lies inside the plan, which a reading of the facts alone does not
        // look into.
        if (!withPlan && std::string(GetParam().name) == "PlannedTrialNoObject") continue;
        try {
            ReadSessionJson(GetParam().text, withPlan);
            // Reached only when nothing was thrown. An exception of another type than JsonError is
            // not caught here, and GoogleTest reports it as a failure.
            ADD_FAILURE() << "accepted";
        } catch (const JsonError& e) {
            EXPECT_NE(std::string(e.what()).find(GetParam().problem), std::string::npos) << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SessionJson, SessionJsonRefuses, testing::ValuesIn(kDamaged),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace ponzo::data
