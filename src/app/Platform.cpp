#include "Platform.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextBrowser>
#include <QTextFrame>
#include <QUrl>

#include <algorithm>
#include <exception>

TColor clBtnFace() { return QApplication::palette().color(QPalette::Button).rgb(); }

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

QString title;
QString helpFile;
QPointer<THelpViewer> helpViewer;

void ShowBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, Application::Title(), text, QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(icon == QMessageBox::Critical ? "ErrorReport" : "MessageBox");
    box.exec();
}
}  // namespace

namespace Application {

void SetTitle(const QString& t)
{
    title = t;
    QCoreApplication::setApplicationName(t);
}

QString Title() { return title; }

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
    helpViewer->setWindowTitle(title);
    QUrl url = QUrl::fromLocalFile(helpFile);
    url.setFragment(topic);
    helpViewer->setSource(url, QTextDocument::HtmlResource);
    helpViewer->show();
    helpViewer->raise();
    helpViewer->activateWindow();
    // Shown, the viewer knows its height and how much room to leave.
    helpViewer->ShowTopic(topic);
    return true;
}

void (*PumpObserver)() = nullptr;

void ProcessMessages()
{
    if (PumpObserver)
        PumpObserver();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace Application

void ShowMessage(const QString& text) { ShowBox(QMessageBox::NoIcon, text); }

void ShowErrorReport(const QString& text) { ShowBox(QMessageBox::Critical, text); }

void Dispatch(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        ShowErrorReport(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowErrorReport(QStringLiteral("Неизвестная ошибка"));
    }
}

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void TPaintBox::FillRect(int left, int top, int right, int bottom, TColor colour)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, surface_.width());
    bottom = std::min(bottom, surface_.height());
    for (int y = top; y < bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(surface_.scanLine(y));
        std::fill(line + left, line + std::max(left, right), colour);
    }
}

void TPaintBox::VLine(int x, int top, int bottom)
{
    if (x < 0 || x >= surface_.width())
        return;
    top = std::max(top, 0);
    bottom = std::min(bottom, surface_.height());
    for (int y = top; y < bottom; ++y)
        reinterpret_cast<QRgb*>(surface_.scanLine(y))[x] = clBlack;
}

void TPaintBox::HLine(int y, int left, int right)
{
    if (y < 0 || y >= surface_.height())
        return;
    left = std::max(left, 0);
    right = std::min(right, surface_.width());
    auto* line = reinterpret_cast<QRgb*>(surface_.scanLine(y));
    if (left < right)
        std::fill(line + left, line + right, clBlack);
}

void TPaintBox::ShowNow() { repaint(); }

void TPaintBox::paintEvent(QPaintEvent*)
{
    // One surface pixel per logical pixel; on a high-density screen it is
    // scaled without smoothing, so cells and lines stay sharp.
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(0, 0, surface_);
}

void TPaintBox::resizeEvent(QResizeEvent*)
{
    if (surface_.size() != size()) {
        QImage old = surface_;
        surface_ = QImage(size(), QImage::Format_RGB32);
        surface_.fill(clBtnFace());
        QPainter(&surface_).drawImage(0, 0, old);
    }
    if (OnResize)
        OnResize();
}

void TPaintBox::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (OnMouseDown)
        OnMouseDown(e->button(), p.x(), p.y());
}

void TPaintBox::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (OnMouseMove)
        OnMouseMove(p.x(), p.y());
}

namespace {
const char* const RoleProperty = "wrAccessibleRole";

QAccessibleInterface* RoleFactory(const QString& className, QObject* object)
{
    // Asked once per class of the widget's hierarchy; answer for the
    // widget's own class only, so a subclass keeps its own name for it.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    const QVariant role = object->property(RoleProperty);
    if (!role.isValid())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Role(role.toInt()));
}
}  // namespace

void SetAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    static const bool installed = (QAccessible::installFactory(RoleFactory), true);
    Q_UNUSED(installed);
    widget->setProperty(RoleProperty, int(role));
    // Qt may have made the widget's interface already (setting an accessible
    // name does); drop it, so the next query comes to the factory above.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (iface && iface->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

TStatusBar::TStatusBar(const QList<int>& widths, QWidget* parent) : QWidget(parent), widths_(widths)
{
    SetAccessibleRole(this, QAccessible::StatusBar);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (int i = 0; i < widths.size(); ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        // No accessible name of its own: the label's text is its name, and
        // every new text is announced as a name change.
        panel->setAccessibleDescription(QStringLiteral("Панель %1").arg(i + 1));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setTextFormat(Qt::PlainText);
        // Narrow panels: keep the frame's inner space small so short texts fit.
        panel->setIndent(2);
        panel->setMargin(0);
        const bool last = i == widths.size() - 1;
        if (!last)
            panel->setFixedWidth(widths[i]);
        layout->addWidget(panel, last ? 1 : 0);
        panels_ << panel;
    }
}

void TStatusBar::SetPanelText(int index, const QString& text)
{
    QLabel* panel = panels_[index];
    panel->setText(text);
    if (index == panels_.size() - 1)
        return;
    // The step count alone can take eleven digits and a sign; no face of
    // this size sets that in 50 pixels.
    const int needed = panel->fontMetrics().horizontalAdvance(text) + 2 * panel->frameWidth()
                       + 2 * panel->margin() + panel->indent();
    panel->setFixedWidth(std::max(widths_[index], needed));
}

QString TStatusBar::PanelText(int index) const { return panels_[index]->text(); }
