#include "app/fonts.h"

#include <QFontDatabase>
#include <QPalette>
#include <QStringList>
#include <QWidget>

namespace ponzo {
namespace {

// The classic face first; IPAPGothic is its metric-compatible stand-in here. The
// first of them the font database holds is looked up once and asked for alone:
// given a family it lacks, Qt asks fontconfig for stand-ins again at every new
// size and script, some 15% of start-up's instructions.
QStringList WindowFamilies() {
    static const QStringList families = [] {
        const QStringList wanted = {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                                    QStringLiteral("IPAPGothic")};
        const QStringList installed = QFontDatabase::families();
        for (const QString& family : wanted)
            if (installed.contains(family, Qt::CaseInsensitive)) return QStringList{family};
        return wanted;  // none installed: Qt falls back from the whole list
    }();
    return families;
}

}  // namespace

QFont FontFor(FontKind kind) {
    QFont font;
    font.setFamilies(WindowFamilies());
    font.setPixelSize(kind == FontKind::Large ? 27 : 19);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QColor ColorFor(FontKind kind) {
    switch (kind) {
        case FontKind::Blue: return QColor(0, 0, 255);
        case FontKind::Teal: return QColor(0, 128, 128);
        default: return QColor(0, 0, 0);
    }
}

void ApplyFont(QWidget* w, FontKind kind) {
    if (kind == FontKind::None) return;
    w->setFont(FontFor(kind));
    QPalette palette = w->palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, ColorFor(kind));
    w->setPalette(palette);
}

}  // namespace ponzo
