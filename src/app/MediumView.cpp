// The view of the medium: fitting, drawing, the whole redraw, the status bar.
#include "MediumView.h"

#include "Application.h"
#include "Colors.h"
#include "Medium.h"
#include "PaintBox.h"
#include "StatusBar.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

bool ViewFitted;
std::uint8_t CellWidth;
std::uint8_t CellHeight;
std::int32_t CursorX;
std::int32_t CursorY;

namespace {

QPointer<TPaintBox> PaintBox1;
QPointer<TStatusBar> StatusBar1;

// A fitting message is open: a redraw meanwhile would fit again under it,
// and is left to the one that follows the message.
bool FitMessageOpen = false;
// That one, which catches whatever changed while the message was open. A
// child of the paint box, so it goes with it.
QPointer<QTimer> RedrawAfterFit;

}  // namespace

void AttachView(TPaintBox* paintBox, TStatusBar* statusBar)
{
    PaintBox1 = paintBox;
    StatusBar1 = statusBar;
    ViewFitted = false;
    CellWidth = CellHeight = 0;
    CursorX = CursorY = 0;
    FitMessageOpen = false;
    RedrawAfterFit = new QTimer(paintBox);
    RedrawAfterFit->setSingleShot(true);
    RedrawAfterFit->setInterval(0);
    QObject::connect(RedrawAfterFit, &QTimer::timeout, paintBox, [] { Dispatch(RedrawAll); });
}

namespace {

void FitCells()
{
    if (!ParamsSet)
        return;
    const int w = PaintBox1->Width();
    const int h = PaintBox1->Height();
    // A box too small for one cell is neither fitted nor drawn until it grows.
    if (w < 3 || h < 3)
        return;

    auto fit = [](int extent, std::int32_t& maxIndex, const QString& message) {
        std::int64_t cell = extent / (std::int64_t{std::max(maxIndex, 0)} + 1);
        if (cell < 3) {
            // The message stands over the erased box, not the old picture.
            PaintBox1->ShowNow();
            FitMessageOpen = true;
            ShowMessage(message);
            FitMessageOpen = false;
            if (RedrawAfterFit)
                RedrawAfterFit->start();
            maxIndex = extent / 3 - 1;
            cell = extent / (std::int64_t{maxIndex} + 1);
        }
        // A cell size is held in 8 bits.
        return static_cast<std::uint8_t>(std::min<std::int64_t>(cell, 255));
    };
    CellWidth = fit(w, MaxX, QStringLiteral("Задан слишком большой размер по x. Заменен на максимально возможный"));
    CellHeight = fit(h, MaxY, QStringLiteral("Задан слишком большой размер по y. Заменен на максимально возможный"));
    if (CellWidth > CellHeight)
        CellWidth = CellHeight;
    if (CellHeight > CellWidth)
        CellHeight = CellWidth;
    ViewFitted = true;
}

}  // namespace

void DrawMedium(bool gridLines)
{
    if (!ViewFitted || !PaintBox1)
        return;
    TPaintBox* box = PaintBox1;
    const int cw = CellWidth;
    const int ch = CellHeight;
    const int lastX = LastX();
    const int lastY = LastY();
    // The status bar's new texts first: they go to the screen with the grid,
    // in one flush.
    ShowStatus();
    if (cw > 0 && ch > 0 && lastX >= 0 && lastY >= 0) {
        const TPhaseColorTable colours = PhaseColorTable(ExcitationTime, CycleLength());
        // One pixel per cell; the box scales them when it shows them. The
        // grid lies in columns and the picture in rows: it is written in
        // bands a few columns wide, so that each row's piece of a band is one
        // run of memory and each column is still read in order.
        QImage& cells = box->GridCells(cw, ch, lastX + 1, lastY + 1);
        uchar* const bits = cells.bits();
        const qsizetype stride = cells.bytesPerLine();
        const int width = cells.width();
        const int height = cells.height();
        constexpr int Band = 16;
        for (int x0 = 0; x0 < width; x0 += Band) {
            const int x1 = std::min(x0 + Band, width);
            for (int y = 0; y < height; ++y) {
                auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
                for (int x = x0; x < x1; ++x)
                    row[x] = colours.Of(Grid[x][y].Phase, Pacemakers[x][y]);
            }
        }
        box->ShowGrid(gridLines);
    } else {
        box->ShowNow();
    }
}

void RedrawAll()
{
    if (FitMessageOpen || !PaintBox1)
        return;
    TPaintBox* box = PaintBox1;
    box->FillRect(0, 0, box->Width(), box->Height(), clBtnFace);
    FitCells();
    if (ViewFitted && box->Width() >= 3 && box->Height() >= 3)
        DrawMedium(true);
    else
        box->ShowNow();
}

void ShowStatus()
{
    TStatusBar* bar = StatusBar1;
    if (!bar)
        return;
    bar->SetPanelText(0, QStringLiteral("time=%1").arg(StepCount));
    bar->SetPanelText(1, QStringLiteral("%1 : %2").arg(CursorX, 3).arg(CursorY, 3));
    int period = 0;
    int phase = 0;
    if (CursorX >= 0 && CursorX < GridCapacity && CursorY >= 0 && CursorY < GridCapacity) {
        period = Pacemakers[CursorX][CursorY];
        phase = Grid[CursorX][CursorY].Phase;
    }
    if (period != 0)
        bar->SetPanelText(2, QStringLiteral("период=%1 ; фаза=%2").arg(period).arg(phase));
    else
        bar->SetPanelText(2, QStringLiteral("фаза=%1").arg(phase));
}
