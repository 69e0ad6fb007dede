// The help service and its viewer window.
#include "Help.h"

#include "Application.h"
#include "Placement.h"

#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>
#include <QTextBrowser>
#include <QTextFrame>
#include <QUrl>

namespace {

// The help viewer. The document ends with blank room a window high, so that
// every topic, the last one too, can open with its heading at the top of the
// window and nothing of the topic before it above.
class THelpViewer : public QTextBrowser {
public:
    void ShowTopic(const QString& topic)
    {
        PadEnd();
        scrollToAnchor(topic);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QTextBrowser::resizeEvent(event);
        PadEnd();
    }

private:
    void PadEnd()
    {
        QTextFrame* root = document()->rootFrame();
        QTextFrameFormat format = root->frameFormat();
        const int room = viewport()->height();
        if (format.bottomMargin() != room) {
            format.setBottomMargin(room);
            root->setFrameFormat(format);
        }
    }
};

QString helpFile;
QPointer<THelpViewer> helpViewer;

}  // namespace

namespace Application {

void SetHelpFile(const QString& path) { helpFile = path; }

QString HelpFile() { return helpFile; }

bool HelpCommand(const QString& topic)
{
    QFile file(helpFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    if (!text.contains(QStringLiteral("name=\"%1\"").arg(topic)))
        return false;

    if (!helpViewer) {
        helpViewer = new THelpViewer;
        helpViewer->setObjectName("HelpViewer");
        helpViewer->setAccessibleName(QStringLiteral("Справка"));
        // The help window alone does not keep the program running.
        helpViewer->setAttribute(Qt::WA_QuitOnClose, false);
        helpViewer->resize(640, 520);
    }
    // Named apart from the main window, so task switchers and screen readers
    // tell the two windows apart.
    helpViewer->setWindowTitle(QStringLiteral("Справка — ") + Title());
    QUrl url = QUrl::fromLocalFile(helpFile);
    url.setFragment(topic);
    helpViewer->setSource(url, QTextDocument::HtmlResource);
    // A window of its own size, with its title bar and close box, also where
    // the platform would fill the screen with a newly shown window (a page
    // in the browser, whose user could not close it then).
    if (QGuiApplication::styleHints()->showIsFullScreen() && !helpViewer->isVisible())
        helpViewer->showNormal();
    else
        helpViewer->show();
    KeepOnScreen(helpViewer);
    helpViewer->raise();
    helpViewer->activateWindow();
    // Shown, the viewer knows its height and how much room to leave.
    helpViewer->ShowTopic(topic);
    return true;
}

}  // namespace Application
