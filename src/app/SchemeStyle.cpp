// The widget style under the desktop's colour scheme.
#include "SchemeStyle.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QStyle>

namespace {

// Whether a palette sets light text on a dark window.
bool IsDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

class TSchemeStyle : public QObject {
public:
    TSchemeStyle() : QObject(qApp), native_(QApplication::style()->name()) { Apply(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
            Apply();
        return false;
    }

private:
    void Apply()
    {
        // Under a dark scheme, the native style would draw its light faces
        // under the scheme's light texts: Fusion paints all from the palette.
        const QString wanted = IsDark(QApplication::palette()) ? QStringLiteral("fusion") : native_;
        if (QApplication::style()->name() != wanted)
            QApplication::setStyle(wanted);
    }

    const QString native_;
};

QPointer<TSchemeStyle> follower;

}  // namespace

void FollowSchemeWithStyle()
{
    if (follower)
        return;
    follower = new TSchemeStyle;
    qApp->installEventFilter(follower);
}
#else
void FollowSchemeWithStyle() {}
#endif
