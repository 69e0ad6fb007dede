// Closing the main window while runs are nested: every loop ends and no
// new run starts.
#include "AppTestSupport.h"
#include "Medium.h"
#include "Unit1.h"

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
};

QTEST_MAIN(CloseTest)
#include "test_close.moc"
