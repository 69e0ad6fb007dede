// The widget style under the desktop's colour scheme.
#pragma once

// From now on, keeps the application's style one that paints with the
// scheme's colours. On Windows, whose own style paints menu bars and button
// faces from the system's theme, light whatever the palette, a dark palette
// brings Qt's Fusion style in and a light one the native style back. Else
// nothing: the desktop's own theme chooses a style for its schemes. Safe to
// call more than once.
void FollowSchemeWithStyle();
