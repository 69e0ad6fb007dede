/*
 * Rebuilds the application's windows for a test and plays the user's part in the modal windows
 * that its commands open. Such a window holds up the command that opened it, so the driver works
 * from a timer that the window's own event loop serves. RunDialog joins the parts: it queues an
 * action, calls the command on Form1, and gathers what the driver recorded once the command
 * returns. Form1 must exist by then, so FreshStart comes first.
 */
#include "AppTestSupport.h"

#include "Medium.h"
#include "MediumView.h"
#include "Application.h"
#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

// Returns in the same way whether done() held or the time ran out, so a caller that depends on the
// condition must test it again.
void WaitUntil(const std::function<bool()>& done, int ms)
{
#ifdef __EMSCRIPTEN__
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
#else
    (void)QTest::qWaitFor(done, ms);
#endif
}

void DeleteWindows()
{
    delete Form4;
    delete Form3;
    delete Form2;
    delete Form1;
    // Cleared so that a second call deletes null pointers, which does nothing.
    Form1 = nullptr;
    Form2 = nullptr;
    Form3 = nullptr;
    Form4 = nullptr;
}

void FreshStart()
{
    DeleteWindows();
    ResetMediumState();

    CreateApplicationWindows();
    // As the program shows it: at its designed size, also where a first
    // window would fill the screen (a page).
    Form1->showNormal();
    // Activated as a window manager would (QApplication::setActiveWindow is
    // deprecated from Qt 6.5 on).
    Form1->activateWindow();
    if (!QTest::qWaitForWindowActive(Form1))
        qFatal("the main window did not become active");
    QTest::qWait(20);
}

ModalDriver::ModalDriver()
{
    connect(&timer_, &QTimer::timeout, this, &ModalDriver::Tick);
    timer_.start(1);
}

ModalDriver::~ModalDriver() { timer_.stop(); }

void ModalDriver::OnDialog(std::function<void(QDialog*)> action)
{
    actions_.push_back(std::move(action));
}

void ModalDriver::Tick()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
        idleDialog_ = nullptr;
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        // A box left open is met again at every tick; lastBox_ keeps it from being recorded twice.
        if (box != lastBox_) {
            lastBox_ = box;
            Messages << box->text();
            Icons << box->icon();
            MessageTitles << box->windowTitle();
            if (OnMessage)
                OnMessage(box);
        }
        if (AutoCloseMessages) {
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->accept();
            // Forgotten once closed, so that the same box object shown again counts as a new
            // message.
            lastBox_ = nullptr;
        }
        return;
    }
    auto* dialog = qobject_cast<QDialog*>(modal);
    // While an action runs, other dialogs get neither the next action nor the idle clock; message
    // boxes are still handled above.
    if (!dialog || acting_)
        return;
    if (!actions_.empty()) {
        auto action = std::move(actions_.front());
        actions_.pop_front();
        acting_ = true;
        idleDialog_ = nullptr;
        // Becomes null if the dialog is destroyed before the zero-timer fires; the action is then
        // skipped, but acting_ is still released.
        QPointer<QDialog> target = dialog;
        // Run outside this timer's slot, so that message boxes the action
        // opens are seen by the next ticks.
        QTimer::singleShot(0, this, [this, target, action] {
            if (target)
                action(target);
            acting_ = false;
        });
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The clock starts afresh for each dialog: one first seen at 1000 ms is closed by the first
    // tick after 6000 ms.
    if (idleDialog_ != dialog) {
        idleDialog_ = dialog;
        idleSince_ = now;
    } else if (now - idleSince_ > 5000) {
        ++Stuck;
        dialog->close();
        idleDialog_ = nullptr;
    }
}

void SetText(QWidget* dialog, const char* editName, const QString& text)
{
    auto* edit = dialog->findChild<QLineEdit*>(editName);
    Q_ASSERT_X(edit, "SetText", editName);
    edit->setText(text);
}

void Click(QWidget* dialog, const char* buttonName)
{
    auto* button = dialog->findChild<QAbstractButton*>(buttonName);
    Q_ASSERT_X(button, "Click", buttonName);
    button->click();
}

DialogRun RunDialog(void (TForm1::*command)(), const std::function<void(QDialog*)>& act)
{
    ModalDriver driver;
    DialogRun run;
    driver.OnDialog([&](QDialog* w) {
        run.Opened = true;
        act(w);
        // Read before the close below, so a dialog that act left open does not count as closed by
        // a button.
        run.ClosedByButton = !w->isVisible();
        if (w->isVisible())
            w->close();
    });
    (Form1->*command)();
    run.Messages = driver.Messages;
    run.Stuck = driver.Stuck + driver.PendingActions();
    return run;
}

void LeaveByCloseBox(void (TForm1::*command)())
{
    RunDialog(command, [](QDialog*) {});
}

void AddLayoutColumns()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("place");
}

// A failed check returns from this function only: the test is marked as failed, but its caller
// goes on.
void CheckLayout(QWidget* dialog)
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, place);
    auto* w = dialog->findChild<QWidget*>(name);
    QVERIFY(w);
    QVERIFY(!w->accessibleName().isEmpty());
    auto* label = qobject_cast<QLabel*>(w);
    // A text label may grow to fit its text in the substituted font; a label
    // showing a picture keeps its place exactly.
    if (label && label->pixmap().isNull()) {
        QCOMPARE(label->text(), caption);
        QCOMPARE(label->pos(), place.topLeft());
        QVERIFY(label->width() >= place.width());
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        QCOMPARE(button->text(), caption);
    if (auto* push = qobject_cast<QPushButton*>(w)) {
        QVERIFY(!push->autoDefault());
        QVERIFY(!push->isDefault());
    }
    QCOMPARE(w->geometry(), place);
}

void CheckTabOrder(QWidget* dialog, const QStringList& expected)
{
    QStringList chain;
    for (QWidget* w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            chain << w->objectName();
    QCOMPARE(chain.size(), expected.size());
    // The cycle may be entered anywhere; compare it from the expected start.
    const int first = int(chain.indexOf(expected.first()));
    QVERIFY(first >= 0);
    // With A, B, C expected and a chain of C, A, B, first is 1 and the rotation gives A, B, C.
    std::rotate(chain.begin(), chain.begin() + first, chain.end());
    QCOMPARE(chain, expected);
}
