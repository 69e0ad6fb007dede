// The medium-parameters dialog, driven through "Параметры модели" as a user would.

#include "AppTestSupport.h"

#include "Medium.h"
#include "MediumView.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

// Drives the medium-parameters dialog through its menu command and checks what it shows, refuses
// and hands over. RunDialog opens it and runs a lambda against the live window; what the lambda
// saw goes into locals and is compared after the dialog has closed. Three sets of values are in
// play: the edit texts, Form2's own copies and the global parameters, which change only when the
// dialog closes. The tables here share one field order, Edit1 to Edit7, with ParameterOf and
// CopyOf, so a field moved in one must move in all. FreshStart restores the defaults before each
// row.
const char* const EditNames[] = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7"};
// Compared character by character: the two reals are padded to six places with three decimals,
// which gives their leading space.
const QStringList DefaultTexts = {"50", "50", "50", "3", "4", " 3.000", " 0.500"};

// Fills the fields from Edit1 on. A shorter list leaves the remaining fields as the dialog shows
// them; a list longer than EditNames would run past its end.
void Type(QDialog* w, const QStringList& texts)
{
    for (int i = 0; i < texts.size(); ++i)
        SetText(w, EditNames[i], texts[i]);
}

QStringList Texts(QDialog* w)
{
    QStringList texts;
    for (const char* name : EditNames)
        texts << w->findChild<QLineEdit*>(name)->text();
    return texts;
}

// The parameters at their defaults, and the message a refused text in each
// field shows (0-based, Edit1 first).
const double DefaultValues[] = {50, 50, 50, 3, 4, 3.0, 0.5};
// Indexed by field number like EditNames, so a test can pick the expected message from the field
// it typed into.
const char* const FieldMessages[] = {"неверен размер по x",
                                     "неверен размер по y",
                                     "неверное время моделирования",
                                     "неверно задано время возбуждения",
                                     "неверно задано время рефрактерности",
                                     "неверно задан порог возбуждения",
                                     "неверно задан параметр распада активатора"};

// The medium's parameter shown in field i.
double ParameterOf(int i)
{
    // Whole-number parameters are widened to double so that one table column can hold any field's
    // value. The default branch stands for field 6.
    switch (i) {
    case 0: return MaxX;
    case 1: return MaxY;
    case 2: return ModelTime;
    case 3: return ExcitationTime;
    case 4: return RefractoryTime;
    case 5: return Threshold;
    default: return ActivatorDecay;
    }
}

// The dialog's copy of the parameter shown in field i.
double CopyOf(int i)
{
    // Reads Form2's members, which share their names with the globals. The two may differ: a
    // refused text changes the copy and leaves the global alone.
    switch (i) {
    case 0: return Form2->MaxX;
    case 1: return Form2->MaxY;
    case 2: return Form2->ModelTime;
    case 3: return Form2->ExcitationTime;
    case 4: return Form2->RefractoryTime;
    case 5: return Form2->Threshold;
    default: return Form2->ActivatorDecay;
    }
}

// True only when all the listed commands are enabled, so a false result says that at least one is
// disabled, not that they all are. Menus are asked through their menuAction, which is what enables
// or greys the entry.
bool ParametersSetCommandsEnabled()
{
    return Form1->N6->menuAction()->isEnabled() && Form1->BitBtn4->isEnabled()
        && Form1->N3->menuAction()->isEnabled() && Form1->BitBtn1->isEnabled()
        && Form1->BitBtn2->isEnabled() && Form1->BitBtn7->isEnabled() && Form1->BitBtn8->isEnabled();
}

}  // namespace

class TestForm2 : public QObject {
    Q_OBJECT
private slots:
    void init() { FreshStart(); }

    void firstOpeningShowsTheDefaults()
    {
        QStringList texts;
        // Each flag starts opposite to the value expected below, so the test fails if the lambda
        // never runs.
        bool ticked = true, edit3Enabled = false, label3Enabled = false;
        QString title;
        const DialogRun run = RunDialog(&TForm1::N5Click, [&](QDialog* w) {
            texts = Texts(w);
            title = w->windowTitle();
            ticked = w->findChild<QCheckBox*>("CheckBox1")->isChecked();
            edit3Enabled = w->findChild<QLineEdit*>("Edit3")->isEnabled();
            label3Enabled = w->findChild<QLabel*>("Label3")->isEnabled();
        });
        QCOMPARE(texts, DefaultTexts);
        QCOMPARE(title, QString("Параметры среды"));
        QVERIFY(!ticked);
        QVERIFY(edit3Enabled);
        QVERIFY(label3Enabled);
        QCOMPARE(run.Messages, QStringList());
        QCOMPARE(run.Stuck, 0);
    }

    void layout_data()
    {
        // The columns come from the shared helper, so each row gives an object name, its caption
        // and its rectangle in that order; edit fields have an empty caption.
        AddLayoutColumns();
        QTest::newRow("Label1") << "Label1" << "Число точек по горизонтали" << QRect(8, 16, 145, 13);
        QTest::newRow("Edit1") << "Edit1" << "" << QRect(160, 8, 65, 21);
        QTest::newRow("Label2") << "Label2" << "Число точек по вертикали" << QRect(8, 48, 134, 13);
        QTest::newRow("Edit2") << "Edit2" << "" << QRect(160, 40, 65, 21);
        QTest::newRow("Label3") << "Label3" << "Время моделирования" << QRect(8, 80, 116, 13);
        QTest::newRow("Edit3") << "Edit3" << "" << QRect(160, 72, 65, 21);
        QTest::newRow("CheckBox1") << "CheckBox1" << "Неограниченное время счета" << QRect(48, 104, 177, 17);
        QTest::newRow("Label4") << "Label4" << "время возбуждения" << QRect(248, 16, 102, 13);
        QTest::newRow("Edit4") << "Edit4" << "" << QRect(376, 8, 57, 21);
        QTest::newRow("Label5") << "Label5" << "время рефрактерности" << QRect(248, 48, 119, 13);
        QTest::newRow("Edit5") << "Edit5" << "" << QRect(376, 40, 57, 21);
        QTest::newRow("Label6") << "Label6" << "порог возбуждения" << QRect(248, 80, 99, 13);
        QTest::newRow("Edit6") << "Edit6" << "" << QRect(376, 72, 57, 21);
        QTest::newRow("Label7") << "Label7" << "распад активатора" << QRect(248, 112, 97, 13);
        QTest::newRow("Edit7") << "Edit7" << "" << QRect(376, 104, 57, 21);
        QTest::newRow("Button1") << "Button1" << "Подтвердить" << QRect(184, 144, 75, 25);
    }

    // Works on Form2 as FreshStart leaves it, without opening the dialog through the menu.
    void layout() { CheckLayout(Form2); }

    void windowAndTabOrder()
    {
        QCOMPARE(Form2->windowTitle(), QString("Параметры среды"));
        QCOMPARE(Form2->size(), QSize(449, 188));
        // The order is not the one seen on screen: the button comes between the left and right
        // columns, and the check box is last.
        CheckTabOrder(Form2, {"Edit1", "Edit2", "Edit3", "Button1", "Edit4", "Edit5", "Edit6", "Edit7", "CheckBox1"});
    }

    // Seven fields, checked in order; the first failure is the only message
    // and leaves the later copies as they were handed in.
    void checksStopAtTheFirstFailure_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("failing");
        QTest::addColumn<QString>("message");
        const QString x = "неверен размер по x", y = "неверен размер по y";
        // All seven texts are wrong here, yet one message is expected, the one for the first
        // field.
        QTest::newRow("x 0, all wrong") << QStringList{"0", "abc", "0", "a", "b", "c", "d"} << 0 << x;
        QTest::newRow("x -5") << QStringList{"-5", "50", "50", "3", "4", "3", "0.5"} << 0 << x;
        // 501 is one more than the largest size accepted, 500.
        QTest::newRow("x above grid") << QStringList{"501", "50", "50", "3", "4", "3", "0.5"} << 0 << x;
        // The time is 0 as well. If checking went on after the y size, the copy of the time would
        // become 0 instead of staying at 50.
        QTest::newRow("y abc") << QStringList{"50", "abc", "0", "3", "4", "3", "0.5"} << 1 << y;
        QTest::newRow("y 0") << QStringList{"50", "0", "50", "3", "4", "3", "0.5"} << 1 << y;
        QTest::newRow("y above grid") << QStringList{"50", "501", "50", "3", "4", "3", "0.5"} << 1 << y;
        QTest::newRow("time 0") << QStringList{"50", "50", "0", "x", "4", "3", "0.5"} << 2 << "неверное время моделирования";
        QTest::newRow("time -1") << QStringList{"50", "50", "-1", "3", "4", "3", "0.5"} << 2 << "неверное время моделирования";
        QTest::newRow("excitation 1.5") << QStringList{"50", "50", "50", "1.5", "x", "3", "0.5"} << 3 << "неверно задано время возбуждения";
        QTest::newRow("refractory 4a") << QStringList{"50", "50", "50", "3", "4a", "x", "0.5"} << 4 << "неверно задано время рефрактерности";
        QTest::newRow("threshold 3,5") << QStringList{"50", "50", "50", "3", "4", "3,5", "x"} << 5 << "неверно задан порог возбуждения";
        QTest::newRow("decay -") << QStringList{"50", "50", "50", "3", "4", "3", "-"} << 6 << "неверно задан параметр распада активатора";
    }

    void checksStopAtTheFirstFailure()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, failing);
        QFETCH(QString, message);
        double nextCopy = 0;
        const DialogRun run = RunDialog(&TForm1::N5Click, [&](QDialog* w) {
            Type(w, texts);
            Click(w, "Button1");
            // The last field has no successor, so there is no later copy to look at.
            if (failing < 6)
                nextCopy = CopyOf(failing + 1);
        });
        QCOMPARE(run.Messages, QStringList{message});
        // The refused confirmation leaves the dialog open, and it is closed by its close box
        // afterwards.
        QVERIFY(!run.ClosedByButton);
        QCOMPARE(run.Stuck, 0);
        if (failing < 6)
            QCOMPARE(nextCopy, DefaultValues[failing + 1]);
    }

    void zeroAndNegativeTimesPass()
    {
        const DialogRun run = RunDialog(&TForm1::N5Click, [](QDialog* w) {
            // Only five texts are given, so the threshold and the decay keep what the dialog
            // shows. The excitation and refractory times must be whole numbers but have no lower
            // limit of 1, unlike the sizes and the model time.
            Type(w, {"50", "50", "50", "0", "-2"});
            Click(w, "Button1");
        });
        QVERIFY(run.ClosedByButton);
        QCOMPARE(run.Messages, QStringList());
        QCOMPARE(ExcitationTime, 0);
        QCOMPARE(RefractoryTime, -2);
    }

    // A field's text read by its entry rule: the x size by the integer rule,
    // the threshold by the real rule. A refused text still leaves its number
    // in the dialog's copy, but not in the medium.
    void entry_data()
    {
        QTest::addColumn<int>("field");  // 0: the x size, 5: the threshold
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("number");
        // The number column is what remains in the dialog's copy, also for refused texts. "$1F5"
        // is 256 + 240 + 5 = 501, read correctly but above the grid. A real refused at a character
        // after its decimals keeps its digits without the decimal point applied, so "3.5 " leaves
        // 35 and "2.5x" leaves 25, while "3,5" stops at the comma and leaves 3.
        const struct {
            const char* name;
            int field;
            const char* text;
            bool accepted;
            double number;
        } rows[] = {
            {"x: leading spaces", 0, "  12", true, 12},
            {"x: dollar hex", 0, "$0C", true, 12},
            {"x: 0x hex", 0, "0x0c", true, 12},
            {"x: plus sign", 0, "+7", true, 7},
            {"x: smallest", 0, "1", true, 1},
            {"x: trailing space", 0, "12 ", false, 12},
            {"x: point", 0, "1.0", false, 1},
            {"x: signed hex", 0, "-$0C", false, 0},
            {"x: letter after", 0, "12a", false, 12},
            {"x: empty", 0, "", false, 0},
            {"x: hex above grid", 0, "$1F5", false, 501},
            {"threshold: as shown", 5, " 3.000", true, 3.0},
            {"threshold: integer", 5, "3", true, 3.0},
            {"threshold: point last", 5, "3.", true, 3.0},
            {"threshold: exponent", 5, ".5e1", true, 5.0},
            {"threshold: plus sign", 5, "+0.25", true, 0.25},
            {"threshold: capital E", 5, "1E-3", true, 0.001},
            {"threshold: negative", 5, "-2.5", true, -2.5},
            {"threshold: comma", 5, "3,5", false, 3.0},
            {"threshold: trailing space", 5, "3.5 ", false, 35.0},
            {"threshold: letter after", 5, "2.5x", false, 25.0},
            {"threshold: empty", 5, "", false, 0.0},
            {"threshold: minus alone", 5, "-", false, 0.0},
            {"threshold: beyond 64-bit range", 5, "1e400", false, 1.0},
        };
        for (const auto& r : rows)
            QTest::newRow(r.name) << r.field << QString(r.text) << r.accepted << r.number;
    }

    void entry()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(double, number);
        // No row expects -1, so a copy that was never read cannot pass.
        double copy = -1;
        const DialogRun run = RunDialog(&TForm1::N5Click, [&](QDialog* w) {
            SetText(w, EditNames[field], text);
            Click(w, "Button1");
            // Read right after the click, while the copy still holds what this press put there.
            copy = CopyOf(field);
        });
        QCOMPARE(run.ClosedByButton, accepted);
        QCOMPARE(copy, number);
        QCOMPARE(run.Messages, accepted ? QStringList() : QStringList{FieldMessages[field]});
        // A refused text must not reach the medium, although the copy compared above has already
        // changed.
        QCOMPARE(ParameterOf(field), accepted ? number : DefaultValues[field]);
    }

    void realsShown_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("default threshold") << 3.0 << " 3.000";
        QTest::newRow("default decay") << 0.5 << " 0.500";
        QTest::newRow("rounded down") << 2.3456 << " 2.346";
        // 0.0625 is exact in binary, so this is a true tie in the third decimal. Ties go away from
        // zero, giving 0.063; rounding to even would give 0.062.
        QTest::newRow("exact tie up") << 0.0625 << " 0.063";
        QTest::newRow("negative tie") << -0.0625 << "-0.063";
        // 2.062 would be the even neighbour, so this row too tells rounding away from zero from
        // rounding to even.
        QTest::newRow("exact tie, even below") << 2.0625 << " 2.063";
        QTest::newRow("just below a tie") << 1.0005 << " 1.000";  // binary value lies under 1.0005
        QTest::newRow("negative") << -0.5 << "-0.500";
        // Six places is a minimum width, not a limit: a longer number is shown in full and loses
        // only the padding.
        QTest::newRow("wider than six") << 123.4567 << "123.457";
        QTest::newRow("carry into integer") << 999.9996 << "1000.000";
        // The minus sign disappears when no digit other than 0 is left.
        QTest::newRow("rounds to zero") << -0.0001 << " 0.000";
    }

    void realsShown()
    {
        QFETCH(double, value);
        QFETCH(QString, shown);
        // Set directly, without passing an entry check; the dialog formats both parameters when it
        // opens. One value in both fields shows that they follow the same format.
        Threshold = value;
        ActivatorDecay = value;
        QString threshold, decay;
        RunDialog(&TForm1::N5Click, [&](QDialog* w) {
            threshold = w->findChild<QLineEdit*>("Edit6")->text();
            decay = w->findChild<QLineEdit*>("Edit7")->text();
        });
        QCOMPARE(threshold, shown);
        QCOMPARE(decay, shown);
    }

    void realsAreReadAsShown_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("typedValue");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("shownValue");
        QTest::newRow("threshold rounded up") << "Edit6" << "2.3456" << 2.3456 << " 2.346" << 2.346;
        // 1.0005 has no exact binary form and lies slightly lower, so it is shown as 1.000.
        // Confirming that text then changes the parameter to exactly 1.
        QTest::newRow("threshold rounded down") << "Edit6" << "1.0005" << 1.0005 << " 1.000" << 1.0;
        QTest::newRow("threshold to zero") << "Edit6" << "0.0004" << 0.0004 << " 0.000" << 0.0;
        QTest::newRow("decay") << "Edit7" << "-0.12345" << -0.12345 << "-0.123" << -0.123;
    }

    // A typed real is used as typed; the next opening shows it with three
    // decimals, and confirming without touching it (even after a failed try)
    // uses what is shown.
    void realsAreReadAsShown()
    {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(double, typedValue);
        QFETCH(QString, shown);
        QFETCH(double, shownValue);
        // A reference, so the comparisons further down see what each closing of the dialog wrote.
        // Any name other than Edit6 selects the decay.
        double& parameter = edit == "Edit6" ? Threshold : ActivatorDecay;
        RunDialog(&TForm1::N5Click, [&](QDialog* w) {
            SetText(w, qPrintable(edit), typed);
            Click(w, "Button1");
        });
        // The first confirmation keeps full precision: 2.3456 is stored as typed, and the rounding
        // to 2.346 comes only with the next opening.
        QCOMPARE(parameter, typedValue);

        QString seen;
        const DialogRun run = RunDialog(&TForm1::N5Click, [&](QDialog* w) {
            seen = w->findChild<QLineEdit*>(edit)->text();
            // The bad x size makes the first press fail. The second press then reads the untouched
            // real from its text again, and the result must still be the shown value.
            SetText(w, "Edit1", "0");
            Click(w, "Button1");
            SetText(w, "Edit1", "40");
            Click(w, "Button1");
        });
        QVERIFY(run.ClosedByButton);
        QCOMPARE(run.Messages, QStringList{"неверен размер по x"});
        QCOMPARE(seen, shown);
        QCOMPARE(MaxX, 40);
        // QCOMPARE lets doubles differ by a small relative amount, so plain equality is used, and
        // the message prints 17 digits to make a tiny difference visible.
        QVERIFY2(parameter == shownValue, qPrintable(QString::number(parameter, 'g', 17)));  // exactly
    }

    void allParametersTakenOver()
    {
        const DialogRun run = RunDialog(&TForm1::N5Click, [](QDialog* w) {
            // The values differ from the defaults and from one another, so a field that was
            // skipped or stored in the wrong parameter shows up.
            Type(w, {"20", "30", "100", "5", "6", "2.5", "0.25"});
            Click(w, "CheckBox1");
            Click(w, "Button1");
        });
        QVERIFY(run.ClosedByButton);
        QCOMPARE(MaxX, 20);
        QCOMPARE(MaxY, 30);
        QCOMPARE(ModelTime, 100);
        QVERIFY(UnlimitedTime);
        QCOMPARE(ExcitationTime, 5);
        QCOMPARE(RefractoryTime, 6);
        QCOMPARE(Threshold, 2.5);
        QCOMPARE(ActivatorDecay, 0.25);
    }

    // The box disables the model time but does not exempt it from its check.
    void tickedBoxWithZeroModelTime()
    {
        bool disabled = false, labelDisabled = false, enabledAgain = false;
        QString keptText;
        const DialogRun run = RunDialog(&TForm1::N5Click, [&](QDialog* w) {
            Click(w, "CheckBox1");
            auto* edit3 = w->findChild<QLineEdit*>("Edit3");
            disabled = !edit3->isEnabled();
            labelDisabled = !w->findChild<QLabel*>("Label3")->isEnabled();
            // Typed while the field is disabled: its text is still checked on confirmation, and 0
            // is refused.
            SetText(w, "Edit3", "0");
            Click(w, "Button1");
            // Unticking shows that the field comes back with its text kept; the last click ticks
            // the box again, so the dialog is closed with unlimited time chosen.
            Click(w, "CheckBox1");
            enabledAgain = edit3->isEnabled();
            keptText = edit3->text();
            Click(w, "CheckBox1");
        });
        QVERIFY(disabled);
        QVERIFY(labelDisabled);
        QVERIFY(enabledAgain);
        QCOMPARE(keptText, QString("0"));
        QCOMPARE(run.Messages, QStringList{"неверное время моделирования"});
        QVERIFY(!run.ClosedByButton);
        // Closed by the close box: the box as last toggled, the failed time held back.
        QVERIFY(UnlimitedTime);
        QCOMPARE(ModelTime, 50);
    }

    // The box follows the parameter at each opening, whichever way it changes.
    void boxFollowsUnlimitedTime()
    {
        // The sequence covers an opening in each state and a change in both directions between
        // openings.
        for (bool unlimited : {true, false, true}) {
            UnlimitedTime = unlimited;
            bool ticked = !unlimited, edit3Enabled = unlimited;
            RunDialog(&TForm1::N5Click, [&](QDialog* w) {
                ticked = w->findChild<QCheckBox*>("CheckBox1")->isChecked();
                edit3Enabled = w->findChild<QLineEdit*>("Edit3")->isEnabled();
            });
            QCOMPARE(ticked, unlimited);
            QCOMPARE(edit3Enabled, !unlimited);
            // Closing by the close box writes the box's state back, so an untouched box must leave
            // the parameter as it was.
            QCOMPARE(UnlimitedTime, unlimited);
        }
    }

    void firstCloseByCloseBox()
    {
        // Planted inside the 50 by 50 medium, so the first close has something to clear.
        Grid[3][3].Phase = 5;
        Grid[3][3].Activator = 1.5;
        Pacemakers[1][1] = 2;
        Grid[60][60].Phase = 9;  // beyond the medium in use: not cleared
        // The commands must be off beforehand, or finding them enabled at the end would not show
        // that the close did it.
        QVERIFY(!ParametersSetCommandsEnabled());

        const DialogRun run = RunDialog(&TForm1::N5Click, [](QDialog*) {});
        QVERIFY(!run.ClosedByButton);
        QCOMPARE(run.Messages, QStringList());
        QCOMPARE(MaxX, 50);
        QCOMPARE(MaxY, 50);
        QCOMPARE(ModelTime, 50);
        QCOMPARE(Threshold, 3.0);
        QCOMPARE(int(Grid[3][3].Phase), 0);
        QCOMPARE(Grid[3][3].Activator, 0.0);
        QCOMPARE(int(Pacemakers[1][1]), 0);
        QCOMPARE(int(Grid[60][60].Phase), 9);
        // The first close derives the period from the excitation and refractory times: 3 + 4 = 7.
        QCOMPARE(int(PacemakerPeriod), 7);
        QVERIFY(ParamsSet);
        QVERIFY(ViewFitted);  // the view was redrawn
        QVERIFY(ParametersSetCommandsEnabled());
    }

    void firstConfirmationDerivesPeriod_data()
    {
        QTest::addColumn<QString>("excitation");
        QTest::addColumn<QString>("refractory");
        QTest::addColumn<int>("period");
        // The period keeps only the low byte of the sum: 300 - 256 = 44, and -2 becomes 256 - 2 =
        // 254.
        QTest::newRow("200 + 100") << "200" << "100" << 44;
        QTest::newRow("0 + -2") << "0" << "-2" << 254;
        // The sum is 2147483648, whose low byte is 0. In the next row it is -2147483649, one below
        // a multiple of 256, which gives 255.
        QTest::newRow("sum beyond int32") << "2147483647" << "1" << 0;
        QTest::newRow("sum below int32") << "-2147483648" << "-1" << 255;
    }

    void firstConfirmationDerivesPeriod()
    {
        QFETCH(QString, excitation);
        QFETCH(QString, refractory);
        QFETCH(int, period);
        const DialogRun run = RunDialog(&TForm1::N5Click, [&](QDialog* w) {
            SetText(w, "Edit4", excitation);
            SetText(w, "Edit5", refractory);
            Click(w, "Button1");
        });
        QVERIFY(run.ClosedByButton);
        QCOMPARE(int(PacemakerPeriod), period);
    }

    // Later openings change the parameters only, and give back the commands
    // that a clear took away.
    void laterOpeningsKeepMediumAndPeriod()
    {
        // Uses up the first opening, which clears the medium and derives the period; what is
        // planted after it belongs to a later one.
        RunDialog(&TForm1::N5Click, [](QDialog*) {});
        Grid[2][2].Phase = 3;
        Pacemakers[4][4] = 5;
        PacemakerPeriod = 9;
        DisableRunCommands();
        QVERIFY(!ParametersSetCommandsEnabled());

        // An excitation time of 10 with the default refractory time of 4 would give a period of 14
        // if it were derived again; the planted 9 has to survive.
        const DialogRun run = RunDialog(&TForm1::N5Click, [](QDialog* w) {
            SetText(w, "Edit4", "10");
            SetText(w, "Edit1", "40");
            Click(w, "Button1");
        });
        QVERIFY(run.ClosedByButton);
        QCOMPARE(ExcitationTime, 10);
        QCOMPARE(MaxX, 40);
        QCOMPARE(int(Grid[2][2].Phase), 3);
        QCOMPARE(int(Pacemakers[4][4]), 5);
        QCOMPARE(int(PacemakerPeriod), 9);
        QVERIFY(ParametersSetCommandsEnabled());
    }

    // Closed by the close box after failed confirmations: what passed its
    // last check is applied, what failed keeps the medium's value.
    void closeBoxAppliesOnlyWhatPassed_data()
    {
        QTest::addColumn<QList<QStringList>>("presses");
        QTest::addColumn<int>("maxX");
        QTest::addColumn<int>("maxY");
        QTest::addColumn<int>("modelTime");
        // The x size passes and is applied as 20. The y size fails and stops the checks, so the 7
        // for the time is never read and 50 remains.
        QTest::newRow("y fails") << QList<QStringList>{{"20", "0", "7"}} << 20 << 50 << 50;
        // The 20 passed at the first press, but "abc" fails at the second, and only the latest
        // check of a field counts: the x size falls back to 50.
        QTest::newRow("y fails, then x fails")
            << QList<QStringList>{{"20", "0", "7"}, {"abc", "30", "7"}} << 50 << 50 << 50;
        // The second press replaces the accepted 20 with 21 and gets past the y size; the time
        // then fails and keeps 50.
        QTest::newRow("y fails, then time fails")
            << QList<QStringList>{{"20", "0", "7"}, {"21", "30", "-4"}} << 21 << 30 << 50;
        // The time fails first and passes as 8 at the second press. It is applied even though that
        // press still ends in a refusal of the decay.
        QTest::newRow("time fails, then corrected and decay fails")
            << QList<QStringList>{{"20", "30", "0"}, {"20", "30", "8", "3", "4", "3", "x"}} << 20 << 30 << 8;
        QTest::newRow("x above grid") << QList<QStringList>{{"1000"}} << 50 << 50 << 50;
    }

    void closeBoxAppliesOnlyWhatPassed()
    {
        QFETCH(QList<QStringList>, presses);
        QFETCH(int, maxX);
        QFETCH(int, maxY);
        QFETCH(int, modelTime);
        const DialogRun run = RunDialog(&TForm1::N5Click, [&](QDialog* w) {
            // All presses happen within one opening, so what an earlier press left in the copies
            // carries over to the next.
            for (const QStringList& texts : presses) {
                Type(w, texts);
                Click(w, "Button1");
            }
        });
        QVERIFY(!run.ClosedByButton);
        // Each press is refused at one field and shows one message, so the counts must agree.
        QCOMPARE(run.Messages.size(), presses.size());
        QCOMPARE(MaxX, maxX);
        QCOMPARE(MaxY, maxY);
        QCOMPARE(ModelTime, modelTime);
    }

    // No default or cancel button: Enter confirms nothing, Escape closes nothing.
    void enterAndEscapeDoNothing()
    {
        bool openAfterKeys = false;
        const DialogRun run = RunDialog(&TForm1::N5Click, [&](QDialog* w) {
            // A text that would be refused: if Enter confirmed the dialog, a message would appear
            // and the empty list expected below would not hold.
            SetText(w, "Edit1", "0");
            QTest::keyClick(w->findChild<QLineEdit*>("Edit1"), Qt::Key_Return);
            // The key goes straight to the button as well, which must react to a click but not to
            // Enter.
            QTest::keyClick(w->findChild<QPushButton*>("Button1"), Qt::Key_Return);
            QTest::keyClick(w->findChild<QLineEdit*>("Edit2"), Qt::Key_Escape);
            QTest::keyClick(w, Qt::Key_Escape);
            // Noted inside the lambda, because the dialog is closed once the lambda has finished.
            openAfterKeys = w->isVisible();
        });
        QVERIFY(openAfterKeys);
        QCOMPARE(run.Messages, QStringList());
        QCOMPARE(MaxX, 50);
    }

    void typedTextIsNotKeptBetweenOpenings()
    {
        // Nothing is confirmed, so even the 7, a valid y size, is dropped on closing, and the next
        // opening fills the fields from the unchanged parameters.
        RunDialog(&TForm1::N5Click, [](QDialog* w) { Type(w, {"abc", "7", "x"}); });
        QStringList texts;
        RunDialog(&TForm1::N5Click, [&](QDialog* w) { texts = Texts(w); });
        QCOMPARE(texts, DefaultTexts);
    }
};

QTEST_MAIN(TestForm2)
#include "test_form2.moc"
