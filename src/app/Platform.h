// The small layer between the program and Qt: application title and help
// file, message boxes, the generic error report, the event pump, the help
// service, and the drawing surface and status bar widgets.
#pragma once

#include <QAccessible>
#include <QColor>
#include <QDialog>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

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

// The one font of every window, menu, dialog and message box: "MS Sans
// Serif" 11 pixels high (8 points at 96 pixels per inch), or the face that
// stands in for it, condensed where that face is wider than the one the
// layouts were drawn for.
QFont ProgramFont();

// Modal box with one text, an OK button and the application title as caption.
void ShowMessage(const QString& text);
// The generic error report: like ShowMessage, with an error icon.
void ShowErrorReport(const QString& text);

// Runs an event handler. An exception it throws ends the handler, is shown in
// the generic error report, and goes no further: nothing crosses Qt's event
// loop.
void Dispatch(const std::function<void()>& handler);

// A drawing surface the size of the widget, kept between paints: what is
// drawn outside a paint event stays. Besides plain drawing it holds a grid
// layer, one pixel per cell, which is scaled by whole pixels only when it is
// put on the screen, straight into the window's buffer; so a picture of many
// cells is neither expanded nor copied on the way.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);

    int Width() const { return size_.width(); }
    int Height() const { return size_.height(); }
    // The whole picture as one image the size of the box, to read or draw on.
    QImage& Surface();

    // Fills left..right-1 × top..bottom-1, cut to the surface.
    void FillRect(int left, int top, int right, int bottom, TColor colour);
    // Black one-pixel lines; the end point is not drawn.
    void VLine(int x, int top, int bottom);
    void HLine(int y, int left, int right);
    // Puts what has been drawn on the screen now.
    void ShowNow();

    // The grid layer: columns × rows cells of cellWidth × cellHeight pixels
    // from the top-left corner, over what was drawn before. Returns an image
    // of one pixel per cell for the caller to colour, holding the cells that
    // lie at least partly in the box.
    QImage& GridCells(int cellWidth, int cellHeight, int columns, int rows);
    // The cells are coloured: shows them now, with black lines on the first
    // pixel column and row of every cell and just past the last ones when
    // asked. Without lines the cells cover the earlier inner lines.
    void ShowGrid(bool lines);

    std::function<void(Qt::MouseButton button, int x, int y)> OnMouseDown;
    std::function<void(int x, int y)> OnMouseMove;
    std::function<void()> OnResize;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

private:
    // The grid and the box in device pixels at a device-pixel ratio.
    struct TDeviceGrid {
        qreal ratio = 1.0;
        int cellWidth = 1, cellHeight = 1;
        int line = 1;  // width of a grid line
        QSize box;
    };
    TDeviceGrid DeviceGrid(qreal ratio) const;
    // The device pixels a rectangle of the box covers.
    static QRect DeviceRect(const QRect& r, qreal ratio);
    // Writes the picture's pixels of r (device pixels of the box) into
    // target, whose pixel (offset) is the box's first; with base false the
    // grid layer only.
    void Compose(QImage& target, QPoint offset, QRect r, bool base, const TDeviceGrid& g);
    const QRgb* CellRow(int row, const TDeviceGrid& g);
    // The position a pointer event reports, as a point of the cell drawn
    // under the pointer.
    QPoint PointerPosition(const QPointF& position) const;
    // Draws the grid layer into surface_ and empties the layer.
    void Flatten();

    QSize size_;
    TColor background_;
    QImage surface_;  // null while the box is plain background_
    struct {
        QImage cells;  // one pixel per cell
        int cellWidth = 0, cellHeight = 0, columns = 0, rows = 0;
        bool drawn = false;
        bool lines = false;      // every grid line, over the cells
        bool edgeLines = false;  // the lines just past the last cells, which cells never cover
    } grid_;
    // Pixels of one row of cells, scaled, with the inner lines when drawn.
    std::vector<QRgb> cellRow_;
    int cellRowIndex_ = -1;
    int cellRowCellWidth_ = 0;
    int cellRowLine_ = 0;
    // Something besides the grid layer changed since the box was last shown.
    bool wholeBoxChanged_ = true;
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
