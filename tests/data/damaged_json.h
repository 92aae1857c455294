#pragma once
// A good session file damaged as a hand edit or a disk fault would: its lines
// shuffled (by a fixed seed), cut short, a value of the wrong type, numbers beyond
// any range, nesting far deeper than any session file's.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ponzo::testing_data {

struct DamagedJson {
    const char* name;
    std::string text;
};

// The value of a key in the writer's layout ("key": value, on one line), replaced by
// another text.
inline std::string WithValue(std::string json, const std::string& key, const std::string& value) {
    const std::string start = "\"" + key + "\": ";
    const std::size_t at = json.find(start);
    if (at == std::string::npos) return json;
    const std::size_t from = at + start.size();
    const std::size_t to = json.find_first_of(",\n", from);
    return json.replace(from, to - from, value);
}

inline std::vector<DamagedJson> DamagedJsons(const std::string& good) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < good.size();) {
        const std::size_t end = good.find('\n', at);
        lines.push_back(good.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at));
        at = end == std::string::npos ? good.size() : end + 1;
    }
    // Fisher-Yates on mt19937, whose output the standard fixes: the same shuffle everywhere.
    std::mt19937 random(20261215);
    for (std::size_t i = lines.size(); i > 1; --i) std::swap(lines[i - 1], lines[random() % i]);
    std::string shuffled;
    for (const std::string& line : lines) shuffled += line;

    const std::size_t depth = 100000;
    return {
        {"LinesShuffled", shuffled},
        {"CutShort", good.substr(0, good.size() / 2)},
        {"Empty", ""},
        {"SessionIsText", WithValue(good, "session", "\"2\"")},
        {"ProgramVersionIsANumber", WithValue(good, "program_version", "7")},
        {"SeedBeyondADouble", WithValue(good, "seed", "1e400")},
        {"SessionBeyondAnyInteger", WithValue(good, "session", "123456789012345678901234567890")},
        {"DeepNesting", WithValue(good, "participant", std::string(depth, '[') + std::string(depth, ']'))},
    };
}

}  // namespace ponzo::testing_data
