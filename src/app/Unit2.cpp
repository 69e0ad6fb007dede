// The medium-parameters dialog and how it shows a real.
#include "Unit2.h"

#include "Application.h"
#include "Entry.h"
#include "Medium.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>

#include <charconv>
#include <cmath>
#include <string>

TForm2* Form2 = nullptr;

namespace {

// Largest index the grids can hold on either axis.
constexpr std::int32_t LargestIndex = GridCapacity - 1;

// The labels as designed. The designer sized each to its caption in the
// layouts' face, so their widths also tell how wide that face sets them.
struct TLabelDesign {
    const char* Name;
    const char16_t* Caption;
    QRect Place;
};
const TLabelDesign LabelDesigns[] = {
    {"Label1", u"Число точек по горизонтали", {8, 16, 145, 13}},
    {"Label2", u"Число точек по вертикали", {8, 48, 134, 13}},
    {"Label3", u"Время моделирования", {8, 80, 116, 13}},
    {"Label4", u"время возбуждения", {248, 16, 102, 13}},
    {"Label5", u"время рефрактерности", {248, 48, 119, 13}},
    {"Label6", u"порог возбуждения", {248, 80, 99, 13}},
    {"Label7", u"распад активатора", {248, 112, 97, 13}},
};

// A real as the dialog shows it: fixed notation, three decimals rounded half
// away from zero, right-aligned in six characters.
QString FormatParameterReal(double value)
{
    if (!std::isfinite(value))
        return QString::number(value).rightJustified(6, u' ');
    // Forty decimals are exact enough to tell a tie at the fourth decimal
    // (the binary value ends exactly in 5 there) from a value just either
    // side of it: doubles near such a tie lie far more than 1e-40 from it.
    // printf-style rounding would send exact ties to the even neighbour.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::fixed, 40);
    const std::string text(buffer, result.ptr);
    const std::size_t point = text.find('.');
    std::string digits = text.substr(0, point) + text.substr(point + 1, 3);
    if (text[point + 4] >= '5') {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    std::string shown = digits.substr(0, digits.size() - 3) + '.' + digits.substr(digits.size() - 3);
    // A value that rounds to zero is shown without a sign.
    if (std::signbit(value) && !zero)
        shown.insert(shown.begin(), '-');
    return QString::fromLatin1(shown).rightJustified(6, u' ');
}

}  // namespace

QList<TDesignedCaption> TForm2::DesignedCaptions()
{
    QList<TDesignedCaption> captions;
    for (const TLabelDesign& label : LabelDesigns)
        captions.append({QString::fromUtf16(label.Caption), label.Place.width()});
    return captions;
}

TForm2::TForm2(QWidget* parent)
    : TDialogBase(parent, QStringLiteral("Параметры среды"), QPoint(189, 153), QSize(457, 215))
{
    setObjectName(QStringLiteral("Form2"));

    auto label = [this](int i) {
        const TLabelDesign& d = LabelDesigns[i];
        return AddLabel(d.Name, QString::fromUtf16(d.Caption), d.Place);
    };
    Label1 = label(0);
    Edit1 = AddEdit("Edit1", Label1->text(), {160, 8, 65, 21});
    Label2 = label(1);
    Edit2 = AddEdit("Edit2", Label2->text(), {160, 40, 65, 21});
    Label3 = label(2);
    Edit3 = AddEdit("Edit3", Label3->text(), {160, 72, 65, 21});
    CheckBox1 = AddCheckBox("CheckBox1", QStringLiteral("Неограниченное время счета"), {48, 104, 177, 17});
    Label4 = label(3);
    Edit4 = AddEdit("Edit4", Label4->text(), {376, 8, 57, 21});
    Label5 = label(4);
    Edit5 = AddEdit("Edit5", Label5->text(), {376, 40, 57, 21});
    Label6 = label(5);
    Edit6 = AddEdit("Edit6", Label6->text(), {376, 72, 57, 21});
    Label7 = label(6);
    Edit7 = AddEdit("Edit7", Label7->text(), {376, 104, 57, 21});
    Button1 = AddButton("Button1", QStringLiteral("Подтвердить"), {184, 144, 75, 25});

    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);
    Label3->setBuddy(Edit3);
    Label4->setBuddy(Edit4);
    Label5->setBuddy(Edit5);
    Label6->setBuddy(Edit6);
    Label7->setBuddy(Edit7);

    SetTabOrder({Edit1, Edit2, Edit3, Button1, Edit4, Edit5, Edit6, Edit7, CheckBox1});

    OnShow = Handler(this, &TForm2::FormShow);
    // toggled also fires when FormShow sets the box; the handler then only
    // repeats what FormShow does.
    ConnectHandler(CheckBox1, &QCheckBox::toggled, this, &TForm2::CheckBox1Click);
    ConnectHandler(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

void TForm2::FormShow()
{
    ClearRefusals();
    Edit1->setText(QString::number(MaxX));
    Edit2->setText(QString::number(MaxY));
    Edit3->setText(QString::number(ModelTime));
    Edit4->setText(QString::number(ExcitationTime));
    Edit5->setText(QString::number(RefractoryTime));
    Edit6->setText(FormatParameterReal(Threshold));
    Edit7->setText(FormatParameterReal(ActivatorDecay));
    CheckBox1->setChecked(UnlimitedTime);
    Edit3->setEnabled(!CheckBox1->isChecked());
    Label3->setEnabled(!CheckBox1->isChecked());
}

void TForm2::CheckBox1Click()
{
    UnlimitedTime = CheckBox1->isChecked();
    Edit3->setEnabled(!UnlimitedTime);
    Label3->setEnabled(!UnlimitedTime);
}

void TForm2::Button1Click()
{
    // Each field keeps the number read, even from a failing text; the first
    // failure ends the confirmation and leaves the later fields as they were.
    auto integerField = [this](QLineEdit* edit, std::int32_t TForm2::*copy, auto passes, const char* message) {
        const TIntegerEntry entry = IntegerEntry(edit->text().toStdString());
        this->*copy = entry.Value;
        return Check(copy, entry.Ok && passes(entry.Value), QString::fromUtf8(message));
    };
    // A real field is read as it stands, edited or not: what it shows, three
    // decimals, is what is used.
    auto realField = [this](QLineEdit* edit, double TForm2::*copy, const char* message) {
        const TRealEntry entry = RealEntry(edit->text().toStdString());
        this->*copy = entry.Value;
        return Check(copy, entry.Ok, QString::fromUtf8(message));
    };
    // Sizes are largest indices; the grids hold no more than LargestIndex.
    auto gridSize = [](std::int32_t v) { return v >= 1 && v <= LargestIndex; };
    auto positive = [](std::int32_t v) { return v >= 1; };
    auto any = [](std::int32_t) { return true; };

    if (integerField(Edit1, &TForm2::MaxX, gridSize, "неверен размер по x")
        && integerField(Edit2, &TForm2::MaxY, gridSize, "неверен размер по y")
        && integerField(Edit3, &TForm2::ModelTime, positive, "неверное время моделирования")
        && integerField(Edit4, &TForm2::ExcitationTime, any, "неверно задано время возбуждения")
        && integerField(Edit5, &TForm2::RefractoryTime, any, "неверно задано время рефрактерности")
        && realField(Edit6, &TForm2::Threshold, "неверно задан порог возбуждения")
        && realField(Edit7, &TForm2::ActivatorDecay, "неверно задан параметр распада активатора"))
        accept();
}
