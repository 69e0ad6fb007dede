// Closing the main window while runs are nested: every loop ends and no
// new run starts. Deleting the windows: what they owned goes with them, and
// windows made afresh start as at start-up.
#include "AppTestSupport.h"
#include "Medium.h"
#include "MediumView.h"
#include "PaintBox.h"
#include "Startup.h"
#include "Unit1.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

class CloseTest : public QObject {
    Q_OBJECT
private slots:
    void closeDuringNestedRuns()
    {
        FreshStart();
        LeaveByCloseBox(&TForm1::N5Click);
        UnlimitedTime = true;
        int depth = 0;
        int atClose = -1;
        QTimer nest;
        nest.setSingleShot(true);
        connect(&nest, &QTimer::timeout, [&] {
            QTimer::singleShot(20, [&] {
                depth = RunNestingDepth();
                atClose = StepCount;
                Form1->close();
            });
            Form1->BitBtn8->click();
        });
        nest.start(20);
        Form1->N7Click();  // returns only when both loops have ended
        QCOMPARE(depth, 2);
        QVERIFY(!Form1->isVisible());
        QCOMPARE(RunNestingDepth(), 0);
        QVERIFY(StepCount <= atClose + 2);

        const int steps = StepCount;
        Form1->N7Click();
        Form1->N16Click();
        QCOMPARE(StepCount, steps);
    }

    // Deleted with a redraw pending, a point mode chosen and the view
    // fitted, as the program's end and every test's fresh start delete them.
    void windowsMadeAfreshStartAfresh()
    {
        FreshStart();
        LeaveByCloseBox(&TForm1::N5Click);
        LeaveByCloseBox(&TForm1::N9Click);
        Form1->N11Click();
        CursorX = 4;
        QVERIFY(ParamsSet && ViewFitted && PointSet && CellWidth > 0);
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(Form1, &activate);  // posts a redraw
        DeleteWindows();

        // The view has nowhere to draw or report.
        RedrawAll();
        DrawMedium(true);
        ShowStatus();

        CreateApplicationWindows();
        QVERIFY(!ParamsSet);
        QVERIFY(!ViewFitted);
        QVERIFY(!PointSet);
        QCOMPARE(ClickMode, ClickRedrawOnly);
        QCOMPARE(int(CellWidth), 0);
        QCOMPARE(CursorX, 0);
        Form1->showNormal();
        LeaveByCloseBox(&TForm1::N5Click);
        // The new window redraws when it is activated, however the old one went.
        Grid[0][0].Phase = 1;
        QApplication::sendEvent(Form1, &activate);
        WaitUntil([] { return Form1->PaintBox1->Surface().pixel(3, 3) == QRgb(0xFFFF0000); });
        QCOMPARE(Form1->PaintBox1->Surface().pixel(3, 3), QRgb(0xFFFF0000));
    }
};

QTEST_MAIN(CloseTest)
#include "test_close.moc"
