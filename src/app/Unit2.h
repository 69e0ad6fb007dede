// The medium-parameters dialog "Параметры среды".
#pragma once

#include "Application.h"
#include "DialogBase.h"

#include <QList>

#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TForm2 : public TDialogBase, public TRefusals<TForm2> {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    // The captions of the labels with their designed widths, which the
    // program's font is fitted to.
    static QList<TDesignedCaption> DesignedCaptions();

    QLabel* Label1;
    QLineEdit* Edit1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QLabel* Label3;
    QLineEdit* Edit3;
    QCheckBox* CheckBox1;
    QLabel* Label4;
    QLineEdit* Edit4;
    QLabel* Label5;
    QLineEdit* Edit5;
    QLabel* Label6;
    QLineEdit* Edit6;
    QLabel* Label7;
    QLineEdit* Edit7;
    QPushButton* Button1;

    // Copies of the medium's parameters, edited while the dialog is open.
    std::int32_t MaxX = 0;
    std::int32_t MaxY = 0;
    std::int32_t ModelTime = 0;
    bool UnlimitedTime = false;
    std::int32_t ExcitationTime = 0;
    std::int32_t RefractoryTime = 0;
    double Threshold = 0.0;
    double ActivatorDecay = 0.0;

    void FormShow();
    void CheckBox1Click();
    void Button1Click();
};

extern TForm2* Form2;
