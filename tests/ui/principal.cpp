#include "principal.h"

#include <cstdio>
#include <map>
#include <string>

#include <QApplication>

namespace {

std::map<std::string, TestsFenetre::Execution> &Classes()
{
    // Built on first use: the files' registrations run before main() in no
    // set order.
    static std::map<std::string, TestsFenetre::Execution> classes;
    return classes;
}

} // namespace

TestsFenetre::Inscription::Inscription(const char *fichierSource, Execution execution)
{
    std::string nom = fichierSource;
    const auto barre = nom.find_last_of("/\\");
    if (barre != std::string::npos)
        nom.erase(0, barre + 1);
    const auto point = nom.rfind('.');
    if (point != std::string::npos)
        nom.erase(point);
    Classes().emplace(nom, execution);
}

int main(int argc, char *argv[])
{
    const auto trouvee = argc >= 2 ? Classes().find(argv[1]) : Classes().end();
    if (trouvee == Classes().end()) {
        std::fprintf(stderr, "usage: %s FICHIER [Qt Test options]\nFICHIER:", argv[0]);
        for (const auto &classe : Classes())
            std::fprintf(stderr, " %s", classe.first.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    // Qt Test sees the arguments that follow the file's name, as a program
    // of its own would.
    for (int i = 1; i < argc; ++i)
        argv[i] = argv[i + 1];
    --argc;

    // The application as QTEST_MAIN makes it for a widget test.
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    return trouvee->second(argc, argv);
}
