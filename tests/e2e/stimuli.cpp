/*
 * Works out what the two 400 by 400 images should look like and checks a screenshot against that
 * pixel by pixel. NotchedDiscPixel and OutlinePixel judge each pixel from plain geometry,
 * answering Free where rasterising could go either way, while ComparisonImage draws an exact
 * picture. Both forms of expectation pass through a Mismatch overload into Compare, whose empty
 * string means a match. BarLength and ReadBmp go the other way, from pixels or a saved file to
 * something a test can check.
 */
#include "stimuli.h"

#include <QColor>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "read_file.h"

namespace e2e {
namespace {

constexpr int kSize = 400;
// Further than this from an edge, a pixel's colour no longer depends on how the
// edge is rasterised.
constexpr double kMargin = 1.5;

struct P {
    double x, y;
};

constexpr P kApex{200, 100}, kLeft{100, 300}, kRight{300, 300};

double SegmentDistance(P p, P a, P b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Clamping keeps the nearest point on the segment, so a point beyond an end is measured to
    // that end: from (200,60) to the side kApex-kLeft, t is -0.16, becomes 0, and the distance is
    // 40. The two ends must differ, or this divides by zero.
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool InsideTriangle(P p) {
    auto side = [p](P a, P b) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    const double s1 = side(kApex, kLeft), s2 = side(kLeft, kRight), s3 = side(kRight, kApex);
    // Equal signs mean inside whichever way round the corners run; a point exactly on a side
    // counts as inside.
    return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
}

bool OnDefaultBar(int x, int y) { return (y == 170 || y == 250) && x >= 150 && x <= 249; }

std::string Hex(QRgb c) { return QColor(c).name().toStdString(); }

std::string Compare(const QImage& shot, QPoint origin, const std::function<std::optional<QRgb>(int, int)>& want) {
    // A null screenshot stops here too, as its empty rectangle contains nothing.
    if (!shot.rect().contains(QRect(origin, QSize(kSize, kSize)))) return "the image lies outside the screenshot";
    int count = 0;
    std::string where;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const std::optional<QRgb> w = want(x, y);
            if (!w) continue;
            const QRgb got = shot.pixel(origin + QPoint(x, y)) | 0xff000000u;
            if (got == (*w | 0xff000000u)) continue;
            if (++count <= 5)
                where += " (" + std::to_string(x) + "," + std::to_string(y) + ") " + Hex(got) + " not " + Hex(*w);
        }
    return count == 0 ? "" : std::to_string(count) + " pixels differ:" + where;
}

}  // namespace

int BarStart(int len) {
    int half = len / 2;
    // Length 101 has half 50 and starts at 150; 103 has half 51, raised to 52, and starts at 148.
    if (len % 2 != 0 && half % 2 != 0) ++half;  // x.5 rounds to the even neighbour
    return 200 - half;
}

Expect NotchedDiscPixel(int x, int y) {
    if (OnDefaultBar(x, y)) return Expect::Black;
    // Filled figures cover the pixels whose centres they contain.
    const P c{x + 0.5, y + 0.5};
    double nearest = 1e9;  // distance from the nearest disc's rim, negative inside
    for (P centre : {kApex, kLeft, kRight})
        nearest = std::min(nearest, std::hypot(c.x - centre.x, c.y - centre.y) - 50.0);
    if (nearest > kMargin) return Expect::White;
    if (nearest > -kMargin) return Expect::Free;
    // Within a disc, the part inside the triangle is the white notch: pixel (200,120) must be
    // white, (200,60) black.
    const double edge = std::min({SegmentDistance(c, kApex, kLeft), SegmentDistance(c, kLeft, kRight),
                                  SegmentDistance(c, kRight, kApex)});
    if (edge < kMargin) return Expect::Free;
    return InsideTriangle(c) ? Expect::White : Expect::Black;
}

Expect OutlinePixel(int x, int y) {
    // Tested before the sides, which cross row 170 near x 165 and 235: there the bar must be
    // black, not Free.
    if (OnDefaultBar(x, y)) return Expect::Black;
    // Lines run through pixel coordinates themselves.
    if (y == 300 && x >= 100 && x <= 300) return Expect::Black;
    const P p{static_cast<double>(x), static_cast<double>(y)};
    // Free also accepts a side that is not drawn at all, so the solid line test looks for both
    // sides row by row itself.
    if (std::min(SegmentDistance(p, kApex, kLeft), SegmentDistance(p, kApex, kRight)) < kMargin) return Expect::Free;
    return Expect::White;
}

QImage ComparisonImage(const Comparison& c) {
    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(qRgb(c.grey, c.grey, c.grey));
    const QRgb black = qRgb(0, 0, 0);
    for (int i = 0; i < kSize; ++i) {
        image.setPixel(i, 0, black);
        image.setPixel(i, kSize - 1, black);
        image.setPixel(0, i, black);
        image.setPixel(kSize - 1, i, black);
    }
    for (auto [len, row] : {std::pair{c.upper, c.upperRow}, std::pair{c.lower, c.lowerRow}}) {
        if (row < 0 || row >= kSize) continue;
        // Clipped to the image, so length 500 fills 0 to 399; length 0 runs from 200 to 199 and
        // draws nothing.
        const int from = std::max(BarStart(len), 0), to = std::min(BarStart(len) + len - 1, kSize - 1);
        for (int x = from; x <= to; ++x) image.setPixel(x, row, black);
    }
    return image;
}

std::string Mismatch(const QImage& shot, QPoint origin, const Expectation& expect) {
    return Compare(shot, origin, [&expect](int x, int y) -> std::optional<QRgb> {
        switch (expect(x, y)) {
            case Expect::Black: return qRgb(0, 0, 0);
            case Expect::White: return qRgb(255, 255, 255);
            case Expect::Free: break;
        }
        return std::nullopt;
    });
}

std::string Mismatch(const QImage& shot, QPoint origin, const QImage& expected) {
    return Compare(shot, origin, [&expected](int x, int y) -> std::optional<QRgb> { return expected.pixel(x, y); });
}

int BarLength(const QImage& shot, QPoint origin, int row) {
    const auto black = [&](int x) { return (shot.pixel(origin + QPoint(x, row)) & 0xffffffu) == 0; };
    // Starts inside the black frame column, which would otherwise count as the bar. A row without
    // a bar gives 0.
    int x = 1;
    while (x < kSize - 1 && !black(x)) ++x;
    int len = 0;
    while (x + len < kSize - 1 && black(x + len)) ++len;
    return len;
}

SavedBmp ReadBmp(const std::filesystem::path& path) {
    SavedBmp bmp;
    std::error_code error;
    bmp.size = std::filesystem::file_size(path, error);
    // 54 header bytes plus 400 x 400 x 3. For another size the image is left unfilled, and the
    // size tells the caller why.
    if (error || bmp.size != 480054) return bmp;
    const std::vector<unsigned char> bytes = ponzo::testing_files::ReadBytes(path);
    if (bytes.size() != bmp.size) return bmp;
    bmp.image = QImage(kSize, kSize, QImage::Format_RGB32);
    // Rows bottom-up after the 54-byte header, each pixel blue, green, red.
    for (int y = 0; y < kSize; ++y) {
        // A row takes 1200 bytes, already a multiple of four, so there is no padding to skip; row
        // 0 starts at 54 + 399 x 1200 = 478854.
        const unsigned char* row = bytes.data() + 54 + static_cast<std::size_t>(kSize - 1 - y) * kSize * 3;
        for (int x = 0; x < kSize; ++x) bmp.image.setPixel(x, y, qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
    }
    return bmp;
}

}  // namespace e2e
