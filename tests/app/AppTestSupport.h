// Helpers for the GUI tests: a fresh process state, and a driver for modal
// windows (message boxes and dialogs) opened by the code under test.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

class TForm1;

// How many run loops are running, one inside the other (defined with the
// run loop, for the tests only).
int RunNestingDepth();

// Deletes the four windows, if made, and forgets them.
void DeleteWindows();
// Deletes the windows, puts the medium back as it is when the process
// starts, creates the windows again (which start their own state afresh)
// and shows the main window.
void FreshStart();

// Serves events and timers until done() holds or ms have passed. QTest's
// own waits never give a page's browser control, which alone fires timers
// there: in a page this waits in event loops instead.
void WaitUntil(const std::function<bool()>& done, int ms = 5000);

// A run's limit long enough for a timer to come during it, and more than
// once: on a desktop a zero-timer comes at every step; in a page only when
// the run gives the browser control, once a frame, and a frame may hold
// hundreds of steps of a small medium.
#ifdef __EMSCRIPTEN__
constexpr int RunLimitThatSeesTimers = 20000;
#else
constexpr int RunLimitThatSeesTimers = 50;
#endif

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
    // Called once for each new message box, while it is open.
    std::function<void(QMessageBox*)> OnMessage;

    QStringList Messages;                 // message box texts, in order
    QList<QMessageBox::Icon> Icons;       // their icons
    QStringList MessageTitles;            // their captions
    int Stuck = 0;
    int PendingActions() const { return int(actions_.size()); }
    // Forgets the queued actions (when the dialog they were for did not open).
    void DropPendingActions() { actions_.clear(); }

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

// What became of a dialog opened by RunDialog.
struct DialogRun {
    QStringList Messages;  // every message box, in order
    bool Opened = false;
    bool ClosedByButton = false;
    // Dialogs the driver had to close itself, plus one when no dialog opened
    // to take the action.
    int Stuck = 0;
};

// Opens a dialog through a main-window command, runs act on it and, when
// act has left it open, closes it by its close box.
DialogRun RunDialog(void (TForm1::*command)(), const std::function<void(QDialog*)>& act);
// Opens a dialog through a main-window command and leaves it at once by its
// close box, as a user setting up for something else would.
void LeaveByCloseBox(void (TForm1::*command)());

// The layout check of a dialog, data-driven: AddLayoutColumns() in the
// _data function, whose rows give a control's object name, caption ("" for
// none) and place; CheckLayout(dialog) in the test checks the current row.
void AddLayoutColumns();
void CheckLayout(QWidget* dialog);

// Checks the cycle of controls that Tab visits, starting at expected.first().
void CheckTabOrder(QWidget* dialog, const QStringList& expected);
