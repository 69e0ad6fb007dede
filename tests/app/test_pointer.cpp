// The mouse over the grid: tracking and placement clicks.
#include "AppTestSupport.h"
#include "Medium.h"
#include "MediumView.h"
#include "Colors.h"
#include "PaintBox.h"
#include "StatusBar.h"
#include "Unit1.h"

#include <QPushButton>
#include <QTest>

namespace {

// Centre of a cell of 7 pixels.
QPoint Cell(int x, int y) { return {x * 7 + 3, y * 7 + 3}; }

// Puts a mark on the surface that only a redraw removes.
void Smudge() { Form1->PaintBox1->Surface().setPixel(1, 1, qRgb(255, 0, 255)); }
bool Redrawn() { return Form1->PaintBox1->Surface().pixel(1, 1) != qRgb(255, 0, 255); }

int EditedPoints()
{
    int n = 0;
    for (int x = 0; x < GridCapacity; ++x)
        for (int y = 0; y < GridCapacity; ++y)
            n += Grid[x][y].Phase != 0 || Pacemakers[x][y] != 0;
    return n;
}

}  // namespace

class PointerTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        FreshStart();
        LeaveByCloseBox(&TForm1::N5Click);
    }

    void clicksDoNothingBeforeThePointDialog()
    {
        Form1->N8Click();
        Smudge();
        QTest::mouseClick(Form1->PaintBox1, Qt::LeftButton, {}, Cell(5, 5));
        QCOMPARE(EditedPoints(), 0);
        QVERIFY(!Redrawn());
    }

    void clickByMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("button");
        QTest::newRow("no mode") << 0 << int(Qt::LeftButton);
        QTest::newRow("pacemaker, left") << 1 << int(Qt::LeftButton);
        QTest::newRow("pacemaker, right") << 1 << int(Qt::RightButton);
        QTest::newRow("pacemaker, middle") << 1 << int(Qt::MiddleButton);
        QTest::newRow("mark, left") << 2 << int(Qt::LeftButton);
        QTest::newRow("mark, right") << 2 << int(Qt::RightButton);
    }
    void clickByMode()
    {
        QFETCH(int, mode);
        QFETCH(int, button);
        LeaveByCloseBox(&TForm1::N9Click);  // phase 1, period 7
        if (mode == 1)
            Form1->BitBtn5->click();
        if (mode == 2)
            Form1->BitBtn6->click();
        QCOMPARE(int(ClickMode), mode);
        Smudge();
        QTest::mouseClick(Form1->PaintBox1, Qt::MouseButton(button), Qt::ShiftModifier, Cell(5, 6));
        QVERIFY(Redrawn());
        QCOMPARE(int(Pacemakers[5][6]), mode == 1 ? 7 : 0);
        QCOMPARE(int(Grid[5][6].Phase), mode == 2 ? 1 : 0);
        QCOMPARE(EditedPoints(), mode == 0 ? 0 : 1);
        const QRgb expected = mode == 1 ? clBlue : mode == 2 ? clRed : clLime;
        QCOMPARE(Form1->PaintBox1->Surface().pixel(Cell(5, 6)), expected);
        QCOMPARE(Form1->PaintBox1->Surface().pixel(5 * 7, 10), clBlack);  // with grid lines
    }

    void clicksOutsideTheGridDoNothing()
    {
        LeaveByCloseBox(&TForm1::N9Click);
        Form1->N11Click();
        Smudge();
        for (QPoint p : {QPoint(357, 10), QPoint(10, 357), QPoint(600, 370)})
            QTest::mouseClick(Form1->PaintBox1, Qt::LeftButton, {}, p);
        QCOMPARE(EditedPoints(), 0);
        QVERIFY(!Redrawn());
        // The pixel of a grid line belongs to the cell it starts.
        QTest::mouseClick(Form1->PaintBox1, Qt::LeftButton, {}, QPoint(7, 0));
        QCOMPARE(int(Grid[1][0].Phase), 1);
        QTest::mouseClick(Form1->PaintBox1, Qt::LeftButton, {}, QPoint(356, 356));
        QCOMPARE(int(Grid[50][50].Phase), 1);
    }

    void dragEditsOnlyWhereTheButtonWentDown()
    {
        LeaveByCloseBox(&TForm1::N9Click);
        Form1->N8Click();
        QTest::mousePress(Form1->PaintBox1, Qt::LeftButton, {}, Cell(2, 2));
        QTest::mouseMove(Form1->PaintBox1, Cell(3, 2));
        QTest::mouseMove(Form1->PaintBox1, Cell(4, 3));
        QTest::mouseRelease(Form1->PaintBox1, Qt::LeftButton, {}, Cell(4, 3));
        QCOMPARE(EditedPoints(), 1);
        QCOMPARE(int(Pacemakers[2][2]), 7);
        QCOMPARE(CursorX, 4);  // the movement itself tracked
        QCOMPARE(CursorY, 3);
    }

    void trackingTakesEachCoordinateOver()
    {
        TStatusBar* bar = Form1->StatusBar1;
        Grid[12][40].Phase = 5;
        // The pointer is moved on the screen; the window system reports the
        // move when it gets there (under Wine by way of the X server), not
        // within the call.
        QTest::mouseMove(Form1->PaintBox1, Cell(12, 40));
        QTRY_COMPARE(bar->PanelText(1), QStringLiteral(" 12 :  40"));
        QCOMPARE(bar->PanelText(2), QStringLiteral("фаза=5"));

        // Below the grid within its columns: x follows, y stays, no status update.
        QTest::mouseMove(Form1->PaintBox1, QPoint(3 * 7 + 3, 370));
        QTRY_COMPARE(CursorX, 3);
        QCOMPARE(CursorY, 40);
        QCOMPARE(bar->PanelText(1), QStringLiteral(" 12 :  40"));
        Form1->N12Click();
        QCOMPARE(bar->PanelText(1), QStringLiteral("  3 :  40"));

        // Left of the paint box, less than a cell away, still maps to column 0.
        Form1->PaintBox1->OnMouseMove(-6, 10 * 7);
        QCOMPARE(CursorX, 0);
        QCOMPARE(CursorY, 10);
        // A whole cell out is column -1, out of range: the column last
        // tracked stays (not 0, as a clamp or the line above would leave it).
        Form1->PaintBox1->OnMouseMove(5 * 7 + 3, 10 * 7);
        QCOMPARE(CursorX, 5);
        Form1->PaintBox1->OnMouseMove(-7, 11 * 7);
        QCOMPARE(CursorX, 5);
        QCOMPARE(CursorY, 11);
    }

    void trackingWaitsForTheFirstFitting()
    {
        FreshStart();
        QTest::mouseMove(Form1->PaintBox1, Cell(12, 40));
        QCOMPARE(CursorX, 0);
        QCOMPARE(CursorY, 0);
        QVERIFY(Form1->StatusBar1->PanelText(1).isEmpty());
    }
};

QTEST_MAIN(PointerTest)
#include "test_pointer.moc"
