// The main window: command states, fitting, drawing, status bar and help.
#include "AppTestSupport.h"
#include "Medium.h"
#include "MediumView.h"
#include "Application.h"
#include "Colors.h"
#include "Help.h"
#include "PaintBox.h"
#include "StatusBar.h"
#include "Unit1.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

namespace {

// Coordinates are pixels of the paint box, read from the surface it keeps rather than from the
// screen, so the tests don't depend on when the window is repainted.
QRgb Pixel(int x, int y) { return Form1->PaintBox1->Surface().pixel(x, y); }

// Sizes the window so that the paint box gets the given size.
void SetPaintBoxSize(int w, int h)
{
    // The window is changed by the difference alone, so whatever the menu, tool and status bars
    // take up stays out of the sum: going from 379 to 100 high takes 279 off the window. The wait
    // is needed because the layout may pass the new size on only later.
    const QSize box = Form1->PaintBox1->size();
    Form1->resize(Form1->width() + w - box.width(), Form1->height() + h - box.height());
    QTRY_COMPARE(Form1->PaintBox1->size(), QSize(w, h));
}

// The tests fill this by position, so the order of the fields is the order of the values in each
// CheckState call. Controls that must change together share one flag.
struct CommandState {
    bool n6, btn4, n8n11, btn5btn6, n3, btn1btn2, btn7btn8;
};

// A failing check returns from here only; the calling test goes on to its next step, though Qt
// Test still counts it as failed.
void CheckState(const CommandState& s)
{
    // A menu is greyed through its menuAction, which is what the menu bar shows.
    QCOMPARE(Form1->N6->menuAction()->isEnabled(), s.n6);
    QCOMPARE(Form1->BitBtn4->isEnabled(), s.btn4);
    QCOMPARE(Form1->N8->isEnabled(), s.n8n11);
    QCOMPARE(Form1->N11->isEnabled(), s.n8n11);
    QCOMPARE(Form1->BitBtn5->isEnabled(), s.btn5btn6);
    QCOMPARE(Form1->BitBtn6->isEnabled(), s.btn5btn6);
    QCOMPARE(Form1->N3->menuAction()->isEnabled(), s.n3);
    QCOMPARE(Form1->BitBtn1->isEnabled(), s.btn1btn2);
    QCOMPARE(Form1->BitBtn2->isEnabled(), s.btn1btn2);
    QCOMPARE(Form1->BitBtn7->isEnabled(), s.btn7btn8);
    QCOMPARE(Form1->BitBtn8->isEnabled(), s.btn7btn8);
    // Always available.
    QVERIFY(Form1->N2->menuAction()->isEnabled());
    QVERIFY(Form1->N5->isEnabled());
    QVERIFY(Form1->BitBtn3->isEnabled());
    QVERIFY(Form1->N22->menuAction()->isEnabled());
    // These items keep their own enabled state even while the menu that holds them is greyed, so
    // they are expected enabled whatever s says. N8 and N11 are left out because they have a flag
    // of their own.
    for (QAction* a : {Form1->N1, Form1->N4, Form1->N10, Form1->N9, Form1->N14, Form1->N7, Form1->N12, Form1->N15,
                       Form1->N16, Form1->N13, Form1->N20})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
}

}  // namespace

// The tests share the program's globals (grid, bounds, step count, click mode) and set them
// directly where no dialog is needed. The usual set-up is LeaveByCloseBox with N5Click: even left
// by its close box, the medium dialog sets ParamsSet and fits a grid of 51 × 51 points.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test, so a test may leave the windows and the medium's globals
    // changed.
    void init() { FreshStart(); }

    void layoutAndCaptions()
    {
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Модель Винера-Розенблюта"));
        QCOMPARE(Application::Title(), QStringLiteral("Модель Винера-Розенблюта"));
        // Other tests count on this size: 379 / 51 gives their cells of 7 pixels.
        QCOMPARE(Form1->PaintBox1->size(), QSize(676, 379));
        QCOMPARE(Form1->ToolBar1->height(), 29);
        QCOMPARE(Form1->StatusBar1->height(), 19);

        auto captions = [](QWidget* menu) {
            QStringList list;
            for (QAction* a : menu->actions())
                list << a->text();
            return list;
        };
        QCOMPARE(captions(Form1->MainMenu1), (QStringList{"Параметры", "Действия", "Справка"}));
        QCOMPARE(captions(Form1->N2), (QStringList{"Параметры модели", "Начальные условия"}));
        QCOMPARE(captions(Form1->N6), (QStringList{"Параметры точки", "Пейсмекер", "Отметить точки", "Полуволна"}));
        QCOMPARE(captions(Form1->N3), (QStringList{"Начать моделирование", "Один шаг", "Остановить", "Продолжить",
                                                   "Обновить рисунок", "Очистить"}));
        QCOMPARE(captions(Form1->N22),
                 (QStringList{"Модель Винера-Розенблюта", "Использование программы", "О программе"}));
        // Qt would take an '&' in a caption as the mark of a keyboard mnemonic, so its absence
        // shows there are none.
        for (QAction* a : Form1->findChildren<QAction*>())
            QVERIFY2(a->shortcut().isEmpty() && !a->text().contains('&'), qPrintable(a->text()));

        struct Button {
            QPushButton* b;
            const char* caption;
            int left, width;
        };
        // From left to right, each button starts where the one before ends, except where a
        // splitter of 3 pixels stands between: 0 + 49 + 3 = 52 and 176 + 49 + 3 = 228.
        const Button buttons[] = {
            {Form1->BitBtn3, "среда", 0, 49},     {Form1->BitBtn4, "точка", 52, 53}, {Form1->BitBtn5, "пейсмекер", 105, 71},
            {Form1->BitBtn6, "фаза", 176, 49},    {Form1->BitBtn2, "step", 228, 56}, {Form1->BitBtn1, "start", 284, 49},
            {Form1->BitBtn7, "stop", 333, 52},    {Form1->BitBtn8, "resume", 385, 56},
        };
        for (const Button& b : buttons) {
            QCOMPARE(b.b->text(), QString::fromUtf8(b.caption));
            QCOMPARE(b.b->geometry(), QRect(b.left, 2, b.width, 22));
            QVERIFY(!b.b->accessibleName().isEmpty());
        }
        QCOMPARE(Form1->Splitter1->geometry(), QRect(49, 2, 3, 22));
        QCOMPARE(Form1->Splitter2->geometry(), QRect(225, 2, 3, 22));
        // Tab order: start, step, среда, точка, пейсмекер, фаза, stop, resume.
        QPushButton* order[] = {Form1->BitBtn1, Form1->BitBtn2, Form1->BitBtn3, Form1->BitBtn4,
                                Form1->BitBtn5, Form1->BitBtn6, Form1->BitBtn7, Form1->BitBtn8};
        // Seven pairs for eight buttons, so order[i + 1] stays in range. Another widget between
        // two of them in the chain would fail this.
        for (int i = 0; i + 1 < 8; ++i)
            QCOMPARE(order[i]->nextInFocusChain(), order[i + 1]);
    }

    void commandStatesFollowTheSetUp()
    {
        // At the start only stop and resume are open among the commands that change state.
        CheckState({false, false, false, false, false, false, true});
        QVERIFY(!ParamsSet && !ViewFitted && !PointSet);

        LeaveByCloseBox(&TForm1::N5Click);
        QVERIFY(ParamsSet && ViewFitted);
        // The medium opens the point dialog and the run commands; N8, N11 and their buttons wait
        // for the point.
        CheckState({true, true, false, false, true, true, true});

        LeaveByCloseBox(&TForm1::N9Click);
        QVERIFY(PointSet);
        CheckState({true, true, true, true, true, true, true});

        // This greys the run commands and leaves those of the set-up alone, so PointSet still
        // counts.
        Form1->N20Click();
        CheckState({true, true, true, true, false, false, false});

        // Going through the medium dialog again is enough to reopen everything; the point need not
        // be set again.
        LeaveByCloseBox(&TForm1::N5Click);
        CheckState({true, true, true, true, true, true, true});
    }

    void menuItemAndButtonAreOneCommand()
    {
        LeaveByCloseBox(&TForm1::N5Click);
        LeaveByCloseBox(&TForm1::N9Click);
        // The effect reads back the one global that the command is expected to change.
        struct Pair {
            QAction* item;
            QPushButton* button;
            std::function<QVariant()> effect;
        };
        const Pair pairs[] = {
            {Form1->N8, Form1->BitBtn5, [] { return QVariant(ClickMode); }},
            {Form1->N11, Form1->BitBtn6, [] { return QVariant(ClickMode); }},
            {Form1->N12, Form1->BitBtn2, [] { return QVariant(StepCount); }},
            {Form1->N7, Form1->BitBtn1, [] { return QVariant(StepCount); }},
            {Form1->N16, Form1->BitBtn8, [] { return QVariant(StepCount); }},
        };
        for (const Pair& p : pairs) {
            // Both ways in start from the same two values, so equal results mean the same effect.
            // Without the second reset the button would start from what the item left.
            ClickMode = 0;
            StepCount = 10;
            p.item->trigger();
            const QVariant byItem = p.effect();
            ClickMode = 0;
            StepCount = 10;
            p.button->click();
            QCOMPARE(p.effect(), byItem);
            // For the two ClickMode pairs StepCount is still 10, so this asks for a mode other
            // than the 0 set before: two commands that both do nothing would not pass.
            QVERIFY(byItem != QVariant(StepCount == 10 ? 0 : -1));
        }
        // The flag is cleared before each way in, so that the second check cannot pass on what the
        // first one set.
        StopRequested = false;
        Form1->N15->trigger();
        QVERIFY(StopRequested);
        StopRequested = false;
        Form1->BitBtn7->click();
        QVERIFY(StopRequested);
    }

    void fitsCellsToThePaintBox()
    {
        LeaveByCloseBox(&TForm1::N5Click);
        // The width alone would allow 676 / 51 = 13, but cells are square and take the smaller
        // quotient, 379 / 51 = 7.
        QCOMPARE(int(CellWidth), 7);
        QCOMPARE(int(CellHeight), 7);
        // Cells tile 357 × 357 pixels; lines on the first pixel of each cell and just past the last.
        QCOMPARE(Pixel(3, 3), clLime);
        // The middle of the last cell: 50 * 7 + 3 = 353.
        QCOMPARE(Pixel(353, 353), clLime);
        // 51 cells have 52 lines, the last at 51 * 7 = 357. The other coordinate, 100, is no
        // multiple of 7, so a black pixel there can come only from the line being checked.
        for (int i = 0; i <= 51; ++i) {
            QCOMPARE(Pixel(i * 7, 100), clBlack);
            QCOMPARE(Pixel(100, i * 7), clBlack);
        }
        // The right border's last pixel; the corner one below it stays in the surface colour.
        QCOMPARE(Pixel(357, 356), clBlack);
        QCOMPARE(Pixel(357, 357), clBtnFace);  // the end points are not drawn
        QCOMPARE(Pixel(358, 10), clBtnFace);
        QCOMPARE(Pixel(10, 358), clBtnFace);
        QCOMPARE(Pixel(675, 378), clBtnFace);
    }

    // Another style may set the menu bar taller or shorter (a colour scheme
    // switched on Windows brings one): the window follows, and the view keeps
    // its size, and with it its cells.
    void viewKeepsItsSizeUnderAnotherStyle()
    {
        // The margin counts above and below the items, so 3 more pixels of it make the bar 6
        // taller.
        struct TallMenuBars : QProxyStyle {
            using QProxyStyle::QProxyStyle;
            int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
            {
                const int value = QProxyStyle::pixelMetric(metric, option, widget);
                return metric == PM_MenuBarVMargin ? value + 3 : value;
            }
        };
        LeaveByCloseBox(&TForm1::N5Click);
        const QSize box = Form1->PaintBox1->size();
        const int menuBar = Form1->MainMenu1->height();
        const QString style = QApplication::style()->name();
        // A new base style is created by name because setStyle deletes the style it replaces; a
        // proxy around the running one would be left with a deleted base. The application owns the
        // proxy, and the proxy its base.
        QApplication::setStyle(new TallMenuBars(QStyleFactory::create(style)));
        QTRY_COMPARE(Form1->MainMenu1->height(), menuBar + 6);
        // Once the window is laid out anew below the taller bar.
        QTRY_COMPARE(Form1->centralWidget()->y(), menuBar + 6);
        QCOMPARE(Form1->PaintBox1->size(), box);
        QCOMPARE(int(CellWidth), 7);
        // By name again, since the earlier style object is gone. The style belongs to the
        // application, not to the window, so it has to be put back for the tests that follow.
        QApplication::setStyle(style);
        QTRY_COMPARE(Form1->MainMenu1->height(), menuBar);
        QTRY_COMPARE(Form1->centralWidget()->y(), menuBar);
        QCOMPARE(Form1->PaintBox1->size(), box);
        QCOMPARE(int(CellWidth), 7);
    }

    void shrinksTheGridThatDoesNotFit()
    {
        LeaveByCloseBox(&TForm1::N5Click);
        ModalDriver driver;
        // The fitting is a timer's, and its message a modal window opened from it.
        SetPaintBoxSize(676, 100);
        // 100 / 3 = 33 rows of the smallest cell, 3 pixels, so the last index becomes 32.
        WaitUntil([] { return MaxY == 32; });
        QCOMPARE(MaxY, 32);
        QCOMPARE(driver.Messages,
                 QStringList{"Задан слишком большой размер по y. Заменен на максимально возможный"});
        QCOMPARE(driver.MessageTitles, QStringList{"Модель Винера-Розенблюта"});
        QCOMPARE(int(CellHeight), 3);
        QCOMPARE(int(CellWidth), 3);
        // The x axis is not cut: 51 * 3 = 153 pixels fit easily in 676.
        QCOMPARE(MaxX, 50);

        SetPaintBoxSize(676, 379);
        // The 33 rows left now get 379 / 33 = 11 pixels each, less than the 676 / 51 = 13 that the
        // width allows.
        WaitUntil([] { return CellHeight == 11; });
        QCOMPARE(int(CellHeight), 11);
        // More room makes the cells larger but does not bring back the rows cut before.
        QCOMPARE(MaxY, 32);
        QCOMPARE(driver.Messages.size(), 1);

        // Both axes: the x message first, each with its correction.
        MaxX = 500;
        MaxY = 500;
        // Called directly, the fitting is done on return, so nothing has to be waited for here.
        Form1->N13Click();
        QCOMPARE(driver.Messages.mid(1), (QStringList{
                                             "Задан слишком большой размер по x. Заменен на максимально возможный",
                                             "Задан слишком большой размер по y. Заменен на максимально возможный"}));
        // 676 / 3 = 225 columns and 379 / 3 = 126 rows, so the last indices are 224 and 125.
        QCOMPARE(MaxX, 676 / 3 - 1);
        QCOMPARE(MaxY, 379 / 3 - 1);
        QCOMPARE(int(CellWidth), 3);
    }

    void oddPaintBoxSizes()
    {
        // A quotient beyond 8 bits is held at 255.
        ModalDriver driver;
        // Two points on each axis give 900 / 2 = 450 as the smaller quotient, well past 255.
        MaxX = MaxY = 1;
        // Stands for the medium dialog, which would put its own sizes in place of these bounds.
        ParamsSet = true;
        SetPaintBoxSize(1200, 900);
        Form1->N13Click();
        QCOMPARE(int(CellWidth), 255);
        QCOMPARE(int(CellHeight), 255);

        // Too low for one cell: nothing is fitted and the bounds stay valid.
        SetPaintBoxSize(1200, 2);
        Form1->N13Click();
        // With 2 / 3 = 0 rows, a bound worked out as above would be -1.
        QCOMPARE(MaxX, 1);
        QCOMPARE(MaxY, 1);
        // The cell size is also kept from the last fitting that succeeded.
        QCOMPARE(int(CellWidth), 255);
        QVERIFY(driver.Messages.isEmpty());
        SetPaintBoxSize(1200, 20);
        Form1->N13Click();
        // A usable height is fitted again as usual: 20 / 2 = 10.
        QCOMPARE(int(CellWidth), 10);
    }

    void coloursByPhaseClass()
    {
        LeaveByCloseBox(&TForm1::N5Click);
        struct Case {
            int excitation, refractory, phase, period;
            QRgb colour;
        };
        // A period wins over any phase. Otherwise 0 is green, up to the excitation time red, up to
        // the sum of both times yellow, and beyond it grey: with 3 and 4, phase 7 is yellow and 8
        // grey. The last case needs the sum, 300, in more than 8 bits; cut to 8 bits it would be
        // 44, and phase 255 would come out grey.
        const Case cases[] = {
            {3, 4, 0, 0, clLime},      {3, 4, 1, 0, clRed},       {3, 4, 3, 0, clRed},     {3, 4, 4, 0, clYellow},
            {3, 4, 7, 0, clYellow},    {3, 4, 8, 0, clOutOfCycle}, {3, 4, 2, 7, clBlue},   {3, 4, 0, 7, clBlue},
            {3, 4, 200, 3, clBlue},    {0, 4, 1, 0, clYellow},    {0, 4, 4, 0, clYellow},  {-2, 5, 0, 0, clLime},
            {-2, 5, 3, 0, clYellow},   {200, 100, 150, 0, clRed}, {200, 100, 255, 0, clYellow},
        };
        for (const Case& c : cases) {
            ExcitationTime = c.excitation;
            RefractoryTime = c.refractory;
            Grid[4][9].Phase = static_cast<std::uint8_t>(c.phase);
            // Written for every case, as a period left from the case before would turn the cell
            // blue.
            Pacemakers[4][9] = static_cast<std::uint8_t>(c.period);
            DrawMedium(false);
            QCOMPARE(Pixel(4 * 7 + 3, 9 * 7 + 3), c.colour);
            // The cell's first pixel was a black line after the first fitting, so this also shows
            // that drawing without lines paints over the old ones.
            QCOMPARE(Pixel(4 * 7, 9 * 7), c.colour);  // no grid lines asked for
        }
    }

    void statusBarTexts()
    {
        LeaveByCloseBox(&TForm1::N5Click);
        TStatusBar* bar = Form1->StatusBar1;
        QCOMPARE(bar->PanelText(0), QStringLiteral("time=0"));
        // Each coordinate is padded with spaces to three places.
        QCOMPARE(bar->PanelText(1), QStringLiteral("  0 :   0"));
        QCOMPARE(bar->PanelText(2), QStringLiteral("фаза=0"));

        StepCount = 42;
        CursorX = 5;
        CursorY = 40;
        Grid[5][40].Phase = 2;
        Pacemakers[5][40] = 7;
        ShowStatus();
        QCOMPARE(bar->PanelText(0), QStringLiteral("time=42"));
        QCOMPARE(bar->PanelText(1), QStringLiteral("  5 :  40"));
        QCOMPARE(bar->PanelText(2), QStringLiteral("период=7 ; фаза=2"));

        // Three digits fill the padding. This point has no pacemaker, so the period drops out of
        // the third panel.
        CursorX = 123;
        CursorY = 7;
        Grid[123][7].Phase = 6;
        ShowStatus();
        QCOMPARE(bar->PanelText(1), QStringLiteral("123 :   7"));
        QCOMPARE(bar->PanelText(2), QStringLiteral("фаза=6"));
    }

    // A new text repaints a panel's inside alone; that must come out pixel
    // for pixel as a plain label sets the same text, frame and all.
    void statusPanelsPaintAsLabels()
    {
        LeaveByCloseBox(&TForm1::N5Click);
        QLabel* panel = Form1->StatusBar1->findChild<QLabel*>(QStringLiteral("Panel1"));
        QVERIFY(panel);
        QLabel label;
        // Everything that shapes the text is copied from the panel, so that any difference left
        // lies in how the two paint.
        label.setFont(panel->font());
        label.setPalette(panel->palette());
        label.setFrameStyle(panel->frameStyle());
        label.setTextFormat(panel->textFormat());
        label.setIndent(panel->indent());
        label.setMargin(panel->margin());
        label.setFixedSize(panel->size());
        // Among them the longest step count a 32-bit integer can give, and an empty text, which
        // must leave a bare panel.
        const QStringList texts = {QStringLiteral("time=0"), QStringLiteral("time=-2147483648"),
                                   QStringLiteral("  5 :  40"), QStringLiteral("период=7 ; фаза=2"),
                                   QStringLiteral("фаза=255"), QString()};
        auto picture = [](QWidget* w, const QRegion& region) {
            QImage image(w->size(), QImage::Format_ARGB32);
            // A colour neither widget uses: with DrawChildren alone, render does not fill the
            // background first, so a pixel that a widget fails to paint stays magenta and shows up
            // in the comparison.
            image.fill(Qt::magenta);
            w->render(&image, QPoint(), region, QWidget::DrawChildren);
            return image;
        };
        for (const QString& text : texts) {
            Form1->StatusBar1->SetPanelText(0, text);
            // Taken again for each text, in case the new one changed the panel's size.
            label.setFixedSize(panel->size());
            label.setText(text);
            // First the inside alone, as a new text repaints it, then the whole panel with its
            // frame.
            for (const QRegion& region : {QRegion(panel->contentsRect()), QRegion(panel->rect())})
                QVERIFY2(picture(panel, region) == picture(&label, region), qPrintable(text));
        }
    }

    void nothingIsDrawnBeforeTheFirstFitting()
    {
        // A deep copy, so that drawing on the surface later cannot change it too.
        const QImage before = Form1->PaintBox1->Surface().copy();
        // An excited cell, which would show red if anything were drawn.
        Grid[0][0].Phase = 1;
        DrawMedium(true);
        Form1->N13Click();
        QCOMPARE(Form1->PaintBox1->Surface(), before);
        QVERIFY(Form1->StatusBar1->PanelText(0).isEmpty());
        QVERIFY(!ViewFitted);
    }

    void helpOpensItsTopics()
    {
        const std::pair<QAction*, const char*> topics[] = {
            {Form1->N1, "hc_Model_Vinera_Rozenblyuta"},
            {Form1->N4, "hc_Rabota_s_programmoy"},
            {Form1->N10, "hc_O_programme"},
        };
        ModalDriver driver;
        for (auto [item, topic] : topics) {
            item->trigger();
            auto* viewer = qobject_cast<QTextBrowser*>(
                [] {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (w->objectName() == "HelpViewer")
                            return w;
                    // The cast gives both returns the same type, which the lambda needs to deduce
                    // its own.
                    return static_cast<QWidget*>(nullptr);
                }());
            QVERIFY(viewer);
            QVERIFY(viewer->isVisible());
            // The topic is the anchor in the viewer's address, so this tells which one was opened,
            // not just that the help came up.
            QCOMPARE(viewer->source().fragment(), QString::fromLatin1(topic));
            QVERIFY(viewer->toPlainText().size() > 500);
        }
        QVERIFY(driver.Messages.isEmpty());
    }

    void helpReportsAMissingFileOrTopic()
    {
        QTemporaryDir dir;
        // A help file with a single topic: N10 finds its anchor in it, N4 does not.
        QFile partial(dir.filePath("Tib.hlp"));
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.write("<html><body><a name=\"hc_O_programme\"></a>О программе</body></html>");
        // Closing flushes the text to disk before the help reads it.
        partial.close();

        struct Case {
            QString file;
            QAction* item;
            int messages;
        };
        const Case cases[] = {
            {dir.filePath("missing/Tib.hlp"), Form1->N1, 1},
            {dir.filePath("missing/Tib.hlp"), Form1->N10, 1},
            {partial.fileName(), Form1->N4, 1},
            {partial.fileName(), Form1->N10, 0},
        };
        // The path belongs to the whole application and outlives the windows, so it is put back at
        // the end.
        const QString saved = Application::HelpFile();
        for (const Case& c : cases) {
            Application::SetHelpFile(c.file);
            // A new driver for each case, so that its list of messages starts empty.
            ModalDriver driver;
            c.item->trigger();
            // A list of that many copies of the text; with 0 it is empty, meaning that no message
            // may show.
            QCOMPARE(driver.Messages, QStringList(c.messages, "Help-система не найдена"));
            QVERIFY(!ParamsSet && !PointSet);
            QVERIFY(!Form1->N3->menuAction()->isEnabled());
        }
        Application::SetHelpFile(saved);
    }
};

// The test class is declared in this source file, so its moc output has to be included below for
// the class to link.
QTEST_MAIN(MainWindowTest)
#include "test_mainwindow.moc"
