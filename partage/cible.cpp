#include "partage/cible.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "storage/erreurs.h"

const char *const NomMarqueurWeb = ".palimbo-export";
const char *const ContenuMarqueurWeb = "Page web exportée par Palimbo (Quorvel) : ce dossier peut être remplacé "
                                       "par un nouvel export.\n";
const char *const CreateurPdf = "Palimbo - export de narration";
const char *const BaliseEmpreintePdf = "<palimbo:empreinte>";

namespace {

const QDir::Filters ToutesEntrees = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

// A target as the user named it and the path it designates.
struct Lieu
{
    QString nom;            // as given, for messages
    QString chemin;         // absolute, the link at the target followed
    bool lienBrise = false; // a link to nothing: there is nowhere to write
};

// Relative to the current folder, as a shell resolves it; a trailing slash
// (the shell adds one to a folder's name) names the folder itself.
Lieu Resous(const std::string &cible, bool dossier)
{
    Lieu lieu;
    lieu.nom = QString::fromStdString(cible);
    QString chemin = QDir::fromNativeSeparators(lieu.nom);
    if (chemin.isEmpty())
        return lieu;
    if (dossier) {
        while (chemin.size() > 1 && chemin.endsWith(QLatin1Char('/')))
            chemin.chop(1);
    }
    lieu.chemin = QDir::cleanPath(QDir::current().absoluteFilePath(chemin));
    const QFileInfo info(lieu.chemin);
    if (info.isSymLink()) {
        const QString vise = info.canonicalFilePath();
        if (vise.isEmpty())
            lieu.lienBrise = true;
        else
            lieu.chemin = vise;
    }
    return lieu;
}

struct Examen
{
    EtatCible etat = EtatCible::Absente;
    QString refus;  // why an Autre is the user's
};

QString Refus(const Lieu &lieu, const char *modele, const QString &detail = QString())
{
    const QString texte = QString::fromUtf8(modele);
    return detail.isNull() ? texte.arg(lieu.nom) : texte.arg(lieu.nom, detail);
}

bool FichierOrdinaire(const QFileInfo &info)
{
    return info.isFile() && !info.isSymLink();
}

// The marker is small: a longer file is not ours.
bool MarqueurPresent(const QString &dossier)
{
    const QFileInfo info(QDir(dossier).filePath(QString::fromLatin1(NomMarqueurWeb)));
    QFile marqueur(info.filePath());
    if (!FichierOrdinaire(info) || !marqueur.open(QIODevice::ReadOnly))
        return false;
    return marqueur.read(4096) == QByteArray(ContenuMarqueurWeb);
}

bool ImageGeneree(const QString &nom)
{
    static const QRegularExpression modele(QStringLiteral("^[0-9]{4,}(-moitie)?\\.(jpg|png)$"));
    return modele.match(nom).hasMatch();
}

// Whether the folder holds only what a web export writes: its marker, its
// page and images/ with the generated pictures, each a plain file. Gives
// those paths (images/ after its pictures), or the first other entry in
// name order, relative to the folder.
bool ContenuExport(const QString &dossier, QStringList &siens, QString &etranger)
{
    for (const QFileInfo &entree : QDir(dossier).entryInfoList(ToutesEntrees, QDir::Name)) {
        const QString nom = entree.fileName();
        if (nom == QLatin1String(NomMarqueurWeb) || nom == QLatin1String("index.html")) {
            if (!FichierOrdinaire(entree)) {
                etranger = nom;
                return false;
            }
            siens << entree.filePath();
        } else if (nom == QLatin1String("images") && entree.isDir() && !entree.isSymLink()) {
            for (const QFileInfo &image : QDir(entree.filePath()).entryInfoList(ToutesEntrees, QDir::Name)) {
                if (!FichierOrdinaire(image) || !ImageGeneree(image.fileName())) {
                    etranger = nom + QLatin1Char('/') + image.fileName();
                    return false;
                }
                siens << image.filePath();
            }
            siens << entree.filePath();
        } else {
            etranger = nom;
            return false;
        }
    }
    return true;
}

Examen ExamineWeb(const Lieu &lieu)
{
    if (lieu.lienBrise)
        return {EtatCible::Autre, Refus(lieu, "\"%1\" est un lien vers un dossier qui n'existe pas : il n'est pas remplacé.")};
    const QFileInfo info(lieu.chemin);
    if (!info.exists())
        return {};
    if (!info.isDir())
        return {EtatCible::Autre, Refus(lieu, "\"%1\" existe et n'est pas un dossier : il n'est pas remplacé.")};
    // A folder that cannot be listed would look empty.
    if (!info.isReadable() || !info.isExecutable())
        return {EtatCible::Autre, Refus(lieu, "Le dossier \"%1\" ne peut pas être lu : il n'est pas remplacé.")};
    if (QDir(lieu.chemin).isEmpty(ToutesEntrees))
        return {EtatCible::Vide, {}};
    if (!MarqueurPresent(lieu.chemin))
        return {EtatCible::Autre, Refus(lieu, "Le dossier \"%1\" n'est pas vide et ne vient pas d'un export : "
                                              "il n'est pas remplacé.")};
    // The marker alone proves nothing: it is copied with a folder, and a
    // user may have put their own files in an export.
    QStringList siens;
    QString etranger;
    if (!ContenuExport(lieu.chemin, siens, etranger))
        return {EtatCible::Autre, Refus(lieu, "Le dossier \"%1\" contient \"%2\", qui ne vient pas d'un export : "
                                              "il n'est pas remplacé.",
                                        etranger)};
    return {EtatCible::ExportPrecedent, {}};
}

enum class Empreinte { Absente, Intacte, Modifiee };

// Qt writes the metadata before the pages; it is looked for in the file's
// first part, and in its last, where other writers put it.
Empreinte LisEmpreinte(const QString &chemin)
{
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        return Empreinte::Absente;
    constexpr qint64 Portee = 64 * 1024;
    const QByteArray balise(BaliseEmpreintePdf);
    const QByteArray debut = fichier.read(Portee);
    if (!debut.startsWith("%PDF-"))
        return Empreinte::Absente;
    const qint64 taille = fichier.size();
    qint64 place = -1;
    if (const qsizetype i = debut.indexOf(balise); i >= 0) {
        place = i + balise.size();
    } else if (taille > Portee) {
        const qint64 fin = std::max<qint64>(Portee, taille - Portee);
        fichier.seek(fin);
        if (const qsizetype j = fichier.read(Portee).indexOf(balise); j >= 0)
            place = fin + j + balise.size();
    }
    if (place < 0)
        return Empreinte::Absente;
    if (place + LongueurEmpreintePdf > taille || !fichier.seek(place))
        return Empreinte::Modifiee;
    const QByteArray ecrite = fichier.read(LongueurEmpreintePdf);

    // The file's bytes, its fingerprint's place read as the zeros it held
    // when the fingerprint was taken.
    QCryptographicHash somme(QCryptographicHash::Sha256);
    if (!fichier.seek(0))
        return Empreinte::Modifiee;
    qint64 position = 0;
    while (!fichier.atEnd()) {
        QByteArray bloc = fichier.read(1 << 20);
        if (bloc.isEmpty())
            return Empreinte::Modifiee;
        const qint64 de = std::max(place, position);
        const qint64 a = std::min(place + LongueurEmpreintePdf, position + bloc.size());
        for (qint64 k = de; k < a; ++k)
            bloc[qsizetype(k - position)] = '0';
        somme.addData(bloc);
        position += bloc.size();
    }
    return somme.result().toHex() == ecrite ? Empreinte::Intacte : Empreinte::Modifiee;
}

Examen ExaminePdf(const Lieu &lieu)
{
    if (lieu.lienBrise)
        return {EtatCible::Autre, Refus(lieu, "\"%1\" est un lien vers un fichier qui n'existe pas : il n'est pas remplacé.")};
    const QFileInfo info(lieu.chemin);
    if (!info.exists())
        return {};
    if (!info.isFile())
        return {EtatCible::Autre, Refus(lieu, "\"%1\" existe et n'est pas un fichier : il n'est pas remplacé.")};
    if (info.size() == 0)
        return {EtatCible::Vide, {}};
    switch (LisEmpreinte(lieu.chemin)) {
    case Empreinte::Intacte:
        return {EtatCible::ExportPrecedent, {}};
    case Empreinte::Modifiee:
        // Annotated, signed or filled in since: the user's work now.
        return {EtatCible::Autre, Refus(lieu, "Le fichier \"%1\" a été modifié depuis son export : il n'est pas remplacé.")};
    case Empreinte::Absente:
        break;
    }
    return {EtatCible::Autre,
            Refus(lieu, "Le fichier \"%1\" existe et ne vient pas d'un export : il n'est pas remplacé.")};
}

} // namespace

QByteArray MetadonneesPdf(const QString &titre)
{
    return QByteArrayLiteral("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                             "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                             "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                             "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                             "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:palimbo=\"urn:palimbo:export\">\n"
                             "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">")
           + titre.toHtmlEscaped().toUtf8() + "</rdf:li></rdf:Alt></dc:title>\n<xmp:CreatorTool>"
           + QString::fromUtf8(CreateurPdf).toHtmlEscaped().toUtf8() + "</xmp:CreatorTool>\n" + BaliseEmpreintePdf
           + QByteArray(LongueurEmpreintePdf, '0')
           + "</palimbo:empreinte>\n</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"r\"?>";
}

EtatCible ExamineCibleWeb(const std::string &cible)
{
    return ExamineWeb(Resous(cible, true)).etat;
}

EtatCible ExamineCiblePdf(const std::string &cible)
{
    return ExaminePdf(Resous(cible, false)).etat;
}

void VerifieCibleWeb(const std::string &cible, Remplacement)
{
    // Emptying a folder of the user's would throw their files away: not
    // even with their word, since a slip in the chooser is all it takes.
    const Examen examen = ExamineWeb(Resous(cible, true));
    if (examen.etat == EtatCible::Autre)
        throw CibleRefusee(examen.refus.toStdString());
}

void VerifieCiblePdf(const std::string &cible, Remplacement remplacement)
{
    const Lieu lieu = Resous(cible, false);
    const Examen examen = ExaminePdf(lieu);
    if (examen.etat != EtatCible::Autre)
        return;
    // With the user's word, any file may go, but never a folder.
    if (remplacement == Remplacement::ExportSeulement || lieu.lienBrise || !QFileInfo(lieu.chemin).isFile())
        throw CibleRefusee(examen.refus.toStdString());
}

QString LieuCibleWeb(const std::string &cible)
{
    return Resous(cible, true).chemin;
}

void PlaceDossier(const std::string &construit, const std::string &cible)
{
    const QString nouveau = QFileInfo(QString::fromStdString(construit)).absoluteFilePath();
    const QString place = LieuCibleWeb(cible);
    const QFileInfo info(place);
    // Absolute names only: QDir::rename would resolve relative ones against
    // its own folder a second time.
    QDir systeme;
    if (!info.exists() && !info.isSymLink()) {
        if (place.isEmpty() || !systeme.rename(nouveau, place))
            throw ErreurCreation(cible);
        return;
    }
    // What was there steps aside under a free name, and comes back if the
    // new folder cannot take its place.
    QString ecarte;
    {
        QTemporaryDir reserve(info.dir().filePath(QStringLiteral(".") + info.fileName()
                                                  + QStringLiteral(".ancien-XXXXXX")));
        if (!reserve.isValid())
            throw ErreurCreation(cible);
        ecarte = reserve.path();
        // The reserved name is freed for the rename.
    }
    if (!systeme.rename(place, ecarte))
        throw ErreurCreation(cible);
    if (!systeme.rename(nouveau, place)) {
        systeme.rename(ecarte, place);
        throw ErreurCreation(cible);
    }
    // Only what an export writes goes, file by file: a file of the user's
    // put there since the check stays, in the folder set aside.
    QStringList siens;
    QString etranger;
    ContenuExport(ecarte, siens, etranger);
    for (const QString &chemin : siens) {
        if (!QFile::remove(chemin))
            systeme.rmdir(chemin);
    }
    systeme.rmdir(ecarte);
}
