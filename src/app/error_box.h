#pragma once
#include "window/guard.h"

class QWidget;

namespace ponzo {

// The real error box: modal, stop icon, one OK button; the information icon for a
// message that is no error. While it is open the
// window takes no input.
class MessageErrorBox : public ErrorBox {
public:
    explicit MessageErrorBox(QWidget* owner = nullptr) : owner_(owner) {}
    void SetOwner(QWidget* owner) { owner_ = owner; }
    void Show(const std::string& caption, const std::string& text) override;
    void Inform(const std::string& caption, const std::string& text) override;

private:
    QWidget* owner_;
};

}  // namespace ponzo
