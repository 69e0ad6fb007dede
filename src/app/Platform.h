// The small layer between the program and Qt: application title and help
// file, message boxes, the generic error report, the event pump, the help
// service, and the drawing surface and status bar widgets.
#pragma once

#include <QAccessible>
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>

// Colours by their usual names, as 0xAARRGGBB.
using TColor = QRgb;
constexpr TColor clRed = 0xFFFF0000;
constexpr TColor clYellow = 0xFFFFFF00;
constexpr TColor clLime = 0xFF00FF00;
constexpr TColor clBlue = 0xFF0000FF;
constexpr TColor clBlack = 0xFF000000;
constexpr TColor clWhite = 0xFFFFFFFF;
// Colour of an ordinary point whose phase lies beyond its cycle (no phase class).
constexpr TColor clOutOfCycle = 0xFF808080;
// The system's button-face colour.
TColor clBtnFace();

namespace Application {
void SetTitle(const QString& title);
QString Title();
void SetHelpFile(const QString& path);
QString HelpFile();
// Opens the help file at a topic in the help viewer; false when the file or
// the topic cannot be found.
bool HelpCommand(const QString& topic);
// Handles every pending event and returns without waiting for more.
void ProcessMessages();
// Called at the start of every ProcessMessages when set; for measuring how
// often the event pump runs.
extern void (*PumpObserver)();
}  // namespace Application

// Modal box with one text, an OK button and the application title as caption.
void ShowMessage(const QString& text);
// The generic error report: like ShowMessage, with an error icon.
void ShowErrorReport(const QString& text);

// Runs an event handler. An exception it throws ends the handler, is shown in
// the generic error report, and goes no further: nothing crosses Qt's event
// loop.
void Dispatch(const std::function<void()>& handler);

// A drawing surface the size of the widget. Drawing writes into an image; the
// widget only shows that image, so what is drawn outside a paint event is kept.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);

    int Width() const { return surface_.width(); }
    int Height() const { return surface_.height(); }
    QImage& Surface() { return surface_; }
    const QImage& Surface() const { return surface_; }

    // Fills left..right-1 × top..bottom-1, cut to the surface.
    void FillRect(int left, int top, int right, int bottom, TColor colour);
    // Black one-pixel lines; the end point is not drawn.
    void VLine(int x, int top, int bottom);
    void HLine(int y, int left, int right);
    // Puts what has been drawn on the screen now.
    void ShowNow();

    std::function<void(Qt::MouseButton button, int x, int y)> OnMouseDown;
    std::function<void(int x, int y)> OnMouseMove;
    std::function<void()> OnResize;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

private:
    QImage surface_;
};

// Gives a plain container widget the accessible role of what it stands for
// (tool bar, status bar), so assistive tools announce it as such.
void SetAccessibleRole(QWidget* widget, QAccessible::Role role);

// Status bar of panels laid left to right; the last one takes the rest. A
// panel keeps its given width while its text fits and grows to show a longer
// text whole. Assistive tools read each panel's text as its name, kept
// current as it changes.
class TStatusBar : public QWidget {
    Q_OBJECT
public:
    TStatusBar(const QList<int>& widths, QWidget* parent = nullptr);
    void SetPanelText(int index, const QString& text);  // 0-based
    QString PanelText(int index) const;

private:
    QList<int> widths_;
    QList<QLabel*> panels_;
};
