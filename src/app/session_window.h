#pragma once
// A session on the Qt window: the shared driver, with Qt's ways of setting the
// fields silently, naming the data file, showing the boxes and deferring them. The
// rules of what a trial is and how it is recorded are the recorder's.
//
// It reaches the window in one way: the trial cycle's hooks, plus one event filter
// that only forwards what has no hook (a view painted, the background field left,
// the window closing). The trial itself runs exactly as without a session.
#include <QObject>
#include <functional>
#include <string>

#include "session/session.h"
#include "window/session_driver.h"

class QLineEdit;

namespace ponzo {

class Form1;

class SessionWindow : public QObject, private SessionDriver {
public:
    // inform shows the closing message of a complete session and returns when it is
    // dismissed; the real one is a message box.
    SessionWindow(Form1& form, session::Session& session, std::function<void(const std::string&)> inform);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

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
    std::function<void(const std::string&)> inform_;
    // The watched controls, kept here: the window's own handles are gone by the time
    // its children, destroyed, lose the focus.
    QObject* image1_;
    QObject* image2_;
    QLineEdit* edit6_;
};

}  // namespace ponzo
