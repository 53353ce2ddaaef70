#include "partage/cible.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "storage/erreurs.h"

const char *const NomMarqueurWeb = ".palimbo-export";
const char *const ContenuMarqueurWeb = "Page web exportée par Palimbo (Quorvel) : ce dossier peut être remplacé "
                                       "par un nouvel export.\n";
const char *const CreateurPdf = "Palimbo - export de narration";

namespace {

QString Chemin(const std::string &cible)
{
    return QString::fromStdString(cible);
}

// The marker is small: a longer file is not ours.
bool MarqueurPresent(const QString &dossier)
{
    QFile marqueur(QDir(dossier).filePath(QString::fromLatin1(NomMarqueurWeb)));
    const QFileInfo info(marqueur.fileName());
    if (!info.isFile() || info.isSymLink() || !marqueur.open(QIODevice::ReadOnly))
        return false;
    return marqueur.read(4096) == QByteArray(ContenuMarqueurWeb);
}

// The creator as a PDF writes it in its document information: a text
// string, UTF-16 with its byte-order mark, the delimiters escaped.
QByteArray CreateurEcrit()
{
    QByteArray octets = QByteArrayLiteral("/Creator (\xfe\xff");
    for (const QChar c : QString::fromUtf8(CreateurPdf)) {
        for (const char o : {char(c.unicode() >> 8), char(c.unicode() & 0xff)}) {
            if (o == '(' || o == ')' || o == '\\')
                octets += '\\';
            octets += o;
        }
    }
    return octets + ')';
}

// Qt writes the document information first; it is looked for in the file's
// first part, and in its last, where other writers put it.
bool CreateurPresent(const QString &chemin)
{
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 Portee = 64 * 1024;
    const QByteArray debut = fichier.read(Portee);
    if (!debut.startsWith("%PDF-"))
        return false;
    const QByteArray createur = CreateurEcrit();
    if (debut.contains(createur))
        return true;
    const qint64 taille = fichier.size();
    if (taille > Portee) {
        fichier.seek(std::max<qint64>(Portee, taille - Portee));
        if (fichier.read(Portee).contains(createur))
            return true;
    }
    return false;
}

} // namespace

EtatCible ExamineCibleWeb(const std::string &cible)
{
    const QFileInfo info(Chemin(cible));
    if (!info.exists() && !info.isSymLink())
        return EtatCible::Absente;
    if (info.isSymLink() || !info.isDir())
        return EtatCible::Autre;
    const QDir dossier(info.filePath());
    if (dossier.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return EtatCible::Vide;
    return MarqueurPresent(info.filePath()) ? EtatCible::ExportPrecedent : EtatCible::Autre;
}

EtatCible ExamineCiblePdf(const std::string &cible)
{
    const QFileInfo info(Chemin(cible));
    if (!info.exists() && !info.isSymLink())
        return EtatCible::Absente;
    if (!info.isFile())
        return EtatCible::Autre;
    if (info.size() == 0)
        return EtatCible::Vide;
    return CreateurPresent(info.filePath()) ? EtatCible::ExportPrecedent : EtatCible::Autre;
}

void VerifieCibleWeb(const std::string &cible, Remplacement)
{
    // Emptying a folder of the user's would throw their files away: not
    // even with their word, since a slip in the chooser is all it takes.
    if (ExamineCibleWeb(cible) != EtatCible::Autre)
        return;
    const QFileInfo info(Chemin(cible));
    if (info.isDir() && !info.isSymLink())
        throw CibleRefusee(QStringLiteral("Le dossier \"%1\" n'est pas vide et ne vient pas d'un export : "
                                          "il n'est pas remplacé.")
                               .arg(info.filePath())
                               .toStdString());
    throw CibleRefusee(
        QStringLiteral("\"%1\" existe et n'est pas un dossier : il n'est pas remplacé.").arg(info.filePath()).toStdString());
}

void VerifieCiblePdf(const std::string &cible, Remplacement remplacement)
{
    if (ExamineCiblePdf(cible) != EtatCible::Autre)
        return;
    const QFileInfo info(Chemin(cible));
    if (!info.isFile())
        throw CibleRefusee(QStringLiteral("\"%1\" existe et n'est pas un fichier : il n'est pas remplacé.")
                               .arg(info.filePath())
                               .toStdString());
    if (remplacement == Remplacement::ExportSeulement)
        throw CibleRefusee(QStringLiteral("Le fichier \"%1\" existe et ne vient pas d'un export : "
                                          "il n'est pas remplacé.")
                               .arg(info.filePath())
                               .toStdString());
}

QString DossierParent(const std::string &cible)
{
    const QFileInfo info(Chemin(cible));
    return info.dir().path();
}

void PlaceDossier(const std::string &construit, const std::string &cible)
{
    const QString nouveau = Chemin(construit);
    const QString place = Chemin(cible);
    const QFileInfo info(place);
    QDir parent = info.dir();
    if (!info.exists() && !info.isSymLink()) {
        if (!parent.rename(nouveau, place))
            throw ErreurCreation(cible);
        return;
    }
    // What was there steps aside under a free name, and comes back if the
    // new folder cannot take its place.
    QString ecarte;
    {
        QTemporaryDir reserve(parent.filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".ancien-XXXXXX")));
        if (!reserve.isValid())
            throw ErreurCreation(cible);
        ecarte = reserve.path();
        // The reserved name is freed for the rename.
    }
    if (!parent.rename(place, ecarte))
        throw ErreurCreation(cible);
    if (!parent.rename(nouveau, place)) {
        parent.rename(ecarte, place);
        throw ErreurCreation(cible);
    }
    // Links inside are removed, never followed.
    QDir(ecarte).removeRecursively();
}
