// The half-wave dialog, driven through "Полуволна" as a user would.

#include "AppTestSupport.h"

#include "Medium.h"
#include "MediumView.h"
#include "Colors.h"
#include "PaintBox.h"
#include "Unit1.h"
#include "Unit4.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cmath>

namespace {

// How many points of the 51 × 51 medium differ from a band laid at pos and
// height by the default times (column pos - i holds phase i, i = 1..7), or
// from a medium at rest when written is false.
int PointsOffBand(int pos, int height, bool written)
{
    // For pos 25 and height 25 the band covers columns 18 to 24 and rows 25 to 50, with phase 1 in
    // column 24 and phase 7 in column 18. A height of 0 still covers row 50, so the band has
    // height + 1 rows. The fixed bound of 50 suits only tests that leave MaxX and MaxY at 50.
    int off = 0;
    for (int x = 0; x <= 50; ++x)
        for (int y = 0; y <= 50; ++y) {
            const bool inBand = written && x >= pos - 7 && x <= pos - 1 && y >= 50 - height;
            const int expected = inBand ? pos - x : 0;
            if (Grid[x][y].Phase != expected)
                ++off;
        }
    return off;
}

// Colour of a cell's inside in the main window's view.
TColor CellColor(int x, int y)
{
    // Half a cell is added in each direction to read the middle of the cell, away from its edges.
    return Form1->PaintBox1->Surface().pixel(x * CellWidth + CellWidth / 2, y * CellHeight + CellHeight / 2);
}

// Whether letters are inked there: dark in every channel, unlike the
// picture's dark green lines.
bool HasBlackIn(const QImage& image, QRect area)
{
    // Both bounds are inclusive, as QRect::right() and bottom() are the last pixels inside. An
    // empty area runs no iteration and gives false. The area must lie within the image.
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100)
                return true;
        }
    return false;
}

}  // namespace

// These tests share the global Grid, MaxX and MaxY and the single Form1 and Form4. A test may
// change them freely, because init() starts afresh before each test and each data row.
class TestForm4 : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        FreshStart();
        // N14Click opens its dialog only once the medium parameters are set, which leaving this
        // dialog by its close box achieves.
        LeaveByCloseBox(&TForm1::N5Click);
        QVERIFY(ParamsSet);
    }

    void nothingBeforeMediumParameters()
    {
        FreshStart();
        const DialogRun run = RunDialog(&TForm1::N14Click, [](QDialog*) {});
        QVERIFY(!run.Opened);
        // With written false, every point is expected at phase 0, so a result of 0 means that the
        // refused command wrote nothing.
        QCOMPARE(PointsOffBand(0, 0, false), 0);
    }

    void presets_data()
    {
        QTest::addColumn<int>("maxX");
        QTest::addColumn<int>("maxY");
        QTest::addColumn<QString>("pos");
        QTest::addColumn<QString>("height");
        QTest::newRow("50, 50") << 50 << 50 << "25" << "25";
        // The presets are half the limits, with exact halves going to the even neighbour: 51 / 2 =
        // 25.5 gives 26, and 53 / 2 = 26.5 also gives 26.
        QTest::newRow("51, 53: halves to even") << 51 << 53 << "26" << "26";
        // The position comes from MaxX and the height from MaxY. Here 0.5 goes to the even 0.
        QTest::newRow("53, 1") << 53 << 1 << "26" << "0";
        QTest::newRow("1, 2") << 1 << 2 << "0" << "1";
    }

    void presets()
    {
        QFETCH(int, maxX);
        QFETCH(int, maxY);
        QFETCH(QString, pos);
        QFETCH(QString, height);
        MaxX = maxX;
        MaxY = maxY;
        QString shownPos, shownHeight, title;
        const DialogRun run = RunDialog(&TForm1::N14Click, [&](QDialog* w) {
            title = w->windowTitle();
            // The fields are found by object name, so renaming one would make findChild return
            // null here.
            shownPos = w->findChild<QLineEdit*>("Edit1")->text();
            shownHeight = w->findChild<QLineEdit*>("Edit2")->text();
        });
        QCOMPARE(title, QString("Расположение полуволны"));
        QCOMPARE(shownPos, pos);
        QCOMPARE(shownHeight, height);
        QCOMPARE(run.Stuck, 0);
    }

    void layout_data()
    {
        AddLayoutColumns();
        QTest::newRow("Label1") << "Label1" << "pos" << QRect(8, 24, 17, 13);
        QTest::newRow("Edit1") << "Edit1" << "" << QRect(48, 16, 121, 21);
        QTest::newRow("Label2") << "Label2" << "height" << QRect(8, 56, 29, 13);
        QTest::newRow("Edit2") << "Edit2" << "" << QRect(48, 48, 121, 21);
        QTest::newRow("Button1") << "Button1" << "Ok" << QRect(56, 136, 75, 25);
        // At 193 × 153 the control is smaller than the 200 × 155 picture, which is therefore cut
        // at the right and at the bottom.
        QTest::newRow("Image1") << "Image1" << "" << QRect(184, 8, 193, 153);
    }

    void layout() { CheckLayout(Form4); }

    void windowAndTabOrder()
    {
        QCOMPARE(Form4->size(), QSize(396, 177));
        CheckTabOrder(Form4, {"Edit1", "Edit2", "Button1"});
    }

    // The picture at its natural size, cut by its smaller control.
    void picture()
    {
        auto* image1 = Form4->findChild<QLabel*>("Image1");
        QVERIFY(image1);
        // The image size counts device pixels, so 200 × 155 is the size at density 1. Scaled
        // contents must stay off, or the label would squeeze the picture instead of cutting it.
        QCOMPARE(image1->pixmap().toImage().size(), QSize(200, 155));
        QVERIFY(!image1->hasScaledContents());
    }

    void pictureAtEveryDensity_data()
    {
        QTest::addColumn<qreal>("ratio");
        for (qreal r : {1.0, 1.25, 1.5, 1.75, 2.0})
            QTest::newRow(qPrintable(QString::number(r))) << r;
    }

    // Drawn at the density asked for, and nothing of its words falls in the
    // part its control cuts off.
    void pictureAtEveryDensity()
    {
        QFETCH(qreal, ratio);
        const QPixmap pixmap = HalfWavePicture(ratio);
        QCOMPARE(pixmap.devicePixelRatio(), ratio);
        const QImage picture = pixmap.toImage();
        // The size is rounded to whole pixels: at 1.25 the height is 155 × 1.25 = 193.75, which
        // gives 194.
        QCOMPARE(picture.size(), (QSizeF(200, 155) * ratio).toSize());
        // Points are given in the coordinates of the 200 × 155 picture, then scaled and truncated.
        // At 1.25, (150, 30) reads pixel (187, 37).
        const auto at = [&](int x, int y) { return QColor(picture.pixel(int(x * ratio), int(y * ratio))); };
        const auto area = [&](int x, int y, int w, int h) {
            return QRect(int(x * ratio), int(y * ratio), int(w * ratio), int(h * ratio));
        };
        QCOMPARE(at(150, 30), QColor(128, 255, 0));  // the medium
        QCOMPARE(at(60, 120), QColor(128, 255, 0));
        QCOMPARE(at(110, 120), QColor(255, 0, 0));  // the band
        QCOMPARE(at(110, 70), QColor(128, 255, 0));  // above the band
        QCOMPARE(at(20, 20), QColor(Qt::white));
        QVERIFY(HasBlackIn(picture, area(2, 68, 37, 18)));    // "height"
        QVERIFY(HasBlackIn(picture, area(95, 141, 32, 12)));  // "pos", under the medium
        // A patch of white ground above the word. It guards against a picture so dark that the two
        // checks before it would pass without any letters.
        QVERIFY(!HasBlackIn(picture, area(2, 10, 37, 40)));
        // Below what the control shows, nothing but the white ground and the frame.
        const int shown = int(std::ceil(HalfWavePictureShown.height() * ratio));
        QVERIFY(!HasBlackIn(picture, QRect(0, shown, picture.width(), picture.height() - shown)));
    }

    // The dialog shows the picture drawn for its screen's density, one
    // pixel of the picture to one pixel of the screen.
    void pictureShownAtTheScreensDensity()
    {
        Form4->show();
        auto* image1 = Form4->findChild<QLabel*>("Image1");
        // The comparison is retried while events are processed, since the picture may be matched
        // to the screen only some time after show().
        QTRY_COMPARE(image1->pixmap().devicePixelRatio(), image1->devicePixelRatioF());
        Form4->hide();
    }

    void confirm_data()
    {
        QTest::addColumn<QString>("pos");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QStringList>("messages");
        const QString badPos = "неверное положение полуволны", badHeight = "неверная высота полуволны";
        QTest::newRow("presets") << "25" << "25" << QStringList();
        // The limits themselves are accepted: 50 passes and 51 is refused, for the position and
        // the height alike.
        QTest::newRow("both at the limits") << "50" << "50" << QStringList();
        QTest::newRow("pos beyond") << "51" << "25" << QStringList{badPos};
        QTest::newRow("height beyond") << "25" << "51" << QStringList{badHeight};
        QTest::newRow("both beyond") << "51" << "51" << QStringList{badPos, badHeight};
        // Only the upper limit is tested, so negative numbers pass without a message.
        QTest::newRow("negative pos") << "-3" << "25" << QStringList();
        QTest::newRow("negative height") << "25" << "-1" << QStringList();
        // Both hexadecimal forms are accepted: $19 is 25 and 0x0A is 10.
        QTest::newRow("hex") << "$19" << "0x0A" << QStringList();
        QTest::newRow("letters") << "x" << "y" << QStringList{badPos, badHeight};
        // A trailing space makes the text unreadable as a number, even though its digits are
        // within the limit.
        QTest::newRow("trailing space") << "25 " << "25" << QStringList{badPos};
    }

    void confirm()
    {
        QFETCH(QString, pos);
        QFETCH(QString, height);
        QFETCH(QStringList, messages);
        const DialogRun run = RunDialog(&TForm1::N14Click, [&](QDialog* w) {
            SetText(w, "Edit1", pos);
            SetText(w, "Edit2", height);
            Click(w, "Button1");
        });
        QCOMPARE(run.Messages, messages);
        QCOMPARE(run.ClosedByButton, messages.isEmpty());
        QCOMPARE(run.Stuck, 0);
    }

    // The band laid, whichever way the dialog was left; a number refused by
    // the last "Ok" gives way to its preset.
    void bandLaid_data()
    {
        QTest::addColumn<QString>("pos");     // empty: left at the preset
        QTest::addColumn<QString>("height");
        QTest::addColumn<bool>("pressOk");
        QTest::addColumn<int>("bandPos");
        QTest::addColumn<int>("bandHeight");
        QTest::addColumn<bool>("written");
        QTest::newRow("Ok at presets") << "" << "" << true << 25 << 25 << true;
        QTest::newRow("close box at presets") << "" << "" << false << 25 << 25 << true;
        // Typed numbers count only after "Ok". Leaving by the close box lays the band at the
        // presets, unlike the point dialog, which takes over its text.
        QTest::newRow("typed, not confirmed") << "10" << "10" << false << 25 << 25 << true;
        // Covers columns 43 to 49 over the full height, rows 0 to 50.
        QTest::newRow("up to row 0") << "50" << "50" << true << 50 << 50 << true;
        // Only columns 0 to 2 exist for this band, holding phases 3, 2 and 1; the rest would fall
        // left of the medium.
        QTest::newRow("bottom row only") << "3" << "0" << true << 3 << 0 << true;
        // The band would cover columns -10 to -4, all outside the medium, so no point changes.
        QTest::newRow("negative pos") << "-3" << "25" << true << -3 << 25 << false;
        // A height of -1 puts the top row at 51, below the last row, so again nothing is written.
        QTest::newRow("negative height") << "25" << "-1" << true << 25 << -1 << false;
        // Each number is judged separately: 60 is refused and becomes the preset 25, while the
        // accepted height of 10 is kept.
        QTest::newRow("pos refused, then closed") << "60" << "10" << true << 25 << 10 << true;
        QTest::newRow("height refused, then closed") << "12" << "99" << true << 12 << 25 << true;
        QTest::newRow("both refused, then closed") << "abc" << "-$1" << true << 25 << 25 << true;
    }

    void bandLaid()
    {
        QFETCH(QString, pos);
        QFETCH(QString, height);
        QFETCH(bool, pressOk);
        QFETCH(int, bandPos);
        QFETCH(int, bandHeight);
        QFETCH(bool, written);
        RunDialog(&TForm1::N14Click, [&](QDialog* w) {
            if (!pos.isEmpty())
                SetText(w, "Edit1", pos);
            if (!height.isEmpty())
                SetText(w, "Edit2", height);
            // After a refused "Ok" the dialog is still open and RunDialog closes it, which is when
            // the band is laid with the presets filled in.
            if (pressOk)
                Click(w, "Button1");
        });
        QCOMPARE(PointsOffBand(bandPos, bandHeight, written), 0);
        // Drawn at once: the wave front red, the last refractory column yellow.
        if (written) {
            // Column pos - 1 holds phase 1, and row 50 belongs to every band that is written.
            QCOMPARE(CellColor(bandPos - 1, 50), clRed);
            // For a smaller pos the column of phase 7 lies outside the view; pos 3 would give
            // column -4. The row read is the band's top one, which checks the height as well.
            if (bandPos >= 7)
                QCOMPARE(CellColor(bandPos - 7, 50 - bandHeight), clYellow);
        }
        QCOMPARE(CellColor(50, 0), clLime);  // column 50 lies right of every band here
    }

    void presetsAreNotRemembered()
    {
        RunDialog(&TForm1::N14Click, [](QDialog* w) {
            // 10 and 5 are valid and confirmed, so they are really used once. The next opening
            // must still show 25, half of each limit.
            SetText(w, "Edit1", "10");
            SetText(w, "Edit2", "5");
            Click(w, "Button1");
        });
        QString shownPos, shownHeight;
        RunDialog(&TForm1::N14Click, [&](QDialog* w) {
            shownPos = w->findChild<QLineEdit*>("Edit1")->text();
            shownHeight = w->findChild<QLineEdit*>("Edit2")->text();
        });
        QCOMPARE(shownPos, QString("25"));
        QCOMPARE(shownHeight, QString("25"));
    }

    void limitsFollowTheMedium()
    {
        MaxX = 30;
        MaxY = 20;
        // One dialog takes three presses of "Ok": 31 exceeds MaxX, then 21 exceeds MaxY, and
        // finally 30 and 20 pass. Each refusal adds one message and leaves the dialog open for the
        // next try.
        const DialogRun run = RunDialog(&TForm1::N14Click, [](QDialog* w) {
            SetText(w, "Edit1", "31");
            SetText(w, "Edit2", "20");
            Click(w, "Button1");
            SetText(w, "Edit1", "30");
            SetText(w, "Edit2", "21");
            Click(w, "Button1");
            SetText(w, "Edit2", "20");
            Click(w, "Button1");
        });
        QCOMPARE(run.Messages, (QStringList{"неверное положение полуволны", "неверная высота полуволны"}));
        QVERIFY(run.ClosedByButton);
        // The band at pos 30 covers columns 23 to 29. Its bottom row is now MaxY = 20, and a
        // height of 20 carries it up to row 0. The two points checked are opposite corners, with
        // the first and the last phase.
        QCOMPARE(int(Grid[29][20].Phase), 1);
        QCOMPARE(int(Grid[23][0].Phase), 7);
    }
};

QTEST_MAIN(TestForm4)
#include "test_form4.moc"
