// The yardstick of start-up: an empty Qt Widgets window, nothing else.
// Usage: bench_fenetre_vide [WIDTH HEIGHT [onglets]]
// With a size, the window has it (else Qt's default size); with "onglets" it
// also holds the program's empty tab control: three captioned tabs in the
// program's font, the least every start of the program draws.

#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QFont>
#include <QTabWidget>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget fenetre;
    if (argc >= 3)
        fenetre.resize(std::atoi(argv[1]), std::atoi(argv[2]));
    if (argc >= 4 && std::strcmp(argv[3], "onglets") == 0) {
        QFont police(QStringLiteral("DejaVu Sans Mono"));
        police.setPixelSize(9);
        fenetre.setFont(police);
        auto *onglets = new QTabWidget(&fenetre);
        onglets->setGeometry(fenetre.rect().adjusted(8, 8, -8, -4));
        for (const char *titre : {"Fichier", "Narration", "Aide"})
            onglets->addTab(new QWidget, QString::fromLatin1(titre));
    }
    fenetre.show();
    return app.exec();
}
