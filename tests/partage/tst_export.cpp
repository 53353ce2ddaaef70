// The exports as a library: what the page holds for each entry, the PDF's
// pages, the rule for an existing target, and a stopped or failed export
// leaving nothing behind.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "partage/contenu.h"
#include "partage/export.h"
#include "partage/parcours.h"

#include "outils_image.h"
#include "outils_partage.h"

namespace {

enum class Sorte { Web, Pdf };

// What stands at the target before the export.
enum class Avant {
    Rien,
    DossierVide,
    ExportPrecedent,     // an earlier export of the same kind
    DossierUtilisateur,  // a folder holding a user's file
    FichierUtilisateur,  // a user's file
    LienDossier,         // a symbolic link to a user's folder
    LienExport,          // a symbolic link to an earlier export
    LienBrise,           // a symbolic link to nothing
    ExportEtFichier,     // an earlier export the user added a file to (web),
                         // or annotated, which appends to the file (PDF)
    ExportEtImage,       // an earlier export holding a picture of the user's
    MarqueurCopie,       // a user's folder holding a copy of an export's marker
    ExportRetouche,      // an earlier PDF with a byte of it changed
};

// How an export is interrupted.
enum class Arret { Annule, Echec };

// Everything under a path: names, kinds and bytes, so that any change shows.
QStringList Empreinte(const QString &chemin)
{
    QStringList empreinte;
    const QFileInfo racine(chemin);
    if (!racine.exists() && !racine.isSymLink())
        return {QStringLiteral("<rien>")};
    if (racine.isSymLink())
        empreinte << QStringLiteral("lien ") + racine.symLinkTarget();
    if (racine.isFile())
        return empreinte << QString::fromLatin1(LisOctets(chemin).toHex());
    QDirIterator parcours(chemin, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                          QDirIterator::Subdirectories);
    while (parcours.hasNext()) {
        const QString element = parcours.next();
        empreinte << element + QLatin1Char(' ') + QString::fromLatin1(LisOctets(element).toHex().left(64));
    }
    empreinte.sort();
    return empreinte;
}

} // namespace

Q_DECLARE_METATYPE(Sorte)
Q_DECLARE_METATYPE(Avant)
Q_DECLARE_METATYPE(Arret)

class TstExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void page();
    void imagesEcrites();
    void pdf();
    void regleDeLaCible_data();
    void regleDeLaCible();
    void arretSansReste_data();
    void arretSansReste();
    void parcoursDansLOrdre();

private:
    void Exporte(Sorte sorte, const QString &cible, Remplacement remplacement = Remplacement::ExportSeulement,
                 const SuiviExport &suivi = {});
    // Makes `avant` at the target; returns the target's path.
    QString Prepare(Sorte sorte, Avant avant);
    // The folder's entries other than the fixture's.
    QStringList Restes() const;

    QTemporaryDir fixture;
    QString narration;
    SourceExport source;
    std::unique_ptr<QTemporaryDir> sortie;
};

void TstExport::initTestCase()
{
    QVERIFY(fixture.isValid());
    narration = EcrisFixture(fixture.path());
    QVERIFY(!narration.isEmpty());
    source = LisSourceExport(narration.toStdString());
    QCOMPARE(source.titre, QString::fromUtf8(TitreFixture));
}

void TstExport::cleanupTestCase()
{
    EffaceDossier(fixture.path());
}

void TstExport::init()
{
    sortie = std::make_unique<QTemporaryDir>();
    QVERIFY(sortie->isValid());
}

void TstExport::Exporte(Sorte sorte, const QString &cible, Remplacement remplacement, const SuiviExport &suivi)
{
    if (sorte == Sorte::Web)
        ExporteWeb(source, cible.toStdString(), remplacement, suivi);
    else
        ExportePdf(source, cible.toStdString(), remplacement, suivi);
}

QStringList TstExport::Restes() const
{
    return QDir(sortie->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Every entry is a view of its own, named and numbered, with its comment as
// the viewer shows it (decoded from its encoding, HTML-escaped, line breaks
// kept) in its saved format.
void TstExport::page()
{
    const QString cible = sortie->filePath(QStringLiteral("page"));
    Exporte(Sorte::Web, cible);
    const QString html = QString::fromUtf8(LisOctets(cible + QStringLiteral("/index.html")));
    QVERIFY(html.startsWith(QLatin1String("<!DOCTYPE html>\n<html lang=\"fr\">")));
    QVERIFY(html.contains(QLatin1String("<title>Voyage en mer</title>")));
    QVERIFY(html.contains(QLatin1String("<summary>Toutes les images</summary>")));
    for (int p = 1; p <= 5; ++p) {
        QVERIFY2(html.contains(QStringLiteral("<section class=\"vue\" id=\"%1\"").arg(p)), qPrintable(QString::number(p)));
        QVERIFY(html.contains(QStringLiteral("<li><a href=\"#%1\">").arg(p)));
    }
    QCOMPARE(html.count(QLatin1String("<section ")), 5);

    // 1: Windows-1252 bytes, markup characters, bold 20 pt red on yellow;
    // its first line is the picture's alternative text.
    QVERIFY(html.contains(QStringLiteral("<p class=\"commentaire\" style=\"font-size:20pt;font-weight:bold;"
                                         "color:#ff0000;background-color:#ffff00\">Café crème à l&#39;aube\n"
                                         "&lt;b&gt;100 % &amp; &quot;rien&quot;&lt;/b&gt;\n</p>")));
    QVERIFY(html.contains(QStringLiteral("alt=\"Café crème à l&#39;aube\"")));
    // 2: a name that means something in a link is only shown.
    QVERIFY(html.contains(QStringLiteral("<span class=\"nom\">a#b%c?.jpg</span>")));
    QVERIFY(html.contains(QStringLiteral("font-size:12pt;color:#000000;background-color:#c0c0c0\">Été «à la mer»\nsur deux lignes</p>")));
    // 3: the viewer's three lines in the default format, no picture.
    const QString manque = QStringLiteral("Manque le fichier de l&#39;image\n&quot;%1/absente.jpg&quot;.\n"
                                          "Modifier la narration ou ajouter le fichier de l&#39;image.\n")
                               .arg(fixture.path());
    QVERIFY2(html.contains(manque), qPrintable(manque));
    // 4: the decoder's message where the picture would be, the comment kept.
    QVERIFY(html.contains(QStringLiteral("<p class=\"message\">Unable to read image data.\n&quot;%1/casse.jpg&quot;</p>")
                              .arg(fixture.path())));
    QVERIFY(html.contains(QStringLiteral(">Le commentaire reste.</p>")));
    // 5: the name's bytes read as Windows-1252, white italic on navy.
    QVERIFY(html.contains(QStringLiteral("<span class=\"nom\">été rouge.png</span>")));
    QVERIFY(html.contains(QStringLiteral("font-size:14pt;font-style:italic;color:#ffffff;background-color:#000080\">Rouge vif</p>")));
    QCOMPARE(html.count(QLatin1String("<img ")), 3);
    // Nothing of the user's text reaches the markup unescaped.
    QVERIFY(!html.contains(QLatin1String("<b>")));

    QCOMPARE(ExamineCibleWeb(cible.toStdString()), EtatCible::ExportPrecedent);
    QCOMPARE(Restes(), QStringList{QStringLiteral("page")});
}

// The pictures upright at most 2048 pixels long and a half-size copy, under
// generated names; every name the page gives is there.
void TstExport::imagesEcrites()
{
    const QString cible = sortie->filePath(QStringLiteral("page"));
    Exporte(Sorte::Web, cible);
    const QDir images(cible + QStringLiteral("/images"));
    const struct
    {
        const char *nom;
        QSize taille;
    } attendues[] = {
        {"0001.jpg", {2048, 1024}}, {"0001-moitie.jpg", {1024, 512}}, {"0002.jpg", {1300, 240}},
        {"0002-moitie.jpg", {650, 120}}, {"0005.jpg", {1280, 960}}, {"0005-moitie.jpg", {640, 480}},
    };
    QStringList noms;
    for (const auto &a : attendues) {
        noms << QString::fromLatin1(a.nom);
        QCOMPARE(QImageReader(images.filePath(QString::fromLatin1(a.nom))).size(), a.taille);
    }
    noms.sort();
    QCOMPARE(images.entryList(QDir::Files), noms);
    const QImage un(images.filePath(QStringLiteral("0001.jpg")));
    QVERIFY(ProcheDe(un.pixelColor(100, 512), QColor(220, 20, 20)));
    QVERIFY(ProcheDe(un.pixelColor(1948, 512), QColor(20, 40, 220)));
    QVERIFY(ProcheDe(QImage(images.filePath(QStringLiteral("0005.jpg"))).pixelColor(640, 480), Qt::red));

    const QString html = QString::fromUtf8(LisOctets(cible + QStringLiteral("/index.html")));
    const QRegularExpression reference(QStringLiteral("images/([^\" ,]+)"));
    int references = 0;
    for (auto m = reference.globalMatch(html); m.hasNext(); ++references)
        QVERIFY2(images.exists(m.next().captured(1)), qPrintable(m.peekNext().captured(0)));
    QCOMPARE(references, 3 + 2 * 3);
}

void TstExport::pdf()
{
    const QString cible = sortie->filePath(QStringLiteral("récit.pdf"));
    QStringList faits;
    SuiviExport suivi;
    suivi.progression = [&](int fait, int total, const QString &nom) {
        faits << QStringLiteral("%1/%2 %3").arg(fait).arg(total).arg(nom);
    };
    Exporte(Sorte::Pdf, cible, Remplacement::ExportSeulement, suivi);
    QCOMPARE(faits, (QStringList{QStringLiteral("1/5 vue un.png"), QStringLiteral("2/5 a#b%c?.jpg"),
                                 QStringLiteral("3/5 absente.jpg"), QStringLiteral("4/5 casse.jpg"),
                                 QStringLiteral("5/5 été rouge.png")}));
    const QByteArray octets = LisOctets(cible);
    QVERIFY(octets.startsWith("%PDF-"));
    QCOMPARE(octets.count("/Type /Page\n"), 5);
    QCOMPARE(ExamineCiblePdf(cible.toStdString()), EtatCible::ExportPrecedent);
    QCOMPARE(Restes(), QStringList{QStringLiteral("récit.pdf")});
}

void TstExport::regleDeLaCible_data()
{
    QTest::addColumn<Sorte>("sorte");
    QTest::addColumn<Avant>("avant");
    QTest::addColumn<Remplacement>("remplacement");
    QTest::addColumn<bool>("remplace");
    const Remplacement ligne = Remplacement::ExportSeulement;
    const Remplacement accord = Remplacement::AccordUtilisateur;
    QTest::newRow("web, nothing") << Sorte::Web << Avant::Rien << ligne << true;
    QTest::newRow("web, empty folder") << Sorte::Web << Avant::DossierVide << ligne << true;
    QTest::newRow("web, earlier export") << Sorte::Web << Avant::ExportPrecedent << ligne << true;
    QTest::newRow("web, user's folder") << Sorte::Web << Avant::DossierUtilisateur << ligne << false;
    QTest::newRow("web, user's folder, user agreed") << Sorte::Web << Avant::DossierUtilisateur << accord << false;
    QTest::newRow("web, user's file, user agreed") << Sorte::Web << Avant::FichierUtilisateur << accord << false;
    QTest::newRow("web, link to a user's folder") << Sorte::Web << Avant::LienDossier << accord << false;
    QTest::newRow("web, link to an earlier export") << Sorte::Web << Avant::LienExport << ligne << true;
    QTest::newRow("web, link to nothing, user agreed") << Sorte::Web << Avant::LienBrise << accord << false;
    QTest::newRow("web, earlier export and a user's file") << Sorte::Web << Avant::ExportEtFichier << ligne << false;
    QTest::newRow("web, earlier export and a user's file, user agreed")
        << Sorte::Web << Avant::ExportEtFichier << accord << false;
    QTest::newRow("web, earlier export and a user's picture") << Sorte::Web << Avant::ExportEtImage << ligne << false;
    QTest::newRow("web, user's folder with a copied marker") << Sorte::Web << Avant::MarqueurCopie << ligne << false;
    QTest::newRow("pdf, nothing") << Sorte::Pdf << Avant::Rien << ligne << true;
    QTest::newRow("pdf, earlier export") << Sorte::Pdf << Avant::ExportPrecedent << ligne << true;
    QTest::newRow("pdf, user's file") << Sorte::Pdf << Avant::FichierUtilisateur << ligne << false;
    QTest::newRow("pdf, user's file, user agreed") << Sorte::Pdf << Avant::FichierUtilisateur << accord << true;
    QTest::newRow("pdf, a folder, user agreed") << Sorte::Pdf << Avant::DossierUtilisateur << accord << false;
    QTest::newRow("pdf, link to an earlier export") << Sorte::Pdf << Avant::LienExport << ligne << true;
    QTest::newRow("pdf, link to nothing, user agreed") << Sorte::Pdf << Avant::LienBrise << accord << false;
    QTest::newRow("pdf, annotated export") << Sorte::Pdf << Avant::ExportEtFichier << ligne << false;
    QTest::newRow("pdf, annotated export, user agreed") << Sorte::Pdf << Avant::ExportEtFichier << accord << true;
    QTest::newRow("pdf, retouched export") << Sorte::Pdf << Avant::ExportRetouche << ligne << false;
}

QString TstExport::Prepare(Sorte sorte, Avant avant)
{
    const QString cible = sortie->filePath(sorte == Sorte::Web ? QStringLiteral("page") : QStringLiteral("récit.pdf"));
    switch (avant) {
    case Avant::Rien:
        break;
    case Avant::DossierVide:
        QDir().mkdir(cible);
        break;
    case Avant::ExportPrecedent:
        Exporte(sorte, cible);
        break;
    case Avant::DossierUtilisateur:
        QDir().mkdir(cible);
        EcrisOctets(cible + QStringLiteral("/lettre.txt"), "à garder");
        break;
    case Avant::FichierUtilisateur:
        EcrisOctets(cible, "%PDF-1.4\nun document de l'utilisateur\n");
        break;
    case Avant::LienDossier: {
        const QString ailleurs = sortie->filePath(QStringLiteral("ailleurs"));
        QDir().mkdir(ailleurs);
        EcrisOctets(ailleurs + QStringLiteral("/lettre.txt"), "à garder");
        QFile::link(ailleurs, cible);
        break;
    }
    case Avant::LienExport: {
        const QString reel = sortie->filePath(sorte == Sorte::Web ? QStringLiteral("réel") : QStringLiteral("réel.pdf"));
        Exporte(sorte, reel);
        QFile::link(QFileInfo(reel).fileName(), cible);
        break;
    }
    case Avant::LienBrise:
        QFile::link(QStringLiteral("nulle-part"), cible);
        break;
    case Avant::ExportEtFichier:
        Exporte(sorte, cible);
        if (sorte == Sorte::Web)
            EcrisOctets(cible + QStringLiteral("/lettre.txt"), "à garder");
        else
            EcrisOctets(cible, LisOctets(cible) + "1 0 obj\n<< /Type /Annot /Subtype /Text >>\nendobj\n%%EOF\n");
        break;
    case Avant::ExportEtImage:
        Exporte(sorte, cible);
        EcrisImage(cible + QStringLiteral("/images/vacances.jpg"), Qt::green);
        break;
    case Avant::MarqueurCopie: {
        const QString export_ = sortie->filePath(QStringLiteral("export"));
        Exporte(sorte, export_);
        QDir().mkdir(cible);
        EcrisOctets(cible + QStringLiteral("/lettre.txt"), "à garder");
        QFile::copy(export_ + QLatin1Char('/') + QString::fromLatin1(NomMarqueurWeb),
                    cible + QLatin1Char('/') + QString::fromLatin1(NomMarqueurWeb));
        EffaceDossier(export_);
        break;
    }
    case Avant::ExportRetouche: {
        Exporte(sorte, cible);
        QByteArray octets = LisOctets(cible);
        octets[octets.size() / 2] = char(octets[octets.size() / 2] ^ 1);
        EcrisOctets(cible, octets);
        break;
    }
    }
    return cible;
}

// An export replaces only what the rule allows, and otherwise leaves the
// target, and what a link there points to, as they were.
void TstExport::regleDeLaCible()
{
    QFETCH(Sorte, sorte);
    QFETCH(Avant, avant);
    QFETCH(Remplacement, remplacement);
    QFETCH(bool, remplace);
    const QString cible = Prepare(sorte, avant);
    const QStringList restesAvant = Restes();
    const QStringList empreinte = Empreinte(cible);
    const QString lien = QFileInfo(cible).symLinkTarget();
    const QStringList ailleurs = Empreinte(sortie->filePath(QStringLiteral("ailleurs")));
    if (remplace) {
        Exporte(sorte, cible, remplacement);
        QCOMPARE(sorte == Sorte::Web ? ExamineCibleWeb(cible.toStdString()) : ExamineCiblePdf(cible.toStdString()),
                 EtatCible::ExportPrecedent);
        QVERIFY(!Empreinte(cible).contains(QStringLiteral("lettre.txt")));
        // What a link pointed to was replaced; the link stays.
        QCOMPARE(QFileInfo(cible).symLinkTarget(), lien);
    } else {
        QVERIFY_THROWS_EXCEPTION(CibleRefusee, Exporte(sorte, cible, remplacement));
        QCOMPARE(Empreinte(cible), empreinte);
    }
    QCOMPARE(Empreinte(sortie->filePath(QStringLiteral("ailleurs"))), ailleurs);
    QStringList attendus = restesAvant;
    if (!attendus.contains(QFileInfo(cible).fileName())) {
        attendus << QFileInfo(cible).fileName();
        attendus.sort();
    }
    QCOMPARE(Restes(), attendus);
}

void TstExport::arretSansReste_data()
{
    QTest::addColumn<Sorte>("sorte");
    QTest::addColumn<Avant>("avant");
    QTest::addColumn<Arret>("arret");
    for (const Sorte sorte : {Sorte::Web, Sorte::Pdf}) {
        for (const Avant avant : {Avant::Rien, Avant::ExportPrecedent}) {
            for (const Arret arret : {Arret::Annule, Arret::Echec}) {
                QTest::addRow("%s, %s, %s", sorte == Sorte::Web ? "web" : "pdf",
                              avant == Avant::Rien ? "new" : "over an earlier export",
                              arret == Arret::Annule ? "cancelled" : "failed")
                    << sorte << avant << arret;
            }
        }
    }
}

// Stopped after the first entry, by the user or by an error, an export
// leaves the target as it was and nothing beside it.
void TstExport::arretSansReste()
{
    QFETCH(Sorte, sorte);
    QFETCH(Avant, avant);
    QFETCH(Arret, arret);
    const QString cible = Prepare(sorte, avant);
    const QStringList empreinte = Empreinte(cible);
    std::atomic<bool> stop{false};
    SuiviExport suivi;
    suivi.annule = [&] { return stop.load(); };
    suivi.progression = [&](int, int, const QString &) {
        if (arret == Arret::Echec)
            throw std::runtime_error("Disque plein");
        stop = true;
    };
    if (arret == Arret::Annule)
        QVERIFY_THROWS_EXCEPTION(ExportAnnule, Exporte(sorte, cible, Remplacement::ExportSeulement, suivi));
    else
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, Exporte(sorte, cible, Remplacement::ExportSeulement, suivi));
    QCOMPARE(Empreinte(cible), empreinte);
    QCOMPARE(Restes(), avant == Avant::Rien ? QStringList() : QStringList{QFileInfo(cible).fileName()});
}

// The work of many threads comes out in order, never more than the lead
// allowed waits, and an error comes out at its turn.
void TstExport::parcoursDansLOrdre()
{
    constexpr int Nombre = 40;
    constexpr int Avance = 3;
    std::mutex verrou;
    int enCours = 0, plusHaut = 0, consommees = 0;
    const std::function<int(int)> prepare = [&](int i) {
        {
            const std::lock_guard<std::mutex> garde(verrou);
            plusHaut = std::max(plusHaut, ++enCours - consommees);
        }
        // Later entries finish first, against the order.
        std::this_thread::sleep_for(std::chrono::microseconds((Nombre - i) * 50));
        if (i == 30)
            throw std::runtime_error("entrée 31");
        return i * i;
    };
    std::vector<int> vues;
    const std::function<void(int, int &)> consomme = [&](int i, int &valeur) {
        {
            // Its place is free from the moment it is handed over.
            const std::lock_guard<std::mutex> garde(verrou);
            ++consommees;
        }
        QCOMPARE(valeur, i * i);
        vues.push_back(i);
    };
    const std::function<bool()> jamais = [] { return false; };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, ParcoursOrdonne<int>(Nombre, 3, Avance, prepare, consomme, jamais));
    QCOMPARE(int(vues.size()), 30);
    for (int i = 0; i < 30; ++i)
        QCOMPARE(vues[std::size_t(i)], i);
    // The one being handed over counts until its turn to be consumed starts.
    QVERIFY(plusHaut <= Avance + 1);
}

QTEST_MAIN(TstExport)
#include "tst_export.moc"
