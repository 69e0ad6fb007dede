// What assistive tools read from the main window: the tool bar and the
// status bar by their roles, and each status panel by the text it shows.
#include "AppTestSupport.h"
#include "Medium.h"
#include "PaintBox.h"
#include "StatusBar.h"
#include "Unit1.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// The middle of a cell, given cells 7 pixels wide and high: cell (10, 12) gives the point (73,
// 87).
QPoint Cell(int x, int y) { return {x * 7 + 3, y * 7 + 3}; }

// Ends the test program when there is no interface, so callers use the result without a null
// check. Qt keeps ownership of the interface.
QAccessibleInterface* Access(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    if (!iface)
        qFatal("no accessible interface for %s", qPrintable(object->objectName()));
    return iface;
}

// Counts from 1, unlike the accessible children: Panel(1) is the label behind child 0.
QLabel* Panel(int i) { return Form1->StatusBar1->findChild<QLabel*>(QStringLiteral("Panel%1").arg(i)); }

// What a screen reader reads for each panel: the names of the status bar's
// accessible children, left to right.
QStringList PanelNames()
{
    QAccessibleInterface* bar = Access(Form1->StatusBar1);
    QStringList names;
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface* child = bar->child(i);
        // A wrong role replaces the whole list with one text naming the child, so the caller's
        // comparison fails and shows the reason.
        if (child->role() != QAccessible::StaticText)
            return {QStringLiteral("child %1 has role %2").arg(i).arg(int(child->role()))};
        names << child->text(QAccessible::Name);
    }
    return names;
}

}  // namespace

// Each test starts from fresh windows with the medium dialog already been through, since start and
// step are greyed until then. The tests then compare what the accessible interfaces report with
// fixed texts.
class AccessTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        FreshStart();
        LeaveByCloseBox(&TForm1::N5Click);
    }

    void barsHaveTheirRolesNamesAndControls()
    {
        QAccessibleInterface* tools = Access(Form1->ToolBar1);
        QCOMPARE(tools->role(), QAccessible::ToolBar);
        QCOMPARE(tools->text(QAccessible::Name), QStringLiteral("Панель инструментов"));
        QStringList buttons;
        // Picks children by role, so anything else on the tool bar does not disturb the expected
        // order.
        for (int i = 0; i < tools->childCount(); ++i)
            if (tools->child(i)->role() == QAccessible::Button)
                buttons << tools->child(i)->text(QAccessible::Name);
        QCOMPARE(buttons, QStringList({"среда", "точка", "пейсмекер", "фаза", "step", "start", "stop", "resume"}));
        // The link must also hold upwards, from a child back to the bar.
        QCOMPARE(tools->child(0)->parent()->object(), Form1->ToolBar1);

        QAccessibleInterface* status = Access(Form1->StatusBar1);
        QCOMPARE(status->role(), QAccessible::StatusBar);
        QCOMPARE(status->text(QAccessible::Name), QStringLiteral("Строка состояния"));
        QCOMPARE(status->childCount(), 3);
        // Child 2 is the third panel, as the description counts from 1.
        QCOMPARE(status->child(2)->text(QAccessible::Description), QStringLiteral("Панель 3"));

        // Both bars keep their place in the window.
        QCOMPARE(Form1->ToolBar1->objectName(), QStringLiteral("ToolBar1"));
        QCOMPARE(Form1->StatusBar1->objectName(), QStringLiteral("StatusBar1"));
        QCOMPARE(Form1->ToolBar1->height(), 29);
        QCOMPARE(Form1->StatusBar1->height(), 19);
        // QRect's bottom is the last row inside the view, so one more is the row where the status
        // bar must begin.
        QCOMPARE(Form1->StatusBar1->y(), Form1->PaintBox1->geometry().bottom() + 1);
        // Accessible rectangles are in screen coordinates, hence the mapping.
        QCOMPARE(tools->rect(), QRect(Form1->ToolBar1->mapToGlobal(QPoint(0, 0)), Form1->ToolBar1->size()));
    }

    void panelsReadWhatTheyShowAfterARun()
    {
        QCOMPARE(PanelNames(), QStringList({"time=0", "  0 :   0", "фаза=0"}));
        Form1->BitBtn1->click();  // start: 50 steps
        // Compared without waiting, because click returns after the run has ended.
        QCOMPARE(PanelNames(), QStringList({"time=50", "  0 :   0", "фаза=0"}));
        QCOMPARE(Panel(1)->text(), QStringLiteral("time=50"));
    }

    void panelsFollowThePointerOverAPacemaker()
    {
        // The order matters: the point dialog enables the pacemaker button, the button chooses
        // what a click on the view does, and the click places the pacemaker before the step
        // advances it.
        LeaveByCloseBox(&TForm1::N9Click);  // period 7
        Form1->BitBtn5->click();
        QTest::mouseClick(Form1->PaintBox1, Qt::LeftButton, {}, Cell(10, 12));
        Form1->BitBtn2->click();  // one step: the pacemaker is at phase 1
        QTest::mouseMove(Form1->PaintBox1, Cell(10, 12));
        // Retries until the panels have followed the pointer, which they need not have done when
        // mouseMove returns.
        QTRY_COMPARE(PanelNames(), QStringList({"time=1", " 10 :  12", "период=7 ; фаза=1"}));

        // One cell to the right, at (80, 87), the period must disappear and the phase be that
        // cell's own. The time stays at 1, as moving the pointer runs no step.
        QTest::mouseMove(Form1->PaintBox1, Cell(11, 12));
        QTRY_COMPARE(PanelNames(), QStringList({"time=1", " 11 :  12", "фаза=0"}));
    }
};

QTEST_MAIN(AccessTest)
#include "test_access.moc"
