// A window that opens puts the keyboard focus on its first usable control.
#include "AppTestSupport.h"

#include "Unit1.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

class TestFocus : public QObject {
    Q_OBJECT
private slots:
    void init() { FreshStart(); }

    void mainWindowOpensOnItsFirstUsableButton()
    {
        // "start" and "step" come first in the tab order but are disabled at
        // start. The window knows this before it is ever activated: a screen
        // with no window manager may never activate it.
        {
            TForm1 unopened;
            QCOMPARE(unopened.focusWidget(), unopened.BitBtn3);
        }
        QCOMPARE(Form1->focusWidget(), Form1->BitBtn3);
        QTRY_COMPARE(QApplication::focusWidget(), Form1->BitBtn3);
        // Tab passes over the disabled "точка", "пейсмекер" and "фаза".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Form1->BitBtn7);
    }

    void dialogsOpenOnTheirFirstControl_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("elsewhere");
        QTest::newRow("medium") << 0 << "Edit1" << "Edit7";
        QTest::newRow("point") << 1 << "Button1" << "Edit2";
        QTest::newRow("half-wave") << 2 << "Edit1" << "Edit2";
    }

    void dialogsOpenOnTheirFirstControl()
    {
        QFETCH(int, command);
        QFETCH(QString, first);
        QFETCH(QString, elsewhere);
        void (TForm1::*const commands[])() = {&TForm1::N5Click, &TForm1::N9Click, &TForm1::N14Click};
        if (command != 0)
            LeaveByCloseBox(&TForm1::N5Click);
        // Twice: the second opening starts again at the first control, not
        // where the focus was left.
        for (int opening = 0; opening < 2; ++opening) {
            QString focused;
            const DialogRun run = RunDialog(commands[command], [&](QDialog* w) {
                focused = w->focusWidget() ? w->focusWidget()->objectName() : QString();
                w->findChild<QWidget*>(elsewhere)->setFocus();
            });
            QVERIFY(run.Opened);
            QCOMPARE(focused, first);
        }
    }
};

QTEST_MAIN(TestFocus)
#include "test_focus.moc"
