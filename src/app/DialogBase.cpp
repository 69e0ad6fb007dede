// What the three modal dialogs share: layout, keys, OnShow and the first focus.
#include "DialogBase.h"

#include "Application.h"
#include "Placement.h"

#include <QCheckBox>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

TDialogBase::TDialogBase(QWidget* parent, const QString& caption, QPoint position, QSize outerSize)
    : QDialog(parent)
{
    setWindowTitle(caption);
    setFont(ProgramFont());
    // The colour clBtnFace: the window colour of the application's palette,
    // which the dialog has as long as it sets no palette of its own, and so
    // follows the scheme and the colour group it is in.
    setAutoFillBackground(true);
    resize(outerSize - QSize(FrameWidth, FrameHeight));
    // An explicit position also keeps Qt from centring the dialog over its parent.
    move(position);
}

QLabel* TDialogBase::AddLabel(const char* name, const QString& caption, QRect place)
{
    auto* label = new QLabel(caption, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setAccessibleName(caption);
    // The design sizes fit the designer's font; grow rather than cut the text
    // when the substituted font is wider.
    label->setGeometry(QRect(place.topLeft(), place.size().expandedTo(label->sizeHint())));
    return label;
}

QLineEdit* TDialogBase::AddEdit(const char* name, const QString& accessibleName, QRect place)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(accessibleName);
    edit->setGeometry(place);
    return edit;
}

QPushButton* TDialogBase::AddButton(const char* name, const QString& caption, QRect place)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(caption);
    // Buttons in a QDialog would otherwise take Enter whenever they have the focus.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(place);
    return button;
}

QCheckBox* TDialogBase::AddCheckBox(const char* name, const QString& caption, QRect place)
{
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(caption);
    box->setGeometry(place);
    return box;
}

void TDialogBase::SetTabOrder(std::initializer_list<QWidget*> order)
{
    tabOrder_ = order;
    QWidget* previous = nullptr;
    for (QWidget* w : order) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void TDialogBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    KeepOnScreen(this);
    if (OnShow)
        OnShow();
    // After OnShow, which may enable or disable controls.
    FocusFirstControl(tabOrder_);
}

void TDialogBase::keyPressEvent(QKeyEvent* event)
{
    // Escape would reject the dialog; here only the close box closes it.
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
