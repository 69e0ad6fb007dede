// Runs: start, resume, stop, one step, clear, nesting and failing steps.
#include "AppTestSupport.h"
#include "Application.h"
#include "Medium.h"
#include "Colors.h"
#include "PaintBox.h"
#include "StatusBar.h"
#include "Unit1.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

// Runs `action` once the run loop has made `steps` steps (checked by a timer
// that the loop's event pump serves).
void AtStep(int steps, std::function<void()> action)
{
    // The timer lives on the heap because it outlasts this call: AtStep returns at once, and the
    // timeout comes later, from inside a run. Arm it before the click that starts the run, since
    // that click returns when the run has ended.
    auto* timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, steps, action] {
        if (StepCount < steps)
            return;
        // Stopped before the action, which may start a nested run: that run pumps events too, and
        // a timer still going would fire the same action again inside it.
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

// Reads the paint box's own surface, not the screen. Callers probe (0, 3), which lies on the
// leftmost grid line and between two horizontal ones, so it is black when lines were drawn last.
QRgb Pixel(int x, int y) { return Form1->PaintBox1->Surface().pixel(x, y); }

// Counts the paints of a widget, and the step count at its last one.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int Paints = 0;
    int AtLast = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++Paints;
            AtLast = StepCount;
        }
        return false;
    }
};

const QString Overflow = QStringLiteral("Переполнение при операции с плавающей точкой");

}  // namespace

class RunTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        FreshStart();
        LeaveByCloseBox(&TForm1::N5Click);
    }

    void startRunsToTheLimit_data()
    {
        QTest::addColumn<int>("modelTime");
        QTest::newRow("default") << 50;
        QTest::newRow("one") << 1;
    }
    void startRunsToTheLimit()
    {
        QFETCH(int, modelTime);
        ModelTime = modelTime;
        // A stale count that start has to reset; carried on, it could not end at modelTime.
        StepCount = 777;
        Grid[25][25].Phase = 1;
        Form1->BitBtn1->click();
        QCOMPARE(StepCount, modelTime);
        QVERIFY(StopRequested);
        QCOMPARE(Form1->StatusBar1->PanelText(0), QStringLiteral("time=%1").arg(modelTime));
        QCOMPARE(Pixel(0, 3), clBlack);  // grid lines drawn at the end
    }

    // A desktop shows each step's picture at once. A page shows one picture
    // a frame, the newest: a run paints the view there far less often than
    // it steps, and last of all its end, with the grid lines.
    void runPaintsTheViewAsTheScreenShowsIt()
    {
        ModelTime = RunLimitThatSeesTimers;
        PaintCount count(Form1->PaintBox1);
        Form1->BitBtn1->click();
        QCOMPARE(StepCount, ModelTime);
#ifdef __EMSCRIPTEN__
        const int duringTheRun = count.Paints;
        QVERIFY2(duringTheRun >= 2 && duringTheRun < ModelTime / 4,
                 qPrintable(QStringLiteral("%1 paints in a run of %2 steps").arg(duringTheRun).arg(ModelTime)));
        WaitUntil([&] { return count.Paints > duringTheRun; });
        QCOMPARE(count.Paints, duringTheRun + 1);
#else
        QVERIFY2(count.Paints >= ModelTime,
                 qPrintable(QStringLiteral("%1 paints in a run of %2 steps").arg(count.Paints).arg(ModelTime)));
#endif
        QCOMPARE(count.AtLast, ModelTime);
        QCOMPARE(Pixel(0, 3), clBlack);
    }

    void stopEndsAnUnlimitedRunAfterItsStep()
    {
        UnlimitedTime = true;
        int atStop = -1;
        AtStep(30, [&] {
            atStop = StepCount;
            Form1->BitBtn7->click();
        });
        Form1->N7Click();
        QVERIFY(atStop >= 30);
        // The stop comes in while the loop pumps events, and the loop makes one more step before
        // it ends: a stop at 30 leaves 31.
        QCOMPARE(StepCount, atStop + 1);
        QCOMPARE(Pixel(0, 3), clBlack);

        // Resume carries the count on.
        AtStep(atStop + 5, [] { Form1->N15Click(); });
        Form1->N16Click();
        QVERIFY(StepCount >= atStop + 6);
    }

    void resumeAndStepPastTheLimit()
    {
        Form1->N7Click();
        QCOMPARE(StepCount, 50);
        // The limit is tested after a step, so a resume at 50 still makes one step and ends at 51.
        Form1->N16Click();
        QCOMPARE(StepCount, 51);
        Form1->N16Click();
        QCOMPARE(StepCount, 52);
        Form1->N12Click();
        QCOMPARE(StepCount, 53);
        QCOMPARE(Form1->StatusBar1->PanelText(0), QStringLiteral("time=53"));
        QCOMPARE(Pixel(0, 3), clBlack);

        // Stop with no run going changes nothing visible; start still runs.
        Form1->N15Click();
        // Reaching 50 also shows that start drops the stop request left by the line above, which
        // would otherwise end the run early.
        Form1->N7Click();
        QCOMPARE(StepCount, 50);
    }

    void resumeBeforeAnyParametersRunsUnseen()
    {
        // Undoes the dialog visit made in init, so the run counts its steps while the status bar
        // stays empty.
        FreshStart();
        Form1->BitBtn8->click();
        QCOMPARE(StepCount, 50);
        QVERIFY(Form1->StatusBar1->PanelText(0).isEmpty());
        LeaveByCloseBox(&TForm1::N5Click);
        QCOMPARE(Form1->StatusBar1->PanelText(0), QStringLiteral("time=50"));
    }

    void startDuringARunNests()
    {
        ModelTime = 100000;
        int atNestedStart = -1;
        int atStop = -1;
        int depth = 0;
        // The nested run's pumps, each before one of its steps: the count
        // restarted if it equals the steps the nested run has made.
        static int pumps = 0;
        Application::PumpObserver = [] { ++pumps; };
        int nestedSteps = -1;
        AtStep(20, [&] {
            atNestedStart = StepCount;
            const int pumpsAtNestedStart = pumps;
            AtStep(10, [&, pumpsAtNestedStart] {
                depth = RunNestingDepth();
                atStop = StepCount;
                nestedSteps = pumps - pumpsAtNestedStart - 1;  // this pump's step is still to come
                Form1->N15Click();
            });
            Form1->N7Click();
        });
        Form1->N7Click();
        Application::PumpObserver = nullptr;
        QVERIFY(atNestedStart >= 20);
        QCOMPARE(depth, 2);
        QVERIFY(atStop >= 10);
        QCOMPARE(atStop, nestedSteps);  // the count restarted
        QCOMPARE(StepCount, atStop + 2);  // one more step for each loop
        QCOMPARE(RunNestingDepth(), 0);
    }

    void oneStepDuringARunAddsAStep()
    {
        ModelTime = RunLimitThatSeesTimers;
        int before = -1;
        int after = -1;
        AtStep(10, [&] {
            before = StepCount;
            Form1->N12Click();
            after = StepCount;
        });
        Form1->N7Click();
        QCOMPARE(after, before + 1);
        QCOMPARE(StepCount, ModelTime);
    }

    void clearDuringARun()
    {
        ModelTime = RunLimitThatSeesTimers;
        PlaceHalfWave(25, 25);
        AtStep(5, [] { Form1->N20Click(); });
        Form1->N7Click();
        QCOMPARE(StepCount, ModelTime);
        for (int x = 0; x <= MaxX; ++x)
            for (int y = 0; y <= MaxY; ++y)
                QCOMPARE(int(Grid[x][y].Phase), 0);
        QVERIFY(!Form1->BitBtn7->isEnabled());
        QVERIFY(!Form1->N3->menuAction()->isEnabled());
        QCOMPARE(Form1->StatusBar1->PanelText(0), QStringLiteral("time=%1").arg(ModelTime));
    }

    void nestingIsBounded()
    {
        UnlimitedTime = true;
        int deepest = 0;
        // Calls itself through the timer: each level arms the next one and resumes, which adds a
        // loop, until depth 16. Capturing by reference works because the outermost N7Click returns
        // after all the levels have unwound.
        std::function<void()> nest = [&] {
            deepest = std::max(deepest, RunNestingDepth());
            if (deepest >= 16 && RunNestingDepth() == deepest) {
                // One more resume at the bound does nothing; then stop them all.
                const int steps = StepCount;
                Form1->N16Click();
                QCOMPARE(StepCount, steps);
                Form1->N15Click();
                return;
            }
            // The target is taken from the current count, so every new loop makes a step of its
            // own before the next is nested in it.
            AtStep(StepCount + 1, nest);
            Form1->N16Click();
        };
        AtStep(1, nest);
        Form1->N7Click();
        QCOMPARE(deepest, 16);
        QCOMPARE(RunNestingDepth(), 0);
    }

    void failingStepIsReportedAndTheProgramGoesOn()
    {
        // The activator doubles each step and overflows at the 28th.
        ActivatorDecay = 2.0;
        // 1e300 doubled 27 times is about 1.34e308, still below the largest double of about
        // 1.80e308; the 28th doubling passes it. The failed step is not counted, hence 27 below.
        Grid[10][10].Activator = 1e300;
        ModalDriver driver;
        Form1->BitBtn1->click();
        QCOMPARE(driver.Messages, QStringList{Overflow});
        QCOMPARE(driver.Icons, QList<QMessageBox::Icon>{QMessageBox::Critical});
        QCOMPARE(driver.MessageTitles, QStringList{"Модель Винера-Розенблюта"});
        QCOMPARE(StepCount, 27);
        QVERIFY(Pixel(0, 3) != clBlack);  // no closing grid lines
        QCOMPARE(RunNestingDepth(), 0);

        // One step fails the same way, before its drawing.
        Form1->BitBtn2->click();
        QCOMPARE(driver.Messages.size(), 2);
        QCOMPARE(StepCount, 27);

        // With halving in place of doubling the next step succeeds, and the count goes on from 27
        // without a restart.
        ActivatorDecay = 0.5;
        Form1->BitBtn2->click();
        QCOMPARE(StepCount, 28);
        Form1->BitBtn8->click();
        QCOMPARE(StepCount, 50);
        Form1->BitBtn1->click();
        QCOMPARE(StepCount, 50);
        QCOMPARE(Pixel(0, 3), clBlack);
        QCOMPARE(driver.Messages.size(), 2);
    }

    void failureInANestedRunLeavesOnlyThatLoop()
    {
        ModelTime = 100000;
        ModalDriver driver;
        int afterNested = -1;
        int atStop = -1;
        AtStep(10, [&] {
            ActivatorDecay = 2.0;
            Grid[10][10].Activator = 1e308;
            Form1->BitBtn8->click();  // the nested resume fails at its first step
            afterNested = StepCount;
            ActivatorDecay = 0.5;
            Grid[10][10].Activator = 0.0;
            AtStep(afterNested + 5, [&] {
                atStop = StepCount;
                Form1->N15Click();
            });
        });
        Form1->BitBtn1->click();
        QCOMPARE(driver.Messages, QStringList{Overflow});
        QVERIFY(afterNested >= 10);
        QVERIFY(atStop >= afterNested + 5);  // the outer loop went on
        QCOMPARE(StepCount, atStop + 1);
        QCOMPARE(Pixel(0, 3), clBlack);
    }
};

QTEST_MAIN(RunTest)
#include "test_run.moc"
