// The application as a whole: its title, the one font and button-face colour
// of its windows, message boxes and the generic error report, the way every
// event handler is run and connected, the event pump, and the first focus of
// a window that opens.
#pragma once

#include "Colors.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace Application {
void SetTitle(const QString& title);
QString Title();
// Handles every pending event and returns without waiting for more.
void ProcessMessages();
// Called at the start of every ProcessMessages when set; for measuring how
// often the event pump runs.
extern void (*PumpObserver)();
}  // namespace Application

// A caption and the width it takes in the face the layouts were drawn for.
struct TDesignedCaption {
    QString Text;
    int Width;
};
// Fits the program's font once, at start-up before any window is made, to
// the captions that tell how wide the layouts' face sets a text, handed
// down by the window that lays them out.
void FitProgramFont(const QList<TDesignedCaption>& captions);
// The one font of every window, menu, dialog and message box: "MS Sans
// Serif" 11 pixels high (8 points at 96 pixels per inch), or the face that
// stands in for it, condensed where that face sets the designed captions
// wider than their widths. Asked for before it is fitted, the program ends:
// a window would silently get an unfitted font.
QFont ProgramFont();
// A colour as painted on a widget now: clBtnFace is the window colour of
// the widget's palette, in the colour group of the widget's state (active,
// inactive, disabled), as Qt paints the window around it; any other colour
// is itself.
TColor ShownColor(TColor colour, const QWidget* on);

// Modal box with one text, an OK button and the application title as caption.
void ShowMessage(const QString& text);
// The generic error report: like ShowMessage, with an error icon.
void ShowErrorReport(const QString& text);

// Runs an event handler. An exception it throws ends the handler, is shown in
// the generic error report, and goes no further: nothing crosses Qt's event
// loop.
void Dispatch(const std::function<void()>& handler);

// A handler of receiver as a callable that runs it through Dispatch, passing
// on the event's arguments.
template <class Receiver, class... Args>
auto Handler(Receiver* receiver, void (Receiver::*handler)(Args...))
{
    return [receiver, handler](Args... args) { Dispatch([&] { (receiver->*handler)(args...); }); };
}

// Connects a signal of sender to a handler of receiver, run through Dispatch.
// The connection ends with either object.
template <class Sender, class Signal, class Receiver, class... Args>
QMetaObject::Connection ConnectHandler(Sender* sender, Signal signal, Receiver* receiver,
                                       void (Receiver::*handler)(Args...))
{
    return QObject::connect(sender, signal, receiver, Handler(receiver, handler));
}

// Gives the focus to the first control of a window's tab order that is
// enabled and shown and takes the focus by Tab, as a window that opens does.
void FocusFirstControl(const QList<QWidget*>& tabOrder);
