#pragma once
#include <windows.h>

#include <string>

#include "window/guard.h"

namespace ponzo::win {

// The real error box: modal over the window once it is shown, stop icon, one OK;
// the information icon for a message that is no error.
class MessageErrorBox : public ErrorBox {
public:
    HWND owner = nullptr;
    void Show(const std::string& caption, const std::string& text) override;
    void Inform(const std::string& caption, const std::string& text) override;
};

}  // namespace ponzo::win
