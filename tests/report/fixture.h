#pragma once
// Data files for the report's tests, written the way the session recorder writes them.
#include <filesystem>
#include <fstream>
#include <string>

namespace ponzo::report::testing_support {

inline const std::string kHeader =
    "participant,session,trial,repetition,condition,kind,diameter,inducer_grey,background_grey,length,"
    "upper_row,lower_row,upper_start,lower_start,upper_setting,lower_setting,upper_error,lower_error,"
    "upper_steps,lower_steps,revealed,duration_ms,ended_by,local_time\n";

// One row of a trial; the errors follow from the settings unless given.
inline std::string Row(const std::string& participant, const std::string& condition, const std::string& length,
                       int upper, int lower, const std::string& endedBy = "button", const std::string& kind = "0") {
    const bool integer = !length.empty() && length.find_first_not_of("-0123456789") == std::string::npos;
    const std::string upperError = integer ? std::to_string(upper - std::stoi(length)) : "";
    const std::string lowerError = integer ? std::to_string(lower - std::stoi(length)) : "";
    const std::string start = integer ? length : "100";  // the spinners' value
    return participant + ",1,1,1," + condition + "," + kind + ",100,0,255," + length + ",170,250," + start + "," +
           start + "," + std::to_string(upper) + "," + std::to_string(lower) + "," + upperError + "," + lowerError +
           ",3,3,1,4000," + endedBy + ",2026-12-15T14:03:22.517+09:00\n";
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The JSON beside a data file; an empty sha256 writes a session recorded by hand.
inline void WriteSessionJson(const std::filesystem::path& csv, const std::string& sha256, const std::string& pitch) {
    std::filesystem::path json = csv;
    json.replace_extension(".json");
    const std::string table =
        sha256.empty() ? "null" : R"({"name": "table.csv", "sha256": ")" + sha256 + R"(", "content": ""})";
    WriteText(json, R"({"format": "ponzo-session", "format_version": 1, "conditions_file": )" + table +
                        R"(, "screen": {"width_px": 1920, "height_px": 1080, "device_pixel_ratio": 1, )"
                        R"("physical_width_mm": null, "physical_height_mm": null, "pixel_pitch_mm": )" +
                        pitch + "}}");
}

}  // namespace ponzo::report::testing_support
