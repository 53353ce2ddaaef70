// The exports as a user meets them: the program's command line writes them,
// headless Chromium shows the page and steps through it with the keyboard,
// poppler's tools read the PDF. Each check is skipped, saying why, where its
// tool is not installed (scripts/setup.sh installs them).

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "partage/cible.h"

#include "outils_image.h"
#include "outils_partage.h"

namespace {

struct Sortie
{
    int code = -1;
    QByteArray sortie;
    QByteArray erreurs;
};

Sortie Lance(const QString &programme, const QStringList &arguments, const QString &dossier = QString())
{
    QProcess processus;
    if (!dossier.isEmpty())
        processus.setWorkingDirectory(dossier);
    processus.start(programme, arguments);
    Sortie sortie;
    if (!processus.waitForFinished(180000) || processus.exitStatus() != QProcess::NormalExit) {
        processus.kill();
        processus.waitForFinished();
        return sortie;
    }
    sortie.code = processus.exitCode();
    sortie.sortie = processus.readAllStandardOutput();
    sortie.erreurs = processus.readAllStandardError();
    return sortie;
}

// How many pixels of the rectangle are close to the colour.
int Compte(const QImage &image, const QRect &zone, QColor couleur)
{
    int n = 0;
    const QRect dans = zone & image.rect();
    for (int y = dans.top(); y <= dans.bottom(); ++y) {
        for (int x = dans.left(); x <= dans.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - couleur.red()) < 24 && qAbs(c.green() - couleur.green()) < 24
                && qAbs(c.blue() - couleur.blue()) < 24)
                ++n;
        }
    }
    return n;
}

// Everything under a folder, each entry with its kind and a digest of its
// bytes, so that any change, removal or leftover shows; what lies under
// `sauf` is left out.
QStringList Inventaire(const QString &racine, const QString &sauf = QString())
{
    QStringList inventaire;
    QDirIterator parcours(racine, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                          QDirIterator::Subdirectories);
    while (parcours.hasNext()) {
        const QString chemin = parcours.next();
        const QString relatif = QDir(racine).relativeFilePath(chemin);
        if (!sauf.isEmpty() && (relatif == sauf || relatif.startsWith(sauf + QLatin1Char('/'))))
            continue;
        const QFileInfo info = parcours.fileInfo();
        if (info.isSymLink())
            inventaire << relatif + QStringLiteral(" -> ") + info.symLinkTarget();
        else if (info.isDir())
            inventaire << relatif + QLatin1Char('/');
        else
            inventaire << relatif + QLatin1Char(' ')
                              + QString::fromLatin1(QCryptographicHash::hash(LisOctets(chemin), QCryptographicHash::Sha1).toHex());
    }
    inventaire.sort();
    return inventaire;
}

// A file system of a few hundred kilobytes of its own, mounted for one test
// and unmounted whatever happens to it. Mounting takes root (CI runs as
// root).
class PetitDisque
{
public:
    explicit PetitDisque(const QString &point) : point(point) {}
    ~PetitDisque()
    {
        // Lazily when busy, so that it is gone whatever holds it.
        if (monte && QProcess::execute(QStringLiteral("umount"), {point}) != 0)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), point});
    }
    // "" once mounted, else why not.
    QString Monte(const QString &taille)
    {
        if (geteuid() != 0)
            return QStringLiteral("mounting a small file system takes root");
        if (!QDir().mkpath(point))
            return QStringLiteral("cannot make the mount point");
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=") + taille, QStringLiteral("tmpfs"), point});
        monte = mount.waitForFinished(30000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
        return monte ? QString() : QStringLiteral("mount -t tmpfs failed: ") + QString::fromLocal8Bit(mount.readAllStandardError());
    }

private:
    const QString point;
    bool monte = false;
};

} // namespace

class TstRendu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { EffaceDossier(dossier.path()); }
    void ligneDeCommande_data();
    void ligneDeCommande();
    void cibleDeLaLigneDeCommande_data();
    void cibleDeLaLigneDeCommande();
    void disquePlein_data();
    void disquePlein();
    void pageDansChromium_data();
    void pageDansChromium();
    void clavierDansChromium();
    void pdfLuParPoppler();
    void commentaireLongDansLePdf_data();
    void commentaireLongDansLePdf();
    void cotesDeLEntreeDansLesExports();

private:
    // Runs Chromium on the page; false when it fails.
    bool Chromium(const QStringList &arguments, Sortie &sortie);
    QString Outil(const char *nom);

    QTemporaryDir dossier;
    QString narration;
    QString page;
    QString pdf;
};

QString TstRendu::Outil(const char *nom)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(nom));
}

void TstRendu::initTestCase()
{
    QVERIFY(dossier.isValid());
    narration = EcrisFixture(dossier.filePath(QStringLiteral("narration")));
    QVERIFY(!narration.isEmpty());
    page = dossier.filePath(QStringLiteral("page web"));
    pdf = dossier.filePath(QStringLiteral("récit.pdf"));
    // From the narration's folder, with relative names, no display.
    const QString ici = dossier.filePath(QStringLiteral("narration"));
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    for (const auto &[option, cible] : {std::pair{"--exporter-web", page}, std::pair{"--exporter-pdf", pdf}}) {
        const Sortie sortie = Lance(QStringLiteral(QUORVEL_PROGRAMME),
                                    {QString::fromLatin1(option), cible, QStringLiteral("Voyage en mer.narration")}, ici);
        QCOMPARE(sortie.code, 0);
        QCOMPARE(sortie.erreurs, QByteArray());
    }
}

void TstRendu::ligneDeCommande_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such narration") << QStringList{QStringLiteral("--exporter-web"), QStringLiteral("sortie"),
                                                      QStringLiteral("absente.narration")}
                                       << QStringLiteral("Unable to open file \"absente.narration\"\n");
    QTest::newRow("a user's folder") << QStringList{QStringLiteral("--exporter-web"), QStringLiteral("narration"),
                                                    QStringLiteral("narration/Voyage en mer.narration")}
                                     << QStringLiteral("Le dossier \"narration\" n'est pas vide et ne vient pas d'un "
                                                       "export : il n'est pas remplacé.\n");
    QTest::newRow("a user's file") << QStringList{QStringLiteral("--exporter-pdf"), QStringLiteral("narration/casse.jpg"),
                                                  QStringLiteral("narration/Voyage en mer.narration")}
                                   << QStringLiteral("Le fichier \"narration/casse.jpg\" existe et ne vient pas d'un "
                                                     "export : il n'est pas remplacé.\n");
    QTest::newRow("missing argument") << QStringList{QStringLiteral("--exporter-pdf"), QStringLiteral("x.pdf")}
                                      << QStringLiteral("Usage : Quorvel --exporter-pdf FICHIER.pdf N.narration\n");
}

// A refused or failed export says why on the error output and exits with 1,
// leaving the files as they were; an earlier export is replaced.
void TstRendu::ligneDeCommande()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const QByteArray casse = LisOctets(dossier.filePath(QStringLiteral("narration/casse.jpg")));
    const QStringList avant = QDir(dossier.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const Sortie sortie = Lance(QStringLiteral(QUORVEL_PROGRAMME), arguments, dossier.path());
    QCOMPARE(sortie.code, 1);
    QCOMPARE(QString::fromUtf8(sortie.erreurs), message);
    QCOMPARE(LisOctets(dossier.filePath(QStringLiteral("narration/casse.jpg"))), casse);
    QCOMPARE(QDir(dossier.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), avant);

    const Sortie encore = Lance(QStringLiteral(QUORVEL_PROGRAMME),
                                {QStringLiteral("--exporter-web"), page, narration});
    QCOMPARE(encore.code, 0);
}

void TstRendu::cibleDeLaLigneDeCommande_data()
{
    QTest::addColumn<bool>("web");
    // What the folder holds before, step by step: d:FOLDER, f:FILE (a user's
    // file), e:FOLDER and p:FILE.pdf (an earlier export), m:FOLDER (an
    // export's marker copied there), a:FILE.pdf (annotated: a note appended),
    // l:LINK>TARGET (a symbolic link).
    QTest::addColumn<QStringList>("avant");
    QTest::addColumn<QString>("cible");
    QTest::addColumn<QString>("message");  // "" when the export is written
    QTest::addColumn<QString>("ecrit");    // where the export is, links followed
    const auto etapes = [](const char *texte) {
        return QString::fromUtf8(texte).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    QTest::newRow("relative, new") << true << etapes("d:sous") << "sous/w" << "" << "sous/w";
    QTest::newRow("relative, a folder of that name below it")
        << true << etapes("d:sous e:sous/w f:sous/sous/w/lettre.txt") << "sous/w" << "" << "sous/w";
    QTest::newRow("trailing slash, new") << true << etapes("") << "sortie/" << "" << "sortie";
    QTest::newRow("trailing slash, earlier export") << true << etapes("e:sortie") << "sortie//" << "" << "sortie";
    QTest::newRow("empty folder, trailing slash") << true << etapes("d:vide") << "vide/" << "" << "vide";
    QTest::newRow("link to an earlier export") << true << etapes("e:réel l:lien>réel") << "lien" << "" << "réel";
    QTest::newRow("link to an empty folder, trailing slash")
        << true << etapes("d:réel l:lien>réel") << "lien/" << "" << "réel";
    QTest::newRow("link to a user's folder")
        << true << etapes("f:réel/lettre.txt l:lien>réel") << "lien"
        << "Le dossier \"lien\" n'est pas vide et ne vient pas d'un export : il n'est pas remplacé." << "";
    QTest::newRow("link to nothing") << true << etapes("l:lien>nulle-part") << "lien"
                                     << "\"lien\" est un lien vers un dossier qui n'existe pas : il n'est pas remplacé."
                                     << "";
    QTest::newRow("earlier export holding a user's file")
        << true << etapes("e:w f:w/lettre.txt") << "w"
        << "Le dossier \"w\" contient \"lettre.txt\", qui ne vient pas d'un export : il n'est pas remplacé." << "";
    QTest::newRow("earlier export holding a user's picture")
        << true << etapes("e:w f:w/images/vacances.jpg") << "w"
        << "Le dossier \"w\" contient \"images/vacances.jpg\", qui ne vient pas d'un export : il n'est pas remplacé."
        << "";
    QTest::newRow("a user's folder with a copied marker")
        << true << etapes("f:w/lettre.txt m:w") << "w/"
        << "Le dossier \"w/\" contient \"lettre.txt\", qui ne vient pas d'un export : il n'est pas remplacé." << "";
    QTest::newRow("pdf, earlier export") << false << etapes("p:r.pdf") << "r.pdf" << "" << "r.pdf";
    QTest::newRow("pdf, relative") << false << etapes("d:sous p:sous/r.pdf") << "sous/r.pdf" << "" << "sous/r.pdf";
    QTest::newRow("pdf, link to an earlier export") << false << etapes("p:r.pdf l:lien.pdf>r.pdf") << "lien.pdf" << ""
                                                    << "r.pdf";
    QTest::newRow("pdf, annotated export") << false << etapes("p:r.pdf a:r.pdf") << "r.pdf"
                                           << "Le fichier \"r.pdf\" a été modifié depuis son export : il n'est pas "
                                              "remplacé."
                                           << "";
}

// The target as a user types it in a shell, from the folder they are in:
// relative, completed with a slash, a link. The export lands where it names
// and nowhere else; a folder or file of the user's, even inside an earlier
// export, is refused, saying which, and nothing changes.
void TstRendu::cibleDeLaLigneDeCommande()
{
    QFETCH(bool, web);
    QFETCH(QStringList, avant);
    QFETCH(QString, cible);
    QFETCH(QString, message);
    QFETCH(QString, ecrit);
    const QString option = web ? QStringLiteral("--exporter-web") : QStringLiteral("--exporter-pdf");
    const QString ici = dossier.filePath(QStringLiteral("cible ") + QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(ici));
    QStringList gardes;
    for (const QString &etape : avant) {
        const QString chemin = QDir(ici).filePath(etape.mid(2).section(QLatin1Char('>'), 0, 0));
        switch (etape.at(0).unicode()) {
        case 'd':
            QVERIFY(QDir().mkpath(chemin));
            break;
        case 'f':
            QVERIFY(QDir().mkpath(QFileInfo(chemin).path()));
            EcrisOctets(chemin, "à garder");
            gardes << chemin;
            break;
        case 'e':
        case 'p':
            QCOMPARE(Lance(QStringLiteral(QUORVEL_PROGRAMME),
                           {etape.at(0) == QLatin1Char('e') ? QStringLiteral("--exporter-web") : QStringLiteral("--exporter-pdf"),
                            chemin, narration})
                         .code,
                     0);
            break;
        case 'm':
            QVERIFY(QFile::copy(page + QLatin1Char('/') + QString::fromLatin1(NomMarqueurWeb),
                                chemin + QLatin1Char('/') + QString::fromLatin1(NomMarqueurWeb)));
            break;
        case 'a':
            EcrisOctets(chemin, LisOctets(chemin) + "9 0 obj\n<< /Type /Annot /Subtype /Text >>\nendobj\n%%EOF\n");
            break;
        case 'l':
            QVERIFY(QFile::link(etape.section(QLatin1Char('>'), 1), chemin));
            break;
        }
    }
    const QStringList inventaire = Inventaire(ici);
    const QStringList autour = Inventaire(ici, ecrit);

    const Sortie sortie = Lance(QStringLiteral(QUORVEL_PROGRAMME), {option, cible, narration}, ici);
    QCOMPARE(QString::fromUtf8(sortie.erreurs), message.isEmpty() ? QString() : message + QLatin1Char('\n'));
    QCOMPARE(sortie.code, message.isEmpty() ? 0 : 1);
    if (message.isEmpty()) {
        const std::string chemin = QDir(ici).filePath(ecrit).toStdString();
        QCOMPARE(web ? ExamineCibleWeb(chemin) : ExamineCiblePdf(chemin), EtatCible::ExportPrecedent);
        // Nothing else changed: the user's files, the links, no leftover.
        QCOMPARE(Inventaire(ici, ecrit), autour);
    } else {
        QCOMPARE(Inventaire(ici), inventaire);
    }
    for (const QString &garde : gardes)
        QCOMPARE(LisOctets(garde), QByteArray("à garder"));
}

void TstRendu::disquePlein_data()
{
    QTest::addColumn<bool>("web");
    QTest::newRow("web") << true;
    QTest::newRow("pdf") << false;
}

// On a disk that fills up during the export, the export fails saying so,
// and the earlier export is there as it was, with nothing beside it.
void TstRendu::disquePlein()
{
    QFETCH(bool, web);
    const QString ici = dossier.filePath(QStringLiteral("disque plein"));
    const QString petite = ici + QStringLiteral("/petite.narration");
    const QString grande = ici + QStringLiteral("/grande.narration");
    if (!QFileInfo::exists(grande)) {
        QVERIFY(QDir().mkpath(ici));
        // Noise: no compression brings it within the disk.
        QImage bruit(900, 900, QImage::Format_RGB32);
        QRandomGenerator hasard(42);
        for (int y = 0; y < bruit.height(); ++y)
            hasard.fillRange(reinterpret_cast<quint32 *>(bruit.scanLine(y)), bruit.width());
        QVERIFY(bruit.save(ici + QStringLiteral("/bruit.png")));
        EcrisImage(ici + QStringLiteral("/point.png"), Qt::red, QSize(8, 8));
        EcrisOctets(grande, "bruit.png\r\n");
        EcrisOctets(petite, "point.png\r\n");
    }
    const QString point = ici + (web ? QStringLiteral("/disque-web") : QStringLiteral("/disque-pdf"));
    PetitDisque disque(point);
    const QString raison = disque.Monte(QStringLiteral("300k"));
    if (!raison.isEmpty())
        QSKIP(qPrintable(raison));
    const QString option = web ? QStringLiteral("--exporter-web") : QStringLiteral("--exporter-pdf");
    const QString cible = point + (web ? QStringLiteral("/partage") : QStringLiteral("/partage.pdf"));
    QCOMPARE(Lance(QStringLiteral(QUORVEL_PROGRAMME), {option, cible, petite}).code, 0);
    const QStringList avant = Inventaire(point);

    const Sortie sortie = Lance(QStringLiteral(QUORVEL_PROGRAMME), {option, cible, grande});
    QCOMPARE(sortie.erreurs, QByteArray("Stream write error\n"));
    QCOMPARE(sortie.code, 1);
    QCOMPARE(Inventaire(point), avant);
}

bool TstRendu::Chromium(const QStringList &arguments, Sortie &sortie)
{
    const QString chromium = Outil("chromium");
    if (chromium.isEmpty())
        return false;
    QTemporaryDir profil;
    sortie = Lance(chromium, QStringList{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                         QStringLiteral("--disable-gpu"), QStringLiteral("--disable-quic"),
                                         QStringLiteral("--no-first-run"),
                                         QStringLiteral("--disable-background-networking"),
                                         QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                                         QStringLiteral("--hide-scrollbars"), QStringLiteral("--force-device-scale-factor=1"),
                                         QStringLiteral("--user-data-dir=") + profil.path()}
                                 + arguments);
    return true;
}

void TstRendu::pageDansChromium_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QColor>("gauche");       // the picture's left part, or none
    QTest::addColumn<QColor>("droite");       // its right part
    QTest::addColumn<QColor>("fond");         // the comment's background
    QTest::addColumn<QColor>("texte");        // its text
    QTest::addColumn<QRect>("zone");          // where the comment is
    // A wide window: the comment's column takes the right three tenths;
    // without a picture, the comment has the whole view.
    const QRect colonne(850, 60, 340, 730);
    QTest::newRow("1, red | blue, red on yellow") << 1 << QColor(220, 20, 20) << QColor(20, 40, 220)
                                                  << QColor(255, 255, 0) << QColor(255, 0, 0) << colonne;
    QTest::newRow("3, missing, black on silver") << 3 << QColor() << QColor() << QColor(192, 192, 192)
                                                 << QColor(0, 0, 0) << QRect(0, 60, 1200, 730);
    QTest::newRow("5, red, white on navy") << 5 << QColor(255, 0, 0) << QColor(255, 0, 0) << QColor(0, 0, 128)
                                           << QColor(255, 255, 255) << colonne;
}

// The entry a link names is the one shown: the picture fitted to the window
// on the left, the comment's column on the right in its colours.
void TstRendu::pageDansChromium()
{
    QFETCH(int, position);
    QFETCH(QColor, gauche);
    QFETCH(QColor, droite);
    QFETCH(QColor, fond);
    QFETCH(QColor, texte);
    QFETCH(QRect, zone);
    const QString capture = dossier.filePath(QStringLiteral("vue%1.png").arg(position));
    Sortie sortie;
    const QString adresse = QUrl::fromLocalFile(page + QStringLiteral("/index.html")).toString()
                            + QStringLiteral("#%1").arg(position);
    if (!Chromium({QStringLiteral("--window-size=1200,800"), QStringLiteral("--screenshot=") + capture, adresse},
                  sortie))
        QSKIP("chromium is not installed (scripts/setup.sh installs it): the page is not rendered");
    const QImage image(capture);
    QVERIFY2(!image.isNull(), sortie.erreurs.constData());
    QCOMPARE(image.size(), QSize(1200, 800));
    QVERIFY(Compte(image, zone, fond) > zone.width() * zone.height() / 2);
    QVERIFY(Compte(image, zone, texte) > 20);
    if (gauche.isValid()) {
        // Picture 1 (2:1) fills the width left of the column, picture 5 (4:3)
        // the height below the titles.
        QVERIFY(ProcheDe(image.pixelColor(position == 1 ? 100 : 300, 420), gauche));
        QVERIFY(ProcheDe(image.pixelColor(position == 1 ? 740 : 540, 420), droite));
    }
}

// The keys step through the entries as the show's do; a key with Ctrl is
// left to the browser. Each key is sent once the previous step is shown.
void TstRendu::clavierDansChromium()
{
    QString html = QString::fromUtf8(LisOctets(page + QStringLiteral("/index.html")));
    html.replace(QStringLiteral("</body>"), QStringLiteral(R"(<script>
(function () {
  var touches = [{key: 'End'}, {key: 'ArrowLeft'}, {key: 'PageUp'}, {key: 'Home'}, {key: ' '},
    {key: 'ArrowRight'}, {key: 'PageDown'}, {key: ' ', shiftKey: true}, {key: 'ArrowDown'}, {key: 'ArrowUp'},
    {key: 'End', ctrlKey: true}, {key: 'Home'}, {key: 'ArrowLeft'}];
  var trace = [], i = 0;
  function suivante() {
    trace.push(document.querySelector('.vue.active').id + ':' + document.title);
    if (i === touches.length) { document.body.setAttribute('data-trace', trace.join('|')); return; }
    var t = touches[i++];
    t.bubbles = true;
    t.cancelable = true;
    document.body.dispatchEvent(new KeyboardEvent('keydown', t));
    setTimeout(suivante, 100);
  }
  setTimeout(suivante, 100);
})();
</script>
</body>)"));
    const QString essai = page + QStringLiteral("/essai-clavier.html");
    EcrisOctets(essai, html.toUtf8());
    Sortie sortie;
    const bool lance = Chromium({QStringLiteral("--virtual-time-budget=20000"), QStringLiteral("--dump-dom"),
                                 QUrl::fromLocalFile(essai).toString()},
                                sortie);
    QFile::remove(essai);
    if (!lance)
        QSKIP("chromium is not installed (scripts/setup.sh installs it): the keys are not tried");
    const QRegularExpressionMatch trace =
        QRegularExpression(QStringLiteral("data-trace=\"([^\"]*)\"")).match(QString::fromUtf8(sortie.sortie));
    QVERIFY2(trace.hasMatch(), sortie.erreurs.constData());
    QStringList positions;
    for (const QString &pas : trace.captured(1).split(QLatin1Char('|')))
        positions << pas.section(QLatin1Char(':'), 0, 0);
    QCOMPARE(positions.join(QLatin1Char(',')), QStringLiteral("1,5,4,3,1,2,3,4,3,4,3,3,1,1"));
    // The view's title is the entry's name.
    QVERIFY(trace.captured(1).startsWith(QStringLiteral("1:vue un.png – Voyage en mer|5:été rouge.png – Voyage en mer|")));
}

// A page per entry, A4 landscape, the title, the comments as text with
// their accents, every font embedded, the picture on its page.
void TstRendu::pdfLuParPoppler()
{
    if (Outil("pdftoppm").isEmpty() || Outil("pdftotext").isEmpty() || Outil("pdffonts").isEmpty()
        || Outil("pdfinfo").isEmpty())
        QSKIP("poppler-utils is not installed (scripts/setup.sh installs it): the PDF is not read");
    const Sortie info = Lance(Outil("pdfinfo"), {pdf});
    QCOMPARE(info.code, 0);
    const QString infos = QString::fromUtf8(info.sortie);
    QVERIFY(infos.contains(QRegularExpression(QStringLiteral("^Title: +Voyage en mer$"),
                                              QRegularExpression::MultilineOption)));
    QVERIFY(infos.contains(QRegularExpression(QStringLiteral("^Pages: +5$"), QRegularExpression::MultilineOption)));
    QVERIFY(infos.contains(QRegularExpression(QStringLiteral("^Page size: +842 x 595 pts \\(A4\\)$"),
                                              QRegularExpression::MultilineOption)));

    const Sortie texte = Lance(Outil("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    QCOMPARE(texte.code, 0);
    // Ligatures as the text layer gives them ("fi" as one character).
    const QString lu = QString::fromUtf8(texte.sortie).replace(QChar(0xFB01), QLatin1String("fi"));
    for (const char *attendu : {"Café crème à l'aube", "<b>100 % & \"rien\"</b>", "Été «à la mer»", "sur deux lignes",
                                "Manque le fichier de l'image", "Unable to read image data.", "Le commentaire reste.",
                                "Rouge vif"})
        QVERIFY2(lu.contains(QString::fromUtf8(attendu)), attendu);

    const Sortie polices = Lance(Outil("pdffonts"), {pdf});
    QCOMPARE(polices.code, 0);
    const QStringList lignes = QString::fromUtf8(polices.sortie).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QVERIFY(!lignes.isEmpty());
    for (const QString &ligne : lignes) {
        // name, type words, encoding, then emb sub uni: "emb" is the third from the end.
        const QStringList champs = ligne.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVERIFY2(champs.size() >= 6 && champs.at(champs.size() - 5) == QLatin1String("yes"), qPrintable(ligne));
    }

    const QString racine = dossier.filePath(QStringLiteral("page"));
    const Sortie rendu = Lance(Outil("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-f"),
                                                   QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                                   QStringLiteral("-png"), pdf, racine});
    QCOMPARE(rendu.code, 0);
    const QImage page1(racine + QStringLiteral("-1.png"));
    QVERIFY(!page1.isNull());
    // 421 x 298 at 36 dpi: the picture across the width above the comment's band.
    QVERIFY(Compte(page1, QRect(40, 30, 120, 80), QColor(220, 20, 20)) > 120 * 80 * 9 / 10);
    QVERIFY(Compte(page1, QRect(260, 30, 120, 80), QColor(20, 40, 220)) > 120 * 80 * 9 / 10);
    QVERIFY(Compte(page1, QRect(0, 250, 421, 48), QColor(255, 255, 0)) > 1000);
}

void TstRendu::commentaireLongDansLePdf_data()
{
    QTest::addColumn<QString>("commentaire");
    QTest::addColumn<int>("taille");
    QTest::addColumn<int>("pagesMin");
    QTest::addColumn<int>("pagesMax");
    QTest::addColumn<bool>("motsEntiers");
    QStringList lignes;
    for (int i = 1; i <= 150; ++i)
        lignes << QStringLiteral("Ligne %1 : l'été à la mer, encore une phrase du récit.").arg(i, 3, 10, QLatin1Char('0'));
    lignes << QStringLiteral("Fin du récit.");
    QTest::newRow("many lines") << lignes.join(QStringLiteral("\r\n")) << 14 << 2 << 8 << true;
    QTest::newRow("a large size") << QStringLiteral("Anticonstitutionnellement, un très grand mot.") << 1000 << 1 << 1 << true;
    // Words without a line break, over pages: the later pages go on from
    // the lines already made.
    QStringList mots;
    for (int i = 0; mots.size() < 5000; ++i)
        mots << QStringLiteral("mot%1").arg(i) << QStringLiteral("d'été") << QStringLiteral("à") << QStringLiteral("la")
             << QStringLiteral("mer,");
    QTest::newRow("one long paragraph") << mots.join(QLatin1Char(' ')) << 14 << 3 << 20 << true;
    QTest::newRow("a word wider than the page")
        << QStringLiteral("abcdefghij").repeated(400) + QStringLiteral("FIN") << 12 << 1 << 3 << false;
}

// A comment longer than its place is made smaller down to a legible size,
// then goes on to the following pages: every word is on a page, in order,
// as text, and none is smaller than that size; a word is broken only when it
// is wider than its place.
void TstRendu::commentaireLongDansLePdf()
{
    QFETCH(QString, commentaire);
    QFETCH(int, taille);
    QFETCH(int, pagesMin);
    QFETCH(int, pagesMax);
    QFETCH(bool, motsEntiers);
    if (Outil("pdftotext").isEmpty())
        QSKIP("poppler-utils is not installed (scripts/setup.sh installs it): the PDF is not read");
    const QString ici = dossier.filePath(QStringLiteral("long %1").arg(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(ici));
    QVERIFY(QFile::copy(dossier.filePath(QStringLiteral("narration/vue un.png")), ici + QStringLiteral("/photo.png")));
    EcrisOctets(ici + QStringLiteral("/photo.png.txt"), commentaire.toUtf8());
    EcrisOctets(ici + QStringLiteral("/photo.png.format"), QByteArray::number(taille) + "\r\nNormal\r\n8388608\r\n15794175\r\n");
    EcrisOctets(ici + QStringLiteral("/Long.narration"), "photo.png\r\n");
    const QString sortie = ici + QStringLiteral(".pdf");
    const Sortie export_ = Lance(QStringLiteral(QUORVEL_PROGRAMME),
                                 {QStringLiteral("--exporter-pdf"), sortie, ici + QStringLiteral("/Long.narration")});
    QCOMPARE(export_.code, 0);

    const Sortie texte = Lance(Outil("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                                    sortie, QStringLiteral("-")});
    QCOMPARE(texte.code, 0);
    const QString html = QString::fromUtf8(texte.sortie);
    const int pages = int(html.count(QLatin1String("<page ")));
    QVERIFY2(pages >= pagesMin && pages <= pagesMax, qPrintable(QString::number(pages)));
    // A4 landscape in points, less the page's margin.
    const QRectF page(20, 20, 842 - 40, 595 - 40);
    const QRegularExpression mot(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                                                "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QStringList mots;
    qreal plusPetit = 1e9;
    for (auto m = mot.globalMatch(html); m.hasNext();) {
        const QRegularExpressionMatch trouve = m.next();
        const QRectF boite(QPointF(trouve.captured(1).toDouble(), trouve.captured(2).toDouble()),
                           QPointF(trouve.captured(3).toDouble(), trouve.captured(4).toDouble()));
        QVERIFY2(page.contains(boite), qPrintable(trouve.captured(0)));
        plusPetit = std::min(plusPetit, boite.height());
        mots << trouve.captured(5);
    }
    // Glyph boxes of 8 points and more.
    QVERIFY2(plusPetit >= 7.5, qPrintable(QString::number(plusPetit)));
    // The text as written: entities and the "fi" ligature read back.
    for (const auto &[lu, ecrit] : {std::pair{"&apos;", "'"}, std::pair{"&quot;", "\""}, std::pair{"&lt;", "<"},
                                    std::pair{"&gt;", ">"}, std::pair{"&amp;", "&"}, std::pair{"\xef\xac\x81", "fi"}})
        mots.replaceInStrings(QString::fromUtf8(lu), QString::fromUtf8(ecrit));
    const QStringList attendus = commentaire.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (motsEntiers)
        QCOMPARE(mots, attendus);
    else
        QCOMPARE(mots.join(QString()), attendus.join(QString()));
}


// A narration from a system that ignores letter case names IMG_0042.JPG;
// the disk has img_0042.jpg, with side files under both names. The viewer
// shows and saves the entry's own (IMG_0042.JPG.txt): the page and the PDF
// carry that one too.
void TstRendu::cotesDeLEntreeDansLesExports()
{
    if (Outil("pdftotext").isEmpty())
        QSKIP("poppler-utils is not installed (scripts/setup.sh installs it): the PDF is not read");
    const QString ici = dossier.filePath(QStringLiteral("casse"));
    QVERIFY(QDir().mkpath(ici));
    QVERIFY(QFile::copy(dossier.filePath(QStringLiteral("narration/vue un.png")), ici + QStringLiteral("/img_0042.jpg")));
    EcrisOctets(ici + QStringLiteral("/IMG_0042.JPG.txt"), "Commentaire vu");
    EcrisOctets(ici + QStringLiteral("/img_0042.jpg.txt"), "Autre fichier");
    EcrisOctets(ici + QStringLiteral("/C.narration"), "IMG_0042.JPG\r\n");
    const QString web = ici + QStringLiteral("-web");
    const QString fichierPdf = ici + QStringLiteral(".pdf");
    QCOMPARE(Lance(QStringLiteral(QUORVEL_PROGRAMME), {QStringLiteral("--exporter-web"), web, ici + QStringLiteral("/C.narration")}).code, 0);
    QCOMPARE(Lance(QStringLiteral(QUORVEL_PROGRAMME), {QStringLiteral("--exporter-pdf"), fichierPdf, ici + QStringLiteral("/C.narration")}).code, 0);

    const QByteArray html = LisOctets(web + QStringLiteral("/index.html"));
    QVERIFY(html.contains("Commentaire vu"));
    QVERIFY(!html.contains("Autre fichier"));
    const Sortie texte = Lance(Outil("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), fichierPdf, QStringLiteral("-")});
    QCOMPARE(texte.code, 0);
    QVERIFY2(texte.sortie.contains("Commentaire vu"), texte.sortie.constData());
    QVERIFY(!texte.sortie.contains("Autre fichier"));
}

QTEST_MAIN(TstRendu)
#include "tst_rendu.moc"
