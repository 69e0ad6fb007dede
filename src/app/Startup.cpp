// The start-up sequence: Qt's texts in Russian, title, help file and the four
// windows.
#include "Startup.h"

#include "Application.h"
#include "Help.h"
#include "Language.h"
#include "Platform.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"

#include <QCoreApplication>
#include <QDir>

void CreateApplicationWindows()
{
    Platform::Start();
    InstallQtTranslations();
    // The windows ask for "MS Sans Serif"; where it is missing, prefer a face
    // of similar width, so captions fit the fixed sizes of the controls:
    // Windows' own outline cut of it first.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
                                QStringLiteral("DejaVu Sans")});
    Application::SetTitle(QStringLiteral("Модель Винера-Розенблюта"));
    // A relative help path is the program's own folder's.
    Application::SetHelpFile(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(TIB_HELP_FILE)));
    FitProgramFont(TForm2::DesignedCaptions());
    Form1 = new TForm1;
    Form2 = new TForm2(Form1);
    Form3 = new TForm3(Form1);
    Form4 = new TForm4(Form1);
}
