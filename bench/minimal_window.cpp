// The smallest Qt Widgets window: the yardstick that bench/startup.sh measures the application's
// start-up against. It shows one empty window of the application's size and title and runs the
// event loop until it is closed.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal Qt window"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
