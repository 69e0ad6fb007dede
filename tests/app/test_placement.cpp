// Windows open at their designed places where those fit the screen, and are
// brought inside it, the least distance, where they do not.
#include "AppTestSupport.h"

#include "Placement.h"
#include "PaintBox.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"

#include <QCoreApplication>
#include <QDialog>
#include <QScreen>
#include <QTest>

namespace {

// Waits until the window has been exposed and the fitting that follows its
// first exposure, posted then, has run.
void PastTheFirstExposure(QWidget* window)
{
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCoreApplication::processEvents();
}

}  // namespace

class TestPlacement : public QObject {
    Q_OBJECT
private slots:
    void fitIntoArea_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("fitted");
        const QRect screen(0, 0, 1024, 600);
        QTest::newRow("fits: stays") << QRect(236, 100, 684, 480) << screen << QRect(236, 100, 684, 480);
        QTest::newRow("touches the edges: stays") << QRect(0, 0, 1024, 600) << screen << QRect(0, 0, 1024, 600);
        QTest::newRow("below the edge: up") << QRect(236, 228, 684, 480) << screen << QRect(236, 120, 684, 480);
        QTest::newRow("right and below: both")
            << QRect(236, 228, 684, 480) << QRect(0, 0, 800, 600) << QRect(116, 120, 684, 480);
        QTest::newRow("above and left: down and right")
            << QRect(-20, -5, 300, 200) << screen << QRect(0, 0, 300, 200);
        QTest::newRow("under a top panel")
            << QRect(100, 10, 300, 200) << QRect(0, 30, 1024, 570) << QRect(100, 30, 300, 200);
        QTest::newRow("on a second screen") << QRect(1900, 500, 300, 200) << QRect(1024, 0, 1280, 1024)
                                            << QRect(1900, 500, 300, 200);
        QTest::newRow("too high: shrunk to the area")
            << QRect(100, 50, 300, 700) << screen << QRect(100, 0, 300, 600);
        QTest::newRow("too large both ways")
            << QRect(10, 10, 2000, 2000) << QRect(0, 30, 1024, 570) << QRect(0, 30, 1024, 570);
    }

    void fitIntoArea()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, area);
        QFETCH(QRect, fitted);
        QCOMPARE(FitIntoArea(frame, area), fitted);
    }

    // The test screen is narrower than the main window's designed place
    // needs (236 plus 676 and its frame): the window is moved in the least,
    // whole and unshrunk.
    void mainWindowOnASmallScreen()
    {
        FreshStart();
        const QRect area = Form1->screen()->availableGeometry();
        const QRect frame = Form1->frameGeometry();
        const QRect designed(QPoint(236, 228), frame.size());
        QVERIFY2(!area.contains(designed),
                 qPrintable(QStringLiteral("screen %1 × %2").arg(area.width()).arg(area.height())));
        QCOMPARE(frame, FitIntoArea(designed, area));
        QVERIFY(area.contains(frame));
        QCOMPARE(Form1->PaintBox1->size(), QSize(676, 379));
    }

    // A dialog whose designed place fits keeps it, each time it opens.
    void dialogKeepsAPlaceThatFits()
    {
        FreshStart();
        for (int i = 0; i < 2; ++i) {
            QPoint place;
            RunDialog(&TForm1::N5Click, [&](QDialog* w) {
                PastTheFirstExposure(w);
                place = w->frameGeometry().topLeft();
            });
            QCOMPARE(place, QPoint(189, 153));
        }
    }

    // Each dialog, opened at a place that fits, keeps it; opened at one that
    // would put part of it off the screen, it is moved in the least distance:
    // just far enough to touch the edges it crossed, and not shrunk.
    void dialogsOffTheScreenMovedTheLeast_data()
    {
        QTest::addColumn<int>("dialog");  // 2, 3 or 4: Form2 to Form4
        QTest::addColumn<QString>("where");
        QTest::addColumn<QPoint>("designed");
        const QPoint places[] = {{189, 153}, {193, 108}, {192, 107}};
        for (int dialog : {2, 3, 4})
            for (const char* where : {"designed", "right and below", "left and above"})
                QTest::addRow("Form%d %s", dialog, where) << dialog << QString(where) << places[dialog - 2];
    }

    void dialogsOffTheScreenMovedTheLeast()
    {
        QFETCH(int, dialog);
        QFETCH(QString, where);
        QFETCH(QPoint, designed);
        FreshStart();
        LeaveByCloseBox(&TForm1::N5Click);  // the other two need the parameters set
        QDialog* const w = dialog == 2 ? static_cast<QDialog*>(Form2) : dialog == 3 ? static_cast<QDialog*>(Form3)
                                                                                    : static_cast<QDialog*>(Form4);
        void (TForm1::*const command)() = dialog == 2 ? &TForm1::N5Click
                                        : dialog == 3 ? &TForm1::N9Click
                                                      : &TForm1::N14Click;
        const QRect area = w->screen()->availableGeometry();
        QPoint place = designed;
        if (where == "right and below")
            place = area.bottomRight() - QPoint(40, 30);
        else if (where == "left and above")
            place = area.topLeft() - QPoint(40, 30);
        w->move(place);

        QRect frame;
        QSize size;
        QPoint expected = place;
        RunDialog(command, [&](QDialog* shown) {
            PastTheFirstExposure(shown);
            if (where == "right and below")
                expected = area.bottomRight() - QPoint(shown->frameGeometry().width() - 1,
                                                       shown->frameGeometry().height() - 1);
            else if (where == "left and above")
                expected = area.topLeft();
            // A window manager may frame the window, and so have it fitted,
            // some time after the exposure.
            QTRY_COMPARE(shown->frameGeometry().topLeft(), expected);
            frame = shown->frameGeometry();
            size = shown->size();
        });
        QVERIFY(area.contains(frame));
        QCOMPARE(size, w->size());
        QCOMPARE(frame.topLeft(), expected);
    }
};

QTEST_MAIN(TestPlacement)
#include "test_placement.moc"
