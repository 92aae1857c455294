#include "data/session_json.h"

#include <cmath>
#include <limits>
#include <set>
#include <nlohmann/json.hpp>

namespace ponzo::data {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormatName = "ponzo-session";
constexpr const char* kPlanKey = "planned_trials";

[[noreturn]] void Bad(const std::string& what) { throw JsonError(what); }

Json Millimetres(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

const Json& Need(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) Bad(std::string("the key '") + key + "' is missing");
    return *it;
}

std::string Text(const Json& object, const char* key) {
    const Json& value = Need(object, key);
    if (!value.is_string()) Bad(std::string("the key '") + key + "' is no text");
    return value.get<std::string>();
}

// Any JSON number with an integral value in range: files written through a double
// may hold a large seed as 9.007199254740991e+15.
std::int64_t Integer(const Json& object, const char* key, std::int64_t min, std::int64_t max) {
    const Json& value = Need(object, key);
    std::optional<std::int64_t> integer;
    if (value.is_number_integer() && value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            integer = static_cast<std::int64_t>(u);
    } else if (value.is_number_integer()) {
        integer = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= 0x1p53) integer = static_cast<std::int64_t>(d);
    }
    if (!integer || *integer < min || *integer > max)
        Bad(std::string("the key '") + key + "' is no integer from " + std::to_string(min) + " to " +
            std::to_string(max));
    return *integer;
}

std::optional<double> OptionalNumber(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_number()) Bad(std::string("the key '") + key + "' is no number");
    const double value = it->get<double>();
    if (!std::isfinite(value)) Bad(std::string("the key '") + key + "' is no finite number");
    return value;
}

const Json& Object(const Json& object, const char* key) {
    const Json& value = Need(object, key);
    if (!value.is_object()) Bad(std::string("the key '") + key + "' is no object");
    return value;
}

const Json& Array(const Json& object, const char* key) {
    const Json& value = Need(object, key);
    if (!value.is_array()) Bad(std::string("the key '") + key + "' is no list");
    return value;
}

constexpr int kMaxCount = 1 << 30;

// A session file nests four levels deep. nlohmann's values copy themselves
// recursively, and an ordered object copies its members whenever it grows, so a
// damaged file nested some 100,000 levels deep would overflow the stack (and take
// time that grows with the square of its depth): it is refused before it is parsed.
constexpr int kMaxDepth = 64;

// The line at which the file nests deeper than kMaxDepth, if it does.
std::optional<long> TooDeepAt(std::string_view bytes) {
    int depth = 0;
    long line = 1;
    bool inText = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n') {
            ++line;
        } else if (inText) {
            if (c == '\\') ++i;  // an escaped quote or backslash ends nothing
            else if (c == '"') inText = false;
        } else if (c == '"') {
            inText = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return line;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::nullopt;
}

// A key given twice in one object: JSON leaves open which one counts, and the
// reader of the whole file and the reader of the facts would each take another.
[[noreturn]] void TwiceBad(const std::string& key) { Bad("the key '" + key + "' appears twice in one object"); }

// For the reader of the whole file: the keys of each object open, innermost last.
class KeysOnce {
public:
    bool operator()(int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) {
            open_.emplace_back();
        } else if (event == Json::parse_event_t::object_end) {
            open_.pop_back();
        } else if (event == Json::parse_event_t::key) {
            if (!open_.back().insert(parsed.get<std::string>()).second) TwiceBad(parsed.get<std::string>());
        }
        return true;
    }

private:
    std::vector<std::set<std::string>> open_;
};

// "[json.exception.parse_error.101] parse error at line 3, column 5: ..." without
// the part in brackets.
std::string WithoutPrefix(std::string what) {
    if (const auto at = what.find("] "); at != std::string::npos) what.erase(0, at + 2);
    return what;
}

// Builds the document without the planned trials, which are most of a long
// session's file and which a reader of the session's facts does not need. The
// writer puts them last: reading stops there once the screen has been read (files
// of the first version, with their keys in alphabetical order, are read on past
// them). What is read is checked as JSON like any document, its depth included:
// counted here, the bytes after the stop need no scan of their own.
class FactsBuilder : public nlohmann::json_sax<Json> {
public:
    explicit FactsBuilder(Json& root) : root_(root) {}

    bool stopped = false;  // at the planned trials, everything else read
    bool tooDeep = false;  // stopped where the nesting went deeper than kMaxDepth
    std::string error;

    bool null() override { return Add(nullptr); }
    bool boolean(bool value) override { return Add(value); }
    bool number_integer(number_integer_t value) override { return Add(value); }
    bool number_unsigned(number_unsigned_t value) override { return Add(value); }
    bool number_float(number_float_t value, const string_t&) override { return Add(value); }
    bool string(string_t& value) override { return Add(std::move(value)); }
    bool binary(binary_t&) override { return Add(nullptr); }
    bool start_object(std::size_t) override { return Open(Json::object()); }
    bool start_array(std::size_t) override { return Open(Json::array()); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool key(string_t& key) override {
        if (skipping_ > 0) return true;
        if (open_.back()->contains(key)) TwiceBad(key);
        if (open_.size() == 1 && key == kPlanKey) {
            if (root_.contains("screen")) {
                stopped = true;
                return false;
            }
            skipNext_ = true;
        }
        key_ = std::move(key);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        error = WithoutPrefix(e.what());
        return false;
    }

private:
    Json* Place(Json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        Json& slot = parent[key_];
        slot = std::move(value);
        return &slot;
    }
    bool Add(Json&& value) {
        if (skipping_ > 0) return true;
        if (skipNext_) {
            skipNext_ = false;
            return true;
        }
        Place(std::move(value));
        return true;
    }
    bool Open(Json&& empty) {
        if (static_cast<int>(open_.size()) + skipping_ >= kMaxDepth) {
            tooDeep = true;
            return false;
        }
        if (skipping_ > 0 || skipNext_) {
            skipNext_ = false;
            ++skipping_;
            return true;
        }
        open_.push_back(Place(std::move(empty)));
        return true;
    }
    bool Close() {
        if (skipping_ > 0) {
            --skipping_;
            return true;
        }
        open_.pop_back();
        return true;
    }

    Json& root_;
    std::vector<Json*> open_;  // the objects and arrays being filled
    std::string key_;
    bool skipNext_ = false;    // the next value is the planned trials'
    int skipping_ = 0;         // nesting inside a skipped value
};

}  // namespace

std::optional<double> PixelPitchMm(const ScreenInfo& screen) {
    // A screen that says it is 0 mm wide (a virtual display may) gives no pitch: a
    // pitch of 0 would make the session's own file one that a resume refuses.
    if (!screen.physicalWidthMm || !(*screen.physicalWidthMm > 0) || screen.widthPx <= 0) return std::nullopt;
    return *screen.physicalWidthMm / screen.widthPx;
}

std::string WriteSessionJson(const SessionFile& f) {
    Json root;
    root["format"] = kFormatName;
    root["format_version"] = f.forcedChoice ? kChoiceFormatVersion : kSessionFormatVersion;
    root["program_version"] = f.programVersion;
    root["start_time"] = f.startTime;
    root["participant"] = f.participant;
    root["session"] = f.session;
    root["mode"] = f.conditions ? "conditions" : "record";
    if (f.conditions)
        root["conditions_file"] = {{"name", f.conditions->name},
                                   {"sha256", f.conditions->sha256},
                                   {"content", f.conditions->content}};
    else
        root["conditions_file"] = nullptr;
    root["order"] = f.order;
    root["seed"] = f.seed;
    root["repetitions"] = f.repetitions;
    root["start_rule"] = f.startRule;
    if (const auto& fc = f.forcedChoice) {
        root["procedure"] = "forced-choice";
        root["forced_choice"] = {{"trials_per_track", fc->trialsPerTrack},
                                 {"range", {{"min", fc->minD}, {"max", fc->maxD}}},
                                 {"grids",
                                  {{"mu_points", fc->muPoints},
                                   {"sigma_points", fc->sigmaPoints},
                                   {"lapse_points", fc->lapsePoints},
                                   {"sigma_min", fc->sigmaMin},
                                   {"lapse_max", fc->lapseMax}}}};
    }
    root["screen"] = {{"width_px", f.screen.widthPx},
                      {"height_px", f.screen.heightPx},
                      {"device_pixel_ratio", f.screen.devicePixelRatio},
                      {"physical_width_mm", Millimetres(f.screen.physicalWidthMm)},
                      {"physical_height_mm", Millimetres(f.screen.physicalHeightMm)},
                      {"pixel_pitch_mm", Millimetres(PixelPitchMm(f.screen))}};
    root["columns"] = f.columns;
    // Last, so a reader that needs only the facts stops before them (kPlanKey).
    Json planned = Json::array();
    for (const PlannedEntry& p : f.planned)
        planned.push_back({{"trial", p.trial},
                           {"repetition", p.repetition},
                           {"condition", p.condition},
                           {"upper_start_offset", p.upperStartOffset},
                           {"lower_start_offset", p.lowerStartOffset}});
    root[kPlanKey] = std::move(planned);
    // Text as it is (UTF-8 checked by the session's readers before it gets here);
    // a byte that is not UTF-8 is replaced rather than refused, so the file is written.
    return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

SessionFile ReadSessionJson(std::string_view bytes, bool withPlan) {
    auto tooDeep = [&] {
        if (const auto line = TooDeepAt(bytes))
            Bad("nested deeper than " + std::to_string(kMaxDepth) + " levels at line " + std::to_string(*line));
    };
    Json root;
    if (withPlan) {
        tooDeep();
        try {
            root = Json::parse(bytes.begin(), bytes.end(), KeysOnce());
        } catch (const Json::exception& e) {
            Bad("not JSON: " + WithoutPrefix(e.what()));
        }
    } else {
        FactsBuilder builder(root);
        if (!Json::sax_parse(bytes.begin(), bytes.end(), &builder) && !builder.stopped) {
            // Too deep where the parser stopped; the scan finds the line to name.
            if (builder.tooDeep) tooDeep();
            Bad("not JSON: " + builder.error);
        }
    }
    try {
        if (!root.is_object()) Bad("not a JSON object");
        if (Text(root, "format") != kFormatName) Bad("not a ponzo session file");
        SessionFile f;
        f.formatVersion = static_cast<int>(Integer(root, "format_version", 0, 1000));
        if (f.formatVersion < 1 || f.formatVersion > kChoiceFormatVersion)
            Bad("its format version " + std::to_string(f.formatVersion) +
                " is newer than this program knows (up to " + std::to_string(kChoiceFormatVersion) +
                "): use a newer ponzo");
        f.programVersion = Text(root, "program_version");
        f.startTime = Text(root, "start_time");
        f.participant = Text(root, "participant");
        f.session = static_cast<int>(Integer(root, "session", 0, kMaxCount));
        const std::string mode = Text(root, "mode");
        if (mode == "conditions") {
            const Json& table = Object(root, "conditions_file");
            f.conditions = TableFile{Text(table, "name"), Text(table, "sha256"), Text(table, "content")};
        } else if (mode != "record") {
            Bad("the mode '" + mode + "' is unknown");
        }
        f.order = Text(root, "order");
        f.seed = static_cast<std::uint64_t>(Integer(root, "seed", 0, kMaxJsonInteger));
        f.repetitions = static_cast<int>(Integer(root, "repetitions", 0, kMaxCount));
        f.startRule = Text(root, "start_rule");
        if (f.formatVersion >= kChoiceFormatVersion) {
            const std::string procedure = Text(root, "procedure");
            if (procedure == "forced-choice") {
                const Json& fc = Object(root, "forced_choice");
                const Json& range = Object(fc, "range");
                const Json& grids = Object(fc, "grids");
                ForcedChoiceFacts facts;
                facts.trialsPerTrack = static_cast<int>(Integer(fc, "trials_per_track", 1, kMaxCount));
                facts.minD = static_cast<int>(Integer(range, "min", -kMaxCount, kMaxCount));
                facts.maxD = static_cast<int>(Integer(range, "max", -kMaxCount, kMaxCount));
                facts.muPoints = static_cast<int>(Integer(grids, "mu_points", 1, kMaxCount));
                facts.sigmaPoints = static_cast<int>(Integer(grids, "sigma_points", 1, kMaxCount));
                facts.lapsePoints = static_cast<int>(Integer(grids, "lapse_points", 1, kMaxCount));
                const auto sigmaMin = OptionalNumber(grids, "sigma_min");
                const auto lapseMax = OptionalNumber(grids, "lapse_max");
                if (!sigmaMin || !lapseMax) Bad("the grids' 'sigma_min' and 'lapse_max' are missing");
                facts.sigmaMin = *sigmaMin;
                facts.lapseMax = *lapseMax;
                f.forcedChoice = facts;
            } else if (procedure != "adjust") {
                Bad("the procedure '" + procedure + "' is unknown");
            }
        }
        for (const Json& column : Array(root, "columns")) {
            if (!column.is_string()) Bad("a column that is no text");
            f.columns.push_back(column.get<std::string>());
        }
        const Json none = Json::array();
        for (const Json& entry : withPlan ? Array(root, kPlanKey) : none) {
            if (!entry.is_object()) Bad("a planned trial that is no object");
            f.planned.push_back(PlannedEntry{
                .trial = static_cast<int>(Integer(entry, "trial", 1, kMaxCount)),
                .repetition = static_cast<int>(Integer(entry, "repetition", 1, kMaxCount)),
                .condition = Text(entry, "condition"),
                .upperStartOffset = static_cast<int>(Integer(entry, "upper_start_offset", -kMaxCount, kMaxCount)),
                .lowerStartOffset = static_cast<int>(Integer(entry, "lower_start_offset", -kMaxCount, kMaxCount)),
            });
        }
        const Json& screen = Object(root, "screen");
        f.screen.widthPx = static_cast<int>(Integer(screen, "width_px", 0, kMaxCount));
        f.screen.heightPx = static_cast<int>(Integer(screen, "height_px", 0, kMaxCount));
        const auto ratio = OptionalNumber(screen, "device_pixel_ratio");
        if (!ratio || !(*ratio > 0)) Bad("the key 'device_pixel_ratio' is no positive number");
        f.screen.devicePixelRatio = *ratio;
        f.screen.physicalWidthMm = OptionalNumber(screen, "physical_width_mm");
        f.screen.physicalHeightMm = OptionalNumber(screen, "physical_height_mm");
        f.pixelPitchMm = OptionalNumber(screen, "pixel_pitch_mm");
        if (f.pixelPitchMm && !(*f.pixelPitchMm > 0)) Bad("it gives a pixel pitch that is not positive");
        return f;
    } catch (const Json::exception& e) {
        // Not expected past the checks above; a message all the same, never a crash.
        Bad(e.what());
    }
}

}  // namespace ponzo::data
