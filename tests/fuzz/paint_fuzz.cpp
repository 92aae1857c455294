// Both paintings with arbitrary 32-bit parameters and arbitrary field texts. For any
// input: nothing is written outside the raster, a field that holds no integer stops
// the painting with its own message, and every bar covers exactly the columns the
// centred-bar rule gives for its row, computed here in 64 bits. That the time does
// not grow with the values is left to the fuzzer's -timeout.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "core/color.h"
#include "core/convert.h"
#include "core/errors.h"
#include "fuzz_input.h"
#include "integer_model.h"
#include "stimulus/canvas.h"
#include "stimulus/figures.h"

namespace {

using ponzo::Raster;
using ponzo::Rgb;
using i64 = std::int64_t;

constexpr std::uint8_t kGuardByte = 0xA5;
constexpr Rgb kBlack{0, 0, 0};

// A raster with guard bytes on both sides: ASan sees writes past the allocation,
// the guards see writes that stay inside it but miss the pixels.
struct GuardedRaster {
    std::array<std::uint8_t, 1024> before;
    Raster raster;
    std::array<std::uint8_t, 1024> after;
    GuardedRaster() {
        before.fill(kGuardByte);
        after.fill(kGuardByte);
    }
    bool GuardsIntact() const {
        const auto intact = [](std::uint8_t b) { return b == kGuardByte; };
        return std::all_of(before.begin(), before.end(), intact) && std::all_of(after.begin(), after.end(), intact);
    }
};

[[noreturn]] void Fail(const char* what, int x = -1, int y = -1) {
    std::fprintf(stderr, "%s (x %d, y %d)\n", what, x, y);
    std::abort();
}

// Columns [from, to] of the raster that a bar of length len covers; empty when from > to.
struct Columns {
    i64 from = 1, to = 0;
};

Columns BarColumns(std::int32_t len) {
    if (len == 0) return {};
    // len / 2 is exact in a double; the default rounding mode rounds halves to even.
    const i64 r = static_cast<i64>(std::nearbyint(static_cast<double>(len) / 2.0));
    const i64 x0 = 200 - r;
    const i64 first = len > 0 ? x0 : x0 + len + 1;
    const i64 last = len > 0 ? x0 + len - 1 : x0;
    return {std::max<i64>(first, 0), std::min<i64>(last, Raster::kWidth - 1)};
}

bool InsideRows(std::int32_t y) { return y >= 0 && y < Raster::kHeight; }

void SetPixelBytes(std::uint8_t* row, i64 x, Rgb c) {
    row[3 * x] = c.blue;
    row[3 * x + 1] = c.green;
    row[3 * x + 2] = c.red;
}

// Paints the columns of a bar into an expected raster, when its row is inside.
void ExpectBar(Raster& expected, std::int32_t len, std::int32_t y, Rgb color) {
    if (!InsideRows(y)) return;
    const Columns c = BarColumns(len);
    std::uint8_t* row = expected.Bits() + static_cast<std::size_t>(y) * Raster::kRowBytes;
    for (i64 x = c.from; x <= c.to; ++x) SetPixelBytes(row, x, color);
}

// The first pixel where two rasters differ, reported; nothing when they are equal.
void ExpectEqual(const Raster& actual, const Raster& expected, const char* what) {
    if (std::memcmp(actual.Bits(), expected.Bits(), Raster::kBytes) == 0) return;
    for (int y = 0; y < Raster::kHeight; ++y)
        for (int x = 0; x < Raster::kWidth; ++x)
            if (actual.Pixel(x, y) != expected.Pixel(x, y)) Fail(what, x, y);
}

// A field text: mostly a number in one of the accepted spellings, sometimes anything.
std::string FieldText(ponzo::fuzz::Input& in) {
    const std::int32_t value = in.Int32();
    switch (in.Byte() % 4) {
        case 0: return std::to_string(value);
        case 1: {
            char hex[16];
            std::snprintf(hex, sizeof hex, "$%X", static_cast<unsigned>(value));
            return hex;
        }
        case 2: return std::string(in.Byte() % 4, ' ') + std::to_string(value);
        default: return in.Text(24);
    }
}

// A bar row: mostly near the raster, sometimes anywhere.
std::int32_t Row(ponzo::fuzz::Input& in) { return in.Bool() ? in.InRange(-2, 401) : in.Int32(); }

// The first of the texts that holds no integer, in the order the painter reads them.
std::optional<std::string> FirstRefused(std::initializer_list<const std::string*> texts) {
    for (const std::string* text : texts)
        if (!ponzo::fuzz::ModelParse(*text)) return *text;
    return std::nullopt;
}

// Paints; returns the error message, or nothing when the painting ran to its end.
template <typename Paint>
std::optional<std::string> Run(GuardedRaster& target, Paint paint) {
    std::optional<std::string> error;
    ponzo::Canvas canvas(target.raster);
    try {
        paint(canvas);
    } catch (const ponzo::EConvertError& e) {
        error = e.Message();
    }
    if (!target.GuardsIntact()) Fail("a painting wrote outside the raster");
    if (canvas.Width() != Raster::kWidth || canvas.Height() != Raster::kHeight) Fail("the raster changed size");
    return error;
}

void CheckTestStimulus(ponzo::fuzz::Input& in) {
    const std::int32_t L = in.Int32();
    const std::int32_t ya = Row(in);
    const std::int32_t yb = Row(in);
    ponzo::TestStimulusFields fields;
    fields.diameter = FieldText(in);
    fields.inducerGrey = FieldText(in);
    fields.backgroundGrey = FieldText(in);
    fields.kind = in.Bool() ? in.InRange(-1, 2) : in.Int32();

    // Rasters kept from input to input: allocating them each time costs more than the paintings.
    static const auto withBars = std::make_unique<GuardedRaster>();
    static const auto expected = std::make_unique<GuardedRaster>();
    static const auto white = std::make_unique<Raster>();
    std::memset(withBars->raster.Bits(), 0x5A, Raster::kBytes);  // the clearing must cover it all
    const auto error = Run(*withBars, [&](ponzo::Canvas& c) { ponzo::PaintTestStimulus(c, L, ya, yb, fields); });
    if (const auto refused = FirstRefused({&fields.diameter, &fields.inducerGrey, &fields.backgroundGrey})) {
        if (error != ponzo::NotAnIntegerMessage(*refused)) Fail("the test painting did not stop at the bad field");
        // Stopped right after the clearing step, which whitens everything.
        ExpectEqual(withBars->raster, *white, "a stopped test painting left more than the clearing");
        return;
    }
    if (error) Fail("the test painting refused good fields");

    // The same figure without bars, with the bars added where the rule puts them.
    Run(*expected, [&](ponzo::Canvas& c) { ponzo::PaintTestStimulus(c, 0, ya, yb, fields); });
    // The outline's pen draws the bars of the solid-line kind.
    const std::int32_t inducer = *ponzo::fuzz::ModelParse(fields.inducerGrey);
    const Rgb bar = fields.kind == ponzo::kKindSolidLine
                        ? ponzo::ResolveColor(static_cast<ponzo::TColor>(static_cast<std::uint32_t>(inducer) * 65793u))
                        : kBlack;
    ExpectBar(expected->raster, L, ya, bar);
    ExpectBar(expected->raster, L, yb, bar);
    ExpectEqual(withBars->raster, expected->raster, "test stimulus: wrong bar columns");
}

void CheckComparisonStimulus(ponzo::fuzz::Input& in) {
    ponzo::ComparisonFields fields;
    fields.upperRow = in.Bool() ? std::to_string(Row(in)) : FieldText(in);
    fields.lowerRow = in.Bool() ? std::to_string(Row(in)) : FieldText(in);
    fields.backgroundGrey = in.Bool() ? FieldText(in) : "255";
    fields.upperLength = FieldText(in);
    fields.lowerLength = FieldText(in);

    // An old picture that a refused painting must leave as it is.
    static const auto old = [] {
        auto r = std::make_unique<Raster>();
        for (std::size_t i = 0; i < Raster::kBytes; ++i) r->Bits()[i] = static_cast<std::uint8_t>(i * 31);
        return r;
    }();
    static const auto target = std::make_unique<GuardedRaster>();
    static const auto expected = std::make_unique<Raster>();
    target->raster = *old;
    const auto error = Run(*target, [&](ponzo::Canvas& c) { ponzo::PaintComparisonStimulus(c, fields); });
    if (const auto refused = FirstRefused({&fields.upperRow, &fields.lowerRow, &fields.backgroundGrey})) {
        if (error != ponzo::NotAnIntegerMessage(*refused)) Fail("the comparison painting did not stop at the bad field");
        ExpectEqual(target->raster, *old, "a refused comparison painting changed the picture");
        return;
    }
    if (error) Fail("the comparison painting refused good fields");

    const std::int32_t upperRow = *ponzo::fuzz::ModelParse(fields.upperRow);
    const std::int32_t lowerRow = *ponzo::fuzz::ModelParse(fields.lowerRow);
    const std::int32_t g = *ponzo::fuzz::ModelParse(fields.backgroundGrey);
    const std::int32_t upper = ponzo::fuzz::ModelParse(fields.upperLength).value_or(0);
    const std::int32_t lower = ponzo::fuzz::ModelParse(fields.lowerLength).value_or(0);

    // A black frame around one background colour, grey g when g is a grey level
    // (otherwise whatever colour the painting chose, taken from a pixel no bar is on),
    // and the two bars in black.
    Rgb fill{};
    if (g >= 0 && g <= 255) {
        const auto level = static_cast<std::uint8_t>(g);
        fill = Rgb{level, level, level};
    } else {
        const int y = upperRow != 1 && lowerRow != 1 ? 1 : upperRow != 2 && lowerRow != 2 ? 2 : 3;
        fill = target->raster.Pixel(1, y);
    }
    std::array<std::uint8_t, Raster::kRowBytes> frameRow{}, innerRow{};
    for (int x = 0; x < Raster::kWidth; ++x) SetPixelBytes(innerRow.data(), x, x == 0 || x == Raster::kWidth - 1 ? kBlack : fill);
    for (int y = 0; y < Raster::kHeight; ++y) {
        const bool frame = y == 0 || y == Raster::kHeight - 1;
        std::memcpy(expected->Bits() + static_cast<std::size_t>(y) * Raster::kRowBytes,
                    frame ? frameRow.data() : innerRow.data(), Raster::kRowBytes);
    }
    ExpectBar(*expected, upper, upperRow, kBlack);
    ExpectBar(*expected, lower, lowerRow, kBlack);
    ExpectEqual(target->raster, *expected, "comparison stimulus: wrong bar columns or background");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ponzo::fuzz::Input in(data, size);
    if (in.Bool())
        CheckTestStimulus(in);
    else
        CheckComparisonStimulus(in);
    return 0;
}
