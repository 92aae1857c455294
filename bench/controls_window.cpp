// A second reference for ponzo's start-up figures (bench/startup.sh): ponzo's window
// without ponzo. The same components from the window's component table, with their
// places, texts, and the window's own fonts and colours, built from stock Qt
// widgets (a line edit stands in for each spinner, the image places stay empty),
// and nothing else: no stimulus, no handler, no own widget. It shows what Qt itself needs to put this
// window on the screen, so that ponzo's start-up splits into Qt's share and its own.
// Closed with Alt+C like ponzo, through its close button's mnemonic.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "app/fonts.h"
#include "window/components.h"

using ponzo::ComponentKind;
using ponzo::FontKind;
using ponzo::ApplyFont;
using ponzo::FontFor;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setFont(FontFor(FontKind::Window));
    QWidget window;
    window.setWindowTitle(QString::fromUtf8(ponzo::kCaption));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(ponzo::kClientWidth, ponzo::kClientHeight);
    window.move(ponzo::kWindowLeft, ponzo::kWindowTop);
    for (const ponzo::Component& c : ponzo::Components()) {
        if (!c.visible) continue;
        const QString text = QString::fromUtf8(c.text);
        QWidget* w = nullptr;
        switch (c.kind) {
            case ComponentKind::Label: w = new QLabel(text, &window); break;
            case ComponentKind::Edit:
            case ComponentKind::Spinner: w = new QLineEdit(text, &window); break;
            case ComponentKind::Button: w = new QPushButton(text, &window); break;
            case ComponentKind::CloseButton: {
                // Its caption's mnemonic is Alt+C.
                auto* button = new QPushButton(text, &window);
                QObject::connect(button, &QPushButton::clicked, &window, &QWidget::close);
                w = button;
                break;
            }
            case ComponentKind::RadioGroup: {
                auto* box = new QGroupBox(text, &window);
                for (int i = 0; i < 2; ++i)
                    (new QRadioButton(QString::fromUtf8(ponzo::kKindItems[i]), box))
                        ->setGeometry(10, 28 + 30 * i, c.width - 20, 26);
                w = box;
                break;
            }
            case ComponentKind::Image:
            case ComponentKind::SaveDialog: continue;
        }
        ApplyFont(w, c.font);
        w->setGeometry(c.left, c.top, c.width, c.height);
        if (c.kind == ComponentKind::Label) w->resize(w->sizeHint().width(), c.height);
    }
    window.show();
    return QApplication::exec();
}
