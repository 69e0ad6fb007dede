// Accessible roles for plain container widgets, so assistive tools announce
// a tool bar or a status bar built from a QWidget as such.
#pragma once

#include <QAccessible>

class QWidget;

// Gives a plain container widget the accessible role of what it stands for
// (tool bar, status bar).
void SetAccessibleRole(QWidget* widget, QAccessible::Role role);
