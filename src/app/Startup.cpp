#include "Startup.h"

#include "Platform.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"

void CreateApplicationWindows()
{
    Application::SetTitle(QStringLiteral("Модель Винера-Розенблюта"));
    Application::SetHelpFile(QStringLiteral(TIB_HELP_FILE));
    Form1 = new TForm1;
    Form2 = new TForm2(Form1);
    Form3 = new TForm3(Form1);
    Form4 = new TForm4(Form1);
}
