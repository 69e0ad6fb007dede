// The drawing surface of the view and of the point dialog's phase sample.
#pragma once

#include "Colors.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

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

    // Fills left..right-1 × top..bottom-1, cut to the surface; clBtnFace
    // leaves the box the colour of the window around it, whatever the scheme.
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
    bool event(QEvent*) override;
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
        // The target keeps a pixel's bytes as red, green, blue, alpha (a
        // browser's window image), not as the colours' own blue, green, red,
        // alpha: every colour goes there with red and blue swapped.
        bool rgba = false;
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
    // Null while the box is plain background_. Its pixels of clBtnFace (and
    // background_ when that is clBtnFace) are shown in the scheme's surface
    // colour of the moment, in the colour group the box is in.
    QImage surface_;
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
    bool cellRowRgba_ = false;
    // Something besides the grid layer changed since the box was last shown.
    bool wholeBoxChanged_ = true;
};
