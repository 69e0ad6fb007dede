// What differs between the platforms the program runs on, each in a room of
// its own: desktop/ (Linux, Windows) and web/ (the browser).
#pragma once

namespace Platform {
// At start-up, before any window or font is asked for.
void Start();
// At the end of each pass of the event pump, after the pending events.
void AfterEvents();
}  // namespace Platform
