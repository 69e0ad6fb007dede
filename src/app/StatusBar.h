// The status bar: panels of text laid left to right.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

// Status bar of panels laid left to right; the last one takes the rest. A
// panel keeps its given width while its text fits and grows to show a longer
// text whole. Assistive tools read each panel's text as its name, kept
// current as it changes.
class TStatusBar : public QWidget {
    Q_OBJECT
public:
    TStatusBar(const QList<int>& widths, QWidget* parent = nullptr);
    void SetPanelText(int index, const QString& text);  // 0-based
    QString PanelText(int index) const;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Arrange();

    QList<int> widths_;
    QList<QLabel*> panels_;
};
