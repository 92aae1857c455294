// Rows of spans: union and difference, and the room their types give.
#include "stimulus/spans.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

namespace ponzo {
namespace {

// The room of a result is the sum of the rooms of its operands, which no union
// or difference of rows can exceed; a figure's rows have four.
static_assert(std::is_same_v<decltype(RowSpans<1>() | RowSpans<1>()), RowSpans<2>>);
static_assert(std::is_same_v<decltype(RowSpans<1>() | RowSpans<1>() | RowSpans<1>()), RowSpans<3>>);
static_assert(std::is_same_v<decltype(RowSpans<3>() - RowSpans<1>()), RowSpans<4>>);

using Spans = std::vector<Span>;

template <int N>
Spans List(const RowSpans<N>& row) {
    Spans out;
    for (const Span s : row) out.push_back(s);
    return out;
}

RowSpans<2> Two(Span a, Span b) { return RowSpans<1>(a) | RowSpans<1>(b); }

std::string Text(const Spans& spans) {
    std::string text;
    for (const Span& s : spans) text += " [" + std::to_string(s.from) + "," + std::to_string(s.to) + "]";
    return text.empty() ? " (none)" : text;
}

struct RowCase {
    const char* name;
    Spans a, b;  // at most two spans each, ascending
    Spans unionOf, difference;
};

TEST(RowSpans, UnionAndDifferenceOfTwoRows) {
    const RowCase cases[] = {
        {"disjoint", {{0, 4}}, {{10, 14}}, {{0, 4}, {10, 14}}, {{0, 4}}},
        {"touching spans merge", {{0, 4}}, {{5, 9}}, {{0, 9}}, {{0, 4}}},
        {"overlapping", {{0, 6}}, {{4, 9}}, {{0, 9}}, {{0, 3}}},
        {"inside", {{0, 9}}, {{3, 5}}, {{0, 9}}, {{0, 2}, {6, 9}}},
        {"covering", {{3, 5}}, {{0, 9}}, {{0, 9}}, {}},
        {"same", {{2, 7}}, {{2, 7}}, {{2, 7}}, {}},
        {"cut at the ends", {{0, 9}}, {{0, 0}, {9, 9}}, {{0, 9}}, {{1, 8}}},
        {"empty rows", {}, {}, {}, {}},
        {"empty cut", {{1, 2}, {5, 6}}, {}, {{1, 2}, {5, 6}}, {{1, 2}, {5, 6}}},
        // The full room, nothing merged: interleaved spans, and two cuts each
        // splitting one span.
        {"interleaved", {{0, 1}, {6, 7}}, {{3, 4}, {9, 9}}, {{0, 1}, {3, 4}, {6, 7}, {9, 9}}, {{0, 1}, {6, 7}}},
        {"two splits", {{0, 9}, {20, 29}}, {{4, 5}, {24, 25}}, {{0, 9}, {20, 29}}, {{0, 3}, {6, 9}, {20, 23}, {26, 29}}},
        {"one cut across two spans", {{0, 9}, {20, 29}}, {{5, 24}}, {{0, 29}}, {{0, 4}, {25, 29}}},
    };
    auto row = [](const Spans& s) {
        RowSpans<2> r;
        if (s.size() == 1) r = s[0];
        if (s.size() == 2) r = Two(s[0], s[1]);
        return r;
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RowSpans<2> a = row(c.a), b = row(c.b);
        ASSERT_EQ(Text(List(a)), Text(c.a));
        EXPECT_EQ(Text(List(a | b)), Text(c.unionOf));
        EXPECT_EQ(Text(List(b | a)), Text(c.unionOf)) << "union is symmetric";
        EXPECT_EQ(Text(List(a - b)), Text(c.difference));
    }
}

// A figure's row: three discs less the triangle, up to the four spans it has room for.
TEST(RowSpans, ThreeDiscsLessATriangleFillTheRoom) {
    const RowSpans<3> discs = RowSpans<1>(Span{0, 99}) | RowSpans<1>(Span{150, 249}) | RowSpans<1>(Span{300, 399});
    const RowSpans<4> row = discs - RowSpans<1>(Span{180, 200});
    EXPECT_EQ(Text(List(row)), Text({{0, 99}, {150, 179}, {201, 249}, {300, 399}}));
    EXPECT_EQ(row.Size(), RowSpans<4>::kCapacity);
}

}  // namespace
}  // namespace ponzo
