// The program on the user's desktop: one surface colour in any colour
// scheme.

#include "AppTestSupport.h"

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"

#include <QApplication>
#include <QMenuBar>
#include <QPalette>
#include <QStyle>
#include <QTest>

namespace {

// Colour schemes as desktops set them: window, button, button text, base.
struct Scheme {
    QRgb window, button, buttonText, base;
};

QPalette SchemePalette(const Scheme& s)
{
    QPalette pal = QApplication::style()->standardPalette();
    pal.setColor(QPalette::Window, QColor(s.window));
    pal.setColor(QPalette::Button, QColor(s.button));
    pal.setColor(QPalette::ButtonText, QColor(s.buttonText));
    pal.setColor(QPalette::WindowText, QColor(s.buttonText));
    pal.setColor(QPalette::Base, QColor(s.base));
    pal.setColor(QPalette::Text, QColor(s.buttonText));
    return pal;
}

const Scheme BreezeDark{0xFF202326, 0xFF292C30, 0xFFFCFCFC, 0xFF141618};
// qt6ct's "darker".
const Scheme Darker{0xFF222020, 0xFF424245, 0xFFFFFFFF, 0xFF3D3D3D};

// Starts the program afresh under a scheme's palette, as on a desktop that
// uses it, and puts the palette back when it goes.
struct UnderPalette {
    explicit UnderPalette(const QPalette& pal) : previous(QApplication::palette())
    {
        QApplication::setPalette(pal);
        FreshStart();
    }
    ~UnderPalette() { QApplication::setPalette(previous); }
    const QPalette previous;
};

}  // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    // The main window is one colour from its menu bar to its status bar, and
    // the dialogs are that colour too: the scheme's window colour.
    void oneSurfaceColour_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << QApplication::style()->standardPalette();
        QTest::newRow("Breeze Dark") << SchemePalette(BreezeDark);
        QTest::newRow("darker") << SchemePalette(Darker);
    }

    void oneSurfaceColour()
    {
        QFETCH(QPalette, palette);
        UnderPalette scheme(palette);
        const QRgb surface = palette.color(QPalette::Window).rgb();
        const QImage window = Form1->grab().toImage();
        const int menuHeight = Form1->MainMenu1->height();
        const QPoint places[] = {
            {Form1->width() - 20, menuHeight / 2},       // menu bar, right of the menus
            {Form1->width() - 20, menuHeight + 14},      // tool bar, right of the buttons
            {Form1->width() / 2, menuHeight + 29 + 100}, // the empty view
            {50, Form1->height() - 10},                  // between two status panels
        };
        for (QPoint p : places)
            QCOMPARE(window.pixel(p), surface);

        for (QWidget* dialog : {static_cast<QWidget*>(Form2), static_cast<QWidget*>(Form3),
                                static_cast<QWidget*>(Form4)}) {
            const QImage image = dialog->grab().toImage();
            QCOMPARE(image.pixel(image.width() - 3, image.height() - 3), surface);
        }
    }

};

QTEST_MAIN(TestDesktop)
#include "test_desktop.moc"
