// The program on the user's desktop: Qt's own texts in Russian whatever the
// locale, one surface colour in any colour scheme, spin arrows that can be
// seen on any button face, and a scheme switched while the program runs
// followed at once, in the colours of an active or an inactive window.

#include "AppTestSupport.h"

#include "Application.h"
#include "Colors.h"
#include "Medium.h"
#include "MediumView.h"
#include "PaintBox.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleHints>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <QWindow>

#include <memory>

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
// A grey on which black still stands out.
const Scheme MidGrey{0xFF9A9A9A, 0xFF8C8C8C, 0xFF000000, 0xFFB0B0B0};

// Where a dark scheme comes from. A Linux desktop hands the program its
// scheme's palette. Windows has its dark mode, which Qt follows itself:
// Windows 11's style draws it dark; Vista's, which cannot, keeps the program
// light. There the dark rows are that mode.
#if defined(Q_OS_WIN)
const QStringList DarkSchemes = {QStringLiteral("the system's dark mode")};
#else
const QStringList DarkSchemes = {QStringLiteral("Breeze Dark"), QStringLiteral("darker")};
#endif

// Puts a scheme, named as in the rows, in place.
void SetScheme(const QString& name)
{
#if defined(Q_OS_WIN)
    QGuiApplication::styleHints()->setColorScheme(name == DarkSchemes[0] ? Qt::ColorScheme::Dark
                                                                       : Qt::ColorScheme::Unknown);
    if (name == DarkSchemes[0])
        return;
#endif
    if (name == "Breeze Dark")
        QApplication::setPalette(SchemePalette(BreezeDark));
    else if (name == "darker")
        QApplication::setPalette(SchemePalette(Darker));
    else if (name == "mid grey")
        QApplication::setPalette(SchemePalette(MidGrey));
    else
        QApplication::setPalette(QApplication::style()->standardPalette());
}

// Starts the program afresh under a scheme's palette, as on a desktop that
// uses it, and puts the palette back when it goes.
struct UnderPalette {
    explicit UnderPalette(const QPalette& pal) : previous(QApplication::palette())
    {
        QApplication::setPalette(pal);
        FreshStart();
    }
    explicit UnderPalette(const QString& scheme) : previous(QApplication::palette())
    {
        SetScheme(scheme);
        FreshStart();
    }
    ~UnderPalette()
    {
#if defined(Q_OS_WIN)
        QGuiApplication::styleHints()->setColorScheme(Qt::ColorScheme::Unknown);
#endif
        QApplication::setPalette(previous);
    }
    const QPalette previous;
};

bool AllRussian(const QMenu& menu, QString* english)
{
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    for (QAction* a : menu.actions()) {
        if (a->isSeparator())
            continue;
        if (!a->text().contains(cyrillic)) {
            *english = a->text();
            return false;
        }
    }
    return !menu.actions().isEmpty();
}

QTextBrowser* HelpViewer()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "HelpViewer")
            return qobject_cast<QTextBrowser*>(w);
    return nullptr;
}

// An arrow's colour as painted and the face beside it, read along the
// button's middle row: the face at its left end, the arrow where the row
// differs most from that.
struct ArrowPixels {
    QRgb arrow = 0, face = 0;
};

ArrowPixels ReadArrow(QToolButton* button)
{
    const QImage image = button->grab().toImage();
    ArrowPixels p;
    const int y = image.height() / 2;
    p.face = image.pixel(3, y);
    double most = 0;
    for (int x = 3; x < image.width() - 3; ++x) {
        const double c = ContrastRatio(image.pixel(x, y), p.face);
        if (c > most) {
            most = c;
            p.arrow = image.pixel(x, y);
        }
    }
    return p;
}

// A pixel of a widget as the window system shows it.
QRgb OnScreen(QWidget* w, QPoint p)
{
    const QPoint at = w->mapTo(w->window(), p);
    return w->window()->screen()->grabWindow(w->window()->winId(), at.x(), at.y(), 1, 1).toImage().pixel(0, 0);
}

// The view's last pixel, which the grid never covers, and the middle of
// cell (1, 1).
QPoint ViewCorner() { return {Form1->PaintBox1->width() - 1, Form1->PaintBox1->height() - 1}; }
QPoint CellMiddle() { return {CellWidth + CellWidth / 2, CellHeight + CellHeight / 2}; }

// The main window's own surface, right of the tool bar's buttons.
QRgb WindowSurface() { return OnScreen(Form1, {Form1->width() - 20, Form1->MainMenu1->height() + 14}); }

// Whether the menu bar is painted by Windows' own style, from the system's
// theme in its menu colour, as every Windows program's is.
bool ThemedMenuBar() { return QApplication::style()->name() == QLatin1String("windowsvista"); }

}  // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Qt's texts follow the program's language, not the user's locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void qtsOwnTextsAreRussian()
    {
        FreshStart();
        QString english;
        const std::unique_ptr<QMenu> fieldMenu(Form3->Edit1->createStandardContextMenu());
        QVERIFY2(AllRussian(*fieldMenu, &english), qPrintable(english));

        {
            // Gone before the message box below, which it would close first.
            ModalDriver driver;
            Form1->N1->trigger();
            QTextBrowser* viewer = HelpViewer();
            QVERIFY(viewer);
            viewer->selectAll();
            const std::unique_ptr<QMenu> helpMenu(viewer->createStandardContextMenu());
            QVERIFY2(AllRussian(*helpMenu, &english), qPrintable(english));
            viewer->close();
        }

        // The message box's button stays "OK".
        QString ok;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            ok = box->button(QMessageBox::Ok)->text();
            box->accept();
        });
        ShowMessage(QStringLiteral("неверная фаза"));
        QCOMPARE(ok, QString("OK"));
    }

    // The main window is one colour from its menu bar to its status bar, and
    // the dialogs are that colour too: the scheme's window colour. (Under
    // Windows' own style, the menu bar is in the theme's menu colour.)
    void oneSurfaceColor_data()
    {
        QTest::addColumn<QString>("scheme");
        for (const QString& name : QStringList{QStringLiteral("light")} + DarkSchemes)
            QTest::newRow(qPrintable(name)) << name;
    }

    void oneSurfaceColor()
    {
        QFETCH(QString, scheme);
        UnderPalette under(scheme);
        const QRgb surface = QApplication::palette().color(QPalette::Window).rgb();
        // Every text on the surface reads well.
        QVERIFY(ContrastRatio(QApplication::palette().color(QPalette::WindowText).rgb(), surface) >= 4.5);
        const QImage window = Form1->grab().toImage();
        const int menuHeight = Form1->MainMenu1->height();
        const QPoint places[] = {
            {Form1->width() - 20, menuHeight / 2},       // menu bar, right of the menus
            {Form1->width() - 20, menuHeight + 14},      // tool bar, right of the buttons
            {Form1->width() / 2, menuHeight + 29 + 100}, // the empty view
            {50, Form1->height() - 10},                  // between two status panels
        };
        for (QPoint p : places)
            if (p != places[0] || !ThemedMenuBar())
                QCOMPARE(window.pixel(p), surface);

        for (QWidget* dialog : {static_cast<QWidget*>(Form2), static_cast<QWidget*>(Form3),
                                static_cast<QWidget*>(Form4)}) {
            const QImage image = dialog->grab().toImage();
            QCOMPARE(image.pixel(image.width() - 3, image.height() - 3), surface);
        }
    }

    // Black where it stands out 3:1 from the face, as drawn; else the
    // scheme's button text. Styles that paint the faces from the palette
    // give the arrows the colours in the table; Windows' own paints them
    // from its theme, light whatever the palette, and the arrows are black.
    void arrowsStandOut_data()
    {
        QTest::addColumn<QString>("scheme");
        for (const QString& name : QStringList{QStringLiteral("light"), QStringLiteral("mid grey")} + DarkSchemes)
            QTest::newRow(qPrintable(name)) << name;
    }

    void arrowsStandOut()
    {
        QFETCH(QString, scheme);
        UnderPalette under(scheme);
        const QPalette palette = QApplication::palette();
        // The scheme's button text, or black where that is (light schemes).
        QRgb arrow = palette.color(QPalette::ButtonText).rgb();
        if (ContrastRatio(clBlack, palette.color(QPalette::Button).rgb()) >= 3.0)
            arrow = clBlack;
        for (QToolButton* button : {Form3->SpinButton1->UpButton, Form3->SpinButton1->DownButton}) {
            const ArrowPixels p = ReadArrow(button);
            QVERIFY2(ContrastRatio(p.arrow, p.face) >= 3.0,
                     qPrintable(QStringLiteral("%1:1 on %2").arg(ContrastRatio(p.arrow, p.face), 0, 'f', 2)
                                    .arg(p.face, 8, 16)));
            if (ContrastRatio(clBlack, p.face) >= 3.0 && ContrastRatio(clBlack, palette.color(QPalette::Button).rgb()) < 3.0)
                arrow = clBlack;  // a face drawn light under a dark scheme
            QCOMPARE(p.arrow, arrow);
        }
    }

    // A scheme switched while every window is made and the main window
    // shows a picture: the view, each dialog and the arrows follow it, and
    // the picture keeps its cells and its half-wave drawing.
    void schemeSwitchedWhileRunning()
    {
        UnderPalette start(QStringLiteral("light"));
        LeaveByCloseBox(&TForm1::N5Click);
        QVERIFY(ViewFitted);
        // A smaller grid over the first picture leaves what that drew, among
        // it the surface beside it.
        const int firstCell = CellWidth;
        MaxX = MaxY = 20;
        Grid[1][1].Phase = 1;
        DrawMedium(true);
        QCOMPARE(OnScreen(Form1->PaintBox1, CellMiddle()), clRed);
        const QImage picture = Form4->Image1->grab().toImage();

        for (const QString& name : DarkSchemes + QStringList{QStringLiteral("light again")}) {
            SetScheme(name);
            const QRgb surface = QApplication::palette().color(QPalette::Window).rgb();
            QTRY_COMPARE(OnScreen(Form1->PaintBox1, ViewCorner()), surface);
            QCOMPARE(int(CellWidth), firstCell);
            QCOMPARE(OnScreen(Form1->PaintBox1, {10, Form1->PaintBox1->height() - 1}), surface);
            QCOMPARE(WindowSurface(), surface);
            QCOMPARE(OnScreen(Form1->PaintBox1, CellMiddle()), clRed);
            for (QWidget* dialog : {static_cast<QWidget*>(Form2), static_cast<QWidget*>(Form3),
                                    static_cast<QWidget*>(Form4)}) {
                const QImage image = dialog->grab().toImage();
                QVERIFY2(image.pixel(image.width() - 3, image.height() - 3) == surface,
                         qPrintable(QStringLiteral("%1 in %2").arg(dialog->objectName(), name)));
            }
            for (QToolButton* button : {Form3->SpinButton1->UpButton, Form3->SpinButton1->DownButton}) {
                const ArrowPixels p = ReadArrow(button);
                QVERIFY2(ContrastRatio(p.arrow, p.face) >= 3.0,
                         qPrintable(QStringLiteral("%1: %2:1 in %3")
                                        .arg(button->objectName())
                                        .arg(ContrastRatio(p.arrow, p.face), 0, 'f', 2)
                                        .arg(name)));
            }
            QCOMPARE(Form4->Image1->grab().toImage(), picture);
        }
        QCOMPARE(ReadArrow(Form3->SpinButton1->UpButton).arrow, QRgb(clBlack));
    }

    // A scheme whose inactive colours differ from its active ones: the view
    // is the colour of the window around it, active or not, and a dialog
    // open over it is in the active colours.
    void activeAndInactiveColors()
    {
        QPalette pal = QApplication::style()->standardPalette();
        const QRgb active = 0xFFEFEBE7;
        const QRgb inactive = 0xFFD6D2CE;
        pal.setColor(QPalette::Active, QPalette::Window, QColor(active));
        pal.setColor(QPalette::Inactive, QPalette::Window, QColor(inactive));
        UnderPalette scheme(pal);
        QTRY_COMPARE(OnScreen(Form1->PaintBox1, ViewCorner()), active);
        QCOMPARE(WindowSurface(), active);

        QRgb viewBehind = 0, windowBehind = 0, dialog = 0;
        RunDialog(&TForm1::N5Click, [&](QDialog* w) {
            QTRY_VERIFY(w->isActiveWindow());
            QTRY_COMPARE(WindowSurface(), inactive);
            QTRY_COMPARE(OnScreen(Form1->PaintBox1, ViewCorner()), inactive);
            viewBehind = OnScreen(Form1->PaintBox1, ViewCorner());
            windowBehind = WindowSurface();
            dialog = OnScreen(w, {w->width() - 3, w->height() - 3});
        });
        QCOMPARE(viewBehind, inactive);
        QCOMPARE(windowBehind, inactive);
        QCOMPARE(dialog, active);
        // Active again, as a window manager makes it once the dialog is gone.
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QTRY_COMPARE(OnScreen(Form1->PaintBox1, ViewCorner()), active);
    }

    // Relative-luminance contrast as the accessibility guidelines define it.
    void contrastRatio_data()
    {
        QTest::addColumn<QRgb>("a");
        QTest::addColumn<QRgb>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QRgb(clBlack) << QRgb(clWhite) << 21.0;
        QTest::newRow("either order") << QRgb(clWhite) << QRgb(clBlack) << 21.0;
        QTest::newRow("same colour") << QRgb(0xFF292C30) << QRgb(0xFF292C30) << 1.0;
        QTest::newRow("grey 777 on white") << QRgb(0xFF777777) << QRgb(clWhite) << 4.48;
        QTest::newRow("red on white") << QRgb(clRed) << QRgb(clWhite) << 4.0;
        QTest::newRow("black on Breeze Dark's button") << QRgb(clBlack) << QRgb(0xFF292C30) << 1.50;
        QTest::newRow("black on darker's button") << QRgb(clBlack) << QRgb(0xFF424245) << 2.10;
    }

    void contrastRatio()
    {
        QFETCH(QRgb, a);
        QFETCH(QRgb, b);
        QFETCH(double, ratio);
        QVERIFY2(qAbs(ContrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(ContrastRatio(a, b))));
    }
};

QTEST_MAIN(TestDesktop)
#include "test_desktop.moc"
