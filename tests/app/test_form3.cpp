// The point-parameters dialog, driven through "Параметры точки" as a user would.

#include "AppTestSupport.h"

#include "Medium.h"
#include "MediumView.h"
#include "Colors.h"
#include "PaintBox.h"
#include "Unit1.h"
#include "Unit3.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// The sample's colour; invalid when it is not filled with one colour.
TColor SampleColor()
{
    // The size is checked before any pixel is read, because coordinates such as (96, 16) are valid
    // only on a 97 × 17 surface.
    const QImage& s = Form3->PaintBox1->Surface();
    if (s.size() != QSize(97, 17))
        return 0;
    const TColor c = s.pixel(0, 0);
    // The top left pixel is compared with the other three corners and the centre, so a partly
    // painted sample gives 0. That value has zero alpha and cannot equal an opaque colour such as
    // 0xFF102030.
    for (QPoint p : {QPoint(96, 0), QPoint(0, 16), QPoint(96, 16), QPoint(48, 8)})
        if (s.pixel(p) != c)
            return 0;
    return c;
}

QString PhaseText() { return Form3->Edit1->text(); }

// True only when all four controls are enabled. Its negation therefore proves just that at least
// one of them is disabled.
bool ClickModesEnabled()
{
    return Form1->N8->isEnabled() && Form1->N11->isEnabled() && Form1->BitBtn5->isEnabled()
        && Form1->BitBtn6->isEnabled();
}

}  // namespace

// Qt Test runs each private slot as a test and feeds it one row at a time from the slot of the
// same name ending in _data. The tests share the global medium and point variables as well as the
// single Form1 and Form3, so each relies on init() for its starting state.
class TestForm3 : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and again before every data row. Leaving the N5Click dialog by its
    // close box is enough to set ParamsSet, without which N9Click opens nothing.
    void init()
    {
        FreshStart();
        LeaveByCloseBox(&TForm1::N5Click);
        QVERIFY(ParamsSet);
    }

    void nothingBeforeMediumParameters()
    {
        // Starts afresh a second time to undo what init() has just set, since this test needs the
        // state before any medium parameters exist.
        FreshStart();
        const DialogRun run = RunDialog(&TForm1::N9Click, [](QDialog*) {});
        QVERIFY(!run.Opened);
        QVERIFY(!PointSet);
        QVERIFY(!ClickModesEnabled());
        QCOMPARE(int(PointPhase), 0);
    }

    void opening()
    {
        QString phase, period, title;
        TColor sample = 0;
        QRect up, down;
        // Values are copied out while the dialog is open and compared after RunDialog returns. A
        // failing QCOMPARE inside the lambda would return from the lambda alone and let the test
        // carry on.
        const DialogRun run = RunDialog(&TForm1::N9Click, [&](QDialog* w) {
            title = w->windowTitle();
            phase = PhaseText();
            period = Form3->Edit2->text();
            sample = SampleColor();
            up = Form3->SpinButton1->UpButton->geometry();
            down = Form3->SpinButton1->DownButton->geometry();
        });
        // The two arrows share the control, the up arrow over the down arrow.
        QCOMPARE(up, QRect(0, 0, 20, 12));
        // The heights are 12 and 13, which together fill the 25 pixels of SpinButton1.
        QCOMPARE(down, QRect(0, 12, 20, 13));
        QCOMPARE(title, QString("параметры точки"));
        QCOMPARE(phase, QString("1"));
        QCOMPARE(period, QString("7"));
        // The dialog opens at phase 1, which is within the excited phases, hence red.
        QCOMPARE(sample, clRed);
        QCOMPARE(run.Stuck, 0);
    }

    void layout_data()
    {
        AddLayoutColumns();
        // Each row gives an object name, its text and its rectangle, in the order of the columns
        // that AddLayoutColumns sets up.
        QTest::newRow("Label1") << "Label1" << "фаза" << QRect(8, 24, 26, 13);
        QTest::newRow("Edit1") << "Edit1" << "" << QRect(40, 16, 33, 21);
        QTest::newRow("SpinButton1") << "SpinButton1" << "" << QRect(72, 16, 20, 25);
        QTest::newRow("PaintBox1") << "PaintBox1" << "" << QRect(8, 48, 97, 17);
        QTest::newRow("Label2") << "Label2" << "период пейсмекера" << QRect(120, 16, 101, 13);
        QTest::newRow("Edit2") << "Edit2" << "" << QRect(128, 40, 81, 21);
        QTest::newRow("Button1") << "Button1" << "Ok" << QRect(96, 72, 41, 25);
    }

    void layout() { CheckLayout(Form3); }

    void windowAndTabOrder()
    {
        QCOMPARE(Form3->size(), QSize(239, 107));
        // The focus order starts at Button1, although that button lies at the bottom of the
        // dialog.
        CheckTabOrder(Form3, {"Button1", "Edit1", "SpinButton1", "Edit2"});
    }

    // The sample follows the phase text as typed, in the colours handed in.
    void sampleColor_data()
    {
        QTest::addColumn<int>("excitation");
        QTest::addColumn<int>("refractory");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<TColor>("colour");
        // With times 3 and 4, phase 0 is rest, 1 to 3 are excited, 4 to 7 are refractory, and
        // anything above 7 is beyond the cycle.
        QTest::newRow("rest") << 3 << 4 << "0" << clLime;
        QTest::newRow("last excited") << 3 << 4 << "3" << clRed;
        QTest::newRow("first refractory") << 3 << 4 << "4" << clYellow;
        QTest::newRow("last refractory") << 3 << 4 << "7" << clYellow;
        QTest::newRow("beyond the cycle") << 3 << 4 << "8" << clOutOfCycle;
        // The phase is reduced modulo 256 before it is classified: 256 becomes 0 and 257 becomes
        // 1, while -1 becomes 255, which exceeds 7.
        QTest::newRow("256 is 0") << 3 << 4 << "256" << clLime;
        QTest::newRow("257 is 1") << 3 << 4 << "257" << clRed;
        QTest::newRow("-1 is 255") << 3 << 4 << "-1" << clOutOfCycle;
        QTest::newRow("letters read as 0") << 3 << 4 << "x" << clLime;
        // Text that is not a whole number still counts by its leading digits, so "5x" is phase 5;
        // with no digits at all it is 0.
        QTest::newRow("digits before a letter") << 3 << 4 << "5x" << clYellow;
        // The times are reduced in the same way: 300 - 256 = 44. Phases up to 44 are then excited,
        // 45 to 48 refractory, and 49 is beyond the cycle.
        QTest::newRow("excitation 300 is 44") << 300 << 4 << "44" << clRed;
        QTest::newRow("refractory after 44") << 300 << 4 << "45" << clYellow;
        QTest::newRow("end of 44 + 4") << 300 << 4 << "48" << clYellow;
        QTest::newRow("beyond 44 + 4") << 300 << 4 << "49" << clOutOfCycle;
        QTest::newRow("excitation -1 is 255") << -1 << 4 << "255" << clRed;
        // With an excitation time of 0 the refractory phases start at 1, directly after rest.
        QTest::newRow("no excited phases") << 0 << 4 << "1" << clYellow;
    }

    void sampleColor()
    {
        QFETCH(int, excitation);
        QFETCH(int, refractory);
        QFETCH(QString, phase);
        QFETCH(TColor, colour);
        // The times are set after init() and before the command, which hands them to the dialog
        // when it opens.
        ExcitationTime = excitation;
        RefractoryTime = refractory;
        TColor sample = 0;
        RunDialog(&TForm1::N9Click, [&](QDialog* w) {
            SetText(w, "Edit1", phase);
            sample = SampleColor();
        });
        QCOMPARE(sample, colour);
    }

    // The dialog has no colours of its own: opened with others, it paints the
    // sample in exactly those; the command hands it the view's again.
    void sampleInTheColorsHandedIn()
    {
        // Four different opaque colours, none of them a view colour, so a swapped or built-in
        // colour would show up in the list below.
        const TColor rest = 0xFF102030, excited = 0xFF405060, refractory = 0xFF708090, beyond = 0xFFA0B0C0;
        Form3->RestColor = rest;
        Form3->ExcitedColor = excited;
        Form3->RefractoryColor = refractory;
        Form3->OutOfCycleColor = beyond;
        // The fields are filled by hand because this part calls exec() directly, bypassing the
        // command that otherwise supplies them.
        Form3->ExcitationTime = 3;
        Form3->RefractoryTime = 4;
        Form3->PointPhase = 1;
        QList<TColor> seen;
        ModalDriver driver;
        // The callback must be registered before exec(), which blocks until the dialog is closed.
        driver.OnDialog([&](QDialog* w) {
            seen << SampleColor();
            for (const char* phase : {"0", "3", "4", "7", "8"}) {
                SetText(w, "Edit1", phase);
                seen << SampleColor();
            }
            // Without this close, exec() would not return.
            w->close();
        });
        Form3->exec();
        // The first entry is the sample at opening, for phase 1. The others follow the typed
        // phases: 0 is rest, 3 excited, 4 and 7 refractory, 8 beyond.
        QCOMPARE(seen, (QList<TColor>{excited, rest, excited, refractory, refractory, beyond}));

        TColor sample = 0;
        // Opening through the command must replace the colours left in Form3 above, so phase 1 is
        // red again.
        RunDialog(&TForm1::N9Click, [&](QDialog*) { sample = SampleColor(); });
        QCOMPARE(sample, clRed);
        QCOMPARE(QList<TColor>({Form3->RestColor, Form3->ExcitedColor, Form3->RefractoryColor, Form3->OutOfCycleColor}),
                 QList<TColor>({clLime, clRed, clYellow, clOutOfCycle}));
    }

    // The arrows move within 0 to the sum of the times, then show the phase.
    void arrows_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("ups");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<TColor>("colour");
        // Ten clicks from 1 reach 7, the sum of 3 and 4, after six; the remaining four change
        // nothing.
        QTest::newRow("up stops at 7") << "1" << 10 << 0 << "7" << clYellow;
        QTest::newRow("down stops at 0") << "1" << 0 << 3 << "0" << clLime;
        // 300 is read as 44, already above the limit of 7. The up arrow does not raise it or pull
        // it back to 7, but the text is rewritten as "44".
        QTest::newRow("up from 300") << "300" << 1 << 0 << "44" << clOutOfCycle;
        // The down arrow takes one from 44 and gives 43. It does not jump to the top of the range.
        QTest::newRow("down from 300") << "300" << 0 << 1 << "43" << clOutOfCycle;
        QTest::newRow("up and down") << "2" << 2 << 1 << "3" << clRed;
        // Text without digits counts as 0, so one step up shows 1.
        QTest::newRow("up from text") << "abc" << 1 << 0 << "1" << clRed;
    }

    void arrows()
    {
        QFETCH(QString, start);
        QFETCH(int, ups);
        QFETCH(int, downs);
        QFETCH(QString, shown);
        QFETCH(TColor, colour);
        QString text;
        TColor sample = 0;
        RunDialog(&TForm1::N9Click, [&](QDialog* w) {
            SetText(w, "Edit1", start);
            // All up clicks come before the down clicks. The row starting from 2 thus passes
            // through 3 and 4 and ends at 3.
            for (int i = 0; i < ups; ++i)
                QTest::mouseClick(Form3->SpinButton1->UpButton, Qt::LeftButton);
            for (int i = 0; i < downs; ++i)
                QTest::mouseClick(Form3->SpinButton1->DownButton, Qt::LeftButton);
            text = PhaseText();
            sample = SampleColor();
        });
        QCOMPARE(text, shown);
        QCOMPARE(sample, colour);
        // Closing the dialog stores the phase last shown. The expected texts are all below 256, so
        // they can be compared as plain numbers.
        QCOMPARE(int(PointPhase), shown.toInt());
    }

    void arrowKeysMoveThePhase()
    {
        QStringList seen;
        RunDialog(&TForm1::N9Click, [&](QDialog*) {
            TSpinButton* spin = Form3->SpinButton1;
            spin->setFocus();
            QTest::keyClick(spin, Qt::Key_Up);
            seen << PhaseText();
            QTest::keyClick(spin, Qt::Key_Up);
            seen << PhaseText();
            QTest::keyClick(spin, Qt::Key_Down);
            seen << PhaseText();
            QTest::keyClick(spin, Qt::Key_Left);  // not an arrow of this control
            seen << PhaseText();
        });
        // Starting from phase 1, two steps up give 2 and 3, one step down gives 2, and the left
        // key leaves it there.
        QCOMPARE(seen, (QStringList{"2", "3", "2", "2"}));
    }

    void heldArrowRepeats()
    {
        bool reachedTop = false;
        RunDialog(&TForm1::N9Click, [&](QDialog*) {
            QToolButton* up = Form3->SpinButton1->UpButton;
            QTest::mousePress(up, Qt::LeftButton);
            // One press; the repeats alone carry the phase from 1 to the top.
            reachedTop = QTest::qWaitFor([] { return PhaseText() == "7"; }, 10000);
            QTest::mouseRelease(up, Qt::LeftButton);
        });
        QVERIFY(reachedTop);
        // Repeats arriving between the top being reached and the release must not push the phase
        // past 7.
        QCOMPARE(int(PointPhase), 7);
    }

    // Both checks always run; the numbers are kept modulo 256 even when they
    // fail, and are taken over when the dialog is then closed by its close box.
    void confirm_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("pointPhase");
        QTest::addColumn<int>("pacemakerPeriod");
        const QString badPhase = "неверная фаза", badPeriod = "неверный период";
        // The cycle is 7 here, so phases 0 to 7 pass once reduced modulo 256. A period passes if
        // its text is a whole number, with 0 included.
        QTest::newRow("defaults") << "1" << "7" << QStringList() << 1 << 7;
        QTest::newRow("last refractory") << "7" << "7" << QStringList() << 7 << 7;
        QTest::newRow("8 beyond the cycle") << "8" << "7" << QStringList{badPhase} << 8 << 7;
        QTest::newRow("256 is phase 0") << "256" << "7" << QStringList() << 0 << 7;
        QTest::newRow("257 is phase 1") << "257" << "7" << QStringList() << 1 << 7;
        // -1 is a readable number but becomes 255, which lies beyond the cycle. The refused value
        // is stored all the same.
        QTest::newRow("-1 is 255") << "-1" << "7" << QStringList{badPhase} << 255 << 7;
        QTest::newRow("period 0") << "1" << "0" << QStringList() << 1 << 0;
        QTest::newRow("period 300 is 44") << "1" << "300" << QStringList() << 1 << 44;
        // A leading $ marks a hexadecimal number: $10 is 16.
        QTest::newRow("period hex") << "1" << "$10" << QStringList() << 1 << 16;
        QTest::newRow("period letters") << "1" << "9x" << QStringList{badPeriod} << 1 << 9;
        // The phase message comes before the period message, and a bad phase does not stop the
        // period from being checked.
        QTest::newRow("both letters") << "a" << "b" << QStringList{badPhase, badPeriod} << 0 << 0;
        // The trailing space and the decimal point both make the text invalid, yet the leading
        // digits 12 and 1 are kept.
        QTest::newRow("both wrong") << "12 " << "1.5" << QStringList{badPhase, badPeriod} << 12 << 1;
    }

    void confirm()
    {
        QFETCH(QString, phase);
        QFETCH(QString, period);
        QFETCH(QStringList, messages);
        QFETCH(int, pointPhase);
        QFETCH(int, pacemakerPeriod);
        // A non-zero value beforehand, so that the 0.0 found afterwards shows that the command
        // resets it.
        PointActivator = 2.5;
        const DialogRun run = RunDialog(&TForm1::N9Click, [&](QDialog* w) {
            SetText(w, "Edit1", phase);
            SetText(w, "Edit2", period);
            Click(w, "Button1");
        });
        QCOMPARE(run.Messages, messages);
        // A refused "Ok" leaves the dialog open, so RunDialog has to close it some other way.
        QCOMPARE(run.ClosedByButton, messages.isEmpty());
        QCOMPARE(run.Stuck, 0);
        QCOMPARE(int(PointPhase), pointPhase);
        QCOMPARE(int(PacemakerPeriod), pacemakerPeriod);
        QCOMPARE(PointActivator, 0.0);
        // The point counts as set even when "Ok" was refused, because leaving by the close box
        // takes over the numbers too.
        QVERIFY(PointSet);
        QVERIFY(ClickModesEnabled());
    }

    void phaseIsOneAtEveryOpening()
    {
        RunDialog(&TForm1::N9Click, [](QDialog* w) {
            SetText(w, "Edit1", "4");
            Click(w, "Button1");
        });
        // The stored 4 is checked first, to show that the 1 seen next is not simply a phase that
        // was never changed.
        QCOMPARE(int(PointPhase), 4);
        QString phase;
        TColor sample = 0;
        RunDialog(&TForm1::N9Click, [&](QDialog*) {
            phase = PhaseText();
            sample = SampleColor();
        });
        QCOMPARE(phase, QString("1"));
        QCOMPARE(sample, clRed);
        // Merely opening and closing the dialog overwrites the stored phase with 1.
        QCOMPARE(int(PointPhase), 1);
    }

    void periodStartsFromTheCurrentOne()
    {
        // 200 differs from the usual 7 and fits below 256. Unlike the phase, the period is carried
        // over from the global and survives an untouched close.
        PacemakerPeriod = 200;
        QString period;
        RunDialog(&TForm1::N9Click, [&](QDialog*) { period = Form3->Edit2->text(); });
        QCOMPARE(period, QString("200"));
        QCOMPARE(int(PacemakerPeriod), 200);
    }

    // The close box takes over the phase as typed, untested.
    void closeBoxTakesTypedPhase()
    {
        // Checked beforehand, so that the enabled state at the end can be put down to this one
        // command.
        QVERIFY(!ClickModesEnabled());
        const DialogRun run = RunDialog(&TForm1::N9Click, [](QDialog* w) { SetText(w, "Edit1", "9"); });
        QVERIFY(!run.ClosedByButton);
        QCOMPARE(run.Messages, QStringList());
        // 9 exceeds the cycle of 7 and "Ok" would refuse it. Here it is stored without a message.
        QCOMPARE(int(PointPhase), 9);
        QCOMPARE(int(PacemakerPeriod), 7);
        QVERIFY(PointSet);
        QVERIFY(ClickModesEnabled());
    }

    void enterAndEscapeDoNothing()
    {
        bool openAfterKeys = false;
        const DialogRun run = RunDialog(&TForm1::N9Click, [&](QDialog* w) {
            // 99 is a phase "Ok" would refuse, so if Return pressed the button, a message would be
            // recorded. Escape is covered by the visibility check that follows the keys.
            SetText(w, "Edit1", "99");
            QTest::keyClick(Form3->Edit1, Qt::Key_Return);
            QTest::keyClick(Form3->Button1, Qt::Key_Return);
            QTest::keyClick(w, Qt::Key_Escape);
            openAfterKeys = w->isVisible();
        });
        QVERIFY(openAfterKeys);
        QCOMPARE(run.Messages, QStringList());
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestForm3)
#include "test_form3.moc"
