// A long random session: thousands of user actions (commands, dialogs with
// odd texts, mouse, window sizes, runs nested in runs, steps that overflow),
// and after every action the rules that no sequence of actions may break.
// The session is in soak/Session.h, its model of what the program should do
// in soak/SoakOracle.h, its crash and hang reports in soak/CrashReport.h.
//
//   WR_SOAK_SEED=n      replays a session (the seed is printed at the start)
//   WR_SOAK_ACTIONS=n   number of actions
//   WR_SOAK_SECONDS=n   stop early, without failing, after this long
//
// Closing the main window ends the program for good (no run starts after
// it), so each close is soaked in a child process of its own running
// closeDuringRuns; its seed is printed with any failure.
#include "AppTestSupport.h"
#include "soak/CrashReport.h"
#include "soak/Session.h"

#include <QObject>
#include <QRandomGenerator>
#include <QTest>

using namespace soak;

namespace {

// The offscreen platform warns at every resize that it cannot pass size
// hints on; thousands of those lines would bury the report.
QtMessageHandler PreviousHandler = nullptr;
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith(QStringLiteral("This plugin does not support")))
        return;
    PreviousHandler(type, context, text);
}

quint64 EnvSeed()
{
    bool ok = false;
    const quint64 seed = qEnvironmentVariable("WR_SOAK_SEED").toULongLong(&ok);
    return ok ? seed : QRandomGenerator::system()->generate64();
}

int EnvInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

}  // namespace

class SoakTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PreviousHandler = qInstallMessageHandler(QuietHandler); }

    void soak()
    {
        if (qEnvironmentVariableIsSet("WR_SOAK_CHILD"))
            QSKIP("child: only closeDuringRuns");
        const quint64 seed = EnvSeed();
        closeSeed_ = seed ^ 0x9e3779b97f4a7c15ULL;
        const int actions = EnvInt("WR_SOAK_ACTIONS", DefaultActions);
        qInfo("soak: WR_SOAK_SEED=%llu WR_SOAK_ACTIONS=%d%s", static_cast<unsigned long long>(seed), actions,
              SOAK_SANITIZED ? " (sanitizer build)" : "");
        HangWatch watch;
        FreshStart();
        Session session(seed, actions, EnvInt("WR_SOAK_SECONDS", DefaultSeconds), Mode::Soak);
        const QString failure = session.Run();
        qInfo("soak: %s", qPrintable(session.Summary()));
        if (!failure.isEmpty())
            QFAIL(qPrintable(failure + QStringLiteral(" [replay: WR_SOAK_SEED=%1 WR_SOAK_ACTIONS=%2]")
                                           .arg(seed)
                                           .arg(actions)));
    }

    // Last: the main window stays closed for the rest of the process.
    void closeDuringRuns()
    {
        const quint64 seed =
            qEnvironmentVariableIsSet("WR_SOAK_SEED") || !closeSeed_ ? EnvSeed() : closeSeed_;
        qInfo("soak: closeDuringRuns WR_SOAK_SEED=%llu", static_cast<unsigned long long>(seed));
        HangWatch watch;
        FreshStart();
        Session session(seed, 80, 120, Mode::Close);
        const QString failure = session.Run();
        qInfo("soak: %s", qPrintable(session.Summary()));
        if (!failure.isEmpty())
            QFAIL(qPrintable(failure + QStringLiteral(" [replay: WR_SOAK_CHILD=1 WR_SOAK_SEED=%1]").arg(seed)));
    }

private:
    quint64 closeSeed_ = 0;
};

QTEST_MAIN(SoakTest)
#include "test_soak.moc"
