// The start-up sequence, shared by the program, its GUI tests and the
// benchmarks; nothing else includes it.
#pragma once

// Installs Qt's Russian texts, sets the application title and help file and
// creates the four windows (Form1 first, so it becomes the main window). Call
// after QApplication exists.
void CreateApplicationWindows();
