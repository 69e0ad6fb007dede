// What the grid view puts on the screen, pixel for pixel, against a picture
// drawn independently from the drawing rules; the erase before a fitting
// message; the redraw when the window system uncovers the window.
#include "AppTestSupport.h"
#include "Medium.h"
#include "MediumView.h"
#include "Application.h"
#include "Colors.h"
#include "PaintBox.h"
#include "StatusBar.h"
#include "Unit1.h"

#include <QApplication>
#include <QBackingStore>
#include <QExposeEvent>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

void SetPaintBoxSize(int w, int h)
{
    const QSize box = Form1->PaintBox1->size();
    Form1->resize(Form1->width() + w - box.width(), Form1->height() + h - box.height());
    QTRY_COMPARE(Form1->PaintBox1->size(), QSize(w, h));
    QTest::qWait(1);  // the redraw the resize posts
}

// The paint box as the window system has it.
QImage OnScreen()
{
    TPaintBox* box = Form1->PaintBox1;
    const QPoint at = box->mapTo(Form1, QPoint(0, 0));
    return Form1->screen()
        ->grabWindow(Form1->winId(), at.x(), at.y(), box->width(), box->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// A medium with every kind of point: rest, each excited and refractory
// phase, phases beyond the cycle, and pacemakers over any phase.
void FillWithEveryKind()
{
    ExcitationTime = 3;
    RefractoryTime = 4;
    for (int x = 0; x < GridCapacity; ++x)
        for (int y = 0; y < GridCapacity; ++y) {
            Grid[x][y].Phase = std::uint8_t((x * 7 + y * 3) % 11);
            Pacemakers[x][y] = (x + 2 * y) % 13 == 0 ? 5 : 0;
        }
}

// Shows a medium of 51 × 51 points in the paint box of the window's first
// size; returns the device pixels a cell is drawn with.
int ShowFiftyOneSquare()
{
    MaxX = MaxY = 50;
    SetPaintBoxSize(676, 379);
    Form1->N13Click();
    return int(std::floor(CellWidth * Form1->devicePixelRatioF()));
}

// Moves the pointer onto device pixel (px, py) of the main window's paint
// box, as the window system reports a pointer there.
void MoveTo(int px, int py)
{
    const qreal ratio = Form1->devicePixelRatioF();
    TPaintBox* box = Form1->PaintBox1;
    const QPoint at = box->mapTo(Form1, QPoint(0, 0));
    const QPoint origin(qRound(at.x() * ratio), qRound(at.y() * ratio));
    const QPointF inWindow((origin.x() + px) / ratio, (origin.y() + py) / ratio);
    const QPointF local = inWindow - QPointF(at);
    QMouseEvent move(QEvent::MouseMove, local, box->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
}

QRgb PointColor(int x, int y)
{
    if (Pacemakers[x][y] != 0)
        return qRgb(0, 0, 255);
    const int phase = Grid[x][y].Phase;
    if (phase == 0)
        return qRgb(0, 255, 0);
    if (phase <= ExcitationTime)
        return qRgb(255, 0, 0);
    if (phase <= ExcitationTime + RefractoryTime)
        return qRgb(255, 255, 0);
    return qRgb(128, 128, 128);
}

// The picture drawn the plain way, one pixel at a time on a kept canvas.
struct Reference {
    QImage canvas;
    explicit Reference(QSize size) : canvas(size, QImage::Format_RGB32) { Erase(); }
    void Erase() { canvas.fill(ShownColor(clBtnFace, Form1->PaintBox1)); }
    void Set(int px, int py, QRgb c)
    {
        if (px >= 0 && py >= 0 && px < canvas.width() && py < canvas.height())
            canvas.setPixel(px, py, c);
    }
    void Draw(bool lines)
    {
        const int cw = CellWidth;
        const int ch = CellHeight;
        for (int x = 0; x <= MaxX; ++x)
            for (int y = 0; y <= MaxY; ++y)
                for (int px = x * cw; px < (x + 1) * cw && px < canvas.width(); ++px)
                    for (int py = y * ch; py < (y + 1) * ch && py < canvas.height(); ++py)
                        Set(px, py, PointColor(x, y));
        if (!lines)
            return;
        const int right = (MaxX + 1) * cw;
        const int bottom = (MaxY + 1) * ch;
        for (int i = 0; i <= MaxX + 1; ++i)
            for (int py = 0; py < bottom; ++py)
                Set(i * cw, py, qRgb(0, 0, 0));
        for (int j = 0; j <= MaxY + 1; ++j)
            for (int px = 0; px < right; ++px)
                Set(px, j * ch, qRgb(0, 0, 0));
    }
};

// Compares two pictures and names the first pixel that differs.
void ComparePictures(const QImage& actual, const QImage& expected, const char* what)
{
    QCOMPARE(actual.size(), expected.size());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("%1: pixel (%2, %3) is %4, expected %5")
                                     .arg(what)
                                     .arg(x)
                                     .arg(y)
                                     .arg(actual.pixel(x, y), 8, 16)
                                     .arg(expected.pixel(x, y), 8, 16)));
}

// The screen, the widget rendered on its own, and rendered at twice the
// density all show the reference.
void CheckShown(const Reference& ref, const char* step)
{
    ComparePictures(OnScreen(), ref.canvas, step);
    if (QTest::currentTestFailed())
        return;
    ComparePictures(Form1->PaintBox1->grab().toImage().convertToFormat(QImage::Format_RGB32), ref.canvas, step);
    QImage dense(ref.canvas.size() * 2, QImage::Format_RGB32);
    dense.setDevicePixelRatio(2);
    Form1->PaintBox1->render(&dense);
    dense.setDevicePixelRatio(1);
    ComparePictures(dense, ref.canvas.scaled(dense.size()), step);
}
#define CHECK_SHOWN(ref, step)               \
    do {                                     \
        CheckShown(ref, step);                \
        if (QTest::currentTestFailed())      \
            return;                          \
    } while (false)

// The grid as a screen of another device-pixel ratio shows it, drawn from
// the rule: every cell the logical cell size times the ratio, rounded down,
// in whole device pixels; every line the ratio rounded down, at least one
// pixel wide, over the first pixels of each cell and just past the last.
QImage DeviceReference(qreal ratio, QSize device, bool lines)
{
    const int cell = int(std::floor(CellWidth * ratio));
    const int line = std::max(1, int(std::floor(ratio)));
    QImage canvas(device, QImage::Format_RGB32);
    canvas.fill(ShownColor(clBtnFace, Form1->PaintBox1));
    const int right = (MaxX + 1) * cell;
    const int bottom = (MaxY + 1) * cell;
    for (int py = 0; py < device.height(); ++py)
        for (int px = 0; px < device.width(); ++px) {
            const bool inGrid = px < right && py < bottom;
            const bool onLine = (lines || !inGrid) && ((px % cell < line && py < bottom && px < right + line) ||
                                                       (py % cell < line && px < right && py < bottom + line));
            if (onLine && (px < right || py < bottom))
                canvas.setPixel(px, py, qRgb(0, 0, 0));
            else if (inGrid)
                canvas.setPixel(px, py, PointColor(px / cell, py / cell));
        }
    return canvas;
}

// The paint box's pixels in a picture of the whole main window at its
// device-pixel ratio.
QImage BoxPixels(const QImage& window, qreal ratio, QSize size)
{
    const QPoint at = Form1->PaintBox1->mapTo(Form1, QPoint(0, 0));
    return window.copy(QRect(QPoint(qRound(at.x() * ratio), qRound(at.y() * ratio)), size))
        .convertToFormat(QImage::Format_RGB32);
}

// Counts the window system's activations of the main window and its
// uncoverings of it, each of which has the program redraw the view.
struct WindowSystemWatch : QObject {
    int Activations = 0;
    int Exposes = 0;
    WindowSystemWatch()
    {
        Form1->installEventFilter(this);
        Form1->windowHandle()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->spontaneous() && watched == Form1 && e->type() == QEvent::WindowActivate)
            ++Activations;
        if (e->spontaneous() && watched == Form1->windowHandle() && e->type() == QEvent::Expose)
            ++Exposes;
        return false;
    }
};

}  // namespace

class ViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A button face apart from the window colour, as in many dark
        // schemes: the view's surface is the window's.
        QPalette pal = QApplication::palette();
        pal.setColor(QPalette::Button, QColor(0xFFD4D0C8));
        QApplication::setPalette(pal);
    }

    void init()
    {
        FreshStart();
        LeaveByCloseBox(&TForm1::N5Click);
        FillWithEveryKind();
    }

    void picturesMatchTheRules_data()
    {
        QTest::addColumn<int>("size");  // MaxX + 1 = MaxY + 1
        QTest::addColumn<QSize>("box");
        QTest::addColumn<int>("cell");
        QTest::newRow("3 px") << 151 << QSize(460, 460) << 3;
        QTest::newRow("4 px, room right") << 101 << QSize(470, 420) << 4;
        QTest::newRow("7 px, default window") << 51 << QSize(676, 379) << 7;
        QTest::newRow("100 px") << 4 << QSize(460, 400) << 100;
        QTest::newRow("capped at 255 px") << 2 << QSize(600, 560) << 255;
    }
    void picturesMatchTheRules()
    {
        QFETCH(int, size);
        QFETCH(QSize, box);
        QFETCH(int, cell);
        MaxX = MaxY = size - 1;
        SetPaintBoxSize(box.width(), box.height());
        if (QTest::currentTestFailed())
            return;
        Form1->N13Click();
        QCOMPARE(int(CellWidth), cell);
        Reference ref(box);
        ref.Draw(true);
        CHECK_SHOWN(ref, "redrawn");

        // A run's drawing covers the inner lines; the closing ones stay.
        for (int x = 0; x <= MaxX; ++x)
            Grid[x][x].Phase = 2;
        DrawMedium(false);
        ref.Draw(false);
        CHECK_SHOWN(ref, "without lines");

        DrawMedium(true);
        ref.Draw(true);
        CHECK_SHOWN(ref, "with lines again");

        // A smaller grid over the old picture, then the erase of a redraw.
        MaxX = std::max(size / 2 - 1, 0);
        DrawMedium(false);
        ref.Draw(false);
        CHECK_SHOWN(ref, "smaller grid, no erase");
        MaxY = MaxX;
        Form1->N13Click();
        ref.Erase();
        ref.Draw(true);
        CHECK_SHOWN(ref, "erased and redrawn");
    }

    void partlyVisibleGrid_data()
    {
        QTest::addColumn<bool>("lines");
        QTest::newRow("with lines") << true;
        QTest::newRow("without lines") << false;
    }
    void partlyVisibleGrid()
    {
        QFETCH(bool, lines);
        SetPaintBoxSize(460, 200);
        // Cells from an earlier fitting, larger than the box now holds.
        CellWidth = CellHeight = 7;
        MaxX = MaxY = 100;
        Form1->PaintBox1->FillRect(0, 0, 460, 200, clBtnFace);
        DrawMedium(lines);
        Reference ref(QSize(460, 200));
        ref.Draw(lines);
        CHECK_SHOWN(ref, "cut at the edges");
    }

    // At the screen's device-pixel ratio every cell is the same whole number
    // of device pixels and every line the same width, with lines and without.
    void evenGridAtTheScreensRatio_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QSize>("box");
        QTest::newRow("3 px") << 151 << QSize(460, 460);
        QTest::newRow("4 px") << 101 << QSize(470, 420);
        QTest::newRow("7 px, default window") << 51 << QSize(676, 379);
    }
    void evenGridAtTheScreensRatio()
    {
        QFETCH(int, size);
        QFETCH(QSize, box);
        const qreal ratio = Form1->devicePixelRatioF();
        qInfo("device-pixel ratio %g", ratio);
        MaxX = MaxY = size - 1;
        SetPaintBoxSize(box.width(), box.height());
        if (QTest::currentTestFailed())
            return;
        Form1->N13Click();
        // The grid, its closing lines and some of the box beyond them.
        const int cell = int(std::floor(CellWidth * ratio));
        const QSize compared(std::min(size * cell + 4, int(box.width() * ratio)),
                             std::min(size * cell + 4, int(box.height() * ratio)));
        for (bool lines : {true, false}) {
            if (!lines) {
                for (int x = 0; x <= MaxX; ++x)
                    Grid[x][MaxX - x].Phase = 1;
                DrawMedium(false);
            }
            const QImage expected = DeviceReference(ratio, compared, lines);
            const QImage window = Form1->grab().toImage();
            QCOMPARE(window.size(), (QSizeF(Form1->size()) * ratio).toSize());
            ComparePictures(BoxPixels(window, ratio, compared), expected, lines ? "drawn with lines" : "a run's drawing");
            if (QTest::currentTestFailed())
                return;
            const QImage screen = Form1->screen()->grabWindow(Form1->winId()).toImage();
            if (screen.size() == window.size())
                ComparePictures(BoxPixels(screen, ratio, compared), expected, lines ? "on the screen" : "a run on the screen");
            else
                qInfo("the screen gives %dx%d for the window; compared the rendering only", screen.width(), screen.height());
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A window image of another pixel format takes the picture through
    // another path than the window system's usual image: the same pixels
    // come out, in the same place.
    void samePictureInAnotherPixelFormat_data()
    {
        QTest::addColumn<QImage::Format>("format");
        // A browser's: written directly, its red and blue swapped.
        QTest::newRow("RGBA") << QImage::Format_RGBA8888;
        // One the box does not write itself (24 bits, as some X servers
        // have): through a converted copy of each exposed part.
        QTest::newRow("RGB888") << QImage::Format_RGB888;
    }
    void samePictureInAnotherPixelFormat()
    {
        QFETCH(QImage::Format, format);
        const qreal ratio = Form1->devicePixelRatioF();
        SetPaintBoxSize(676, 379);
        Form1->N13Click();
        for (int x = 0; x <= MaxX; ++x)
            Grid[x][(x * 3) % (MaxY + 1)].Phase = 1;
        DrawMedium(false);
        auto rendered = [&](QImage::Format in) {
            QImage image((QSizeF(Form1->size()) * ratio).toSize(), in);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::magenta);
            Form1->render(&image);
            return image.convertToFormat(QImage::Format_RGB32);
        };
        // The paint box (the styles' own gradients around it may round apart
        // between the two formats).
        const QPoint at = Form1->PaintBox1->mapTo(Form1, QPoint(0, 0));
        const QRect box(QPoint(0, qRound(at.y() * ratio)), (QSizeF(676, 379) * ratio).toSize());
        const QImage usual = rendered(QImage::Format_RGB32).copy(box);
        ComparePictures(rendered(format).copy(box), usual,
                        qPrintable(QStringLiteral("the window drawn as %1").arg(QTest::currentDataTag())));
        QVERIFY(usual.pixel(0, 0) != QColor(Qt::magenta).rgb());
    }

    // A run's new status texts repaint the panels' insides alone: at any
    // device-pixel ratio, every pixel of the status bar, the panels' frames
    // included, stays as a whole repaint of it paints it. (The rest of the
    // window is not looked at: the window system may have it redrawn
    // whole meanwhile, as on its activation.)
    void statusBarWholeAtEveryStep()
    {
        const qreal ratio = Form1->devicePixelRatioF();
        Form1->N13Click();
        QWidget* bar = Form1->StatusBar1;
        // The window's backing store as the window system is given it: a
        // partial repaint leaves there exactly what it painted.
        auto screen = [] {
            QPaintDevice* device = Form1->backingStore()->paintDevice();
            return device->devType() == QInternal::Image
                       ? static_cast<QImage*>(device)->convertToFormat(QImage::Format_RGB32)
                       : QImage();
        };
        const QImage first = screen();
        QVERIFY2(!first.isNull(), "the backing store is not an image");
        QCOMPARE(first.size(), (QSizeF(Form1->size()) * ratio).toSize());
        // Texts of every width the panels meet in a run: the step count's
        // digits, the point moving, a pacemaker's period coming and going.
        for (int step = 0; step < 24; ++step) {
            StepCount = step * step * 997 - 3;
            CursorX = step % 2 ? 7 : 12;
            CursorY = step * 2;
            Pacemakers[CursorX][CursorY] = step % 3 ? 0 : std::uint8_t(step);
            StepMedium();
            DrawMedium(false);
            QCoreApplication::processEvents();
            const QRectF barArea(QPointF(bar->mapTo(Form1, QPoint(0, 0))) * ratio, QSizeF(bar->size()) * ratio);
            const QRect rows = barArea.toAlignedRect() & first.rect();
            const QImage shown = screen().copy(rows);
            bar->repaint();
            const QImage whole = screen().copy(rows);
            QCOMPARE(shown.size(), whole.size());
            for (int y = 0; y < whole.height(); ++y)
                for (int x = 0; x < whole.width(); ++x)
                    if (shown.pixel(x, y) != whole.pixel(x, y))
                        QFAIL(qPrintable(QStringLiteral("at ratio %1, step %2: device pixel (%3, %4) is %5, a whole repaint gives %6")
                                             .arg(ratio).arg(step).arg(rows.x() + x).arg(rows.y() + y)
                                             .arg(shown.pixel(x, y), 8, 16, QLatin1Char('0'))
                                             .arg(whole.pixel(x, y), 8, 16, QLatin1Char('0'))));
        }
    }

    // The pointer on a device pixel reaches the point whose cell is drawn
    // there: on either side of every border between cells, along both axes.
    void pointerFindsTheCellDrawnUnderIt()
    {
        const int cell = ShowFiftyOneSquare();
        if (QTest::currentTestFailed())
            return;
        const int middle = 20 * cell + cell / 2;
        for (int c = 1; c <= MaxX; ++c)
            for (int px : {c * cell - 1, c * cell}) {
                MoveTo(px, middle);
                QCOMPARE(CursorX, px / cell);
                QCOMPARE(CursorY, 20);
                MoveTo(middle, px);
                QCOMPARE(CursorX, 20);
                QCOMPARE(CursorY, px / cell);
            }
        // Past the last column no point is there: only the row is tracked.
        MoveTo(5 * cell, 7 * cell);
        MoveTo((MaxX + 1) * cell, middle);
        QCOMPARE(CursorX, 5);
        QCOMPARE(CursorY, 20);
        MoveTo((MaxX + 1) * cell - 1, middle);
        QCOMPARE(CursorX, MaxX);
    }

    // Left of the box and above it, the pointer is handed on as a position
    // left of or above the first cell, which the truncating division takes
    // to column or row 0, at every device pixel up to a whole drawn cell
    // away.
    void pointerJustOutsideTheLeftAndTopEdges()
    {
        const int cell = ShowFiftyOneSquare();
        if (QTest::currentTestFailed())
            return;
        const int middle = 20 * cell + cell / 2;
        // Whether the pointer on (px, py), coming from point (5, 7), tracks
        // column 0 (across) or row 0 (down); the other axis must follow it.
        auto onEdge = [&](int px, int py, bool across) {
            MoveTo(5 * cell + cell / 2, 7 * cell + cell / 2);
            MoveTo(px, py);
            const int along = across ? CursorY : CursorX;
            const int edge = across ? CursorX : CursorY;
            if (along != 20 || (edge != 0 && edge != (across ? 5 : 7)))
                return -1;  // tracked some other point
            return edge == 0 ? 1 : 0;
        };
        // As at ratio 1, where the position is divided by the cell size and
        // the quotient is cut toward zero: up to one drawn cell less one
        // pixel away the pointer is on the first column or row, one whole
        // drawn cell away it is off the grid.
        QList<int> expected(cell - 1, 1);
        expected << 0;
        for (bool across : {true, false}) {
            QList<int> tracked;
            for (int away = 1; away <= cell; ++away)
                tracked << (across ? onEdge(-away, middle, true) : onEdge(middle, -away, false));
            QVERIFY2(!tracked.contains(-1), across ? "left" : "above");
            QCOMPARE(tracked, expected);
        }
    }

    void fittingMessageStandsOverTheErasedBox()
    {
        SetPaintBoxSize(676, 379);
        Form1->N13Click();
        QImage shownWithMessage;
        ModalDriver messages;
        messages.OnMessage = [&](QMessageBox*) {
            if (shownWithMessage.isNull())
                shownWithMessage = OnScreen();
        };
        MaxX = 400;
        Form1->N13Click();
        QCOMPARE(messages.Messages, QStringList{"Задан слишком большой размер по x. Заменен на максимально возможный"});
        QImage blank(shownWithMessage.size(), QImage::Format_RGB32);
        blank.fill(ShownColor(clBtnFace, Form1->PaintBox1));
        ComparePictures(shownWithMessage, blank, "while the message is open");
        QCOMPARE(MaxX, 676 / 3 - 1);
    }

    void uncoveringTheWindowRedrawsWithLines()
    {
        SetPaintBoxSize(676, 379);
        Form1->N13Click();
        const QPoint innerLine(7, 3);
        QCOMPARE(OnScreen().pixel(innerLine), clBlack);

        // A run that failed ends without the closing lines: so the screen
        // shows it while the message that reports the failure is open.
        ActivatorDecay = 2.0;
        Grid[10][10].Activator = 1e300;
        WindowSystemWatch windowSystem;
        bool linesUnderTheMessage = false;
        ModalDriver messages;
        messages.OnMessage = [&](QMessageBox*) {
            linesUnderTheMessage = OnScreen().pixel(innerLine) == clBlack;
        };
        Form1->BitBtn1->click();
        QCOMPARE(messages.Messages.size(), 1);
        QVERIFY2(!linesUnderTheMessage, "the failed run's picture has lines while its message is open");
#ifdef Q_OS_WIN
        // Where nothing composites the windows (Wine on a bare X server) the
        // message going activates the main window and uncovers it, and the
        // program redraws the view with lines for each.
        QTRY_VERIFY(windowSystem.Activations > 0 && windowSystem.Exposes > 0);
        QTest::qWait(50);  // for the redraws they have posted
        Reference afterMessage(Form1->PaintBox1->size());
        afterMessage.Draw(true);
        ComparePictures(OnScreen(), afterMessage.canvas, "activated and uncovered");
        if (QTest::currentTestFailed())
            return;
        // The run's ending drawn again, to go on from it.
        DrawMedium(false);
#else
        // Here nothing uncovers the window as the message goes.
        QTest::qWait(20);
        QVERIFY(OnScreen().pixel(innerLine) != clBlack);
#endif

        // The program's own repaints leave the picture as it is.
        const int activations = windowSystem.Activations;
        const int exposes = windowSystem.Exposes;
        Form1->repaint();
        Form1->PaintBox1->repaint();
        Form1->update();
        QTest::qWait(50);
        QVERIFY2(windowSystem.Activations == activations && windowSystem.Exposes == exposes,
                 "the window system activated or uncovered the window meanwhile");
        QVERIFY(OnScreen().pixel(innerLine) != clBlack);

        // The window system uncovers the window.
        QExposeEvent expose{QRegion(QRect(QPoint(0, 0), Form1->size()))};
        QCoreApplication::sendEvent(Form1->windowHandle(), &expose);
        QTRY_COMPARE(OnScreen().pixel(innerLine), clBlack);
        Reference ref(Form1->PaintBox1->size());
        ref.Draw(true);
        ComparePictures(OnScreen(), ref.canvas, "after the uncovering");

        // Its redraw does not bring on another one.
        DrawMedium(false);
        QTest::qWait(50);
        QVERIFY(OnScreen().pixel(innerLine) != clBlack);
    }
};

QTEST_MAIN(ViewTest)
#include "test_view.moc"
