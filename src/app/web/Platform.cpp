// In the browser. The page draws, and hands the program its events, only
// while the program has given control back; Qt's event pump by itself never
// does. So the pump gives it back once per browser frame: when a frame's
// share of time has gone since it last did, it waits for the browser's next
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
// The faces: the build puts a free face with Cyrillic letters into the
// page's file system (/fonts), for the program's font to be fitted from.
//
// A page cannot close its tab: when the program's last window closes, the
// page is told, and says that the program has ended.
#include "Platform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QList>
#include <qpa/qwindowsysteminterface.h>

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

namespace {

// Of a 60 Hz frame's 16.7 ms, the rest is left to the browser.
constexpr qint64 FrameShareNs = 12'000'000;

QElapsedTimer sinceLastFrame;
// The waits under way: a run started from an event handled in a wait runs,
// and waits, inside it. A frame ends them all; the outer ones return as soon
// as control comes back to them.
QList<QEventLoop*> waitingForFrame;

EM_BOOL OnFrame(double, void*)
{
    for (QEventLoop* loop : std::as_const(waitingForFrame))
        loop->quit();
    return EM_FALSE;
}

}  // namespace

namespace Platform {

void Start()
{
    QWindowSystemInterface::setSynchronousWindowSystemEvents(false);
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
    if (sinceLastFrame.isValid() && sinceLastFrame.nsecsElapsed() < FrameShareNs)
        return;
    QEventLoop loop;
    waitingForFrame.append(&loop);
    emscripten_request_animation_frame(OnFrame, nullptr);
    loop.exec();
    waitingForFrame.removeOne(&loop);
    sinceLastFrame.start();
}

bool ExposeAsksForPicture() { return false; }

}  // namespace Platform
