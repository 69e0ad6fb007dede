// The application as a whole: title, font, button-face colour, message boxes,
// the error report, handler dispatch, the event pump and the first focus.
#include "Application.h"

#include "Platform.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <optional>

namespace {

QString title;
std::optional<QFont> programFont;

void ShowBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, Application::Title(), text, QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(icon == QMessageBox::Critical ? "ErrorReport" : "MessageBox");
    box.setFont(ProgramFont());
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

void (*PumpObserver)() = nullptr;

void ProcessMessages()
{
    if (PumpObserver)
        PumpObserver();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    Platform::AfterEvents();
}

}  // namespace Application

void FitProgramFont(const QList<TDesignedCaption>& captions)
{
    // Sizes are in pixels, as the layouts are: a screen that reports another
    // density must not make the texts outgrow their controls.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    // The layouts leave the designed face's 13-pixel line for a caption. A
    // face that sets a taller line at this size (a stand-in such as Nimbus
    // Sans, or Wine's bitmap cut of the face itself) would have captions cut
    // at the foot; one that sets no width at all cannot be drawn (Wine's
    // bitmap cut again, as DirectWrite lists it, which draws no bitmap
    // face): the first stand-in that keeps to the line and draws is taken
    // instead.
    constexpr int DesignedLineHeight = 13;
    auto usable = [](const QFont& f) {
        const QFontMetrics metrics(f);
        return metrics.height() <= DesignedLineHeight && metrics.horizontalAdvance(QStringLiteral("time=0123456789")) > 0;
    };
    if (!usable(font)) {
        const QStringList families = QFontDatabase::families();
        for (const QString& name : QFont::substitutes(font.family())) {
            // (Qt keeps substitutes in lower case.)
            const auto f = std::find_if(families.begin(), families.end(),
                                        [&](const QString& g) { return g.compare(name, Qt::CaseInsensitive) == 0; });
            if (f == families.end())
                continue;
            QFont standIn(*f);
            standIn.setPixelSize(font.pixelSize());
            if (usable(standIn)) {
                font = standIn;
                break;
            }
        }
    }
    // A stand-in that sets the designed captions wider (DejaVu Sans by some
    // 15 %) is condensed until they fit again; then every caption fits as
    // designed.
    auto fits = [&](const QFont& f) {
        const QFontMetrics metrics(f);
        for (const TDesignedCaption& d : captions)
            if (metrics.horizontalAdvance(d.Text) > d.Width)
                return false;
        return true;
    };
    for (int stretch = 99; !fits(font) && stretch > QFont::ExtraCondensed; --stretch)
        font.setStretch(stretch);
    programFont = font;
}

QFont ProgramFont()
{
    if (!programFont)
        qFatal("ProgramFont: asked for before FitProgramFont");
    return *programFont;
}

// Not the palette's button colour: light schemes make it the same as the
// window colour, but dark ones often do not, and the view would then stand
// apart from the menu bar and tool bar around it.
TColor ShownColor(TColor colour, const QWidget* on)
{
    return IsSchemeColor(colour) ? on->palette().color(QPalette::Window).rgb() : colour;
}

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

void FocusFirstControl(const QList<QWidget*>& tabOrder)
{
    for (QWidget* w : tabOrder) {
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisibleTo(w->window())) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}
