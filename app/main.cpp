// The program's entry point: the application object runs start-up, the message loop and exit.

#include "app/Velmora4App.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication qt(argc, argv);
    CVelmora4App app;
    return AfxWinMain(argc, argv);
}
