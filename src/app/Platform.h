// What differs between the platforms the program runs on, each in a room of
// its own: desktop/ (Linux, Windows) and web/ (the browser).
#pragma once

namespace Platform {
// At start-up, before any window or font is asked for.
void Start();
// At the end of each pass of the event pump, after the pending events.
void AfterEvents();
// Whether an expose event means that the window system has lost what a
// window showed and asks for its picture again, as a desktop's does when
// it uncovers a window. A browser keeps every window's picture, and sends
// its windows expose events whenever it puts a new picture on the page.
bool ExposeAsksForPicture();
}  // namespace Platform
