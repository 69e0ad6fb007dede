// The soak's session: random user actions (commands, dialogs with odd texts,
// mouse, window sizes, runs nested in runs, steps that overflow) and, after
// each, the rules that no sequence of actions may break. What the dialogs
// and commands should do comes from SoakOracle.h.
#pragma once

#include "AppTestSupport.h"
#include "CrashReport.h"
#include "SoakOracle.h"

#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <random>
#include <vector>

class QAction;
class QDialog;
class QMenu;
class QPushButton;

namespace soak {

// The sanitizer build is several times slower: fewer actions, shorter runs.
constexpr int DefaultActions = SOAK_SANITIZED ? 4000 : 8000;
constexpr int DefaultSeconds = SOAK_SANITIZED ? 150 : 120;

// Closing the main window ends the program for good (no run starts after
// it), so the soak (Soak) closes it only in a child process of its own that
// runs a session of Close.
enum Act {
    aMedium, aPoint, aHalfWave, aPacemaker, aMark, aStart, aStep, aStop, aResume, aRedraw, aClear, aHelp,
    aClick, aMove, aDrag, aResize, aClose, ActCount
};

enum class Mode { Soak, Close };

// One session: random actions, each followed by the checks of every rule.
// Runs started by an action get further actions from inside their loops.
class Session : public QObject {
public:
    Session(quint64 seed, int actions, int seconds, Mode mode);
    ~Session() override;

    // Runs the session; the first broken rule, or empty.
    QString Run();
    QString Summary() const;

private:
    struct Frame {
        int Index;
        QString What;
        Act Kind;
        QStringList Messages;
        QList<QMessageBox::Icon> Icons;
    };

    // Randomness.
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    qint64 Uniform64(qint64 lo, qint64 hi) { return std::uniform_int_distribution<qint64>(lo, hi)(rng_); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p; }
    template <class T, std::size_t N>
    const T& Pick(const T (&items)[N])
    {
        return items[std::size_t(Uniform(0, int(N) - 1))];
    }

    // Texts a user might type.
    QString Decimal(qint64 v);
    QString Hex(qint64 v);
    QString Broken(qint64 v);
    QString IntegerText(qint64 lo, qint64 hi);
    QString RealText(bool decay);

    // The actions.
    void DoAction(bool inRun, int forced = -1);
    Act Choose(bool inRun);
    void Perform(Act a);
    bool Use(QAction* item, QMenu* under, const QString& name);
    bool Use(QPushButton* button, const QString& name);
    bool UseCommand(QAction* item, QMenu* under, QPushButton* button, const QString& itemName,
                    const QString& buttonName);
    void Dialog(Act a);
    void DriveMedium(QDialog* d);
    void DrivePoint(QDialog* d, int cycleLimit);
    void DriveHalfWave(QDialog* d, qint32 posLimit, qint32 heightLimit);
    void CheckDialogMessages(int before, const QList<QStringList>& outcomes, QDialog* d, const QString& texts);
    void RunCommand(Act a);
    void Mouse(Act a);
    void Resize();
    void CloseInChild();
    void CloseHere();
    QPoint PointOnBox(bool insideOnly);

    // Runs queued from inside the run loop's event pump.
    void Arm(int ms);
    void OnTick();
    void WindDown();
    void Pump();

    // Rules.
    void Fail(const QString& what);
    void Note(const QString& more);
    void Boundary();
    void SampleSteps();
    void Check();
    void CheckOwnMessages(const Frame& f);
    bool Answers();
    void Flush();
    bool TimeUp() const { return clock_.elapsed() > qint64(seconds_) * 1000; }

    std::mt19937_64 rng_;
    quint64 seed_;
    int limit_;
    int seconds_;
    Mode mode_;
    QElapsedTimer clock_;
    ModalDriver driver_;

    int index_ = 0;
    std::vector<Frame> frames_;
    qsizetype seenMessages_ = 0;
    QString failure_;
    bool busy_ = false;
    bool armed_ = false;
    bool closed_ = false;
    bool stopped_ = false;  // by the time limit

    // What the user has done, for the command states.
    CommandModel commands_;
    bool viewFittedSeen_ = false;

    // Steps: attempted = pumps not still waiting for their step + one-step commands.
    qint64 pumps_ = 0;
    qint64 stepCommands_ = 0;
    qint64 observed_ = 0;  // steps that went through, by StepCount
    qint64 last_ = 0;
    bool pendingReset_ = false;
    // Set by a dialog confirmed with Ok: checks that what it read reached
    // the medium, once its command has returned.
    std::function<void(const QStringList& shown)> confirmed_;
    qint64 pumpsAtClose_ = 0;
    QString closeWhat_;
    qint64 scannedAt_ = -1;
    double runWork_ = 0;

    // Figures for the summary.
    int inRunActions_ = 0;
    int maxDepth_ = 0;
    int errors_ = 0;
    int dialogsOk_ = 0;
    int dialogsClosed_ = 0;
    int failedChecks_ = 0;
    int fitMessages_ = 0;
    int children_ = 0;
    int unreachable_ = 0;
};

}  // namespace soak
