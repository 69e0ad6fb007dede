// The half-wave dialog and its explanatory picture.
#include "Unit4.h"

#include "Application.h"
#include "Entry.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <cmath>

TForm4* Form4 = nullptr;

std::int32_t HalfToEven(std::int32_t n)
{
    std::int32_t half = n / 2;  // truncated toward zero
    if (n % 2 != 0 && half % 2 != 0)
        half += n > 0 ? 1 : -1;
    return half;
}

QPixmap HalfWavePicture(qreal ratio)
{
    // Drawn at the screen's density, so lines and letters stay sharp.
    const QSize logical(200, 155);
    QPixmap picture((QSizeF(logical) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::white);
    QPainter p(&picture);

    p.setPen(QColor(160, 160, 160));
    p.drawRect(0, 0, 199, 154);

    // The medium.
    const QRect medium(40, 6, 149, 135);  // x 40..188, y 6..140
    p.setPen(QColor(0, 128, 0));
    p.setBrush(QColor(128, 255, 0));
    p.drawRect(medium.adjusted(0, 0, -1, -1));

    // The band: 12 pixels wide, from the bottom edge up to a little above
    // half the medium's height.
    const int bandTop = 77;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 0, 0));
    p.drawRect(105, bandTop, 12, medium.bottom() - bandTop);

    // The height, marked from the medium's left edge to the top of the band.
    p.setPen(QColor(0, 100, 0));
    p.drawLine(medium.left(), bandTop, 104, bandTop);

    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(12);
    font.setItalic(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(2, bandTop - 8, 36, 16), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("height"));
    // "pos" under the band, its descender ending on the last row the
    // control shows: the baseline a whole pixel above it, so that no
    // smoothed edge of the descender reaches a row further (the face that
    // stands in for Times New Roman may have any descent).
    const QFontMetricsF metrics(font, &picture);
    const QString pos = QStringLiteral("pos");
    const qreal baseline = HalfWavePictureShown.height() - std::ceil(metrics.descent());
    p.drawText(QPointF(111 - metrics.horizontalAdvance(pos) / 2, baseline), pos);
    return picture;
}

namespace {

// Shows the picture at its natural size, drawn anew for the density of the
// screen the dialog is on.
class THalfWaveImage : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        if (pixmap().devicePixelRatio() != devicePixelRatioF())
            setPixmap(HalfWavePicture(devicePixelRatioF()));
        QLabel::paintEvent(e);
    }
};

}  // namespace

TForm4::TForm4(QWidget* parent)
    : TDialogBase(parent, QStringLiteral("Расположение полуволны"), QPoint(192, 107), QSize(404, 204))
{
    setObjectName(QStringLiteral("Form4"));

    Label1 = AddLabel("Label1", QStringLiteral("pos"), {8, 24, 17, 13});
    Edit1 = AddEdit("Edit1", Label1->text(), {48, 16, 121, 21});
    Label2 = AddLabel("Label2", QStringLiteral("height"), {8, 56, 29, 13});
    Edit2 = AddEdit("Edit2", Label2->text(), {48, 48, 121, 21});
    Button1 = AddButton("Button1", QStringLiteral("Ok"), {56, 136, 75, 25});
    Image1 = new THalfWaveImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("pos и height полуволны"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Natural size, cut by the control: the picture is larger than its place.
    Image1->setScaledContents(false);
    Image1->setPixmap(HalfWavePicture());
    Image1->setGeometry(QRect(QPoint(184, 8), HalfWavePictureShown));

    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);
    SetTabOrder({Edit1, Edit2, Button1});

    OnShow = Handler(this, &TForm4::FormShow);
    ConnectHandler(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
}

void TForm4::FormShow()
{
    ClearRefusals();
    Edit1->setText(QString::number(HalfWavePos));
    Edit2->setText(QString::number(HalfWaveHeight));
}

void TForm4::Button1Click()
{
    // Both fields are always read and checked; neither has a lower bound.
    const TIntegerEntry pos = IntegerEntry(Edit1->text().toStdString());
    HalfWavePos = pos.Value;
    const bool posOk =
        Check(&TForm4::HalfWavePos, pos.Ok && HalfWavePos <= PosLimit, QStringLiteral("неверное положение полуволны"));

    const TIntegerEntry height = IntegerEntry(Edit2->text().toStdString());
    HalfWaveHeight = height.Value;
    const bool heightOk = Check(&TForm4::HalfWaveHeight, height.Ok && HalfWaveHeight <= HeightLimit,
                                QStringLiteral("неверная высота полуволны"));

    if (posOk && heightOk)
        accept();
}
