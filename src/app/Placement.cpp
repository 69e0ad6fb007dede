#include "Placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

QRect FitIntoArea(const QRect& frame, const QRect& area)
{
    if (area.isEmpty())
        return frame;
    const QSize size = frame.size().boundedTo(area.size());
    auto fit = [](int start, int length, int areaStart, int areaLength) {
        return std::clamp(start, areaStart, areaStart + areaLength - length);
    };
    return QRect(QPoint(fit(frame.x(), size.width(), area.x(), area.width()),
                        fit(frame.y(), size.height(), area.y(), area.height())),
                 size);
}

namespace {

// Moves the window the least that brings its frame inside its screen.
void Fit(QWidget* window)
{
    const QRect frame = window->frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QRect fitted = FitIntoArea(frame, screen->availableGeometry());
    if (fitted == frame)
        return;
    if (fitted.size() != frame.size())
        window->resize(window->size() - (frame.size() - fitted.size()));
    // A top-level window's position is that of its frame.
    window->move(fitted.topLeft());
}

// Fits the window again at its first exposure after a show: by then a window
// manager has framed it, and the frame's size is known.
class TRefitOnExpose : public QObject {
    Q_OBJECT
public:
    explicit TRefitOnExpose(QWidget* window) : QObject(window), window_(window) {}

    // The window's size when it was shown.
    QSize Size;

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Expose) {
            watched->removeEventFilter(this);
            // Once the expose has been handled, when the window knows its frame.
            QTimer::singleShot(0, this, [this] {
                // A window the program has resized meanwhile was placed on
                // purpose; only the frame is news.
                if (window_ && window_->isVisible() && window_->size() == Size)
                    Fit(window_);
            });
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
};

}  // namespace

void KeepOnScreen(QWidget* window)
{
    // Before the first show a window manager has not framed the window yet:
    // fitting it without its frame would move it by a guess, so it opens at
    // its place and is fitted once framed.
    if (window->frameGeometry() != window->geometry())
        Fit(window);
    if (QWindow* handle = window->windowHandle()) {
        auto* refit = window->findChild<TRefitOnExpose*>(QString(), Qt::FindDirectChildrenOnly);
        if (!refit)
            refit = new TRefitOnExpose(window);
        refit->Size = window->size();
        handle->removeEventFilter(refit);
        handle->installEventFilter(refit);
    }
}

#include "Placement.moc"
