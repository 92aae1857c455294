#include "app/fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStringList>
#include <QStyleFactory>
#include <QWidget>

#include "window/look.h"

namespace ponzo {
namespace {

// The classic face first; IPAPGothic is its metric-compatible stand-in here. The
// first of them the font database holds is looked up once and asked for alone:
// given a family it lacks, Qt asks fontconfig for stand-ins again at every new
// size and script, some 15% of start-up's instructions.
QStringList WindowFamilies() {
    static const QStringList families = [] {
        QStringList wanted;
        for (const char* face : kFaces) wanted << QString::fromUtf8(face);
        const QStringList installed = QFontDatabase::families();
        for (const QString& family : wanted)
            if (installed.contains(family, Qt::CaseInsensitive)) return QStringList{family};
        return wanted;  // none installed: Qt falls back from the whole list
    }();
    return families;
}


// Moves each text drawn through the style to the row where the classic face would
// put its baseline: a cell as high as the character height, ascent 220/256 of it,
// aligned in the text's rectangle as the text asks. Qt's own placement uses the
// face's real metrics; the difference, rounded to whole rows, is the shift.
class ClassicTextStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole role) const override {
        const int pixels = painter->font().pixelSize();
        if (pixels <= 0 || text.contains(QLatin1Char('\n'))) {
            QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, role);
            return;
        }
        const QFontMetricsF face(painter->font());
        // Where the cell's top goes in the rectangle: 0 at the top, 1/2 centred, 1 at the bottom.
        const qreal spare = (flags & Qt::AlignBottom) ? 1.0 : (flags & Qt::AlignVCenter) ? 0.5 : 0.0;
        const qreal shift = spare * (face.height() - pixels) + ClassicAscent(pixels) - face.ascent();
        QProxyStyle::drawItemText(painter, rect.translated(0, qRound(shift)), flags, palette, enabled, text, role);
    }
};

QStyle* TextStyle() {
    // One for the whole application, over the style it uses; the application owns it.
    static QStyle* const style = [] {
        auto* s = new ClassicTextStyle(QStyleFactory::create(QApplication::style()->name()));
        s->setParent(qApp);
        return s;
    }();
    return style;
}

}  // namespace

QFont FontFor(FontKind kind) {
    QFont font;
    font.setFamilies(WindowFamilies());
    font.setPixelSize(FontHeight(kind));
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QColor ColorFor(FontKind kind) {
    // Qt has no classic system colours: the window-text colour is black, as theirs is.
    const Rgb rgb = TextColor(kind).value_or(Rgb{0, 0, 0});
    return QColor(rgb.red, rgb.green, rgb.blue);
}

void ApplyFont(QWidget* w, FontKind kind) {
    if (kind == FontKind::None) return;
    w->setFont(FontFor(kind));
    QPalette palette = w->palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, ColorFor(kind));
    w->setPalette(palette);
}

void UseWindowFontForApplication() {
    const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    QApplication::setFont(FontFor(FontKind::Window));
    QApplication::setFont(system, "QMenu");
}

void PlaceTextsByClassicAscent(QWidget* w) {
    static_assert(ClassicAscent(19) == 16 && ClassicAscent(27) == 23);
    // A widget's style is its own, not passed on to its children.
    w->setStyle(TextStyle());
    for (QWidget* child : w->findChildren<QWidget*>()) child->setStyle(TextStyle());
}

}  // namespace ponzo
