// The reference of bench_startup: the least a Qt widgets program does before
// its first paint, a window of the main window's size shown at once.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1106, 676);
    window.show();
    return application.exec();
}
