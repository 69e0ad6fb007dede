// What the three modal dialogs share: a fixed design layout at 96 dpi, no
// default or cancel button (Enter and Escape do nothing; the dialog closes
// by its own button or by the window's close box), and an OnShow event.
#pragma once

#include "Application.h"

#include <QDialog>
#include <QList>
#include <QRect>
#include <QString>

#include <algorithm>
#include <any>
#include <functional>
#include <initializer_list>
#include <vector>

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

    // Frame of the layouts' design: outer size minus this is the client size.
    static constexpr int FrameWidth = 8;
    static constexpr int FrameHeight = 27;

protected:
    QLabel* AddLabel(const char* name, const QString& caption, QRect place);
    QLineEdit* AddEdit(const char* name, const QString& accessibleName, QRect place);
    QPushButton* AddButton(const char* name, const QString& caption, QRect place);
    QCheckBox* AddCheckBox(const char* name, const QString& caption, QRect place);
    // Tab order as listed. Each time the dialog opens, the focus goes to the
    // first control in this order that can take it.
    void SetTabOrder(std::initializer_list<QWidget*> order);

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<QWidget*> tabOrder_;
};

// What a dialog that checks its copies of the medium's numbers adds: a copy
// its last check refused holds the number read from a text that failed,
// which must not be taken over when the dialog is then closed by its close
// box. A copy is named by its member of Dialog, so neither another copy of
// the number nor a temporary can stand for it.
template <class Dialog>
class TRefusals {
public:
    // The dialog's copy, or current when the dialog's last check of the copy
    // refused it.
    template <class T>
    T Taken(T Dialog::*copy, const T& current) const
    {
        return Refused(copy) ? current : static_cast<const Dialog*>(this)->*copy;
    }

protected:
    // Records the outcome of a check of a copy; a failure shows message.
    // Returns passes.
    template <class T>
    bool Check(T Dialog::*copy, bool passes, const QString& message)
    {
        std::erase_if(refused_, [copy](const std::any& r) { return Is(r, copy); });
        if (!passes) {
            refused_.emplace_back(copy);
            ShowMessage(message);
        }
        return passes;
    }
    // Nothing is refused when the dialog opens.
    void ClearRefusals() { refused_.clear(); }

private:
    template <class T>
    static bool Is(const std::any& refused, T Dialog::*copy)
    {
        const auto* member = std::any_cast<T Dialog::*>(&refused);
        return member && *member == copy;
    }
    template <class T>
    bool Refused(T Dialog::*copy) const
    {
        return std::any_of(refused_.begin(), refused_.end(), [copy](const std::any& r) { return Is(r, copy); });
    }

    std::vector<std::any> refused_;
};
