// What the three modal dialogs share: a fixed design layout at 96 dpi, no
// default or cancel button (Enter and Escape do nothing; the dialog closes
// by its own button or by the window's close box), and an OnShow event.
#pragma once

#include <QDialog>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <initializer_list>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TDialogBase : public QDialog {
    Q_OBJECT
public:
    // outerSize includes the window frame, as the layouts were designed.
    TDialogBase(QWidget* parent, const QString& caption, QPoint position, QSize outerSize);

    // Runs each time the dialog is shown by the program (not on un-minimising);
    // set it to a Handler, so an exception ends in the error report.
    std::function<void()> OnShow;

    // A copy the dialog's last check of it refused holds the number read
    // from a text that failed, which must not be taken over when the dialog
    // is then closed by its close box: this gives copy, or current when copy
    // was refused. Nothing is refused when the dialog opens.
    template <class T>
    T Taken(const T& copy, const T& current) const
    {
        return rejected_.contains(&copy) ? current : copy;
    }

    // Frame of the layouts' design: outer size minus this is the client size.
    static constexpr int FrameWidth = 8;
    static constexpr int FrameHeight = 27;

protected:
    QLabel* AddLabel(const char* name, const QString& caption, QRect place);
    QLineEdit* AddEdit(const char* name, const QString& accessibleName, QRect place);
    QPushButton* AddButton(const char* name, const QString& caption, QRect place);
    QCheckBox* AddCheckBox(const char* name, const QString& caption, QRect place);
    // Records the outcome of a check of a copy; a failure shows message.
    // Returns passes.
    bool Check(const void* copy, bool passes, const QString& message);
    // Tab order as listed. Each time the dialog opens, the focus goes to the
    // first control in this order that can take it.
    void SetTabOrder(std::initializer_list<QWidget*> order);

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<QWidget*> tabOrder_;
    QList<const void*> rejected_;
};
