// The point-parameters dialog "параметры точки" and its phase sample.
#pragma once

#include "Colors.h"
#include "DialogBase.h"

#include <QWidget>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TPaintBox;

// Two stacked arrow buttons, up over down. A held arrow repeats; while the
// control has the focus the Up and Down keys act like its arrows.
class TSpinButton : public QWidget {
    Q_OBJECT
public:
    explicit TSpinButton(QWidget* parent = nullptr);

    QToolButton* UpButton;
    QToolButton* DownButton;

signals:
    void UpClick();
    void DownClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

class TForm3 : public TDialogBase {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* Edit1;
    TSpinButton* SpinButton1;
    TPaintBox* PaintBox1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QPushButton* Button1;

    // The times taken modulo 256, handed in at every opening; phases are
    // classed by them.
    std::uint8_t RefractoryTime = 0;
    std::uint8_t ExcitationTime = 0;
    std::uint8_t PointPhase = 0;
    // The sample's colours, handed in at every opening: the dialog knows no
    // colours of its own. The last is for a phase typed beyond the cycle.
    TColor ExcitedColor = 0;
    TColor RefractoryColor = 0;
    TColor RestColor = 0;
    TColor OutOfCycleColor = 0;
    std::uint8_t PacemakerPeriod = 0;

    void FormShow();
    void Edit1Change();
    void SpinButton1UpClick();
    void SpinButton1DownClick();
    void Button1Click();

    // Largest phase of the cycle; the copies are added without wrapping.
    int PhaseLimit() const { return int{ExcitationTime} + int{RefractoryTime}; }
};

extern TForm3* Form3;
