#include "Startup.h"

#include "Platform.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"

#include <QFontMetrics>

QFont ProgramFont()
{
    // Sizes are in pixels, as the layouts are: a screen that reports another
    // density must not make the texts outgrow their controls.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    // The medium dialog's labels size themselves to their texts in the
    // designer's face, so their design widths tell how wide that face sets
    // them. A stand-in that sets them wider (DejaVu Sans by some 15 %) is
    // condensed until they fit again; then every caption fits as designed.
    struct Designed {
        const char16_t* text;
        int width;
    };
    static const Designed designed[] = {
        {u"Число точек по горизонтали", 145}, {u"Число точек по вертикали", 134},
        {u"Время моделирования", 116},        {u"время возбуждения", 102},
        {u"время рефрактерности", 119},       {u"порог возбуждения", 99},
        {u"распад активатора", 97},
    };
    auto fits = [&](const QFont& f) {
        const QFontMetrics metrics(f);
        for (const Designed& d : designed)
            if (metrics.horizontalAdvance(QString::fromUtf16(d.text)) > d.width)
                return false;
        return true;
    };
    if (fits(font))
        return font;
    for (int stretch = 99; stretch > QFont::ExtraCondensed; --stretch) {
        font.setStretch(stretch);
        if (fits(font))
            break;
    }
    return font;
}

void CreateApplicationWindows()
{
    // The windows ask for "MS Sans Serif"; where it is missing, prefer a face
    // of similar width, so captions fit the fixed sizes of the controls.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
    Application::SetTitle(QStringLiteral("Модель Винера-Розенблюта"));
    Application::SetHelpFile(QStringLiteral(TIB_HELP_FILE));
    Form1 = new TForm1;
    Form2 = new TForm2(Form1);
    Form3 = new TForm3(Form1);
    Form4 = new TForm4(Form1);
}
