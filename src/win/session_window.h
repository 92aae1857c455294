#pragma once
// A session on the Win32 window: the shared driver, with Win32's ways of setting the
// fields silently, naming the data file, showing the boxes and deferring them, as the
// Qt window has Qt's.
#include <windows.h>

#include <string>

#include "session/session.h"
#include "window/session_driver.h"

namespace ponzo::win {

class Form1;

class SessionWindow : private SessionDriver {
public:
    SessionWindow(Form1& form, session::Session& session, std::string title);
    ~SessionWindow() override;

private:
    void SetFieldSilently(const Component& field, const std::string& text) override;
    void SetKindSilently(int index) override;
    void SetReadOnly(const Component& control) override;
    void ShowDataFile(const std::string& fileName, const std::string& path) override;
    void SetCaption(const std::string& caption) override;
    void RunLater(std::function<void()> work) override;
    void ShowSessionEnd(const std::string& text) override;
    void CloseWindow() override;

    Form1& form_;
    std::string title_;
};

}  // namespace ponzo::win
