// Every drawing call against GDI's own pixels: each row of gdi/calls.tsv is a
// sequence of calls on a fresh canvas, and gdi/<id>.bmp.gz is what GDI drew for
// it (make_calls.py says how the table was made and rendered).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gdi_reference.h"
#include "stimulus/canvas.h"

namespace ponzo::test {
namespace {

struct CallsCase {
    std::string id;
    std::string calls;
};

void PrintTo(const CallsCase& c, std::ostream* os) { *os << c.id; }

std::vector<CallsCase> LoadCases() {
    std::vector<CallsCase> cases;
    std::ifstream in(GdiFixturePath("calls.tsv"));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto tab = line.find('\t');
        cases.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return cases;
}

// Runs the calls of one row: "pen C", "nopen", "brush C", "nobrush", "rect L T R B",
// "ellipse L T R B", "polygon X1 Y1 ...", "move X Y", "line X Y", separated by ';'.
void RunCalls(Canvas& canvas, const std::string& calls) {
    std::istringstream all(calls);
    for (std::string call; std::getline(all, call, ';');) {
        std::istringstream words(call);
        std::string op;
        if (!(words >> op)) continue;
        std::vector<std::int32_t> n;
        for (std::string w; words >> w;) n.push_back(static_cast<std::int32_t>(std::stol(w, nullptr, 0)));
        auto need = [&](std::size_t count) {
            if (n.size() != count) throw std::runtime_error("bad call: " + call);
        };
        if (op == "pen") {
            need(1);
            canvas.SetPenStyle(PenStyle::psSolid);
            canvas.SetPenColor(n[0]);
        } else if (op == "nopen") {
            canvas.SetPenStyle(PenStyle::psClear);
        } else if (op == "brush") {
            need(1);
            canvas.SetBrushColor(n[0]);
        } else if (op == "nobrush") {
            canvas.SetBrushStyle(BrushStyle::bsClear);
        } else if (op == "rect") {
            need(4);
            canvas.Rectangle(n[0], n[1], n[2], n[3]);
        } else if (op == "ellipse") {
            need(4);
            canvas.Ellipse(n[0], n[1], n[2], n[3]);
        } else if (op == "polygon") {
            std::vector<Point> points;
            for (std::size_t i = 0; i + 1 < n.size(); i += 2) points.push_back({n[i], n[i + 1]});
            canvas.Polygon(points);
        } else if (op == "move") {
            need(2);
            canvas.MoveTo(n[0], n[1]);
        } else if (op == "line") {
            need(2);
            canvas.LineTo(n[0], n[1]);
        } else {
            throw std::runtime_error("unknown call: " + call);
        }
    }
}

class GdiCallsTest : public ::testing::TestWithParam<CallsCase> {};

TEST_P(GdiCallsTest, SamePixelsAsGdi) {
    const std::unique_ptr<Raster> gdi = LoadGzippedBmp(GdiFixturePath(GetParam().id + ".bmp.gz"));
    ASSERT_TRUE(gdi) << "no fixture for " << GetParam().id;
    auto ours = std::make_unique<Raster>();
    Canvas canvas(*ours);
    RunCalls(canvas, GetParam().calls);
    EXPECT_TRUE(SameAsGdi(*ours, *gdi)) << GetParam().calls.substr(0, 200);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GdiCallsTest, ::testing::ValuesIn(LoadCases()),
                         [](const ::testing::TestParamInfo<CallsCase>& c) { return c.param.id; });

}  // namespace
}  // namespace ponzo::test
