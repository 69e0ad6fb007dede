// The point-parameters dialog, its spin button and its phase sample.
#include "Unit3.h"

#include "Application.h"
#include "Entry.h"
#include "PaintBox.h"
#include "PhaseClass.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QPushButton>
#include <QToolButton>

TForm3* Form3 = nullptr;

namespace {

// Black where it stands out from the button's face; on a face too dark for
// that (below 3:1), the scheme's button text, or nobody sees it.
QColor ArrowColor(QRgb face, const QPalette& palette)
{
    if (ContrastRatio(clBlack, face) >= 3.0)
        return QColor::fromRgb(clBlack);
    return palette.color(QPalette::ButtonText);
}

// A 9 × 6 triangle pointing up or down.
QIcon ArrowGlyph(bool up, const QColor& colour)
{
    QPixmap glyph(9, 6);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const QPolygon triangle = up ? QPolygon({QPoint(0, 5), QPoint(8, 5), QPoint(4, 1)})
                                 : QPolygon({QPoint(0, 1), QPoint(8, 1), QPoint(4, 5)});
    painter.drawPolygon(triangle);
    return QIcon(glyph);
}

// An arrow button whose glyph is drawn anew whenever the face it stands on
// may have changed: another scheme, palette or style, or the window turning
// active or inactive in a scheme whose colour groups differ.
class TArrowButton : public QToolButton {
public:
    TArrowButton(QWidget* parent, bool up) : QToolButton(parent), up_(up) { UpdateGlyph(); }

protected:
    bool event(QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::PaletteChange:
        case QEvent::ApplicationPaletteChange:
        case QEvent::StyleChange:
        case QEvent::ThemeChange:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::EnabledChange:
            UpdateGlyph();
            break;
        default:
            break;
        }
        return QToolButton::event(e);
    }

private:
    // The face in the middle of the button, as the style draws it: a style
    // that paints from the system's theme (Windows' own) may keep a light
    // face under a dark scheme's palette.
    QRgb FaceAsDrawn()
    {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On);
        option.icon = QIcon();
        option.text.clear();
        const QSize size = option.rect.size().expandedTo(QSize(16, 16));
        option.rect = QRect(QPoint(0, 0), size);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(palette().color(backgroundRole()));
        QPainter painter(&image);
        style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, this);
        painter.end();
        return image.pixel(size.width() / 2, size.height() / 2);
    }

    void UpdateGlyph()
    {
        // In the colour group the button is in now.
        const QColor colour = ArrowColor(FaceAsDrawn(), palette());
        if (colour == glyphColor_)
            return;
        glyphColor_ = colour;
        setIcon(ArrowGlyph(up_, colour));
    }

    const bool up_;
    QColor glyphColor_;
};

QToolButton* MakeArrow(QWidget* parent, const char* name, const QString& accessibleName, bool up)
{
    auto* button = new TArrowButton(parent, up);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(accessibleName);
    button->setIconSize(QSize(9, 6));
    button->setAutoRepeat(true);
    // The spin control takes the focus as a whole, not its arrows.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

TSpinButton::TSpinButton(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    UpButton = MakeArrow(this, "UpButton", QStringLiteral("вверх"), true);
    DownButton = MakeArrow(this, "DownButton", QStringLiteral("вниз"), false);
    // Pressing an arrow focuses the control, so the arrow keys then go on from there.
    connect(UpButton, &QToolButton::pressed, this, [this] { setFocus(Qt::MouseFocusReason); });
    connect(DownButton, &QToolButton::pressed, this, [this] { setFocus(Qt::MouseFocusReason); });
    connect(UpButton, &QToolButton::clicked, this, &TSpinButton::UpClick);
    connect(DownButton, &QToolButton::clicked, this, &TSpinButton::DownClick);
}

void TSpinButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        emit UpClick();
        break;
    case Qt::Key_Down:
        emit DownClick();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TSpinButton::resizeEvent(QResizeEvent*)
{
    const int upper = height() / 2;
    UpButton->setGeometry(0, 0, width(), upper);
    DownButton->setGeometry(0, upper, width(), height() - upper);
}

TForm3::TForm3(QWidget* parent)
    : TDialogBase(parent, QStringLiteral("параметры точки"), QPoint(193, 108), QSize(247, 134))
{
    setObjectName(QStringLiteral("Form3"));

    Label1 = AddLabel("Label1", QStringLiteral("фаза"), {8, 24, 26, 13});
    Edit1 = AddEdit("Edit1", Label1->text(), {40, 16, 33, 21});
    SpinButton1 = new TSpinButton(this);
    SpinButton1->setObjectName(QStringLiteral("SpinButton1"));
    SpinButton1->setAccessibleName(QStringLiteral("фаза: на одну больше или меньше"));
    SpinButton1->setGeometry(72, 16, 20, 25);
    PaintBox1 = new TPaintBox(this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->setAccessibleName(QStringLiteral("цвет фазы"));
    PaintBox1->setGeometry(8, 48, 97, 17);
    Label2 = AddLabel("Label2", QStringLiteral("период пейсмекера"), {120, 16, 101, 13});
    Edit2 = AddEdit("Edit2", Label2->text(), {128, 40, 81, 21});
    Button1 = AddButton("Button1", QStringLiteral("Ok"), {96, 72, 41, 25});

    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);
    SetTabOrder({Button1, Edit1, SpinButton1, Edit2});

    OnShow = Handler(this, &TForm3::FormShow);
    ConnectHandler(Edit1, &QLineEdit::textChanged, this, &TForm3::Edit1Change);
    ConnectHandler(SpinButton1, &TSpinButton::UpClick, this, &TForm3::SpinButton1UpClick);
    ConnectHandler(SpinButton1, &TSpinButton::DownClick, this, &TForm3::SpinButton1DownClick);
    ConnectHandler(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
}

namespace {

// Fills Form3's sample with the colour handed in for the class of its
// PointPhase.
void PaintPhaseSample()
{
    if (!Form3)
        return;
    // Classed as an ordinary point of the grid, under the dialog's times.
    TColor colour = Form3->OutOfCycleColor;
    switch (PhaseClass(Form3->PointPhase, 0, Form3->ExcitationTime, Form3->PhaseLimit())) {
    case TPhaseClass::Rest:
        colour = Form3->RestColor;
        break;
    case TPhaseClass::Excited:
        colour = Form3->ExcitedColor;
        break;
    case TPhaseClass::Refractory:
        colour = Form3->RefractoryColor;
        break;
    case TPhaseClass::Pacemaker:  // not for a period of 0
    case TPhaseClass::OutOfCycle:
        break;
    }
    TPaintBox* box = Form3->PaintBox1;
    box->FillRect(0, 0, box->Width(), box->Height(), colour);
    box->ShowNow();
}

}  // namespace

void TForm3::FormShow()
{
    Edit1->setText(QString::number(PointPhase));
    PaintPhaseSample();
    Edit2->setText(QString::number(PacemakerPeriod));
}

void TForm3::Edit1Change()
{
    // Untested: a failing text gives the number its rule yields.
    PointPhase = static_cast<std::uint8_t>(IntegerEntry(Edit1->text().toStdString()).Value);
    PaintPhaseSample();
}

void TForm3::SpinButton1UpClick()
{
    if (PointPhase < PhaseLimit())
        ++PointPhase;
    Edit1->setText(QString::number(PointPhase));
    PaintPhaseSample();
}

void TForm3::SpinButton1DownClick()
{
    if (PointPhase > 0)
        --PointPhase;
    Edit1->setText(QString::number(PointPhase));
    PaintPhaseSample();
}

void TForm3::Button1Click()
{
    // Both fields are always read and checked; each keeps its number
    // (modulo 256) also when its check fails.
    const TIntegerEntry phase = IntegerEntry(Edit1->text().toStdString());
    PointPhase = static_cast<std::uint8_t>(phase.Value);
    const bool phaseOk = phase.Ok && PointPhase <= PhaseLimit();
    if (!phaseOk)
        ShowMessage(QStringLiteral("неверная фаза"));

    const TIntegerEntry period = IntegerEntry(Edit2->text().toStdString());
    PacemakerPeriod = static_cast<std::uint8_t>(period.Value);
    const bool periodOk = period.Ok;
    if (!periodOk)
        ShowMessage(QStringLiteral("неверный период"));

    if (phaseOk && periodOk)
        accept();
}
