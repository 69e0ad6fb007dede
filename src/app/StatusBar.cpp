// The status bar and its panels.
#include "StatusBar.h"

#include "Accessibility.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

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
