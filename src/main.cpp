/*
 * Starts Qt first, then runs the application object and returns its result.
 */
#include "CQELApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    CQELApp app(QCoreApplication::arguments());
    return app.Run();
}
