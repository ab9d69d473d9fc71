// The yardstick for the display's memory: a bare maximised QMainWindow on the same Qt libraries,
// doing nothing.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.showMaximized();
    return QApplication::exec();
}
