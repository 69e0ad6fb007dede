// The program: the application object, its icon, the windows, the event loop.
#include "Startup.h"
#include "Unit1.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    CreateApplicationWindows();
    // As a window of its designed size, also where a program's first window
    // would otherwise fill the screen (a page in the browser).
    Form1->showNormal();
    return app.exec();
}
