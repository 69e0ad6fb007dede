// In the browser. The page draws, and hands the program its events, only
// while the program has given control back; Qt's event pump by itself never
// does. So the pump gives it back once per browser frame: when the next
// frame is about due, it waits for the browser's next
// animation frame in a nested event loop. That loop suspends the program as a
// dialog's does (asyncify allows one suspension at a time): an event that
// comes meanwhile wakes it and is handled inside it, so a dialog opened from
// there suspends in turn, never while another suspension is pending.
//
// For that, the browser's input must reach the program through the event
// loop. Qt's wasm platform hands it over at once, inside the browser's own
// callback, even while an event loop is suspended: a click that opens a
// modal window there (a dialog during a run, a message box from a dialog's
// button) would suspend a second time, and that window would never answer.
// Queued instead, each event is handled in the loop it wakes (and never in
// a call from the browser beside a suspended loop: deferred-calls.js).
//
// Qt's timers are run by the loop that a timeout wakes too, not beside it
// (deferred-calls.js again): a timer that opens a modal window, such as a
// redraw that finds the grid too large for a window made smaller during a
// run, would otherwise do so on that second stack.
//
// Queued, though, the browser's expose events would never end: Qt's wasm
// platform answers each new picture with one, once it is shown, and a
// window answers an expose with a new picture of the whole window (its
// platform leaves that out only for an expose handled while the picture is
// being put on the page, which a queued one never is). A browser keeps every
// window's picture, so a window's first expose after it is shown is all it
// needs; the others are dropped.
//
// A page shows a window's picture only once a browser frame, and only the
// newest: painting more often than that is work never seen. So the widgets'
// paints (each a request to bring a window's picture up to date, which a
// run makes at every step, for the grid and the status bar) are held, and
// done once a frame: just before a run gives the browser control, or, when
// nothing runs, in the browser's next animation frame. Everything else of a
// step (the medium, its picture's cells, the status bar's texts) is done at
// every step, as on the desktop.
//
// The faces: the build puts a free face with Cyrillic letters into the
// page's file system (/fonts), for the program's font to be fitted from.
//
// A page cannot close its tab: when the program's last window closes, the
// page is told, and says that the program has ended.
//
// Screen readers: Qt's platform mirrors the widgets as the page's elements
// once accessibility is on, which it is from the start here (asked for
// before the application object is made), with no button to find first.
// Its title bars' pictures are marked as decoration.
#include "Platform.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <utility>

namespace {
// Read by Qt's wasm platform as the application object makes it, before main
// has run anything else of the program.
[[maybe_unused]] const bool accessibilityAsked = qputenv("QT_WASM_ENABLE_ACCESSIBILITY", "1");

// Set when a timeout has come while a loop was suspended; until then a pass
// of the event pump need not ask the browser's side for any.
bool timeoutsDeferred = false;
// Set when a frame has come for the held paints while a loop was suspended:
// that loop does them as it wakes, on its own stack.
bool paintsDue = false;
}  // namespace

// The browser's side (deferred-calls.js): the timeouts that came while a
// loop was suspended, and the call that wakes it to take them.
extern "C" {
int wr_take_deferred_timeout(void (**callback)(void*), void** userData);
int wr_stack_kept();
EMSCRIPTEN_KEEPALIVE void wr_wake_event_loop()
{
    timeoutsDeferred = true;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}
}

namespace {

// The top-level widgets whose paints are held, and whether they are being
// done now (then they pass).
QList<QPointer<QWidget>> heldPaints;
bool painting = false;
bool paintFrameRequested = false;

void PaintHeld()
{
    if (heldPaints.isEmpty())
        return;
    const QList<QPointer<QWidget>> widgets = std::exchange(heldPaints, {});
    painting = true;
    for (const QPointer<QWidget>& widget : widgets) {
        if (!widget)
            continue;
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(widget, &request);
    }
    painting = false;
}

EM_BOOL OnPaintFrame(double, void*)
{
    paintFrameRequested = false;
    if (heldPaints.isEmpty())
        return EM_FALSE;
    if (wr_stack_kept()) {
        paintsDue = true;
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
    } else {
        PaintHeld();
    }
    return EM_FALSE;
}

// Holds a widget's request to paint what has changed in its window (the
// request a repaint sends at once, an update posts), unless held paints are
// being done.
class PaintsOncePerFrame : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest || painting || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!heldPaints.contains(widget))
            heldPaints.append(widget);
        if (!paintFrameRequested) {
            paintFrameRequested = true;
            emscripten_request_animation_frame(OnPaintFrame, nullptr);
        }
        return true;
    }
};

// Each pass of an event loop, as it wakes, first runs the timeouts that came
// while it was suspended, and the paints whose frame came meanwhile, on its
// own stack.
void RunDeferredTimeouts()
{
    if (paintsDue) {
        paintsDue = false;
        PaintHeld();
    }
    if (!timeoutsDeferred)
        return;
    timeoutsDeferred = false;
    void (*callback)(void*) = nullptr;
    void* userData = nullptr;
    while (wr_take_deferred_timeout(&callback, &userData))
        callback(userData);
}

// When a run gives the browser control: in time for the frame after the one
// that last resumed it, 16.7 ms later at 60 Hz (a faster screen shows every
// other frame), less what comes before that frame is due: the next step and
// the paint, each taken as long as it last took, and a margin. Times are the
// browser's (performance.now(), as its frames are timed).
constexpr double FramePeriodMs = 1000.0 / 60.0;
constexpr double MarginMs = 1.0;
double frameAt = -1e9;  // the frame that last resumed a run
double lastPumpAt = 0;
double stepMs = 0;
double paintMs = 0;
// The waits under way: a run started from an event handled in a wait runs,
// and waits, inside it. A frame ends them all; the outer ones return as soon
// as control comes back to them.
QList<QEventLoop*> waitingForFrame;

EM_BOOL OnFrame(double time, void*)
{
    frameAt = time;
    for (QEventLoop* loop : std::as_const(waitingForFrame))
        loop->quit();
    return EM_FALSE;
}

// The pictures of Qt's title bars (the window's icon, the glyphs of its
// buttons) have no text: a screen reader would read each as an unnamed
// image. They are decoration, and said so.
void MarkTitleBarPicturesDecorative()
{
    EM_ASM({
        const root = document.getElementById('qt-shadow-container')?.shadowRoot;
        if (root)
            for (const img of root.querySelectorAll('.title-bar img:not([alt])'))
                img.alt = "";
    });
}

// Passes a window's first expose event after it is shown, drops the rest
// until it is hidden.
class FirstExposeOnly : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Expose && event->type() != QEvent::Hide)
            return false;
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window)
            return false;
        shown.removeAll(nullptr);
        if (event->type() == QEvent::Hide || !window->isExposed()) {
            shown.removeAll(window);
            return false;
        }
        if (shown.contains(window))
            return true;
        shown.append(window);
        MarkTitleBarPicturesDecorative();
        return false;
    }

private:
    QList<QPointer<QWindow>> shown;
};

}  // namespace

namespace Platform {

void Start()
{
    // Once a process: the tests make the windows afresh many times.
    static bool started = false;
    if (started)
        return;
    started = true;
    QWindowSystemInterface::setSynchronousWindowSystemEvents(false);
    qGuiApp->installEventFilter(new FirstExposeOnly(qGuiApp));
    qGuiApp->installEventFilter(new PaintsOncePerFrame(qGuiApp));
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, RunDeferredTimeouts);
    QObject::connect(qGuiApp, &QGuiApplication::lastWindowClosed, [] {
        EM_ASM({
            if (typeof globalThis.wrProgramEnded === 'function')
                globalThis.wrProgramEnded();
        });
    });
    const QDir fonts(QStringLiteral("/fonts"));
    for (const QString& name : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(name));
}

void AfterEvents()
{
    const double now = emscripten_get_now();
    stepMs = now - lastPumpAt;
    lastPumpAt = now;
    if (now + stepMs + paintMs + MarginMs < frameAt + FramePeriodMs)
        return;
    // What the frame is to show: the newest picture.
    PaintHeld();
    paintMs = emscripten_get_now() - now;
    QEventLoop loop;
    waitingForFrame.append(&loop);
    emscripten_request_animation_frame(OnFrame, nullptr);
    loop.exec();
    waitingForFrame.removeOne(&loop);
    lastPumpAt = emscripten_get_now();
}

}  // namespace Platform
