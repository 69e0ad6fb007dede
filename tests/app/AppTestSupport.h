// Helpers for the GUI tests: a fresh process state, and a driver for modal
// windows (message boxes and dialogs) opened by the code under test.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

// Deletes the windows, puts every process-wide variable back as it is when
// the process starts, creates the windows again and shows the main window.
void FreshStart();

// Watches for modal windows while it lives. Every message box is recorded
// and closed with its OK button; every other modal dialog gets the next
// queued action (run from its own zero-timer, so an action may itself open
// nested modal windows). A dialog left open with no action queued is closed
// after a few seconds and counted in Stuck, so a broken test fails instead
// of hanging.
class ModalDriver : public QObject {
    Q_OBJECT
public:
    ModalDriver();
    ~ModalDriver() override;

    void OnDialog(std::function<void(QDialog*)> action);
    // While false, message boxes are left open (for a test that wants to act
    // while one is showing); they are still recorded.
    bool AutoCloseMessages = true;

    QStringList Messages;                 // message box texts, in order
    QList<QMessageBox::Icon> Icons;       // their icons
    QStringList MessageTitles;            // their captions
    int Stuck = 0;
    int PendingActions() const { return int(actions_.size()); }

private:
    void Tick();
    QTimer timer_;
    std::deque<std::function<void(QDialog*)>> actions_;
    bool acting_ = false;
    QPointer<QWidget> lastBox_;
    QPointer<QWidget> idleDialog_;
    qint64 idleSince_ = 0;
};

// Sets the text of a line edit found by object name inside a dialog.
void SetText(QWidget* dialog, const char* editName, const QString& text);
// Clicks a button found by object name.
void Click(QWidget* dialog, const char* buttonName);
