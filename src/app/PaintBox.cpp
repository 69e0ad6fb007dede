// The drawing surface: plain drawing, the grid layer, and putting both on
// the screen.
#include "PaintBox.h"

#include "Application.h"

#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent), background_(clBtnFace())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

QImage& TPaintBox::Surface()
{
    Flatten();
    if (surface_.isNull() || surface_.size() != size_) {
        surface_ = QImage(size_, QImage::Format_RGB32);
        surface_.fill(background_);
    }
    // The caller may draw on it.
    wholeBoxChanged_ = true;
    return surface_;
}

void TPaintBox::FillRect(int left, int top, int right, int bottom, TColor colour)
{
    if (left <= 0 && top <= 0 && right >= size_.width() && bottom >= size_.height()) {
        // The whole box in one colour: nothing drawn before shows any more.
        surface_ = QImage();
        grid_.drawn = grid_.lines = grid_.edgeLines = false;
        background_ = colour;
        wholeBoxChanged_ = true;
        return;
    }
    QImage& image = Surface();
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, image.width());
    bottom = std::min(bottom, image.height());
    for (int y = top; y < bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(line + left, line + std::max(left, right), colour);
    }
}

void TPaintBox::VLine(int x, int top, int bottom)
{
    QImage& image = Surface();
    if (x < 0 || x >= image.width())
        return;
    top = std::max(top, 0);
    bottom = std::min(bottom, image.height());
    for (int y = top; y < bottom; ++y)
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] = clBlack;
}

void TPaintBox::HLine(int y, int left, int right)
{
    QImage& image = Surface();
    if (y < 0 || y >= image.height())
        return;
    left = std::max(left, 0);
    right = std::min(right, image.width());
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    if (left < right)
        std::fill(line + left, line + right, clBlack);
}

void TPaintBox::ShowNow()
{
    wholeBoxChanged_ = false;
    repaint();
}

QImage& TPaintBox::GridCells(int cellWidth, int cellHeight, int columns, int rows)
{
    cellWidth = std::max(cellWidth, 1);
    cellHeight = std::max(cellHeight, 1);
    // A grid of another shape leaves what the last one drew under it.
    if (grid_.drawn && (cellWidth != grid_.cellWidth || cellHeight != grid_.cellHeight ||
                        columns != grid_.columns || rows != grid_.rows))
        Flatten();
    grid_.cellWidth = cellWidth;
    grid_.cellHeight = cellHeight;
    grid_.columns = columns;
    grid_.rows = rows;
    const auto inBox = [](int count, int cell, int extent) {
        return int(std::clamp<qint64>((qint64{extent} + cell - 1) / cell, 0, count));
    };
    const QSize cells(inBox(columns, cellWidth, size_.width()), inBox(rows, cellHeight, size_.height()));
    if (grid_.cells.size() != cells)
        grid_.cells = QImage(cells, QImage::Format_RGB32);
    return grid_.cells;
}

void TPaintBox::ShowGrid(bool lines)
{
    grid_.drawn = true;
    grid_.lines = lines;
    grid_.edgeLines = grid_.edgeLines || lines;
    cellRowIndex_ = -1;
    if (wholeBoxChanged_) {
        ShowNow();
        return;
    }
    // Only the grid and its closing lines change.
    repaint(QRect(0, 0, int(std::min<qint64>(qint64{grid_.columns} * grid_.cellWidth + 1, size_.width())),
                  int(std::min<qint64>(qint64{grid_.rows} * grid_.cellHeight + 1, size_.height()))));
}

namespace {
// Writes each of count colours cellWidth times; returns the end.
template <int cellWidth>
QRgb* Expand(const QRgb* cells, int count, QRgb* p)
{
    for (int x = 0; x < count; ++x, p += cellWidth)
        for (int k = 0; k < cellWidth; ++k)
            p[k] = cells[x];
    return p;
}
}  // namespace

const QRgb* TPaintBox::CellRow(int row)
{
    if (row == cellRowIndex_)
        return cellRow_.data();
    const int cw = grid_.cellWidth;
    const int width = int(std::min<qint64>(qint64{grid_.columns} * cw, size_.width()));
    cellRow_.resize(std::size_t(std::max(width, 0)));
    const QRgb* cells = reinterpret_cast<const QRgb*>(grid_.cells.constScanLine(row));
    const int whole = int(cellRow_.size()) / cw;  // cells shown in full
    QRgb* p = cellRow_.data();
    switch (cw) {
    case 3: p = Expand<3>(cells, whole, p); break;
    case 4: p = Expand<4>(cells, whole, p); break;
    case 5: p = Expand<5>(cells, whole, p); break;
    case 6: p = Expand<6>(cells, whole, p); break;
    case 7: p = Expand<7>(cells, whole, p); break;
    case 8: p = Expand<8>(cells, whole, p); break;
    default:
        for (int x = 0; x < whole; ++x, p += cw)
            std::fill(p, p + cw, cells[x]);
    }
    QRgb* const end = cellRow_.data() + cellRow_.size();
    if (p < end)
        std::fill(p, end, cells[whole]);  // a cell cut by the edge
    if (grid_.lines)
        for (std::size_t left = 0; left < cellRow_.size(); left += std::size_t(cw))
            cellRow_[left] = clBlack;
    cellRowIndex_ = row;
    return cellRow_.data();
}

void TPaintBox::Compose(QImage& target, QPoint offset, QRect r, bool base)
{
    r &= QRect(QPoint(0, 0), size_);
    r &= target.rect().translated(-offset);
    if (r.isEmpty())
        return;
    uchar* const bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    const int x0 = r.left();
    const int x1 = r.right() + 1;
    const qint64 gridWidth = qint64{grid_.columns} * grid_.cellWidth;
    const qint64 gridHeight = qint64{grid_.rows} * grid_.cellHeight;
    const int shownWidth = int(std::min<qint64>(gridWidth, size_.width()));
    const int shownHeight = int(std::min<qint64>(gridHeight, size_.height()));
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb* d = reinterpret_cast<QRgb*>(bits + (y + offset.y()) * stride) + offset.x();
        // Pixels x0..gridRight-1 of the row come from the grid, the rest from below it.
        const bool inGrid = grid_.drawn && y < shownHeight;
        const int gridRight = inGrid ? std::max(x0, std::min(x1, shownWidth)) : x0;
        if (base && gridRight < x1) {
            if (surface_.isNull())
                std::fill(d + gridRight, d + x1, background_);
            else
                std::memcpy(d + gridRight, reinterpret_cast<const QRgb*>(surface_.constScanLine(y)) + gridRight,
                            sizeof(QRgb) * std::size_t(x1 - gridRight));
        }
        if (!grid_.drawn)
            continue;
        if (inGrid) {
            if (x0 < gridRight) {
                if (grid_.lines && y % grid_.cellHeight == 0)
                    std::fill(d + x0, d + gridRight, clBlack);
                else
                    std::memcpy(d + x0, CellRow(y / grid_.cellHeight) + x0,
                                sizeof(QRgb) * std::size_t(gridRight - x0));
            }
            if (grid_.edgeLines && gridWidth >= x0 && gridWidth < x1)
                d[gridWidth] = clBlack;
        } else if (y == gridHeight && grid_.edgeLines) {
            const int right = std::min(x1, shownWidth);
            if (x0 < right)
                std::fill(d + x0, d + right, clBlack);
        }
    }
}

void TPaintBox::Flatten()
{
    if (!grid_.drawn)
        return;
    if (surface_.isNull() || surface_.size() != size_) {
        surface_ = QImage(size_, QImage::Format_RGB32);
        surface_.fill(background_);
    }
    Compose(surface_, QPoint(0, 0), QRect(QPoint(0, 0), size_), false);
    grid_.drawn = false;
    grid_.lines = false;
    grid_.edgeLines = false;
}

void TPaintBox::paintEvent(QPaintEvent* e)
{
    QPainter painter(this);
    // Usually the painter works on the window's own image, one pixel per
    // pixel of the box, and the picture is written there directly.
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine && engine->type() == QPaintEngine::Raster ? engine->paintDevice() : nullptr;
    const QTransform t = painter.deviceTransform();
    if (device && device->devType() == QInternal::Image) {
        auto* image = static_cast<QImage*>(device);
        const QImage::Format f = image->format();
        const bool opaque32 = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
                              f == QImage::Format_ARGB32_Premultiplied;
        if (opaque32 && image->isDetached() && image->devicePixelRatio() == 1.0 &&
            t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy())) {
            painter.end();
            const QPoint offset(int(t.dx()), int(t.dy()));
            for (const QRect& r : e->region())
                Compose(*image, offset, r, true);
            return;
        }
    }
    // Elsewhere, as on a high-density screen, through an image of the exposed
    // part, scaled without smoothing so cells and lines stay sharp.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const QRect& r : e->region()) {
        QImage part(r.size(), QImage::Format_RGB32);
        Compose(part, -r.topLeft(), r, true);
        painter.drawImage(r.topLeft(), part);
    }
}

void TPaintBox::resizeEvent(QResizeEvent*)
{
    if (size_ != size()) {
        const bool plain = surface_.isNull() && !grid_.drawn && background_ == clBtnFace();
        if (plain) {
            size_ = size();
        } else {
            // What fits stays where it was; the rest is background.
            const QImage old = Surface();
            size_ = size();
            surface_ = QImage(size_, QImage::Format_RGB32);
            surface_.fill(clBtnFace());
            QPainter(&surface_).drawImage(0, 0, old);
        }
        wholeBoxChanged_ = true;
    }
    if (OnResize)
        OnResize();
}

void TPaintBox::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (OnMouseDown)
        OnMouseDown(e->button(), p.x(), p.y());
}

void TPaintBox::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (OnMouseMove)
        OnMouseMove(p.x(), p.y());
}
