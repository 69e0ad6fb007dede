// Keeps top-level windows on the screen. A window opens at its designed
// place when that fits the available area of the screen it opens on;
// otherwise it is moved the least distance that brings it inside, and shrunk
// only where it is larger than the area.
#pragma once

#include <QRect>

class QWidget;

// The frame rectangle moved (and, where larger than the area, shrunk) the
// least so that it lies within area.
QRect FitIntoArea(const QRect& frame, const QRect& area);

// Brings a top-level window inside its screen's available area now, as far
// as its frame is known, and once more when it is first exposed, when a
// window manager has put its frame around it. Call from the window's
// showEvent.
void KeepOnScreen(QWidget* window);
