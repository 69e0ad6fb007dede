// The start-up sequence, shared by the program and its GUI tests.
#pragma once

#include <QFont>

// Sets the application title and help file and creates the four windows
// (Form1 first, so it becomes the main window). Call after QApplication exists.
void CreateApplicationWindows();

// The one font of every window, menu and dialog: "MS Sans Serif" 11 pixels
// high (8 points at 96 pixels per inch), or the face that stands in for it,
// condensed where that face is wider than the one the layouts were drawn for.
QFont ProgramFont();
