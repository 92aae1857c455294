// The reference for ponzo's start-up figures: a bare Qt window of the same client
// size holding one label, closed with Alt+C like ponzo (bench/startup.sh).
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare_window"));
    window.resize(1007, 693);
    QLabel label(QStringLiteral("bare window"), &window);
    label.setGeometry(8, 8, 400, 40);
    QShortcut close(QKeySequence(Qt::ALT | Qt::Key_C), &window);
    QObject::connect(&close, &QShortcut::activated, &window, &QWidget::close);
    window.show();
    return QApplication::exec();
}
