// The program's entry point. The main frame shown here is a plain window until the application object
// and its frames take over start-up.

#include "platform/core/StdIds.h"
#include "platform/core/String.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    CString title;
    if (!title.LoadString(AFX_IDS_APP_TITLE))
        title = "Velmora";
    QMainWindow frame;
    frame.setWindowTitle(QString::fromUtf8(title.c_str()));
    frame.resize(1024, 768);
    frame.show();
    return app.exec();
}
