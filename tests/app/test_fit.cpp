// Every text the windows show is shown whole, in one font, whatever face
// stands in for "MS Sans Serif". Run once with the fonts at hand and once
// with DejaVu Sans alone (WR_TEST_FONT_FAMILY names the face expected then).
#include "AppTestSupport.h"

#include "Medium.h"
#include "MediumView.h"
#include "Application.h"
#include "StatusBar.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {

// Measures captions, status panels, message boxes and menus against the room their widgets leave
// for text, and compares their fonts with the main window's. TextRoom and CaptionFault turn a
// widget's geometry into a pass or a readable reason, and HasSerifs judges a face by drawing it.
// Qt Test calls initTestCase once and init before each test row; both go through FreshStart, so
// tests may change the shared globals (StepCount, Grid, Pacemakers) and the windows behind Form1
// to Form4. Tests that need a medium in use must first open and leave the parameters dialog,
// because its first close resets cells and pacemakers.
QLabel* Panel(int i) { return Form1->StatusBar1->findChild<QLabel*>(QStringLiteral("Panel%1").arg(i)); }

// The space a label leaves for its text: inside its frame, its margin and,
// for left-aligned text, its indent.
QRect TextRoom(const QLabel* label)
{
    // A negative indent is QLabel's default and means that Qt works it out: half the width of an
    // "x" when the label has a frame, nothing otherwise. The same sum is repeated here so that the
    // room matches what Qt draws.
    int indent = label->indent();
    if (indent < 0)
        indent = label->frameWidth() > 0 ? label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    // The margin applies on all four sides, the indent only on the left. With a margin of 1 and an
    // indent of 3, the text loses 4 pixels on the left and 1 on the right.
    const int m = label->margin();
    return label->contentsRect().adjusted(m + indent, m, -m, -m);
}

// Why a label's or a button's caption does not show whole; empty when it does.
QString CaptionFault(QWidget* w)
{
    const QFontMetrics metrics = w->fontMetrics();
    QString text;
    QRect room;
    if (auto* label = qobject_cast<QLabel*>(w)) {
        text = label->text();
        // The room is in the label's own coordinates; the inked rectangle made from it is moved by
        // the label's position, so that it can be compared with the parent's area and with the
        // siblings' geometry.
        room = TextRoom(label);
        // Nothing drawn after the label may cover its text.
        const QRect inked = QRect(room.topLeft(), QSize(metrics.horizontalAdvance(text), metrics.height()))
                                .translated(label->pos());
        if (!label->parentWidget()->rect().contains(inked))
            return QStringLiteral("reaches out of its window");
        // Any shown sibling that touches the text counts, whatever its stacking order. The test
        // uses isVisibleTo, so the answer depends on the siblings' own hidden state and not on
        // whether the window is on screen.
        for (QWidget* other : label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (other != label && other->isVisibleTo(label->window()) && other->geometry().intersects(inked))
                return QStringLiteral("covered by ") + other->objectName();
    } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
        // initFrom copies the widget's rectangle, state and font metrics but not its caption,
        // which is set by hand. The style then gives the part right of the tick mark, the only
        // part the caption can use.
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        text = box->text();
        room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        // A push button loses room to its bevel, so the style is asked for the contents rectangle
        // instead of taking the whole button.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        text = button->text();
        room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    // Only labels, check boxes and push buttons set the text and the room. Any other widget would
    // keep an empty room of height 0 and be reported as a fault, so callers filter by type first.
    const int width = metrics.horizontalAdvance(text);
    if (width > room.width() || metrics.height() > room.height())
        return QStringLiteral("%1 × %2 in %3 × %4").arg(width).arg(metrics.height()).arg(room.width()).arg(room.height());
    return {};
}

// Whether a face has serifs: its small l, drawn large, is wider at the head
// or the foot than along its stem.
bool HasSerifs(QFont font)
{
    // One fixed pixel size makes the judgement independent of the size the caller's font asks for,
    // and gives a stem several pixels wide to compare with.
    font.setPixelSize(64);
    QImage image(128, 128, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(32, 96), QStringLiteral("l"));
    // Painting has to be finished before the pixels are read back.
    painter.end();
    QList<int> widths;  // the ink's width along each row, top to bottom
    for (int y = 0; y < image.height(); ++y) {
        // These start values mark a row without ink: right stays -1 and the row is left out, so
        // the list holds only the rows of the letter itself.
        int left = INT_MAX, right = -1;
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = x;
            }
        if (right >= 0)
            widths.append(right - left + 1);
    }
    // Too few inked rows mean that no usable letter was drawn, and such a face counts as having no
    // serifs.
    if (widths.size() < 8)
        return false;
    // The middle row crosses the bare stem. The rows compared with it are the second from the top
    // and the second from the bottom, since the outermost ones may be only partly inked. In whole
    // numbers, a stem of 6 gives a limit of 9, so a width of 10 counts as a serif.
    const int stem = widths[widths.size() / 2];
    return widths[1] > stem * 3 / 2 || widths[widths.size() - 2] > stem * 3 / 2;
}

}  // namespace

class TestFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        FreshStart();
        const QFontInfo face(Form1->font());
        qInfo("Face: %s, stretch %d", qPrintable(face.family()), Form1->font().stretch());
        // Without the variable the string is empty and any face is accepted; the family is then
        // only logged.
        const QString expected = qEnvironmentVariable("WR_TEST_FONT_FAMILY");
        if (!expected.isEmpty())
            QCOMPARE(face.family(), expected);
    }

    void init() { FreshStart(); }

    void statusPanelsShowTheirWidestTexts_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("period");
        QTest::newRow("start") << 0 << 0 << 0 << 0;
        QTest::newRow("thousands of steps") << 1142 << 123 << 7 << 7;
        QTest::newRow("widest point") << 99999 << 500 << 500 << 255;
        QTest::newRow("counter at its top") << INT_MAX << 488 << 408 << 255;
        // INT_MIN gives the longest counter text, a minus sign and ten digits, one character more
        // than INT_MAX.
        QTest::newRow("counter wrapped") << INT_MIN << 500 << 500 << 255;
    }

    void statusPanelsShowTheirWidestTexts()
    {
        QFETCH(int, steps);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, period);
        // Comes before the values are planted: the first close of this dialog zeroes the cells and
        // pacemakers in use and would wipe them out.
        LeaveByCloseBox(&TForm1::N5Click);
        StepCount = steps;
        CursorX = x;
        CursorY = y;
        Grid[x][y].Phase = 255;
        // The period is stored in one byte, so 255 is both its largest value and one of its widest
        // texts.
        Pacemakers[x][y] = static_cast<std::uint8_t>(period);
        ShowStatus();
        for (int i = 1; i <= 3; ++i) {
            QLabel* panel = Panel(i);
            const int width = panel->fontMetrics().horizontalAdvance(panel->text());
            QVERIFY2(width <= TextRoom(panel).width(),
                     qPrintable(QStringLiteral("\"%1\": %2 in %3").arg(panel->text()).arg(width).arg(TextRoom(panel).width())));
            QVERIFY(panel->fontMetrics().height() <= TextRoom(panel).height());
        }
        // The two short panels keep their design width while their texts fit it.
        for (int i = 1; i <= 2; ++i) {
            QLabel* panel = Panel(i);
            // The panel's width minus its text room is what frame, margin and indent take. A panel
            // of 50 with a room of 44 spends 6, so a text of 60 needs 66 and the panel must be
            // exactly that wide; a text of 30 needs 36 and the panel stays at 50.
            const int needed = panel->fontMetrics().horizontalAdvance(panel->text()) + panel->width()
                               - TextRoom(panel).width();
            QCOMPARE(panel->width(), std::max(50, needed));
        }
        QCOMPARE(Form1->StatusBar1->height(), 19);
    }

    void aPanelShrinksBackToItsWidth()
    {
        LeaveByCloseBox(&TForm1::N5Click);
        // The long text has to widen the panel first, or the return to 50 below would prove
        // nothing.
        StepCount = INT_MIN;
        ShowStatus();
        QVERIFY(Panel(1)->width() > 50);
        StepCount = 0;
        ShowStatus();
        QCOMPARE(Panel(1)->width(), 50);
    }

    void captionsFitTheirControls_data()
    {
        // Windows by name: each test starts with windows of its own.
        QTest::addColumn<QString>("window");
        for (const char* name : {"Form1", "Form2", "Form3", "Form4"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void captionsFitTheirControls()
    {
        QFETCH(QString, window);
        QWidget* const windows[] = {Form1, Form2, Form3, Form4};
        // The result is dereferenced unchecked, so each name in the data table must be the object
        // name of a window in this array.
        QWidget* w = *std::find_if(std::begin(windows), std::end(windows),
                                   [&](QWidget* f) { return f->objectName() == window; });
        w->show();
        QTest::qWait(10);
        int checked = 0;
        for (QWidget* control : w->findChildren<QWidget*>()) {
            // The search goes through all descendants, including menus and other windows owned by
            // this one. Those are skipped, as are controls hidden within the window.
            if (control->window() != w || !control->isVisibleTo(w))
                continue;
            auto* label = qobject_cast<QLabel*>(control);
            if (label && (!label->pixmap().isNull() || label->text().isEmpty()))
                continue;  // a picture, or a status panel (checked above)
            if (!label && !qobject_cast<QPushButton*>(control) && !qobject_cast<QCheckBox*>(control))
                continue;
            const QString fault = CaptionFault(control);
            QVERIFY2(fault.isEmpty(), qPrintable(control->objectName() + ": " + fault));
            ++checked;
        }
        // Guards against a test that passes because the filters above let nothing through.
        QVERIFY(checked >= 3);
        w->hide();
    }

    void messageBoxesUseTheProgramsFont_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("message") << false << "Задан слишком большой размер по x. Заменен на максимально возможный";
        QTest::newRow("short message") << false << "неверно задан параметр распада активатора";
        QTest::newRow("error report") << true << "Переполнение при операции с плавающей точкой";
    }

    // Message boxes and the error report set their texts in the windows' font
    // and show them whole.
    void messageBoxesUseTheProgramsFont()
    {
        QFETCH(bool, error);
        QFETCH(QString, text);
        // Starts as a failure, so a timer that finds no message box leaves the test failed.
        QString fault = QStringLiteral("no box came up");
        // Queued before the call that shows the box, because that call blocks; the timer fires
        // inside the box's own event loop. Faults are recorded instead of asserted here: a failing
        // QVERIFY would leave the lambda before the click that closes the box.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            fault.clear();
            QLabel* label = nullptr;
            for (QLabel* l : box->findChildren<QLabel*>())
                if (l->text() == text)
                    label = l;
            if (!label)
                fault = QStringLiteral("the text is not shown");
            else if (label->font() != Form1->font())
                fault = QStringLiteral("face %1 %2 px").arg(QFontInfo(label->font()).family())
                            .arg(QFontInfo(label->font()).pixelSize());
            else if (label->wordWrap() ? label->heightForWidth(label->width()) > label->height()
                                       : label->fontMetrics().horizontalAdvance(text) > label->contentsRect().width())
                fault = QStringLiteral("the text is cut");
            // Reached with or without a fault, since the blocked call below returns only once the
            // box is closed.
            box->button(QMessageBox::Ok)->click();
        });
        if (error)
            ShowErrorReport(text);
        else
            ShowMessage(text);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // No face stands in with serifs: not the windows' own, nor the one Qt's
    // own windows (context menus, the help viewer) and message boxes use.
    void noTextFallsBackToASerifFace()
    {
        // The check itself tells the faces apart.
        QVERIFY(!HasSerifs(QFont(QStringLiteral("DejaVu Sans"))));
        // Qt silently replaces a missing family, so the serif sample is used only when the name
        // resolves to itself.
        if (QFontInfo(QFont(QStringLiteral("DejaVu Serif"))).family() == QStringLiteral("DejaVu Serif"))
            QVERIFY(HasSerifs(QFont(QStringLiteral("DejaVu Serif"))));
        const struct {
            const char* what;
            QFont font;
        } fonts[] = {{"the windows'", Form1->font()},
                     {"Qt's default", QApplication::font()},
                     {"Qt's menus'", QApplication::font("QMenu")},
                     {"Qt's text viewers'", QApplication::font("QTextBrowser")},
                     {"Qt's message boxes'", QApplication::font("QMessageBox")}};
        for (const auto& f : fonts)
            QVERIFY2(!HasSerifs(f.font), qPrintable(QStringLiteral("%1 font, %2, resolves to %3")
                                                         .arg(QLatin1String(f.what), f.font.family(),
                                                              QFontInfo(f.font).family())));
    }

    void oneFontEverywhere()
    {
        const QFont font = Form1->font();
        QCOMPARE(font.pixelSize(), 11);
        // The designed face, or where it sets too tall a line, a stand-in.
        const QString designed = QStringLiteral("MS Sans Serif");
        // The font may carry the designed name or one of the substitutes registered for it; either
        // way the windows must share it.
        QVERIFY2(font.family() == designed
                     || QFont::substitutes(designed).contains(font.family(), Qt::CaseInsensitive),
                 qPrintable(font.family()));
        QWidget* windows[] = {Form1->MainMenu1, Form1->N2, Form1->N6, Form1->N3, Form1->N22, Form1->ToolBar1,
                              Form1->StatusBar1, Form2, Form3, Form4};
        for (QWidget* w : windows) {
            // Equal QFont objects only show that the same font was asked for. The QFontInfo
            // comparison below looks at the size it resolves to.
            QVERIFY2(w->font() == font, qPrintable(w->objectName()));
            QCOMPARE(QFontInfo(w->font()).pixelSize(), QFontInfo(font).pixelSize());
        }
        // A popup that comes up sets its items in that font too.
        Form1->N22->popup(QPoint(10, 10));
        // The popup may appear only after some events have run, so the check is retried until it
        // does; item geometry is read after that.
        QTRY_VERIFY(Form1->N22->isVisible());
        for (QAction* a : Form1->N22->actions()) {
            const QRect item = Form1->N22->actionGeometry(a);
            QVERIFY(item.width() >= QFontMetrics(font).horizontalAdvance(a->text()));
        }
        QCOMPARE(Form1->N22->fontMetrics().height(), QFontMetrics(font).height());
        Form1->N22->hide();
    }
};

QTEST_MAIN(TestFit)
#include "test_fit.moc"
