// The help: each topic opens with its heading at the top of the viewer, and
// the pictures of the help show, drawn from the model in the program's colours.
#include "AppTestSupport.h"

#include "Colors.h"
#include "Help.h"
#include "Unit1.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextTable>

#include <map>

namespace {

QTextBrowser* Viewer()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "HelpViewer")
            return qobject_cast<QTextBrowser*>(w);
    return nullptr;
}

QAction* TopicItem(int i)
{
    QAction* const items[] = {Form1->N1, Form1->N4, Form1->N10};
    return items[i];
}

const char* const Headings[] = {"Модель Винера-Розенблюта", "Использование программы", "О программе"};

// Why the viewer does not show the topic with this heading from its top;
// empty when it does.
QString TopicFault(QTextBrowser* viewer, const QString& heading)
{
    QTextDocument* doc = viewer->document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    QTextBlock block = doc->begin();
    while (block.isValid() && !(block.blockFormat().headingLevel() == 1 && block.text().trimmed() == heading))
        block = block.next();
    if (!block.isValid())
        return QStringLiteral("no heading");
    const qreal top = viewer->verticalScrollBar()->value();
    const QRectF rect = layout->blockBoundingRect(block);
    if (rect.top() < top - 1 || rect.top() > top + rect.height())
        return QStringLiteral("heading at %1, view from %2").arg(rect.top()).arg(top);
    // Nothing of the text before it is in view.
    for (QTextBlock b = block.previous(); b.isValid(); b = b.previous()) {
        if (b.text().trimmed().isEmpty())
            continue;
        const qreal bottom = layout->blockBoundingRect(b).bottom();
        if (bottom > top + 1)
            return QStringLiteral("\"%1\" shows above it").arg(b.text().left(40));
        break;
    }
    return {};
}

QString HelpFolder() { return QFileInfo(Application::HelpFile()).absolutePath(); }

}  // namespace

class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { FreshStart(); }

    void topicsOpenAtTheirHeading()
    {
        ModalDriver driver;
        // The last topic first, then back and forth; then once more in a
        // taller window, which needs more room below the last topic.
        for (int i : {2, 0, 1, 2, 1, 0}) {
            TopicItem(i)->trigger();
            QTextBrowser* viewer = Viewer();
            QVERIFY(viewer && viewer->isVisible());
            QCOMPARE(viewer->windowTitle(), QString("Справка — Модель Винера-Розенблюта"));
            const QString fault = TopicFault(viewer, QString::fromUtf8(Headings[i]));
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(Headings[i], fault)));
        }
        Viewer()->resize(640, 900);
        TopicItem(2)->trigger();
        QVERIFY2(TopicFault(Viewer(), QString::fromUtf8(Headings[2])).isEmpty(),
                 qPrintable(TopicFault(Viewer(), QString::fromUtf8(Headings[2]))));
        QVERIFY(driver.Messages.isEmpty());
    }

    void colourSwatchesAreTheProgramsColors()
    {
        TopicItem(0)->trigger();
        const std::map<QString, TColor> colours = {
            {"ярко-зелёный", clLime}, {"красный", clRed}, {"жёлтый", clYellow},
            {"синий", clBlue},        {"серый", clOutOfCycle},
        };
        std::map<QString, TColor> shown;
        QTextDocument* doc = Viewer()->document();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            QTextCursor cursor(b);
            QTextTable* table = cursor.currentTable();
            if (!table || table->columns() != 3 || table->cellAt(cursor).column() != 1)
                continue;
            const auto name = colours.find(b.text());
            if (name == colours.end())
                continue;
            const QTextTableCell swatch = table->cellAt(table->cellAt(cursor).row(), 0);
            shown[name->first] = swatch.format().background().color().rgba();
        }
        QCOMPARE(shown, colours);
    }

    void spiralPicturesShowInTheHelp()
    {
        TopicItem(0)->trigger();
        QTextDocument* doc = Viewer()->document();
        QStringList pictures;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    pictures << it.fragment().charFormat().toImageFormat().name();
        QCOMPARE(pictures, (QStringList{"spiral0.png", "spiral8.png", "spiral16.png", "spiral30.png"}));
        for (const QString& name : pictures) {
            const QVariant image = doc->resource(QTextDocument::ImageResource, QUrl(name));
            QVERIFY2(image.isValid(), qPrintable(name));
            QCOMPARE(qvariant_cast<QImage>(image).size(), QSize(153, 153));
        }
    }

    // The pictures are of the default medium, 51 × 51 points at 3 pixels,
    // with the half-wave (25, 25): a band in columns 18 to 24, rows 25 to 50,
    // fresh front (red) on the right, refractory (yellow) on the left.
    void spiralPicturesAreARunOfTheModel()
    {
        const QDir folder(HelpFolder());
        auto point = [](const QImage& image, int x, int y) { return image.pixel(x * 3 + 1, y * 3 + 1) | 0xFF000000; };
        const QImage first(folder.filePath("spiral0.png"));
        QVERIFY(!first.isNull());
        QCOMPARE(point(first, 24, 50), clRed);
        QCOMPARE(point(first, 24, 25), clRed);
        QCOMPARE(point(first, 18, 50), clYellow);
        QCOMPARE(point(first, 24, 24), clLime);
        QCOMPARE(point(first, 25, 50), clLime);
        QCOMPARE(point(first, 17, 50), clLime);

        // By step 30 the free end has curled round to the left of the band
        // and back down: the front is found left of column 18 above row 25.
        const QImage last(folder.filePath("spiral30.png"));
        QVERIFY(!last.isNull());
        bool curled = false;
        for (int x = 0; x < 18; ++x)
            for (int y = 0; y < 25; ++y)
                curled = curled || point(last, x, y) == clRed;
        QVERIFY(curled);
        for (const char* name : {"spiral0.png", "spiral8.png", "spiral16.png", "spiral30.png"}) {
            const QImage image(folder.filePath(name));
            for (int x = 0; x < 51; ++x)
                for (int y = 0; y < 51; ++y) {
                    const TColor c = point(image, x, y);
                    QVERIFY2(c == clRed || c == clYellow || c == clLime, name);
                }
        }
    }
};

QTEST_MAIN(TestHelp)
#include "test_help.moc"
