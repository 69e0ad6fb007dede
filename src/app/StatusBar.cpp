// The status bar and its panels.
#include "StatusBar.h"

#include "Accessibility.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace {

constexpr int PanelSpacing = 2;

// A panel: a label whose new text repaints only its inside. Its sunken frame,
// drawn line by line, is drawn only when it shows again, not at every step.
class TStatusPanel : public QLabel {
public:
    using QLabel::QLabel;

private:
    // Whether the device pixels a repaint of `area` covers all lie within
    // `inside`. At a fractional device-pixel ratio a logical rectangle's
    // edges fall within device pixels, which the repaint takes whole: the
    // inside's outermost ones are partly frame.
    bool InsideOnTheScreen(const QRect& inside, const QRect& area) const
    {
        const qreal ratio = devicePixelRatioF();
        auto scaled = [ratio](const QRect& r) {
            return QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio);
        };
        const QRectF in = scaled(inside);
        const QRect whole(QPoint(int(std::ceil(in.left())), int(std::ceil(in.top()))),
                          QPoint(int(std::floor(in.right())) - 1, int(std::floor(in.bottom())) - 1));
        return whole.contains(scaled(area).toAlignedRect());
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Anything but a left-aligned line of plain text, and whatever
        // touches the frame, is the label's own to paint.
        const bool plain = textFormat() == Qt::PlainText && !wordWrap() && indent() >= 0 &&
                           alignment() == (Qt::AlignLeft | Qt::AlignVCenter) && !text().isRightToLeft();
        const QRect inside = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        if (!plain || !InsideOnTheScreen(inside, event->rect())) {
            QLabel::paintEvent(event);
            return;
        }
        // The text where the label sets it: inside the frame and margin,
        // after the indent, in the label's own colours.
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        style()->drawItemText(&painter, inside.adjusted(indent(), 0, 0, 0),
                              int(alignment()) | Qt::TextForceLeftToRight, option.palette, isEnabled(), text(),
                              foregroundRole());
    }
};

}  // namespace

TStatusBar::TStatusBar(const QList<int>& widths, QWidget* parent) : QWidget(parent), widths_(widths)
{
    SetAccessibleRole(this, QAccessible::StatusBar);
    for (int i = 0; i < widths.size(); ++i) {
        auto* panel = new TStatusPanel(this);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        // No accessible name of its own: the label's text is its name, and
        // every new text is announced as a name change.
        panel->setAccessibleDescription(QStringLiteral("Панель %1").arg(i + 1));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setTextFormat(Qt::PlainText);
        // Narrow panels: keep the frame's inner space small so short texts fit.
        panel->setIndent(2);
        panel->setMargin(0);
        if (i != widths.size() - 1)
            panel->setFixedWidth(widths[i]);
        panels_ << panel;
    }
    Arrange();
}

// The panels are placed here rather than by a layout, each at a fixed size:
// a new text in a panel of fixed size asks for no layout pass, and the
// status bar changes at every step of a run.
void TStatusBar::Arrange()
{
    int x = 0;
    for (int i = 0; i < panels_.size(); ++i) {
        QLabel* panel = panels_[i];
        const bool last = i == panels_.size() - 1;
        const int w = last ? std::max(0, width() - x) : panel->minimumWidth();
        panel->setFixedSize(w, height());
        panel->move(x, 0);
        x += w + PanelSpacing;
    }
}

void TStatusBar::resizeEvent(QResizeEvent*) { Arrange(); }

QSize TStatusBar::minimumSizeHint() const
{
    int w = 0;
    for (int i = 0; i + 1 < panels_.size(); ++i)
        w += panels_[i]->width() + PanelSpacing;
    return QSize(w, 0);
}

void TStatusBar::SetPanelText(int index, const QString& text)
{
    QLabel* panel = panels_[index];
    // Most of the panels keep their texts from one step to the next.
    if (panel->text() == text)
        return;
    panel->setText(text);
    if (index == panels_.size() - 1)
        return;
    // The step count alone can take eleven digits and a sign; no face of
    // this size sets that in 50 pixels.
    const int needed = panel->fontMetrics().horizontalAdvance(text) + 2 * panel->frameWidth()
                       + 2 * panel->margin() + panel->indent();
    const int w = std::max(widths_[index], needed);
    if (w != panel->width()) {
        panel->setFixedWidth(w);
        Arrange();
        updateGeometry();
    }
}

QString TStatusBar::PanelText(int index) const { return panels_[index]->text(); }
