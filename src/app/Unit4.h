// The half-wave dialog "Расположение полуволны".
#pragma once

#include "DialogBase.h"

#include <QPixmap>
#include <QSize>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

class TForm4 : public TDialogBase, public TRefusals<TForm4> {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* Edit1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QPushButton* Button1;
    QLabel* Image1;  // the explanatory picture, shown at its natural size

    std::int32_t HalfWavePos = 0;     // column just right of the wave front
    std::int32_t HalfWaveHeight = 0;  // rows above the bottom row covered by the band
    std::int32_t PosLimit = 0;
    std::int32_t HeightLimit = 0;

    void FormShow();
    void Button1Click();
};

extern TForm4* Form4;

// What the two numbers mean: a medium with a band standing on its bottom
// edge, "height" along its side and "pos" under it. 200 × 155 pixels, drawn
// at the given device-pixel ratio.
QPixmap HalfWavePicture(qreal ratio = 1.0);
// The part of the picture its control shows: all but the rightmost 7 columns
// and the lowest 2 rows.
constexpr QSize HalfWavePictureShown(193, 153);

// n × 0.5 rounded to the nearest integer, halves to the even neighbour.
std::int32_t HalfToEven(std::int32_t n);
