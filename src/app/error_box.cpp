#include "app/error_box.h"

#include <QFontDatabase>
#include <QMessageBox>

namespace ponzo {

void MessageErrorBox::Show(const std::string& caption, const std::string& text) {
    // A hidden owner (an error during start-up) would hide the box with it.
    QWidget* parent = owner_ && owner_->isVisible() ? owner_ : nullptr;
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    // The box speaks in the system's font, as message boxes do, not the window's.
    box.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    box.exec();
}

void MessageErrorBox::Inform(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Information, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, owner_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace ponzo
