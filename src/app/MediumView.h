// The view of the medium: the cells fitted to the main window's paint box
// and coloured by phase, with or without grid lines, and the status bar's
// report of the step count and the point under the pointer.
#pragma once

#include <cstdint>

class TPaintBox;
class TStatusBar;

// Where the view draws and reports; the main window hands them in when it
// creates them, and they go with it: until another main window attaches
// its own, the view draws and reports nothing. Attaching starts the view's
// state below as at start-up.
void AttachView(TPaintBox* paintBox, TStatusBar* statusBar);

// The main window's (it sets it once the medium dialog has first been
// closed); the view only reads it: until then there is nothing to fit.
extern bool ParamsSet;
// Set by the first fitting, for good.
extern bool ViewFitted;
// The cells' size in pixels, and the point the status bar reports.
extern std::uint8_t CellWidth;
extern std::uint8_t CellHeight;
extern std::int32_t CursorX;
extern std::int32_t CursorY;

void DrawMedium(bool gridLines);
void RedrawAll();
void ShowStatus();
