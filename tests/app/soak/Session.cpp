/*
 * Drives the main window with a seeded random stream of user actions and checks after each one
 * that the program still keeps its rules. Run calls DoAction, which picks an action, performs it
 * through the real buttons, menus, mouse events or dialogs, and compares the resulting state and
 * messages with what was expected. A run nests: Pump counts its steps, while a timer, through Arm
 * and OnTick, starts further actions inside it, so frames_ is a stack of the actions under way.
 * The first failure is kept and ends the session.
 */
#include "Session.h"

#include "Medium.h"
#include "MediumView.h"
#include "Application.h"
#include "PaintBox.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace soak {

namespace {

// Bounds one run: Pump adds up this cost. With 501 x 501 cells and an 800 x 600 paint box a pump
// costs 251001 + 120000 = 371001, so 3e7 is passed at the 81st.
constexpr double WorkPerRun = SOAK_SANITIZED ? 1e7 : 3e7;  // cells + pixels/4, summed over a run's steps
constexpr int CloseChildren = SOAK_SANITIZED ? 1 : 2;

// Lets the observer lambda, which captures nothing, reach the session; so one session may exist at
// a time.
Session* Current = nullptr;

QString Quote(const QString& text)
{
    QString t = text.size() > 30 ? text.left(27) + QStringLiteral("...(%1 chars)").arg(text.size()) : text;
    return u'"' + t + u'"';
}

}  // namespace

Session::Session(quint64 seed, int actions, int seconds, Mode mode)
    : rng_(seed), seed_(seed), limit_(actions), seconds_(seconds), mode_(mode)
{
    // Set before the observer that dereferences it is installed. last_ takes the present StepCount
    // so that steps made before the session are not counted in observed_.
    Current = this;
    Application::PumpObserver = [] { Current->Pump(); };
    last_ = StepCount;
    clock_.start();
}

Session::~Session()
{
    Application::PumpObserver = nullptr;
    Current = nullptr;
}

// ------------------------------------------------------------ texts a user might type

QString Session::Decimal(qint64 v)
{
    // The sign is added after the zeros: -5 with two zeros and one space gives " -005". A plus
    // sign is drawn only for values that are not negative.
    QString digits = QString::number(v < 0 ? -v : v);
    if (Chance(0.1))
        digits.prepend(QString(Uniform(1, 30), u'0'));
    const QString sign = v < 0 ? QStringLiteral("-") : (Chance(0.1) ? QStringLiteral("+") : QString());
    const QString spaces = Chance(0.15) ? QString(Uniform(1, 3), u' ') : QString();
    return spaces + sign + digits;
}

QString Session::Hex(qint64 v)
{
    QString digits = QString::number(quint32(v), 16);
    if (Chance(0.5))
        digits = digits.toUpper();
    if (Chance(0.15))
        digits.prepend(QString(Uniform(1, 4), u'0'));
    // An ff becomes 1000000ff, which is 2^32 + 255 and so too large for 32 bits.
    if (Chance(0.1))
        digits = u'1' + digits.rightJustified(8, u'0');  // nine significant digits
    static const char* const prefixes[] = {"$", "x", "X", "0x", "0X"};
    const QString spaces = Chance(0.1) ? QString(Uniform(1, 3), u' ') : QString();
    return spaces + QString::fromLatin1(Pick(prefixes)) + digits;
}

QString Session::Broken(qint64 v)
{
    static const char* const fixed[] = {"1,5", "-$0C", "- 5", "", " ", "+", "-", "abc", "$", "0x", "x", "$G",
                                        "0x1FFFFFFFF", "99999999999", "2147483648", "-2147483649", "1e3",
                                        "\xd1\x84\xd0\xb0\xd0\xb7\xd0\xb0", "\t5", "5\t"};
    // The text may still be a valid number, as the random characters of case 3 can be. The
    // expected messages are worked out from the text itself, so nothing has to be excluded here.
    switch (Uniform(0, 6)) {
    case 0:
        return Decimal(v) + u' ';
    case 1:
        return Decimal(v) + u'a';
    case 2:
        return Decimal(v) + QStringLiteral(".0");
    case 3: {
        static const char chars[] = "0123456789 +-$xX.,eE#";
        QString s;
        const int n = Chance(0.2) ? Uniform(200, 2000) : Uniform(1, 12);
        for (int i = 0; i < n; ++i)
            s += QChar::fromLatin1(chars[Uniform(0, int(sizeof chars) - 2)]);
        if (Chance(0.2))
            s += QStringLiteral("яЖ");
        return s;
    }
    case 4:
        // Even the shortest, 1 followed by 20 zeros, is above 2^64 (about 1.8e19), so no 64-bit
        // integer holds it.
        return u'1' + QString(Uniform(20, 3000), u'0');  // far beyond the range
    default:
        return QString::fromUtf8(Pick(fixed));
    }
}

QString Session::IntegerText(qint64 lo, qint64 hi)
{
    static const qint64 interesting[] = {0,   1,   -1,  2,   255, 256,        257,         300,        500,
                                         501, 502, 1000, 2147483647, -2147483648LL, 2147483648LL, -2147483649LL};
    // Of 100 draws on average 62 lie in lo..hi, 10 are border values, 12 are hexadecimal and 16
    // come from Broken.
    const int r = Uniform(0, 99);
    if (r < 62)
        return Decimal(Uniform64(lo, hi));
    if (r < 72)
        return Decimal(Pick(interesting));
    if (r < 84)
        return Hex(Chance(0.7) ? Uniform64(lo, hi) : Pick(interesting));
    return Broken(Uniform64(lo, hi));
}

QString Session::RealText(bool decay)
{
    static const char* const decays[] = {"0.5", "0.25", "0", "-0.5", " 0.500", "1", "-1", ".5", "5e-1", "0.75", "0.9"};
    static const char* const thresholds[] = {"3", " 3.000", "2", "1", "2.5", "4", "0.5", "-1", "0", "3.", "1.5"};
    // Decays beyond 1 in magnitude let the activator grow until it overflows.
    static const char* const growing[] = {"2", "1.5", "-2", "1e300", "-1e300", "1e10", "1.0000001", "1e150"};
    static const char* const farThresholds[] = {"1e300", "-1e300", "1e-300", "-0.000001"};
    static const char* const forms[] = {".5e1", "+0.25", "1E-3", "e5", ".", "1e308", "1.7976931348623157e308",
                                        "4.9e-324", "1e-400", "000000000000000000000.5"};
    static const char* const beyond[] = {"1e309", "1e400", "-1e99999", "2e308"};
    static const char* const broken[] = {"3,5", "3.5 ", "", "-", "+", "1e", "1e+", "1.2.3", "--1", "abc", "0x10",
                                         "$10", "1e3.5", " 3.000x", "\xef\xbc\x93", "inf", "nan", "1e-", ".e"};
    // decay selects the table in the first two bands, which take 58 and 14 of 100 draws; the later
    // bands are the same for a threshold and a decay.
    const int r = Uniform(0, 99);
    if (r < 58)
        return QString::fromLatin1(decay ? Pick(decays) : Pick(thresholds));
    if (r < 72)
        return QString::fromLatin1(decay ? Pick(growing) : Pick(farThresholds));
    if (r < 80)
        return QString::fromLatin1(Pick(forms));
    // The largest double is about 1.8e308: 1 followed by 308 zeros still fits, by 309 it does not,
    // and the random length falls on either side.
    if (r < 84)
        return Chance(0.5) ? QString::fromLatin1(Pick(beyond)) : u'1' + QString(Uniform(300, 500), u'0');
    if (r < 88)
        return QString::number(Uniform(-20, 20));
    return QString::fromUtf8(Pick(broken));
}

// ------------------------------------------------------------ rules

void Session::Fail(const QString& what)
{
    // The first failure stays, since later ones may only follow from it. Run and OnTick test
    // failure_ to end the session.
    if (!failure_.isEmpty())
        return;
    if (frames_.empty())
        failure_ = what;
    else
        failure_ = QStringLiteral("action %1 (%2): %3").arg(frames_.back().Index).arg(frames_.back().What, what);
}

// Adds to the description of the innermost action and rewrites CrashNote with it. Callers note a
// step before they carry it out, so that a crash names it. An empty text just rewrites the note,
// which DoAction needs when a nested action has ended and the outer one is current again.
void Session::Note(const QString& more)
{
    if (frames_.empty())
        return;
    frames_.back().What += more;
    // 800 bytes of description leave room for the fixed words, the index and the seed in the 1024
    // bytes, so the seed is not cut off.
    std::snprintf(CrashNote, sizeof CrashNote, "soak: during action %d (%s), seed %llu\n", frames_.back().Index,
                  frames_.back().What.toUtf8().left(800).constData(), static_cast<unsigned long long>(seed_));
}

// Messages shown since the last boundary belong to the innermost action.
void Session::Boundary()
{
    if (!frames_.empty()) {
        for (qsizetype k = seenMessages_; k < driver_.Messages.size(); ++k) {
            frames_.back().Messages << driver_.Messages[k];
            frames_.back().Icons << driver_.Icons[k];
        }
    }
    // Moves on even when no action is under way, so that a later action is not blamed for those
    // messages.
    seenMessages_ = driver_.Messages.size();
}

void Session::SampleSteps()
{
    const qint64 now = StepCount;
    if (now < last_)
        Fail(QStringLiteral("StepCount went back from %1 to %2 without a start").arg(last_).arg(now));
    // From 40 to 43 adds 3. A fall has been reported above and adds 0.
    observed_ += std::max<qint64>(now - last_, 0);
    last_ = now;
}

// Called by the pump observer while a loop's step is still to come. Counts the pump, samples the
// steps made so far and adds the cost of the coming one to runWork_, by which OnTick ends long
// runs.
void Session::Pump()
{
    ++pumps_;
    ++Progress;
    // Has to come before SampleSteps: a start after 40 steps would otherwise be reported as
    // StepCount going back from 40 to 0.
    if (pendingReset_) {
        // The start that was just used set StepCount to 0 before its loop.
        pendingReset_ = false;
        last_ = 0;
    }
    SampleSteps();
    const int depth = RunNestingDepth();
    maxDepth_ = std::max(maxDepth_, depth);
    if (MaxX < 0 || MaxX > 500 || MaxY < 0 || MaxY > 500)
        Fail(QStringLiteral("in a run: MaxX=%1 MaxY=%2").arg(MaxX).arg(MaxY));
    // Clamping each factor at 0 keeps two negative extents from multiplying to a positive cost.
    const double cells = double(std::max(LastX() + 1, 0)) * double(std::max(LastY() + 1, 0));
    runWork_ += cells + double(Form1->PaintBox1->Width()) * Form1->PaintBox1->Height() / 4;
}

// Posts an event and handles events until it has been delivered, for at most 1000 rounds. The flag
// is shared with the posted call because that may still be waiting when this gives up and returns.
bool Session::Answers()
{
    auto done = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(qApp, [done] { *done = true; }, Qt::QueuedConnection);
    for (int i = 0; i < 1000 && !*done; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return *done;
}

// Lets posted work (redraws after a resize or an activation) finish, so the
// state checked is the settled one.
void Session::Flush()
{
    // Handling one round may post more work, so three are made. A round without an answer ends the
    // loop; Check asks once more and reports it.
    for (int i = 0; i < 3; ++i)
        if (!Answers())
            break;
}

// Tests rules that hold between any two actions, so DoAction calls it at every depth, also while
// runs are suspended below it. The expected values come from commands_ and from the session's own
// counters.
void Session::Check()
{
    if (!Answers())
        Fail(QStringLiteral("the program does not answer: a posted event is not handled"));
    if (mode_ == Mode::Soak && !Form1->isVisible())
        Fail(QStringLiteral("the main window is gone"));

    if (MaxX < 0 || MaxX > 500 || MaxY < 0 || MaxY > 500)
        Fail(QStringLiteral("MaxX=%1 MaxY=%2").arg(MaxX).arg(MaxY));
    if (CursorX < 0 || CursorX > 500 || CursorY < 0 || CursorY > 500)
        Fail(QStringLiteral("CursorX=%1 CursorY=%2").arg(CursorX).arg(CursorY));

    // Flags: as the commands used say, and never back to false.
    if (ParamsSet != commands_.ParamsSet)
        Fail(QStringLiteral("ParamsSet=%1").arg(ParamsSet));
    if (PointSet != commands_.PointSet)
        Fail(QStringLiteral("PointSet=%1").arg(PointSet));
    if (viewFittedSeen_ && !ViewFitted)
        Fail(QStringLiteral("ViewFitted went back to false"));
    // Latched after the test: once the view has been seen fitted, a later false is a failure.
    viewFittedSeen_ = viewFittedSeen_ || ViewFitted;

    // Command states.
    for (const QString& fault : CommandStateFaults(commands_))
        Fail(fault);

    // The view is fitted to the paint box: square cells of at least 3 pixels
    // and the whole grid inside the box.
    if (ParamsSet && mode_ == Mode::Soak) {
        const int w = Form1->PaintBox1->Width();
        const int h = Form1->PaintBox1->Height();
        // A box under 3 pixels either way has no room for one cell of the least size, so nothing
        // is asked of it. Otherwise a grid with MaxX = 29 and cells of 10 needs a width of 300.
        if (w >= 3 && h >= 3) {
            if (!ViewFitted)
                Fail(QStringLiteral("view not fitted to a paint box of %1x%2").arg(w).arg(h));
            else if (CellWidth != CellHeight || CellWidth < 3 || (MaxX + 1) * CellWidth > w
                     || (MaxY + 1) * CellHeight > h)
                Fail(QStringLiteral("cells %1x%2 for MaxX=%3 MaxY=%4 in a paint box of %5x%6")
                         .arg(CellWidth)
                         .arg(CellHeight)
                         .arg(MaxX)
                         .arg(MaxY)
                         .arg(w)
                         .arg(h));
        }
    }

    // Every failed step shows exactly one error report. Each running loop
    // is inside its event pump now, its step still to come.
    SampleSteps();
    errors_ = int(std::count(driver_.Icons.begin(), driver_.Icons.end(), QMessageBox::Critical));
    // Each pump stands for one attempted step, but the loops still running have not made theirs
    // yet. With 10 pumps, one loop running, 2 single steps and 10 steps observed, 10 - 1 + 2 - 10
    // = 1 step failed, and one critical message must have been shown.
    const qint64 failed = pumps_ - RunNestingDepth() + stepCommands_ - observed_;
    if (failed != errors_)
        Fail(QStringLiteral("%1 error reports for %2 failed steps").arg(errors_).arg(failed));

    // A step that went through leaves every activator in use finite.
    const qint64 attempted = pumps_ + stepCommands_;
    // Scanned only when a step has been tried since the last scan, as a full grid has 251001
    // cells.
    if (attempted != scannedAt_) {
        scannedAt_ = attempted;
        for (int x = 0; x <= LastX(); ++x)
            for (int y = 0; y <= LastY(); ++y)
                if (!std::isfinite(Grid[x][y].Activator)) {
                    Fail(QStringLiteral("Grid[%1][%2].Activator=%3").arg(x).arg(y).arg(Grid[x][y].Activator));
                    return;
                }
    }
}

// Judges the messages that Boundary gave to this frame. An error report is accepted in a start, a
// resume or a single step, and only with the overflow text; a fit message in any action; the help
// message once, in the help action. Other messages are left to the three dialog actions, where
// CheckDialogMessages has compared their texts.
void Session::CheckOwnMessages(const Frame& f)
{
    int help = 0;
    for (qsizetype k = 0; k < f.Messages.size(); ++k) {
        const QString& m = f.Messages[k];
        if (f.Icons[k] == QMessageBox::Critical) {
            if (m != OverflowText)
                Fail(QStringLiteral("error report %1").arg(Quote(m)));
            else if (f.Kind != aStart && f.Kind != aResume && f.Kind != aStep)
                Fail(QStringLiteral("an error report with no step"));
        } else if (m == FitX || m == FitY) {
            // A redraw may shrink the grid anywhere.
            ++fitMessages_;
        } else if (m == HelpMissing && f.Kind == aHelp) {
            if (++help > 1)
                Fail(QStringLiteral("the help message twice"));
        } else if (f.Kind != aMedium && f.Kind != aPoint && f.Kind != aHalfWave) {
            Fail(QStringLiteral("unexpected message %1").arg(Quote(m)));
        }
    }
}

// ------------------------------------------------------------ actions

QString Session::Run()
{
    InstallCrashNote();
    if (mode_ == Mode::Close) {
        DoAction(false, aMedium);
        // Outside a run Choose gives aClose no weight in this mode, so closed_ is set by an action
        // nested in a run, while DoAction waits here for that run to end.
        while (failure_.isEmpty() && !closed_ && index_ < limit_) {
            // Mostly into a run, by whichever way is open.
            const int run = Form1->BitBtn1->isEnabled() ? aStart : Form1->BitBtn8->isEnabled() ? aResume : aMedium;
            DoAction(false, Chance(0.6) ? run : -1);
        }
        if (!closed_ && failure_.isEmpty()) {
            // No close came during a run: close an idle window instead.
            DoAction(false, aClose);
        }
        if (failure_.isEmpty()) {
            // The program is closing: no run starts any more.
            frames_.push_back({index_ + 1, QStringLiteral("start and resume after %1").arg(closeWhat_), aStart, {}, {}});
            // The frame pushed above lets Fail name this probe. The clicks and menu items below
            // must change neither the pump count nor StepCount.
            const qint64 pumps = pumps_;
            const int steps = StepCount;
            Form1->BitBtn1->click();
            Form1->BitBtn8->click();
            if (Form1->N3->menuAction()->isEnabled()) {
                Form1->N7->trigger();
                Form1->N16->trigger();
            }
            // The loops running at the close end at their next test, with
            // no further step.
            if (pumps_ != pumpsAtClose_)
                Fail(QStringLiteral("%1 steps after the main window was closed").arg(pumps_ - pumpsAtClose_));
            if (pumps_ != pumps || StepCount != steps || RunNestingDepth() != 0)
                Fail(QStringLiteral("a run started after the main window was closed"));
            if (Form1->isVisible())
                Fail(QStringLiteral("the main window is still shown"));
            Check();
            frames_.pop_back();
        }
        return failure_;
    }
    while (failure_.isEmpty() && index_ < limit_) {
        if (TimeUp()) {
            stopped_ = true;
            break;
        }
        DoAction(false);
    }
    return failure_;
}

// Picks an action at random by the weight listed at its Act value; a weight of 0 rules it out. In
// Soak mode aClose has a weight outside runs until CloseChildren children have been started.
Act Session::Choose(bool inRun)
{
    int weights[ActCount];
    const int depth = RunNestingDepth();
    if (!inRun) {
        const int w[ActCount] = {6, 5, 5, 3, 3, 8, 8, 2, 6, 3, 3, 1, 12, 8, 3, 4, 0};
        std::copy(std::begin(w), std::end(w), weights);
        if (mode_ == Mode::Soak && children_ < CloseChildren)
            weights[aClose] = 1;
    } else {
        const int w[ActCount] = {3, 2, 2, 1, 1, 3, 5, 5, 3, 2, 2, 1, 8, 6, 2, 2, 0};
        std::copy(std::begin(w), std::end(w), weights);
        if (mode_ == Mode::Close) {
            // Mostly close with runs nested.
            weights[aStart] = weights[aResume] = 12;
            weights[aClose] = depth >= 2 ? 40 : 1;
        }
    }
    int total = 0;
    for (int w : weights)
        total += w;
    // For r = 7 outside a run the first weight, 6, leaves 1, and 1 is below the second weight, 5,
    // so action 1 is taken.
    int r = Uniform(0, total - 1);
    for (int a = 0; a < ActCount; ++a) {
        if (r < weights[a])
            return Act(a);
        r -= weights[a];
    }
    return aRedraw;
}

// Performs one action and checks everything after it; a negative forced lets Choose draw the
// action. It is re-entrant: during a run OnTick calls it again from inside Perform, so what
// belongs to one action is kept in its frame or in locals.
void Session::DoAction(bool inRun, int forced)
{
    const Act a = forced >= 0 ? Act(forced) : Choose(inRun);
    ++index_;
    ++Progress;
    if (inRun)
        ++inRunActions_;
    const int depth = RunNestingDepth();
    // Hands the messages shown so far to the outer action before the new frame becomes the
    // innermost.
    Boundary();
    frames_.push_back({index_, QString(), a, {}, {}});
    Note(depth > 0 ? QStringLiteral("during run, depth %1: ").arg(depth) : QString());
    // busy_ keeps OnTick from starting an action while this one is under way; RunCommand lifts it
    // for the length of its run. The old value is put back so that a run around this action goes
    // on getting others.
    const bool wasBusy = busy_;
    busy_ = true;

    Perform(a);
    if (!closed_)
        Flush();
    Check();

    // Must precede the pop: messages that came up during the action, Flush or Check still belong
    // to it.
    Boundary();
    CheckOwnMessages(frames_.back());
    frames_.pop_back();
    busy_ = wasBusy;
    if (!frames_.empty())
        Note(QString());
}

// Uses a menu item if a user could reach it, and tells whether that was so. Callers update
// commands_ and stepCommands_ by the answer, so a greyed command must return false.
bool Session::Use(QAction* item, QMenu* under, const QString& name)
{
    // An item under a greyed menu cannot be reached.
    if (!under->menuAction()->isEnabled() || !item->isEnabled()) {
        Note(name + QStringLiteral(" (unreachable)"));
        ++unreachable_;
        return false;
    }
    Note(name);
    item->trigger();
    return true;
}

bool Session::Use(QPushButton* button, const QString& name)
{
    if (!button->isEnabled()) {
        // A click on a greyed button does nothing.
        Note(name + QStringLiteral(" (greyed)"));
        ++unreachable_;
        // The real mouse click tests that the greyed button ignores it; RunCommand fails if pumps
        // follow.
        QTest::mouseClick(button, Qt::LeftButton);
        return false;
    }
    Note(name);
    button->click();
    return true;
}

bool Session::UseCommand(QAction* item, QMenu* under, QPushButton* button, const QString& itemName,
                         const QString& buttonName)
{
    if (button && Chance(0.5))
        return Use(button, buttonName);
    return Use(item, under, itemName);
}

void Session::Perform(Act a)
{
    TForm1* f = Form1;
    switch (a) {
    case aMedium:
    case aPoint:
    case aHalfWave:
        Dialog(a);
        break;
    case aPacemaker:
        UseCommand(f->N8, f->N6, f->BitBtn5, QStringLiteral("N8 Пейсмекер"), QStringLiteral("BitBtn5 пейсмекер"));
        break;
    case aMark:
        UseCommand(f->N11, f->N6, f->BitBtn6, QStringLiteral("N11 Отметить точки"), QStringLiteral("BitBtn6 фаза"));
        break;
    case aStart:
    case aResume:
        RunCommand(a);
        break;
    case aStep: {
        // Pump does not count a single step, so Check adds stepCommands_ to the attempted steps. A
        // greyed command makes no attempt.
        if (UseCommand(f->N12, f->N3, f->BitBtn2, QStringLiteral("N12 Один шаг"), QStringLiteral("BitBtn2 step")))
            ++stepCommands_;
        break;
    }
    case aStop:
        UseCommand(f->N15, f->N3, f->BitBtn7, QStringLiteral("N15 Остановить"), QStringLiteral("BitBtn7 stop"));
        break;
    case aRedraw:
        Use(f->N13, f->N3, QStringLiteral("N13 Обновить рисунок"));
        break;
    case aClear:
        if (Use(f->N20, f->N3, QStringLiteral("N20 Очистить"))) {
            commands_.Clear();
        }
        break;
    case aHelp: {
        QAction* items[] = {f->N1, f->N4, f->N10};
        static const char* const names[] = {"N1 Модель Винера-Розенблюта", "N4 Использование программы",
                                            "N10 О программе"};
        const int k = Uniform(0, 2);
        Use(items[k], f->N22, QString::fromUtf8(names[k]));
        break;
    }
    case aClick:
    case aMove:
    case aDrag:
        Mouse(a);
        break;
    case aResize:
        Resize();
        break;
    case aClose:
        // Closing ends the session of this process, so a soak has a child do it and goes on.
        if (mode_ == Mode::Close)
            CloseHere();
        else
            CloseInChild();
        break;
    case ActCount:
        break;
    }
}

// Uses start or resume. The loop runs inside the click or trigger, so this call spans the whole
// run and the actions nested in it; the counts read before are compared once it returns.
void Session::RunCommand(Act a)
{
    TForm1* f = Form1;
    const int depth = RunNestingDepth();
    const qint64 pumpsBefore = pumps_;
    // Collects the steps made so far before a start sets StepCount to 0. They would be missing
    // from observed_ otherwise, and Check would take them for failed steps.
    SampleSteps();
    // Nested runs go on drawing on the outermost run's budget.
    if (depth == 0)
        runWork_ = 0;
    pendingReset_ = a == aStart;
    Arm(0);
    // The run's own event pump queues the next actions.
    busy_ = false;
    bool used;
    if (a == aStart)
        used = UseCommand(f->N7, f->N3, f->BitBtn1, QStringLiteral("N7 Начать моделирование"),
                          QStringLiteral("BitBtn1 start"));
    else
        used = UseCommand(f->N16, f->N3, f->BitBtn8, QStringLiteral("N16 Продолжить"),
                          QStringLiteral("BitBtn8 resume"));
    busy_ = true;
    // If the command was greyed, no pump has used the flag. Left set, it would make a later pump
    // take last_ as 0 and count old steps again.
    pendingReset_ = false;
    if (used && depth == 0 && !closed_ && pumps_ == pumpsBefore)
        Fail(QStringLiteral("the run made no step"));
    if (!used && pumps_ != pumpsBefore)
        Fail(QStringLiteral("a greyed command ran"));
    if (depth == 0 && RunNestingDepth() != 0)
        Fail(QStringLiteral("%1 run loops left running").arg(RunNestingDepth()));
}

// Of 100 draws 60 fall on the drawn grid, 25 anywhere in the box and 15 in a field reaching 60
// pixels beyond it; insideOnly keeps these last in the box. With LastX = 29 and cells 10 wide the
// grid part is x = 0..299. Without a cell size the first group uses the whole box.
QPoint Session::PointOnBox(bool insideOnly)
{
    const int w = std::max(Form1->PaintBox1->width(), 1);
    const int h = std::max(Form1->PaintBox1->height(), 1);
    const int r = Uniform(0, 99);
    if (r < 60 && CellWidth > 0 && CellHeight > 0) {
        const int gw = std::min((LastX() + 1) * CellWidth, w);
        const int gh = std::min((LastY() + 1) * CellHeight, h);
        if (gw > 0 && gh > 0)
            return {Uniform(0, gw - 1), Uniform(0, gh - 1)};
    }
    if (r < 85 || insideOnly)
        return {Uniform(0, w - 1), Uniform(0, h - 1)};
    return {Uniform(-60, w + 60), Uniform(-60, h + 60)};
}

void Session::Mouse(Act a)
{
    static const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
    static const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
                                                      Qt::AltModifier};
    const Qt::MouseButton button = Pick(buttons);
    const Qt::KeyboardModifiers mods = Pick(modifiers);
    TPaintBox* box = Form1->PaintBox1;
    auto name = [](Qt::MouseButton b) {
        return b == Qt::LeftButton ? "left" : b == Qt::RightButton ? "right" : "middle";
    };
    if (a == aMove) {
        const QPoint p = PointOnBox(false);
        Note(QStringLiteral("move to (%1,%2)").arg(p.x()).arg(p.y()));
        QTest::mouseMove(box, p);
        return;
    }
    // Clicks stay on the paint box: elsewhere they would reach the toolbar.
    const QPoint p = PointOnBox(true);
    if (a == aClick) {
        Note(QStringLiteral("%1 click at (%2,%3)").arg(name(button)).arg(p.x()).arg(p.y()));
        QTest::mouseClick(box, button, mods, p);
        return;
    }
    QString what = QStringLiteral("%1 drag from (%2,%3)").arg(name(button)).arg(p.x()).arg(p.y());
    Note(what);
    QTest::mousePress(box, button, mods, p);
    QPoint q = p;
    for (int k = Uniform(1, 4); k > 0; --k) {
        q = PointOnBox(false);
        Note(QStringLiteral(" to (%1,%2)").arg(q.x()).arg(q.y()));
        QTest::mouseMove(box, q);
    }
    // Released where the last move ended, so that no button stays down for the next action.
    QTest::mouseRelease(box, button, mods, q);
}

void Session::Resize()
{
    int w, h;
    // Small sizes, 30 of 100, can force the grid to shrink: cells are at least 3 pixels wide, so
    // 100 pixels hold at most 33 columns.
    const int r = Uniform(0, 99);
    if (r < 30) {
        w = Uniform(1, 300);
        h = Uniform(1, 150);
    } else if (r < 78) {
        w = Uniform(300, 1000);
        h = Uniform(200, 800);
    } else if (r < 95) {
        w = Uniform(1000, 1700);
        h = Uniform(800, 1200);
    } else {
        // Larger than the screen.
        w = Uniform(1700, 3200);
        h = Uniform(1200, 2600);
    }
    Note(QStringLiteral("resize to %1x%2").arg(w).arg(h));
    Form1->resize(w, h);
}

// Compares the result of an Ok with the outcomes allowed. Each outcome lists the messages
// expected, in order; an empty list means that the input is accepted and the dialog closes, any
// other that it stays open. So the right message in a dialog that closed is still a failure.
// before is the number of messages recorded just before the click.
void Session::CheckDialogMessages(int before, const QList<QStringList>& outcomes, QDialog* d, const QString& texts)
{
    QStringList shown;
    for (qsizetype k = before; k < driver_.Messages.size(); ++k)
        if (driver_.Messages[k] != FitX && driver_.Messages[k] != FitY)
            shown << driver_.Messages[k];
    const bool closed = !d->isVisible();
    bool match = false;
    for (const QStringList& o : outcomes)
        match = match || (o == shown && closed == o.isEmpty());
    if (!match) {
        QStringList expected;
        for (const QStringList& o : outcomes)
            expected << u'[' + o.join(QStringLiteral(", ")) + u']';
        Fail(QStringLiteral("Ok with %1 showed [%2] and %3 the dialog; expected %4")
                 .arg(texts, shown.join(QStringLiteral(", ")), closed ? QStringLiteral("closed") : QStringLiteral("kept"),
                      expected.join(QStringLiteral(" or "))));
    }
    if (shown.isEmpty())
        ++dialogsOk_;
    else
        failedChecks_ += int(shown.size());
}

void Session::DriveMedium(QDialog* d)
{
    // Closing the unexpected dialog lets its command return, so that the failure can end the
    // session.
    if (d != Form2) {
        Fail(QStringLiteral("expected Параметры среды, got %1").arg(d->objectName()));
        d->close();
        return;
    }
    QLineEdit* edits[] = {Form2->Edit1, Form2->Edit2, Form2->Edit3, Form2->Edit4,
                          Form2->Edit5, Form2->Edit6, Form2->Edit7};
    // Grids stay small in the sanitizer build, where big ones are slow.
    const qint64 sizeHi = SOAK_SANITIZED ? 90 : 120;
    // After a failure the dialog is only closed. Otherwise one draw in seven confirms nothing, and
    // the larger counts try a refused dialog again.
    const int attempts = !failure_.isEmpty() ? 0 : Pick({0, 1, 1, 1, 2, 2, 3});
    for (int attempt = 0; attempt < attempts && d->isVisible(); ++attempt) {
        for (int k = 0; k < 7; ++k) {
            if (!Chance(0.35))
                continue;
            // The fields are, in order, the two sizes, model time, excitation time, refractory
            // time, threshold and decay. Sizes are kept small, but one draw in ten may reach 520,
            // above the limit of 500.
            QString t;
            if (k <= 1)
                t = IntegerText(1, Chance(0.1) ? 520 : sizeHi);
            else if (k == 2)
                t = IntegerText(1, 60);
            else if (k <= 4)
                t = IntegerText(-3, 12);
            else
                t = RealText(k == 6);
            edits[k]->setText(t);
            // setText has just cleared this flag.
            edits[k]->setModified(true);  // as typing does
        }
        if (Chance(0.15)) {
            Form2->CheckBox1->click();
            Note(QStringLiteral(" [unlimited %1]").arg(Form2->CheckBox1->isChecked() ? "on" : "off"));
        }
        QStringList fields, texts;
        for (int k = 0; k < 7; ++k) {
            fields << edits[k]->text();
            texts << Quote(fields.back());
        }
        // Worked out before the click, which may close the dialog and change the medium.
        const QList<QStringList> outcomes = MediumOutcomes(fields);
        const int before = int(driver_.Messages.size());
        Note(QStringLiteral(" Ok(%1)").arg(texts.join(u' ')));
        Form2->Button1->click();
        CheckDialogMessages(before, outcomes, d, texts.join(QStringLiteral(", ")));
        if (!d->isVisible()) {
            // Dialog makes this check once the command has returned. The values are captured by
            // copy because the locals here are gone by then.
            const MediumValues m = MediumConfirmed(fields);
            const bool unlimited = Form2->CheckBox1->isChecked();
            confirmed_ = [this, m, unlimited](const QStringList& shown) {
                const std::int64_t* n = m.Integers;
                // The view may shrink a size that does not fit, with its message.
                const bool same = (MaxX == n[0] || shown.contains(FitX)) && (MaxY == n[1] || shown.contains(FitY))
                                  && ModelTime == n[2] && ExcitationTime == n[3] && RefractoryTime == n[4]
                                  && Threshold == m.Threshold && ActivatorDecay == m.Decay
                                  && UnlimitedTime == unlimited;
                if (!same)
                    Fail(QStringLiteral("after Ok the medium has %1 %2 %3 %4 %5 %6 %7 %8")
                             .arg(MaxX)
                             .arg(MaxY)
                             .arg(ModelTime)
                             .arg(ExcitationTime)
                             .arg(RefractoryTime)
                             .arg(Threshold, 0, 'g', 17)
                             .arg(ActivatorDecay, 0, 'g', 17)
                             .arg(UnlimitedTime));
            };
        }
    }
    if (d->isVisible()) {
        Note(QStringLiteral(" close box"));
        ++dialogsClosed_;
        d->close();
    }
}

void Session::DrivePoint(QDialog* d, int cycleLimit)
{
    if (d != Form3) {
        Fail(QStringLiteral("expected параметры точки, got %1").arg(d->objectName()));
        d->close();
        return;
    }
    const int attempts = failure_.isEmpty() ? Pick({0, 1, 1, 1, 2, 3}) : 0;
    for (int attempt = 0; attempt < attempts && d->isVisible(); ++attempt) {
        if (Chance(0.5))
            Form3->Edit1->setText(IntegerText(0, 10));
        if (Chance(0.3)) {
            for (int k = Uniform(1, 4); k > 0; --k)
                (Chance(0.5) ? Form3->SpinButton1->UpButton : Form3->SpinButton1->DownButton)->click();
        }
        if (Chance(0.5))
            Form3->Edit2->setText(IntegerText(0, 20));
        // Read back after the edits and the spin clicks, so that the expectation follows what the
        // fields really hold.
        const QString phaseText = Form3->Edit1->text();
        const QString periodText = Form3->Edit2->text();
        const QList<QStringList> outcomes = PointOutcomes(phaseText, periodText, cycleLimit);
        const QString texts = Quote(phaseText) + QStringLiteral(", ") + Quote(periodText);
        Note(QStringLiteral(" Ok(%1)").arg(texts));
        const int before = int(driver_.Messages.size());
        Form3->Button1->click();
        CheckDialogMessages(before, outcomes, d, texts);
        if (!d->isVisible()) {
            // The two values are compared as bytes, so 257 would be expected as 1.
            const quint8 phaseSet = quint8(ReadInteger(phaseText).value);
            const quint8 period = quint8(ReadInteger(periodText).value);
            confirmed_ = [this, phaseSet, period](const QStringList&) {
                if (PointPhase != phaseSet || PacemakerPeriod != period || PointActivator != 0.0)
                    Fail(QStringLiteral("after Ok PointPhase=%1 PacemakerPeriod=%2 PointActivator=%3")
                             .arg(PointPhase)
                             .arg(PacemakerPeriod)
                             .arg(PointActivator));
            };
        }
    }
    if (d->isVisible()) {
        Note(QStringLiteral(" close box"));
        ++dialogsClosed_;
        d->close();
    }
}

// Draws mostly from -3 to 3 beyond each limit, so that values on either side of both ends occur.
void Session::DriveHalfWave(QDialog* d, qint32 posLimit, qint32 heightLimit)
{
    if (d != Form4) {
        Fail(QStringLiteral("expected Расположение полуволны, got %1").arg(d->objectName()));
        d->close();
        return;
    }
    const int attempts = failure_.isEmpty() ? Pick({0, 1, 1, 1, 2, 3}) : 0;
    for (int attempt = 0; attempt < attempts && d->isVisible(); ++attempt) {
        if (Chance(0.6))
            Form4->Edit1->setText(IntegerText(-3, qint64(posLimit) + 3));
        if (Chance(0.6))
            Form4->Edit2->setText(IntegerText(-3, qint64(heightLimit) + 3));
        const QString posText = Form4->Edit1->text();
        const QString heightText = Form4->Edit2->text();
        const QList<QStringList> outcomes = HalfWaveOutcomes(posText, heightText, posLimit, heightLimit);
        const QString texts = Quote(posText) + QStringLiteral(", ") + Quote(heightText);
        Note(QStringLiteral(" Ok(%1)").arg(texts));
        const int before = int(driver_.Messages.size());
        Form4->Button1->click();
        CheckDialogMessages(before, outcomes, d, texts);
        if (!d->isVisible()) {
            const qint64 p = ReadInteger(posText).value;
            const qint64 h = ReadInteger(heightText).value;
            // For position 5 the front is column 4, and its cell in the bottom row must have phase
            // 1. The guards stand before the array access: p >= 1 keeps the index from going
            // negative, and without a cycle nothing is asked.
            confirmed_ = [this, p, h](const QStringList&) {
                // The wave front stands in column pos - 1, down to the bottom row.
                if (CycleLength() >= 1 && p >= 1 && h >= 0 && p - 1 <= LastX() && MaxY <= 500
                    && Grid[p - 1][MaxY].Phase != 1)
                    Fail(QStringLiteral("after Ok (%1, %2) the wave front at [%3][%4] has phase %5")
                             .arg(p)
                             .arg(h)
                             .arg(p - 1)
                             .arg(MaxY)
                             .arg(Grid[p - 1][MaxY].Phase));
            };
        }
    }
    if (d->isVisible()) {
        Note(QStringLiteral(" close box"));
        ++dialogsClosed_;
        d->close();
    }
}

// Opens one of the three dialogs, drives it and checks the result after it has closed. The driving
// action is queued first, because the command does not return while the dialog is open.
void Session::Dialog(Act a)
{
    TForm1* f = Form1;
    // What the dialog is handed when it opens.
    const int cycleLimit = int(quint8(ExcitationTime)) + int(quint8(RefractoryTime));
    // Copied now, as a redraw while the dialog is open may shrink MaxX and MaxY.
    const qint32 posLimit = MaxX;
    const qint32 heightLimit = MaxY;
    const qsizetype firstMessage = driver_.Messages.size();
    // A check left from an earlier dialog must not run when this one is closed without being
    // confirmed.
    confirmed_ = nullptr;
    driver_.OnDialog([this, a, cycleLimit, posLimit, heightLimit](QDialog* d) {
        if (a == aMedium)
            DriveMedium(d);
        else if (a == aPoint)
            DrivePoint(d, cycleLimit);
        else
            DriveHalfWave(d, posLimit, heightLimit);
    });
    bool used;
    if (a == aMedium)
        used = UseCommand(f->N5, f->N2, f->BitBtn3, QStringLiteral("N5 Параметры модели"), QStringLiteral("BitBtn3 среда"));
    else if (a == aPoint)
        used = UseCommand(f->N9, f->N6, f->BitBtn4, QStringLiteral("N9 Параметры точки"), QStringLiteral("BitBtn4 точка"));
    else
        used = Use(f->N14, f->N6, QStringLiteral("N14 Полуволна"));
    if (driver_.PendingActions() > 0) {
        // Left queued, the action would be given to the next dialog, of whatever kind.
        driver_.DropPendingActions();
        if (used)
            Fail(QStringLiteral("the dialog did not open"));
    }
    if (driver_.Stuck > 0)
        Fail(QStringLiteral("a dialog was left open"));
    if (QApplication::activeModalWidget())
        Fail(QStringLiteral("a modal window is still open"));
    if (!used)
        return;
    if (confirmed_) {
        // Only messages since this dialog was opened are passed on, so an earlier fit message does
        // not excuse a changed size.
        confirmed_(driver_.Messages.mid(firstMessage));
        confirmed_ = nullptr;
    }
    // Applied also when the dialog was left by its close box: opening it is enough to change the
    // expected command states.
    if (a == aMedium)
        commands_.MediumDialog();
    else if (a == aPoint)
        commands_.PointDialog();
}

void Session::CloseInChild()
{
    // Drawn from this session's generator, so the parent's random stream also determines the
    // child's.
    const quint64 seed = rng_();
    ++children_;
    Note(QStringLiteral("close the main window during nested runs, in a child with WR_SOAK_SEED=%1").arg(seed));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WR_SOAK_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("WR_SOAK_SEED"), QString::number(seed));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // The crash note goes to standard error and the test log to standard output; merged, both are
    // in the text searched below.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("closeDuringRuns")});
    const bool finished = child.waitForFinished(240000);
    ++Progress;
    const QString output = QString::fromUtf8(child.readAll());
    if (!finished) {
        child.kill();
        child.waitForFinished();
        Fail(QStringLiteral("the child closing the window did not end"));
        return;
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        QStringList lines;
        for (const QString& line : output.split(u'\n'))
            if (line.contains(QStringLiteral("FAIL!")) || line.startsWith(QStringLiteral("soak:"))
                || line.contains(QStringLiteral("ERROR:")) || line.contains(QStringLiteral("runtime error")))
                lines << line.trimmed();
        Fail(QStringLiteral("closing during nested runs failed (replay: WR_SOAK_CHILD=1 WR_SOAK_SEED=%1 %2 "
                            "closeDuringRuns): %3")
                 .arg(seed)
                 .arg(QCoreApplication::applicationFilePath(), lines.join(QStringLiteral(" / "))));
    }
}

// What the later checks need is stored before close(): the pump count, so that a pump made during
// the close is noticed, and the action's text, because its frame is gone when Run uses it.
void Session::CloseHere()
{
    Note(QStringLiteral("close the main window"));
    // From here on OnTick starts no action and DoAction skips Flush.
    closed_ = true;
    pumpsAtClose_ = pumps_;
    closeWhat_ = QStringLiteral("action %1 (%2)").arg(frames_.back().Index).arg(frames_.back().What);
    Form1->close();
    if (Form1->isVisible())
        Fail(QStringLiteral("the main window did not close"));
}

// ------------------------------------------------------------ in a run

void Session::Arm(int ms)
{
    // At most one timer is pending, so RunCommand and OnTick may both arm without doubling the
    // ticks.
    if (armed_)
        return;
    armed_ = true;
    QTimer::singleShot(ms, this, [this] {
        armed_ = false;
        OnTick();
    });
}

// The source of the actions in a run: it arms itself again while a run loop is running, and starts
// at most one action a tick.
void Session::OnTick()
{
    ++Progress;
    if (RunNestingDepth() == 0)
        return;  // the next run arms again
    const bool free = !busy_ && !QApplication::activeModalWidget();
    // Armed before acting, because an action can start a nested run and the ticks have to go on
    // while it lasts. The 2 ms gap avoids spinning while an action or a modal window has control.
    Arm(free ? 0 : 2);
    if (!free || closed_)
        return;
    if (!failure_.isEmpty() || index_ >= limit_ || TimeUp()) {
        WindDown();
        return;
    }
    // runWork_ is set back only by an outermost run, so after this stop further ticks stop again
    // as long as a loop is still running.
    if (runWork_ > WorkPerRun) {
        // Long enough: stop, as a user would (getting "stop" back first
        // when "Очистить" has greyed it).
        DoAction(true, Form1->BitBtn7->isEnabled() || Form1->N3->menuAction()->isEnabled() ? aStop : aMedium);
        return;
    }
    // Most ticks do nothing, which leaves the run time for steps between actions.
    if (Chance(0.3))
        DoAction(true);
}

// Ends the runs without further checks.
void Session::WindDown()
{
    // Keeps ticks that arrive inside the dialog below from starting actions. OnTick calls this
    // only while busy_ is false, so false is the right value to put back.
    busy_ = true;
    if (!Form1->BitBtn7->isEnabled()) {
        // With stop greyed, the medium dialog is opened and closed again to get it back; the
        // action queued here closes it.
        driver_.OnDialog([](QDialog* d) { d->close(); });
        Form1->BitBtn3->click();
        commands_.MediumDialog();
    }
    Form1->BitBtn7->click();
    busy_ = false;
}

// ------------------------------------------------------------ summary

QString Session::Summary() const
{
    // arg() fills the lowest-numbered marker left, so the calls must stay in the order %1 to %14.
    // observed_ sums the steps over all starts, whereas StepCount begins again at each.
    return QStringLiteral("seed %1: %2 actions (%3 during runs, deepest nesting %4), %5 steps, %6 error reports, "
                          "%7 dialogs confirmed, %8 closed by the close box, %9 failed checks shown, "
                          "%10 greyed or unreachable uses, %11 grid-shrinking messages, %12 close children, %13 s%14")
        .arg(seed_)
        .arg(index_)
        .arg(inRunActions_)
        .arg(maxDepth_)
        .arg(observed_)
        .arg(errors_)
        .arg(dialogsOk_)
        .arg(dialogsClosed_)
        .arg(failedChecks_)
        .arg(unreachable_)
        .arg(fitMessages_)
        .arg(children_)
        .arg(clock_.elapsed() / 1000.0, 0, 'f', 1)
        .arg(stopped_ ? QStringLiteral(" (stopped by the time limit)") : QString());
}

}  // namespace soak
