// The view and the run loop: drawing the medium (and showing it) beside one
// painter fill per cell, showing alone, and run-loop iterations beside a bare
// step plus a bare draw, with the longest gap between two event pumps. Runs
// under the offscreen platform, or with --xcb on the X display in DISPLAY.
#include "BusyMedium.h"
#include "Medium.h"
#include "MediumView.h"
#include "Application.h"
#include "Colors.h"
#include "PaintBox.h"
#include "Startup.h"
#include "StatusBar.h"
#include "Unit1.h"
#include "Unit4.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// A fitted view of size × size points at 3 pixels a cell (or the default
// window for 51), over a half-wave run until spirals fill it.
void Prepare(int size)
{
    MaxX = MaxY = size - 1;
    ExcitationTime = 3;
    RefractoryTime = 4;
    Threshold = 3.0;
    ActivatorDecay = 0.5;
    ParamsSet = true;
    if (size > 51) {
        const QSize box = Form1->PaintBox1->size();
        Form1->resize(Form1->width() + 3 * size - box.width(), Form1->height() + 3 * size - box.height());
        Form1->move(0, 0);  // all of it on the screen
    } else {
        Form1->resize(676, 427 + Form1->menuBar()->heightForWidth(676));
    }
    QApplication::processEvents();
    RedrawAll();
    FillWithSpirals(size);
    QApplication::processEvents();
}

void BM_DrawMedium(benchmark::State& state)
{
    const int size = int(state.range(0));
    Prepare(size);
    for (auto _ : state)
        DrawMedium(false);
    state.counters["cell_px"] = CellWidth;
}

// The same picture with one painter fill per cell, onto the same surface.
void BM_PainterFillPerCell(benchmark::State& state)
{
    const int size = int(state.range(0));
    Prepare(size);
    QImage& image = Form1->PaintBox1->Surface();
    const int cw = CellWidth;
    const int ch = CellHeight;
    for (auto _ : state) {
        QPainter painter(&image);
        for (int x = 0; x <= MaxX; ++x)
            for (int y = 0; y <= MaxY; ++y) {
                const QColor c = Pacemakers[x][y] ? QColor(clBlue)
                                 : Grid[x][y].Phase == 0 ? QColor(clLime)
                                 : Grid[x][y].Phase <= 3 ? QColor(clRed)
                                                         : QColor(clYellow);
                painter.fillRect(x * cw, y * ch, cw, ch, c);
            }
        painter.end();
        Form1->PaintBox1->ShowNow();  // shown at once, as the view does
    }
}

// Putting the surface on the screen alone: part of every drawing.
void BM_ShowSurface(benchmark::State& state)
{
    Prepare(int(state.range(0)));
    for (auto _ : state)
        Form1->PaintBox1->ShowNow();
}

// A new time in the status bar, and, with 1, on the screen with the grid:
// what a run's step adds to a bare draw.
void BM_ShowStatus(benchmark::State& state)
{
    Prepare(51);
    for (auto _ : state) {
        ++StepCount;
        ShowStatus();
        if (state.range(0))
            Form1->PaintBox1->repaint(0, 0, 1, 1);
    }
}
BENCHMARK(BM_ShowStatus)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_StepMedium(benchmark::State& state)
{
    Prepare(int(state.range(0)));
    for (auto _ : state)
        StepMedium();
}

// Gaps between two event pumps, as the pump itself reports them.
struct TPumpGaps {
    qint64 Longest = 0;
    qint64 Sum = 0;
    qint64 Count = 0;
    qint64 Last = -1;
    QElapsedTimer Clock;
} PumpGaps;

void MarkPump()
{
    TPumpGaps& g = PumpGaps;
    const qint64 now = g.Clock.nsecsElapsed();
    if (g.Last >= 0) {
        g.Longest = std::max(g.Longest, now - g.Last);
        g.Sum += now - g.Last;
        ++g.Count;
    }
    g.Last = now;
}

// Iterations of the run loop: event pump, step, draw, limit test.
void BM_RunIteration(benchmark::State& state)
{
    Prepare(int(state.range(0)));
    constexpr int Iterations = 100;
    PumpGaps = TPumpGaps{};
    PumpGaps.Clock.start();
    Application::PumpObserver = MarkPump;
    UnlimitedTime = false;
    for (auto _ : state) {
        ModelTime = StepCount + Iterations;
        PumpGaps.Last = -1;
        QElapsedTimer clock;
        clock.start();
        Form1->N16Click();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9 / Iterations);
    }
    Application::PumpObserver = nullptr;
    const TPumpGaps& g = PumpGaps;
    state.counters["longest_gap_ms"] = double(g.Longest) / 1e6;
    state.counters["mean_gap_ms"] = g.Count ? double(g.Sum) / double(g.Count) / 1e6 : 0.0;
    state.counters["iterations/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_StepMedium)->Arg(51)->Arg(501)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawMedium)->Arg(51)->Arg(501)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PainterFillPerCell)->Arg(501)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowSurface)->Arg(501)->Unit(benchmark::kMillisecond);
// Each benchmark iteration is a run of 100 steps and reports the time of one;
// a fixed count keeps the run short, as the time alone would ask for 100 times
// as many steps as it reports.
BENCHMARK(BM_RunIteration)->Arg(51)->Arg(501)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// The same three side by side, in turns, so that the machine's changing load
// falls on all of them alike: steps alone, draws alone, then a run of as many
// steps, whose iterations are timed between its pumps; the ratio of the
// medians, and the median over the runs of the longest gap between two pumps
// to their mean. Also draws that each show a new time in the status bar, as
// every step of a run must (a bare draw of the same medium leaves the bar's
// texts as they are), for the ratio to a step plus such a draw.
void BM_RunBesideBare(benchmark::State& state)
{
    const int size = int(state.range(0));
    Prepare(size);
    const int steps = size > 51 ? 20 : 100;
    std::vector<double> stepTimes, drawTimes, timedDrawTimes, runTimes, gapRatios;
    Application::PumpObserver = MarkPump;
    UnlimitedTime = false;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < steps; ++i)
            StepMedium();
        stepTimes.push_back(double(clock.nsecsElapsed()) / steps);
        clock.restart();
        for (int i = 0; i < steps; ++i)
            DrawMedium(false);
        drawTimes.push_back(double(clock.nsecsElapsed()) / steps);
        const int count = StepCount;
        clock.restart();
        for (int i = 0; i < steps; ++i) {
            ++StepCount;
            DrawMedium(false);
        }
        timedDrawTimes.push_back(double(clock.nsecsElapsed()) / steps);
        StepCount = count;
        PumpGaps = TPumpGaps{};
        PumpGaps.Clock.start();
        ModelTime = StepCount + steps;
        clock.restart();
        Form1->N16Click();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        // An iteration is the time from one pump to the next; the run's
        // closing redraw with the grid lines is none of them.
        if (PumpGaps.Count) {
            const double mean = double(PumpGaps.Sum) / double(PumpGaps.Count);
            runTimes.push_back(mean);
            gapRatios.push_back(double(PumpGaps.Longest) / mean);
        }
    }
    Application::PumpObserver = nullptr;
    auto median = [](std::vector<double> v) {
        if (v.empty())
            return 0.0;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const double bare = median(stepTimes) + median(drawTimes);
    state.counters["step_ms"] = median(stepTimes) / 1e6;
    state.counters["draw_ms"] = median(drawTimes) / 1e6;
    state.counters["run_ms"] = median(runTimes) / 1e6;
    state.counters["run/bare"] = bare > 0 ? median(runTimes) / bare : 0.0;
    state.counters["timed_draw_ms"] = median(timedDrawTimes) / 1e6;
    const double timed = median(stepTimes) + median(timedDrawTimes);
    state.counters["run/timed"] = timed > 0 ? median(runTimes) / timed : 0.0;
    state.counters["gap/mean"] = median(gapRatios);
}
BENCHMARK(BM_RunBesideBare)->Arg(51)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunBesideBare)->Arg(501)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

// The runs that the browser's benchmark makes in the page (bench/web_run.py),
// made here the same way, for the two to be set side by side: the medium of
// the defaults at size × size, its time the steps given, a half-wave at its
// preset place, then "start"; 51 × 51 in the main window at its designed
// size, 501 × 501 in the window filling the screen (maximized, as a screen
// without a window manager has it). Each repetition places the half-wave
// again and times one run; the page's benchmark does the same.
void BM_RunAsInThePage(benchmark::State& state)
{
    const int size = int(state.range(0));
    SetDefaultParameters();
    MaxX = MaxY = size - 1;
    ModelTime = int(state.range(1));
    UnlimitedTime = false;
    if (!ParamsSet) {
        ClearMedium();
        PacemakerPeriod = std::uint8_t(ExcitationTime + RefractoryTime);
    }
    ParamsSet = true;
    if (size > 51)
        Form1->setGeometry(Form1->screen()->availableGeometry());
    else
        Form1->setGeometry(QRect(QPoint(0, 0), QSize(676, 427 + Form1->menuBar()->heightForWidth(676))));
    QApplication::processEvents();
    RedrawAll();
    PlaceHalfWave(HalfToEven(MaxX), HalfToEven(MaxY));
    DrawMedium(true);
    QApplication::processEvents();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        Form1->N7Click();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["steps/s"] = benchmark::Counter(double(ModelTime) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["cell_px"] = CellWidth;
}
// Registered with --as-in-the-page only: the largest needs a screen of
// 1600 x 1760, which scripts/bench-web.sh gives it.
void RegisterRunsAsInThePage()
{
    benchmark::RegisterBenchmark("BM_RunAsInThePage", BM_RunAsInThePage)
        ->Args({51, 3000})->Args({501, 500})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const std::string asInThePage = "BM_RunAsInThePage/";
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" &&
                r.run_name.function_name + "/" == asInThePage) {
                // (the arguments: size/steps)
                const std::string& args = r.run_name.args;
                std::printf("desktop: run %s x %s, %s steps, %g-pixel cells: %.0f steps/s (median of %lld runs)\n",
                            args.substr(0, args.find('/')).c_str(), args.substr(0, args.find('/')).c_str(),
                            args.substr(args.find('/') + 1).c_str(), r.counters.at("cell_px").value,
                            r.counters.at("steps/s").value, static_cast<long long>(r.repetitions));
            }
            if (r.run_type != Run::RT_Iteration)
                continue;
            seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
            const auto gap = r.counters.find("longest_gap_ms");
            if (gap != r.counters.end())
                gapMs[r.benchmark_name()] = gap->second.value;
            for (const char* c : {"run/bare", "gap/mean", "step_ms", "draw_ms", "run_ms", "timed_draw_ms", "run/timed"}) {
                const auto found = r.counters.find(c);
                if (found != r.counters.end())
                    besideBare[r.benchmark_name()][c] = found->second.value;
            }
            const auto mean = r.counters.find("mean_gap_ms");
            if (mean != r.counters.end())
                meanGapMs[r.benchmark_name()] = mean->second.value;
        }
    }
    std::map<std::string, double> seconds;
    std::map<std::string, double> gapMs;
    std::map<std::string, double> meanGapMs;
    std::map<std::string, std::map<std::string, double>> besideBare;
};

}  // namespace

int main(int argc, char** argv)
{
    // --xcb: on the X server of DISPLAY, which needs a screen of at least
    // 1503 × 1600 pixels for the largest view.
    // --as-in-the-page: the runs that the page's benchmark makes too.
    bool asInThePage = false;
    for (int i = 1; i < argc;) {
        const std::string arg = argv[i];
        if (arg != "--xcb" && arg != "--as-in-the-page") {
            ++i;
            continue;
        }
        if (arg == "--xcb")
            qputenv("QT_QPA_PLATFORM", "xcb");
        else
            asInThePage = true;
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CreateApplicationWindows();
    Form1->show();
    QApplication::processEvents();

    if (asInThePage)
        RegisterRunsAsInThePage();
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& s = reporter.seconds;
    // Times are in the benchmarks' unit (milliseconds).
    if (s.count("BM_DrawMedium/501") && s.count("BM_PainterFillPerCell/501"))
        std::printf("draw 501 x 501 at 3 px: %.1fx faster than one painter fill per cell\n",
                    s["BM_PainterFillPerCell/501"] / s["BM_DrawMedium/501"]);
    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    if (s.count("BM_DrawMedium/501") && s.count("BM_ShowSurface/501"))
        std::printf("501 x 501 at 3 px: draw and show %.3f ms, of which showing alone %.3f ms\n",
                    s["BM_DrawMedium/501"], s["BM_ShowSurface/501"]);
    for (const int size : {51, 501}) {
        const std::string n = std::to_string(size);
        const std::string run = "BM_RunIteration/" + n + "/iterations:30/manual_time";
        const std::string step = "BM_StepMedium/" + n;
        const std::string draw = "BM_DrawMedium/" + n;
        if (s.count(run) && s.count(step) && s.count(draw)) {
            const double iteration = s[run];
            const double bare = s[step] + s[draw];
            std::printf("run iteration %d x %d: %.3f ms = %.2fx a bare step plus a bare draw (%.3f ms)\n", size,
                        size, iteration, iteration / bare, bare);
            const double mean = reporter.meanGapMs[run];
            std::printf("gaps between two event pumps at %d x %d: mean %.3f ms, longest %.3f ms (%.2fx the mean)\n",
                        size, size, mean, reporter.gapMs[run], mean > 0 ? reporter.gapMs[run] / mean : 0.0);
        }
        for (const auto& [name, c] : reporter.besideBare)
            if (name.rfind("BM_RunBesideBare/" + n + "/", 0) == 0)
                std::printf("side by side at %d x %d: run iteration %.3f ms = %.2fx a bare step (%.3f ms) plus a bare "
                            "draw (%.3f ms); longest gap between two pumps %.2fx their mean (medians)\n",
                            size, size, c.at("run_ms"), c.at("run/bare"), c.at("step_ms"), c.at("draw_ms"),
                            c.at("gap/mean"));
        for (const auto& [name, c] : reporter.besideBare)
            if (name.rfind("BM_RunBesideBare/" + n + "/", 0) == 0)
                std::printf("side by side at %d x %d: run iteration = %.2fx a bare step plus a draw that shows a new "
                            "time in the status bar (%.3f ms), as a run's step must (medians)\n",
                            size, size, c.at("run/timed"), c.at("timed_draw_ms"));
    }
    benchmark::Shutdown();
    return 0;
}
