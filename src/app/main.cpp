#include "Startup.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CreateApplicationWindows();
    Form1->show();
    return app.exec();
}
