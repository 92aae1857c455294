#pragma once
// What the plot's SVG shows, read back from the file: the marks by colour and the
// horizontal lines (grid and zero line) by stroke.
#include <QColor>
#include <QFile>
#include <QXmlStreamReader>
#include <string>
#include <vector>

namespace ponzo::report::testing_support {

struct Point {
    double x, y;
};

struct SvgMarks {
    std::vector<Point> circles, squares;  // centres, by fill colour
    std::vector<double> lines;            // y of horizontal polylines of that stroke
};

// Circles filled with `circle`, squares filled with `square`, lines stroked with `line`.
inline SvgMarks ReadSvgMarks(const QString& path, const QColor& circle, const QColor& square, const QColor& line) {
    SvgMarks marks;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return marks;
    QXmlStreamReader xml(&file);
    std::vector<QString> fills{"none"}, strokes{"none"};
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QStringLiteral("g")) {
            fills.pop_back();
            strokes.pop_back();
        }
        if (!xml.isStartElement()) continue;
        const auto a = xml.attributes();
        auto number = [&](const char* name) { return a.value(QString::fromLatin1(name)).toDouble(); };
        if (xml.name() == QStringLiteral("g")) {
            fills.push_back(a.hasAttribute("fill") ? a.value("fill").toString() : fills.back());
            strokes.push_back(a.hasAttribute("stroke") ? a.value("stroke").toString() : strokes.back());
        } else if (xml.name() == QStringLiteral("circle") && QColor(fills.back()) == circle) {
            marks.circles.push_back({number("cx"), number("cy")});
        } else if (xml.name() == QStringLiteral("rect") && QColor(fills.back()) == square) {
            marks.squares.push_back({number("x") + number("width") / 2, number("y") + number("height") / 2});
        } else if (xml.name() == QStringLiteral("polyline") && QColor(strokes.back()) == line) {
            const QStringList points = a.value("points").toString().split(' ', Qt::SkipEmptyParts);
            if (points.size() == 2 && points[0].section(',', 1) == points[1].section(',', 1))
                marks.lines.push_back(points[0].section(',', 1).toDouble());
        }
    }
    return marks;
}

}  // namespace ponzo::report::testing_support
