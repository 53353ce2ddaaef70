#include "ui/aide.h"

#include <QFile>

namespace {

// The resource of each page, in the order of the help tabs.
const char *const FichiersAide[] = {
    ":/aide/page1.txt", ":/aide/page2.txt", ":/aide/page3.txt",
    ":/aide/page4.txt", ":/aide/page5.txt", ":/aide/apropos.txt",
};

const char *const TitresAide[] = {
    "1. Assembler les images", "2. Ordonner les images", "3. Entrer les commentaires",
    "4. Formater les textes",  "5. Visionner une narration", "A propos",
};

bool PageValide(int page)
{
    return page >= 1 && page <= 6;
}

} // namespace

// The resources live in a static library: without an explicit reference the
// linker would drop their registration and every page would read empty.
static void InitialiseRessourcesAide()
{
    static const bool fait = [] {
        Q_INIT_RESOURCE(aide);
        return true;
    }();
    (void)fait;
}

QString TitrePageAide(int page)
{
    return PageValide(page) ? QString::fromUtf8(TitresAide[page - 1]) : QString();
}

QString TexteAide(int page)
{
    if (!PageValide(page))
        return {};
    InitialiseRessourcesAide();
    QFile fichier(QString::fromLatin1(FichiersAide[page - 1]));
    if (!fichier.open(QIODevice::ReadOnly))
        return {};
    QString texte = QString::fromUtf8(fichier.readAll());
    // A text edited on Windows may come back with CR LF; the controls want "\n".
    texte.remove(QLatin1Char('\r'));
    return texte;
}
