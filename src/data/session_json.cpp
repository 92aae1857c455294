#include "data/session_json.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace ponzo::data {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormatName = "ponzo-session";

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
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= 9.0e15) integer = static_cast<std::int64_t>(d);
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

}  // namespace

std::optional<double> PixelPitchMm(const ScreenInfo& screen) {
    if (!screen.physicalWidthMm || screen.widthPx <= 0) return std::nullopt;
    return *screen.physicalWidthMm / screen.widthPx;
}

std::string WriteSessionJson(const SessionFile& f) {
    Json root;
    root["format"] = kFormatName;
    root["format_version"] = kSessionFormatVersion;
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
    root["columns"] = f.columns;
    Json planned = Json::array();
    for (const PlannedEntry& p : f.planned)
        planned.push_back({{"trial", p.trial},
                           {"repetition", p.repetition},
                           {"condition", p.condition},
                           {"upper_start_offset", p.upperStartOffset},
                           {"lower_start_offset", p.lowerStartOffset}});
    root["planned_trials"] = std::move(planned);
    root["screen"] = {{"width_px", f.screen.widthPx},
                      {"height_px", f.screen.heightPx},
                      {"device_pixel_ratio", f.screen.devicePixelRatio},
                      {"physical_width_mm", Millimetres(f.screen.physicalWidthMm)},
                      {"physical_height_mm", Millimetres(f.screen.physicalHeightMm)},
                      {"pixel_pitch_mm", Millimetres(PixelPitchMm(f.screen))}};
    // Text as it is (UTF-8 checked by the session's readers before it gets here);
    // a byte that is not UTF-8 is replaced rather than refused, so the file is written.
    return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

SessionFile ReadSessionJson(std::string_view bytes, bool withPlan) {
    // The planned trials are most of a long session's file: a reader that needs only
    // the facts drops each as soon as it is parsed (it is still checked as JSON).
    const Json::parser_callback_t skipPlan = [](int depth, Json::parse_event_t event, Json&) {
        return !(depth == 2 && event == Json::parse_event_t::object_end);
    };
    Json root;
    try {
        root = Json::parse(bytes.begin(), bytes.end(), withPlan ? nullptr : skipPlan);
    } catch (const Json::exception& e) {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ...", or a
        // number beyond a double: "[json.exception.out_of_range.406] number overflow ..."
        std::string what = e.what();
        if (const auto at = what.find("] "); at != std::string::npos) what.erase(0, at + 2);
        Bad("not JSON: " + what);
    }
    try {
        if (!root.is_object()) Bad("not a JSON object");
        if (Text(root, "format") != kFormatName) Bad("not a ponzo session file");
        SessionFile f;
        f.formatVersion = static_cast<int>(Integer(root, "format_version", 0, 1000));
        if (f.formatVersion < 1 || f.formatVersion > kSessionFormatVersion)
            Bad("its format version " + std::to_string(f.formatVersion) +
                " is newer than this program knows (up to " + std::to_string(kSessionFormatVersion) +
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
        for (const Json& column : Array(root, "columns")) {
            if (!column.is_string()) Bad("a column that is no text");
            f.columns.push_back(column.get<std::string>());
        }
        for (const Json& entry : Array(root, "planned_trials")) {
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
