// The drawing surface: plain drawing, the grid layer, and putting both on
// the screen.
#include "PaintBox.h"

#include "Application.h"

#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QSysInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent), background_(clBtnFace)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

QImage& TPaintBox::Surface()
{
    Flatten();
    if (surface_.isNull() || surface_.size() != size_) {
        surface_ = QImage(size_, QImage::Format_ARGB32);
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
// 0xAARRGGBB read as bytes is B, G, R, A on a little-endian machine; the
// same value with red and blue swapped is R, G, B, A.
constexpr QRgb RedAndBlueSwapped(QRgb c) { return (c & 0xff00ff00u) | ((c >> 16) & 0xffu) | ((c & 0xffu) << 16); }
// (So the grid lines are the same in either order.)
static_assert(RedAndBlueSwapped(clBlack) == clBlack);

// Writes each of count colours cellWidth times, red and blue swapped when
// asked; returns the end.
template <int cellWidth, bool swap>
QRgb* Expand(const QRgb* cells, int count, QRgb* p)
{
    for (int x = 0; x < count; ++x, p += cellWidth) {
        const QRgb c = swap ? RedAndBlueSwapped(cells[x]) : cells[x];
        for (int k = 0; k < cellWidth; ++k)
            p[k] = c;
    }
    return p;
}

template <bool swap>
QRgb* ExpandRow(const QRgb* cells, int count, int cellWidth, QRgb* p)
{
    switch (cellWidth) {
    case 3: return Expand<3, swap>(cells, count, p);
    case 4: return Expand<4, swap>(cells, count, p);
    case 5: return Expand<5, swap>(cells, count, p);
    case 6: return Expand<6, swap>(cells, count, p);
    case 7: return Expand<7, swap>(cells, count, p);
    case 8: return Expand<8, swap>(cells, count, p);
    default:
        for (int x = 0; x < count; ++x, p += cellWidth)
            std::fill(p, p + cellWidth, swap ? RedAndBlueSwapped(cells[x]) : cells[x]);
        return p;
    }
}
}  // namespace

TPaintBox::TDeviceGrid TPaintBox::DeviceGrid(qreal ratio) const
{
    TDeviceGrid g;
    g.ratio = ratio;
    if (ratio == 1.0) {
        g.cellWidth = grid_.cellWidth;
        g.cellHeight = grid_.cellHeight;
        g.box = size_;
        return g;
    }
    // Whole device pixels for every cell and line, so that all cells come
    // out the same size and all lines the same width at any ratio.
    const auto whole = [ratio](int logical) { return std::max(1, int(std::floor(logical * ratio + 1e-9))); };
    g.cellWidth = whole(grid_.cellWidth);
    g.cellHeight = whole(grid_.cellHeight);
    g.line = whole(1);
    g.box = QSize(whole(size_.width()), whole(size_.height()));
    return g;
}

const QRgb* TPaintBox::CellRow(int row, const TDeviceGrid& g)
{
    if (row == cellRowIndex_ && g.cellWidth == cellRowCellWidth_ && g.line == cellRowLine_ && g.rgba == cellRowRgba_)
        return cellRow_.data();
    const int cw = g.cellWidth;
    const int width = int(std::min<qint64>(qint64{grid_.columns} * cw, g.box.width()));
    cellRow_.resize(std::size_t(std::max(width, 0)));
    const QRgb* cells = reinterpret_cast<const QRgb*>(grid_.cells.constScanLine(row));
    const int whole = int(cellRow_.size()) / cw;  // cells shown in full
    QRgb* p = g.rgba ? ExpandRow<true>(cells, whole, cw, cellRow_.data()) : ExpandRow<false>(cells, whole, cw, cellRow_.data());
    QRgb* const end = cellRow_.data() + cellRow_.size();
    if (p < end)  // a cell cut by the edge
        std::fill(p, end, g.rgba ? RedAndBlueSwapped(cells[whole]) : cells[whole]);
    if (grid_.lines) {
        const std::size_t n = cellRow_.size();
        if (g.line == 1) {
            for (std::size_t left = 0; left < n; left += std::size_t(cw))
                cellRow_[left] = clBlack;
        } else {
            for (std::size_t left = 0; left < n; left += std::size_t(cw))
                std::fill_n(cellRow_.data() + left, std::min<std::size_t>(std::size_t(g.line), n - left), clBlack);
        }
    }
    cellRowIndex_ = row;
    cellRowCellWidth_ = cw;
    cellRowLine_ = g.line;
    cellRowRgba_ = g.rgba;
    return cellRow_.data();
}

void TPaintBox::Compose(QImage& target, QPoint offset, QRect r, bool base, const TDeviceGrid& g)
{
    r &= QRect(QPoint(0, 0), g.box);
    r &= target.rect().translated(-offset);
    if (r.isEmpty())
        return;
    uchar* const bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    const int x0 = r.left();
    const int x1 = r.right() + 1;
    const qint64 gridWidth = qint64{grid_.columns} * g.cellWidth;
    const qint64 gridHeight = qint64{grid_.rows} * g.cellHeight;
    const int shownWidth = int(std::min<qint64>(gridWidth, g.box.width()));
    const int shownHeight = int(std::min<qint64>(gridHeight, g.box.height()));
    // Read once: the rows below are written through plain pixel pointers.
    const int cellHeight = g.cellHeight;
    const int line = g.line;
    const bool drawn = grid_.drawn;
    const bool lines = grid_.lines;
    const bool edgeLines = grid_.edgeLines;
    // The scheme's surface as it is now, where the picture has clBtnFace.
    const bool rgba = g.rgba;
    const auto inOrder = [rgba](QRgb c) { return rgba ? RedAndBlueSwapped(c) : c; };
    const QRgb face = ShownColor(clBtnFace, this);
    const QRgb background = inOrder(ShownColor(background_, this));
    const auto shown = [face, inOrder](QRgb pixel) { return inOrder(IsSchemeColor(pixel) ? face : pixel); };
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb* d = reinterpret_cast<QRgb*>(bits + (y + offset.y()) * stride) + offset.x();
        // Pixels x0..gridRight-1 of the row come from the grid, the rest from below it.
        const bool inGrid = drawn && y < shownHeight;
        const int gridRight = inGrid ? std::max(x0, std::min(x1, shownWidth)) : x0;
        if (base && gridRight < x1) {
            if (surface_.isNull()) {
                std::fill(d + gridRight, d + x1, background);
            } else if (g.ratio == 1.0) {
                const QRgb* source = reinterpret_cast<const QRgb*>(surface_.constScanLine(y));
                std::transform(source + gridRight, source + x1, d + gridRight, shown);
            } else {
                // What was drawn besides the grid, at the nearest pixel.
                const auto from = [&](int device, int extent) {
                    return std::min(int(device / g.ratio), extent - 1);
                };
                const QRgb* source = reinterpret_cast<const QRgb*>(surface_.constScanLine(from(y, size_.height())));
                for (int x = gridRight; x < x1; ++x)
                    d[x] = shown(source[from(x, size_.width())]);
            }
        }
        if (!drawn)
            continue;
        if (inGrid) {
            if (x0 < gridRight) {
                if (lines && y % cellHeight < line)
                    std::fill(d + x0, d + gridRight, clBlack);
                else
                    std::memcpy(d + x0, CellRow(y / cellHeight, g) + x0,
                                sizeof(QRgb) * std::size_t(gridRight - x0));
            }
            if (edgeLines)
                for (qint64 x = std::max<qint64>(gridWidth, x0); x < std::min<qint64>(gridWidth + line, x1); ++x)
                    d[x] = clBlack;
        } else if (edgeLines && y >= gridHeight && y < gridHeight + line) {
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
        surface_ = QImage(size_, QImage::Format_ARGB32);
        surface_.fill(background_);
    }
    Compose(surface_, QPoint(0, 0), QRect(QPoint(0, 0), size_), false, DeviceGrid(1.0));
    grid_.drawn = false;
    grid_.lines = false;
    grid_.edgeLines = false;
}

QRect TPaintBox::DeviceRect(const QRect& r, qreal ratio)
{
    if (ratio == 1.0)
        return r;
    const auto from = [ratio](int v) { return int(std::floor(v * ratio)); };
    const auto to = [ratio](int v) { return int(std::ceil(v * ratio)); };
    return QRect(QPoint(from(r.left()), from(r.top())), QPoint(to(r.right() + 1) - 1, to(r.bottom() + 1) - 1));
}

void TPaintBox::paintEvent(QPaintEvent* e)
{
    QPainter painter(this);
    const QTransform t = painter.deviceTransform();
    // The picture is composed in device pixels, so cells and lines are whole
    // pixels of the screen at any device-pixel ratio. The box's first device
    // pixel is the one its corner falls on.
    const bool scaleOnly = t.type() <= QTransform::TxScale && t.m11() == t.m22() && t.m11() > 0;
    if (!scaleOnly) {
        // Anything else (never seen in practice): one pixel per logical pixel, scaled.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        for (const QRect& r : e->region()) {
            QImage part(r.size(), QImage::Format_RGB32);
            Compose(part, -r.topLeft(), r, true, DeviceGrid(1.0));
            painter.drawImage(r.topLeft(), part);
        }
        return;
    }
    const qreal ratio = t.m11();
    TDeviceGrid g = DeviceGrid(ratio);
    const QPoint origin(qRound(t.dx()), qRound(t.dy()));
    if (ratio != 1.0)  // up to the device pixel the far edges fall on
        g.box = QSize(qRound(t.dx() + size_.width() * ratio) - origin.x(),
                      qRound(t.dy() + size_.height() * ratio) - origin.y());
    // Usually the painter works on the window's own image, and the picture
    // is written there directly.
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine && engine->type() == QPaintEngine::Raster ? engine->paintDevice() : nullptr;
    if (device && device->devType() == QInternal::Image) {
        auto* image = static_cast<QImage*>(device);
        const QImage::Format f = image->format();
        const bool opaque32 = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
                              f == QImage::Format_ARGB32_Premultiplied;
        // A browser's window image keeps its bytes in the order red, green,
        // blue, alpha: the picture is written there as well, in that order.
        g.rgba = QSysInfo::ByteOrder == QSysInfo::LittleEndian &&
                 (f == QImage::Format_RGBA8888 || f == QImage::Format_RGBX8888 ||
                  f == QImage::Format_RGBA8888_Premultiplied);
        if ((opaque32 || g.rgba) && image->isDetached() &&
            (ratio != 1.0 || (t.dx() == origin.x() && t.dy() == origin.y()))) {
            painter.end();
            for (const QRect& r : e->region())
                Compose(*image, origin, DeviceRect(r, ratio), true, g);
            return;
        }
        g.rgba = false;
    }
    // Elsewhere (a window image of another pixel format),
    // through an image of the exposed part, put down pixel for pixel: the
    // painter's coordinates made the device's own, without the box's place
    // in the window or the ratio that the painter applies beside its own
    // transformation.
    painter.resetTransform();
    painter.setWorldTransform(painter.deviceTransform().inverted());
    for (const QRect& r : e->region()) {
        const QRect d = DeviceRect(r, ratio) & QRect(QPoint(0, 0), g.box);
        if (d.isEmpty())
            continue;
        QImage part(d.size(), QImage::Format_RGB32);
        Compose(part, -d.topLeft(), d, true, g);
        painter.drawImage(origin + d.topLeft(), part);
    }
}

void TPaintBox::resizeEvent(QResizeEvent*)
{
    if (size_ != size()) {
        const bool plain = surface_.isNull() && !grid_.drawn && background_ == clBtnFace;
        if (plain) {
            size_ = size();
        } else {
            // What fits stays where it was; the rest is background.
            const QImage old = Surface();
            size_ = size();
            surface_ = QImage(size_, QImage::Format_ARGB32);
            surface_.fill(clBtnFace);
            const int width = std::min(old.width(), size_.width());
            for (int y = 0; y < std::min(old.height(), size_.height()); ++y)
                std::memcpy(surface_.scanLine(y), old.constScanLine(y), sizeof(QRgb) * std::size_t(width));
        }
        wholeBoxChanged_ = true;
    }
    if (OnResize)
        OnResize();
}

bool TPaintBox::event(QEvent* e)
{
    // The scheme's surface is looked up as the box is painted: a new scheme,
    // palette or style shows at once.
    switch (e->type()) {
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::StyleChange:
    case QEvent::ThemeChange:
        update();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

QPoint TPaintBox::PointerPosition(const QPointF& position) const
{
    const qreal ratio = devicePixelRatioF();
    if (ratio == 1.0 || !grid_.drawn)
        return position.toPoint();
    // The device pixel under the pointer, counted from the box's first one
    // as painted, and the cell drawn there. The position handed on lies in
    // that cell, so whoever divides it by the cell size finds the same cell.
    // A cell's first device pixel is handed on as its first logical pixel,
    // every other one as a later pixel: left of or above the box, where the
    // quotient is cut toward zero, the cell just outside then counts as the
    // first column or row but for its first pixel, as at a ratio of 1.
    const TDeviceGrid g = DeviceGrid(ratio);
    const QPointF corner = mapTo(window(), QPoint(0, 0));
    const auto map = [ratio](qreal p, qreal corner, int cell, int deviceCell) {
        const int device = int(std::floor((p + corner) * ratio + 1e-6)) - qRound(corner * ratio);
        const int index = device >= 0 ? device / deviceCell : -1 - (-1 - device) / deviceCell;
        const int within = device - index * deviceCell;
        return index * cell + (within == 0 ? 0 : std::max(1, within * cell / deviceCell));
    };
    return QPoint(map(position.x(), corner.x(), grid_.cellWidth, g.cellWidth),
                  map(position.y(), corner.y(), grid_.cellHeight, g.cellHeight));
}

void TPaintBox::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = PointerPosition(e->position());
    if (OnMouseDown)
        OnMouseDown(e->button(), p.x(), p.y());
}

void TPaintBox::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = PointerPosition(e->position());
    if (OnMouseMove)
        OnMouseMove(p.x(), p.y());
}
