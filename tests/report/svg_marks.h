#pragma once
// What the plot's SVG shows, read back from its text without a toolkit (the Windows
// build has none): the marks by fill colour, the horizontal lines by stroke colour,
// and the texts with their entities read. Fill and stroke are inherited from
// enclosing groups, as SVG does. Well-formedness is checked elsewhere, by Qt's reader.
#include <charconv>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace ponzo::report::testing_support {

struct Point {
    double x, y;
};

struct SvgText {
    double x, y;
    std::string text;  // entities read
};

struct SvgMarks {
    std::vector<Point> circles, squares;  // centres, by fill colour
    std::vector<double> lines;            // y of horizontal lines of that stroke
    std::vector<SvgText> texts;           // every text, in order
};

inline double SvgNumber(const std::map<std::string, std::string>& attributes, const std::string& name) {
    const auto found = attributes.find(name);
    if (found == attributes.end()) return -1e9;
    double value = -1e9;
    std::from_chars(found->second.data(), found->second.data() + found->second.size(), value);
    return value;
}

inline std::string SvgUnescaped(std::string text) {
    static const std::pair<std::string, std::string> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [entity, character] : kEntities)
            if (text.compare(i, entity.size(), entity) == 0) {
                out += character;
                i += entity.size();
                replaced = true;
                break;
            }
        if (!replaced) out += text[i++];
    }
    return out;
}

// Circles filled with `circle`, squares (rects) filled with `square`, lines stroked
// with `line`; colours as written, "#RRGGBB".
inline SvgMarks ReadSvgMarks(const std::string& svg, std::string_view circle, std::string_view square,
                             std::string_view line) {
    SvgMarks marks;
    static const std::regex kTag(R"(<(/?)([a-z]+)((?:\s+[a-z][a-z0-9-]*="[^"]*")*)\s*(/?)>)");
    static const std::regex kAttribute(R"re(([a-z][a-z0-9-]*)="([^"]*)")re");
    std::vector<std::string> fills{"none"}, strokes{"none"};
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kTag); it != std::sregex_iterator(); ++it) {
        const std::smatch& tag = *it;
        const std::string name = tag[2];
        if (tag[1] == "/") {
            if (name == "g" && fills.size() > 1) {
                fills.pop_back();
                strokes.pop_back();
            }
            continue;
        }
        std::map<std::string, std::string> a;
        const std::string attributes = tag[3];
        for (auto at = std::sregex_iterator(attributes.begin(), attributes.end(), kAttribute);
             at != std::sregex_iterator(); ++at)
            a[(*at)[1]] = (*at)[2];
        const std::string fill = a.count("fill") ? a["fill"] : fills.back();
        const std::string stroke = a.count("stroke") ? a["stroke"] : strokes.back();
        if (name == "g") {
            fills.push_back(fill);
            strokes.push_back(stroke);
        } else if (name == "circle" && fill == circle) {
            marks.circles.push_back({SvgNumber(a, "cx"), SvgNumber(a, "cy")});
        } else if (name == "rect" && fill == square) {
            marks.squares.push_back(
                {SvgNumber(a, "x") + SvgNumber(a, "width") / 2, SvgNumber(a, "y") + SvgNumber(a, "height") / 2});
        } else if (name == "line" && stroke == line && SvgNumber(a, "y1") == SvgNumber(a, "y2")) {
            marks.lines.push_back(SvgNumber(a, "y1"));
        } else if (name == "text") {
            const std::size_t from = static_cast<std::size_t>(tag.position(0) + tag.length(0));
            marks.texts.push_back(
                {SvgNumber(a, "x"), SvgNumber(a, "y"), SvgUnescaped(svg.substr(from, svg.find('<', from) - from))});
        }
    }
    return marks;
}

}  // namespace ponzo::report::testing_support
