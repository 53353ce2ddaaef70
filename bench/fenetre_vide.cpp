// The yardstick of start-up: an empty Qt Widgets window, nothing else.

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget fenetre;
    fenetre.show();
    return app.exec();
}
