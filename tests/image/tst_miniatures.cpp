// Thumbnails in the desktop's shared cache: their names as GLib makes them,
// entries read back by the desktop's own picture library and entries it
// wrote used as they are, stale and failed entries, and the factory's order.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "image/chargement.h"
#include "image/miniatures.h"
#include "outils_image.h"

// Each test writes photos into a temporary folder, points XDG_CACHE_HOME beside it, and drives the
// cache functions there: FaisMiniature makes an entry or records a failure, LisMiniature reads it
// back, and CheminMiniature and CheminEchec say where to look on disk. Python with PyGObject
// stands in for the desktop, both to check names and entries and to write one from outside. The
// last tests run FabriqueMiniatures, whose Prete signals reach the test through the event loop, so
// they wait with QTRY macros or AttendsInactif before counting. The environment is shared by the
// whole process, and init() sets the cache folder afresh before each row.
Q_DECLARE_METATYPE(TailleMiniature)

namespace {

// A Python that has GLib and GdkPixbuf through PyGObject (Debian's
// python3-gi is for Debian's own python3, which a PATH may put behind
// another); empty when there is none.
QString PythonGi()
{
    // A static filled by a lambda: the interpreters are tried once, at the first call, and later
    // calls reuse the answer. The import itself is the test, since finding a python3 does not say
    // that it has PyGObject.
    static const QString trouve = [] {
        QStringList candidats = {QStandardPaths::findExecutable(QStringLiteral("python3")),
                                 QStringLiteral("/usr/bin/python3")};
        for (const QString &python : candidats) {
            if (python.isEmpty())
                continue;
            QProcess p;
            p.start(python, {QStringLiteral("-c"),
                             QStringLiteral("import gi; gi.require_version('GdkPixbuf', '2.0'); "
                                            "from gi.repository import GLib, GdkPixbuf")});
            // A start that fails, a run over 60 seconds, a crash and a failed import all come out
            // as false here, and the next candidate is tried.
            if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return python;
        }
        return QString();
    }();
    return trouve;
}

// Runs a Python script with PyGObject, `entree` on its standard input;
// its standard output, split in lines.
QList<QByteArray> LancePython(const QString &script, const QByteArray &entree = {})
{
    QProcess p;
    // The script goes on the command line, which leaves standard input free for the data.
    p.start(PythonGi(), {QStringLiteral("-c"), script});
    p.write(entree);
    // The scripts read their input to its end, so without this close they would wait for more
    // until the time limit.
    p.closeWriteChannel();
    // On failure the script's own error output goes to the test log and the list is empty; callers
    // check the size before they index it. On success a final newline leaves an empty last item,
    // hence their checks for at least so many lines.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return {};
    }
    return p.readAllStandardOutput().split('\n');
}

std::string Octets(const QString &chemin)
{
    return chemin.toStdString();
}

// The mask keeps the permission bits and drops the file type. A missing file gives -1, which
// equals no mode, so a comparison with 0600 also checks that the file exists.
int Mode(const std::string &chemin)
{
    struct stat etat;
    return ::stat(chemin.c_str(), &etat) == 0 ? int(etat.st_mode & 07777) : -1;
}

// Whole seconds, the unit in which these tests write and compare Thumb::MTime; -1 when the file
// cannot be examined.
long long SecondesModification(const std::string &chemin)
{
    struct stat etat;
    return ::stat(chemin.c_str(), &etat) == 0 ? (long long)etat.st_mtim.tv_sec : -1;
}

// Moves the file's modification time by that many seconds.
bool DecaleModification(const std::string &chemin, int secondes)
{
    struct stat etat;
    if (::stat(chemin.c_str(), &etat) != 0)
        return false;
    // Both times are handed back to utimensat, so the access time is kept as it was and the
    // modification time keeps its nanoseconds; only its seconds move.
    timespec temps[2] = {etat.st_atim, etat.st_mtim};
    temps[1].tv_sec += secondes;
    return ::utimensat(AT_FDCWD, chemin.c_str(), temps, 0) == 0;
}

// One PNG chunk: length, four-letter type, data, checksum. The numbers are big-endian, the length
// counts the data alone and the checksum covers type and data, so a reader gets past these checks
// and must judge the contents.
QByteArray Morceau(const char *genre, const QByteArray &donnees)
{
    const auto grand32 = [](quint32 v) {
        return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
    };
    const QByteArray corps = QByteArray(genre, 4) + donnees;
    return grand32(quint32(donnees.size())) + corps
        + grand32(quint32(crc32(0, reinterpret_cast<const Bytef *>(corps.constData()), uInt(corps.size()))));
}

// A PNG whose header claims 100000 x 100000 pixels, followed by one row.
QByteArray PngEnorme()
{
    // Width then height, four bytes each: 100000 is 0x000186A0, written 00 01 86 A0.
    QByteArray entete;
    for (const quint32 v : {100000u, 100000u})
        entete += QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
    // Eight bits a channel, RGB, then the standard compression and filter methods and no
    // interlacing. The explicit length is needed because the zero bytes would end a plain C
    // string.
    entete += QByteArray("\x08\x02\x00\x00\x00", 5);
    // A PNG row is one filter byte and then its pixels, here 1 + 3 * 100000 = 300001 bytes. The
    // row is complete, so a decoder does not stop for want of a first row.
    const QByteArray rangee(1 + 3 * 100000, '\0');
    QByteArray donnees = qCompress(rangee).mid(4);  // zlib data, without Qt's length
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Morceau("IHDR", entete) + Morceau("IDAT", donnees)
        + Morceau("IEND", {});
}

// A JPEG whose frame header says 65000 x 65000 over the data of a small one.
QByteArray JpegEnorme()
{
    QImage petite(64, 48, QImage::Format_RGB32);
    petite.fill(Qt::darkGreen);
    QByteArray octets;
    {
        QBuffer tampon(&octets);
        tampon.open(QIODevice::WriteOnly);
        QImageWriter(&tampon, "jpeg").write(petite);
    }
    // FF C0 opens the baseline frame header. Two bytes of length and one of precision follow it,
    // so the height is at 5 and 6 and the width at 7 and 8. Each becomes FD E8, which is 65000.
    // Without the marker the bytes are returned unchanged.
    const int sof = octets.indexOf("\xff\xc0");
    if (sof >= 0)
        for (int i : {5, 7}) {
            octets[sof + i] = char(0xFD);
            octets[sof + i + 1] = char(0xE8);
        }
    return octets;
}

// One colour, nothing a photo's thumbnail could be.
QImage Distinctive(QSize taille)
{
    // Magenta, while the photos whose entries it replaces are filled with other colours: a magenta
    // result can come from the planted entry, not from a new decode.
    QImage image(taille, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    return image;
}

} // namespace

// The tests go from names and folders, through single entries made, read, outdated or failed, to
// the factory and its worker threads. A method ending in _data fills the rows for the test of the
// same name.
class TstMiniatures : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void taillePour_data();
    void taillePour();
    void dossierDuCache_data();
    void dossierDuCache();
    void uriCommeGLib();

    void ecritPuisLit_data();
    void ecritPuisLit();
    void perimee_data();
    void perimee();
    void echecs_data();
    void echecs();
    void luParGdkPixbuf();
    void entreeExterieure_data();
    void entreeExterieure();

    void fabriqueDitChaqueCheminUneFois();
    void fabriqueServeLesDerniersDemandes();
    void fabriqueAbandonne();

private:
    QString NouvellePhoto(const QString &nom, QSize taille = QSize(640, 480), QColor teinte = Qt::black);

    // Owns the folder that holds both the photos and the cache; replacing it in init() removes the
    // previous row's files.
    std::unique_ptr<QTemporaryDir> dossier;
    QString photos;
};

// Qt Test calls this before every test and every data row, so each starts with no entries and no
// recorded failures. It also undoes the change dossierDuCache() makes to XDG_CACHE_HOME.
void TstMiniatures::init()
{
    dossier = std::make_unique<QTemporaryDir>();
    QVERIFY(dossier->isValid());
    photos = dossier->filePath(QStringLiteral("photos"));
    QVERIFY(QDir().mkpath(photos));
    // A cache of our own, not yet there: the code creates its folders.
    qputenv("XDG_CACHE_HOME", dossier->filePath(QStringLiteral("cache")).toLocal8Bit());
}

QString TstMiniatures::NouvellePhoto(const QString &nom, QSize taille, QColor teinte)
{
    const QString chemin = photos + QLatin1Char('/') + nom;
    EcrisPhoto(chemin, teinte, taille);
    return chemin;
}

// The rows sit on both sides of each limit: 128 still fits the normal size and 129 needs the next
// one. Zero falls to the smallest size, and a request beyond the largest gets the largest.
void TstMiniatures::taillePour_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<TailleMiniature>("taille");
    QTest::newRow("none") << 0 << TailleMiniature::Normale;
    QTest::newRow("within normal") << 100 << TailleMiniature::Normale;
    QTest::newRow("normal exactly") << 128 << TailleMiniature::Normale;
    QTest::newRow("just above normal") << 129 << TailleMiniature::Grande;
    QTest::newRow("large exactly") << 256 << TailleMiniature::Grande;
    QTest::newRow("just above large") << 257 << TailleMiniature::TresGrande;
    QTest::newRow("x-large exactly") << 512 << TailleMiniature::TresGrande;
    QTest::newRow("xx-large") << 1000 << TailleMiniature::Immense;
    QTest::newRow("beyond every size") << 4000 << TailleMiniature::Immense;
}

void TstMiniatures::taillePour()
{
    QFETCH(int, pixels);
    QFETCH(TailleMiniature, taille);
    QCOMPARE(TaillePour(pixels), taille);
}

void TstMiniatures::dossierDuCache_data()
{
    // A null value stands for an unset variable. A value starting with a slash is placed under the
    // test's folder, and one without is passed as it is, to show that a relative path is ignored.
    QTest::addColumn<QByteArray>("xdg");
    QTest::addColumn<QString>("attendu");  // under the test's folder; ~ is HOME
    QTest::newRow("XDG_CACHE_HOME") << QByteArray("/x/cache") << QStringLiteral("/x/cache/thumbnails");
    QTest::newRow("trailing slash") << QByteArray("/x/cache/") << QStringLiteral("/x/cache/thumbnails");
    QTest::newRow("unset") << QByteArray() << QStringLiteral("~/.cache/thumbnails");
    QTest::newRow("relative, ignored") << QByteArray("cache") << QStringLiteral("~/.cache/thumbnails");
}

void TstMiniatures::dossierDuCache()
{
    QFETCH(QByteArray, xdg);
    QFETCH(QString, attendu);
    // HOME is put back before the first check, because a failing QCOMPARE returns at once and
    // would leave the changed value to the tests that follow. The three paths must therefore be
    // computed between the two changes.
    const QByteArray maison = qgetenv("HOME");
    const QString racine = dossier->path();
    qputenv("HOME", (racine + QStringLiteral("/maison")).toLocal8Bit());
    if (xdg.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", xdg.startsWith('/') ? racine.toLocal8Bit() + xdg : xdg);
    const QString obtenu = QString::fromStdString(DossierMiniatures());
    const std::string uri = "file:///x.jpg";
    const QString normale = QString::fromStdString(CheminMiniature(uri, TailleMiniature::Normale));
    const QString immense = QString::fromStdString(CheminMiniature(uri, TailleMiniature::Immense));
    qputenv("HOME", maison);
    // For instance ~/.cache/thumbnails becomes maison/.cache/thumbnails under the test's folder,
    // since HOME was pointed at maison.
    attendu = attendu.startsWith(QLatin1Char('~')) ? racine + QStringLiteral("/maison") + attendu.mid(1)
                                                   : racine + attendu;
    QCOMPARE(obtenu, attendu);
    // One folder per size, one file per URI named after its digest.
    QVERIFY2(QRegularExpression(QRegularExpression::escape(attendu) + QStringLiteral("/normal/[0-9a-f]{32}\\.png"))
                 .match(normale)
                 .hasMatch(),
             qPrintable(normale));
    // The file name depends on the URI alone; the size shows in the folder.
    QCOMPARE(QFileInfo(immense).fileName(), QFileInfo(normale).fileName());
    QCOMPARE(QFileInfo(immense).path(), attendu + QStringLiteral("/xx-large"));
}

void TstMiniatures::uriCommeGLib()
{
    if (PythonGi().isEmpty())
        QSKIP("no Python with PyGObject (Debian: python3-gi, gir1.2-glib-2.0; scripts/setup.sh)");
    // Names as users and other systems make them; the last two are not
    // UTF-8 (Windows-1252 and a lone continuation byte).
    const std::vector<std::string> noms = {
        "a b.jpg", "croisillon#1.jpg", "pour%cent 100%25.jpg", "question?.jpg", "point;virgule.jpg",
        "\xc3\xa9t\xc3\xa9 \xe2\x82\xac.jpg", "plus+et&egal=.jpg", "[crochets]{}|^`\\\"<>.jpg",
        "'apostrophe'(!$*,)@:~.jpg", "tab\tligne\n.jpg", "\xe9t\xe9.jpg", "\x80.jpg",
    };
    // The folder's name needs escaping too, so whole paths are compared and not just last
    // components. The files are never created: both sides work from the name alone.
    const std::string base = Octets(photos) + "/sous dossier #2";
    QByteArray entree;
    // Names travel in hexadecimal, one a line, because some hold a tab, a newline or bytes that
    // are not UTF-8, which would break a plain list.
    for (const std::string &nom : noms)
        entree += QByteArray::fromStdString(base + "/" + nom).toHex() + '\n';
    const QList<QByteArray> lignes = LancePython(QStringLiteral(R"(
import hashlib, os, sys
from gi.repository import GLib
for ligne in sys.stdin.read().split():
    uri = GLib.filename_to_uri(os.fsdecode(bytes.fromhex(ligne)), None)
    print(uri, hashlib.md5(uri.encode()).hexdigest())
)"),
                                                 entree);
    QVERIFY2(lignes.size() >= int(noms.size()), "GLib gave no URI");
    for (std::size_t i = 0; i < noms.size(); ++i) {
        // An escaped URI holds no space, so the split gives exactly the URI and its MD5 digest; a
        // third field would mean a space left unescaped.
        const QList<QByteArray> champs = lignes[int(i)].split(' ');
        QCOMPARE(champs.size(), 2);
        const std::string uri = UriFichier(base + "/" + noms[i]);
        QVERIFY2(uri == champs[0].toStdString(), qPrintable(QString::fromStdString(uri) + " != " + champs[0]));
        QCOMPARE(QFileInfo(QString::fromStdString(CheminMiniature(uri, TailleMiniature::Grande))).fileName(),
                 QString::fromLatin1(champs[1] + ".png"));
    }
}

void TstMiniatures::ecritPuisLit_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QSize>("taillePhoto");
    QTest::addColumn<TailleMiniature>("taille");
    QTest::addColumn<QSize>("attendue");
    // The longer side fills the frame and the other is rounded down: 800 * 256 / 1200 is 170.67,
    // giving 170. Likewise 600 * 128 / 900 gives 85 in the next row.
    QTest::newRow("JPEG, large") << "paysage.jpg" << QSize(1200, 800) << TailleMiniature::Grande << QSize(256, 170);
    QTest::newRow("JPEG, normal") << "portrait.jpg" << QSize(600, 900) << TailleMiniature::Normale << QSize(85, 128);
    QTest::newRow("PNG, x-large") << "carte.png" << QSize(1500, 1000) << TailleMiniature::TresGrande
                                  << QSize(512, 341);
    // Never enlarged.
    QTest::newRow("smaller than the size") << "petite.png" << QSize(100, 80) << TailleMiniature::Immense
                                           << QSize(100, 80);
}

void TstMiniatures::ecritPuisLit()
{
    QFETCH(QString, nom);
    QFETCH(QSize, taillePhoto);
    QFETCH(TailleMiniature, taille);
    QFETCH(QSize, attendue);
    const std::string chemin = Octets(NouvellePhoto(nom, taillePhoto, Qt::darkCyan));
    const std::string uri = UriFichier(chemin);
    const std::string entree = CheminMiniature(uri, taille);

    // The cache is still empty: a miss gives a null image, so what is read further down can only
    // come from the entry made next.
    QCOMPARE(LisMiniature(chemin, taille).image, QImage());
    const Miniature faite = FaisMiniature(chemin, taille);
    QCOMPARE(faite.erreur, QString());
    QCOMPARE(faite.image.size(), attendue);
    // The viewer's own decode at that frame, pixel for pixel.
    QCOMPARE(PlusGrandEcart(faite.image, ChargeImageAffichee(chemin, QSize(int(taille), int(taille)))), 0);

    // Private to the user, written whole: no temporary file left beside it.
    QCOMPARE(Mode(entree), 0600);
    // Three levels are checked: the cache home, thumbnails in it and the folder of the size. None
    // existed after init(), so their modes come from the code under test.
    const std::string cache = DossierMiniatures();
    for (const std::string &d : {cache.substr(0, cache.rfind('/')), cache, entree.substr(0, entree.rfind('/'))})
        QCOMPARE(Mode(d), 0700);
    // Hidden files are listed as well, so that a leftover temporary file with a leading dot would
    // show.
    QCOMPARE(QDir(QString::fromStdString(entree.substr(0, entree.rfind('/')))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(QString::fromStdString(entree)).fileName()});

    const Miniature lue = LisMiniature(chemin, taille);
    QCOMPARE(lue.erreur, QString());
    QCOMPARE(lue.image.size(), attendue);
    QCOMPARE(PlusGrandEcart(lue.image, faite.image), 0);
    // One size's entry does not serve another.
    const TailleMiniature autre = taille == TailleMiniature::Normale ? TailleMiniature::Grande : TailleMiniature::Normale;
    QVERIFY(LisMiniature(chemin, autre).image.isNull());
}

void TstMiniatures::perimee_data()
{
    QTest::addColumn<QString>("cas");
    QTest::newRow("picture modified") << "modifiee";
    QTest::newRow("entry of another file") << "autre";
    QTest::newRow("entry larger than its size") << "trop grande";
    QTest::newRow("entry without time") << "sans temps";
    QTest::newRow("not a PNG") << "pas png";
}

void TstMiniatures::perimee()
{
    QFETCH(QString, cas);
    const std::string chemin = Octets(NouvellePhoto(QStringLiteral("photo.jpg"), QSize(800, 600), Qt::darkRed));
    const std::string uri = UriFichier(chemin);
    const std::string entree = CheminMiniature(uri, TailleMiniature::Normale);
    // A valid entry is made and read first, so that the miss expected later is due to the change
    // made in between.
    QVERIFY(!FaisMiniature(chemin, TailleMiniature::Normale).image.isNull());
    QVERIFY(!LisMiniature(chemin, TailleMiniature::Normale).image.isNull());

    // Plants an entry under the right name and with the right URI, so that a row differs from a
    // good entry by its size or its missing time alone.
    const auto ecrisQt = [&](QSize taille, bool avecTemps) {
        QImage image = Distinctive(taille);
        image.setText(QStringLiteral("Thumb::URI"), QString::fromStdString(uri));
        if (avecTemps)
            image.setText(QStringLiteral("Thumb::MTime"), QString::number(SecondesModification(chemin)));
        QVERIFY(image.save(QString::fromStdString(entree), "png"));
    };
    if (cas == QLatin1String("modifiee")) {
        // The photo moves 100 seconds ahead while the entry keeps the old time, so the two no
        // longer match.
        QVERIFY(DecaleModification(chemin, 100));
    } else if (cas == QLatin1String("autre")) {
        // The other photo's entry is sound in itself, but its Thumb::URI names the other file. The
        // two photos are written moments apart and their times may agree, so the URI has to be
        // compared. The old entry is removed first because QFile::copy does not overwrite.
        const std::string autre = Octets(NouvellePhoto(QStringLiteral("autre.jpg"), QSize(800, 600), Qt::darkBlue));
        QVERIFY(!FaisMiniature(autre, TailleMiniature::Normale).image.isNull());
        QVERIFY(QFile::remove(QString::fromStdString(entree)));
        QVERIFY(QFile::copy(QString::fromStdString(CheminMiniature(UriFichier(autre), TailleMiniature::Normale)),
                            QString::fromStdString(entree)));
    } else if (cas == QLatin1String("trop grande")) {
        // URI and time are right, but 200 pixels exceed the 128 of the normal size.
        ecrisQt(QSize(200, 100), true);
    } else if (cas == QLatin1String("sans temps")) {
        ecrisQt(QSize(100, 50), false);
    } else {
        EcrisOctets(QString::fromStdString(entree), QByteArray(4000, 'x'));
    }

    // A stale entry reads as absent, with no image and no error: an error would say that the
    // picture itself had failed.
    const Miniature perimee = LisMiniature(chemin, TailleMiniature::Normale);
    QVERIFY(perimee.image.isNull());
    QCOMPARE(perimee.erreur, QString());
    // Made again, and then read.
    const QImage refaite = FaisMiniature(chemin, TailleMiniature::Normale).image;
    QCOMPARE(refaite.size(), QSize(128, 96));
    const QImage lue = LisMiniature(chemin, TailleMiniature::Normale).image;
    QCOMPARE(lue.size(), QSize(128, 96));
    QCOMPARE(PlusGrandEcart(lue, refaite), 0);
}

void TstMiniatures::echecs_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QByteArray>("octets");  // "<fifo>", "<absent>" or the file's bytes
    // Tells whether a failure entry must be left on disk; echecs() then expects LisMiniature to
    // repeat the same message from it.
    QTest::addColumn<bool>("enregistre");
    QTest::newRow("broken JPEG") << "cassee.jpg" << QByteArray("\xff\xd8\xff\xe0 not a picture") << true;
    QTest::newRow("unknown extension") << "notes.txt" << QByteArray("text") << true;
    QTest::newRow("named pipe") << "tube.jpg" << QByteArray("<fifo>") << true;
    QTest::newRow("enormous PNG") << "enorme.png" << PngEnorme() << true;
    QTest::newRow("enormous JPEG") << "enorme.jpg" << JpegEnorme() << true;
    // No file, so no time to record a failure for.
    QTest::newRow("missing") << "absente.jpg" << QByteArray("<absent>") << false;
}

void TstMiniatures::echecs()
{
    QFETCH(QString, nom);
    QFETCH(QByteArray, octets);
    QFETCH(bool, enregistre);
    const QString fichier = photos + QLatin1Char('/') + nom;
    const std::string chemin = Octets(fichier);
    // Opening a pipe for reading normally blocks until a writer comes, and none does here, so it
    // matters that FaisMiniature returns at all.
    if (octets == "<fifo>")
        QCOMPARE(::mkfifo(chemin.c_str(), 0644), 0);
    else if (octets != "<absent>")
        EcrisOctets(fichier, octets);
    const std::string uri = UriFichier(chemin);

    const Miniature faite = FaisMiniature(chemin, TailleMiniature::Grande);
    QVERIFY(faite.image.isNull());
    // The viewer's message for the same file.
    QVERIFY(!faite.erreur.isEmpty());
    // The 256-pixel frame is that of TailleMiniature::Grande, so both messages come from the same
    // request.
    QCOMPARE(faite.erreur, MessageDeChargement(fichier, QSize(256, 256)));
    QVERIFY(!QFileInfo::exists(QString::fromStdString(CheminMiniature(uri, TailleMiniature::Grande))));

    // Failures have a path of their own, apart from the size folders: the check above found
    // nothing at the thumbnail's place.
    const std::string echec = CheminEchec(uri);
    QCOMPARE(QFileInfo::exists(QString::fromStdString(echec)), enregistre);
    const Miniature lue = LisMiniature(chemin, TailleMiniature::Grande);
    QVERIFY(lue.image.isNull());
    QCOMPARE(lue.erreur, enregistre ? faite.erreur : QString());
    if (!enregistre)
        return;
    QCOMPARE(Mode(echec), 0600);
    // A failure is for that version of the file only.
    QVERIFY(DecaleModification(chemin, 100));
    // With the photo's time moved, the recorded failure no longer counts and the reader has
    // nothing to say, which leaves the file free to be tried again.
    QCOMPARE(LisMiniature(chemin, TailleMiniature::Grande).erreur, QString());
}

void TstMiniatures::luParGdkPixbuf()
{
    if (PythonGi().isEmpty())
        QSKIP("no Python with PyGObject (Debian: python3-gi, gir1.2-gdkpixbuf-2.0; scripts/setup.sh)");
    // A name GLib escapes, so that the URI checked is not plain ASCII.
    const std::string chemin = Octets(NouvellePhoto(QStringLiteral("vacances d'\u00e9t\u00e9 #3.jpg"), QSize(900, 600), Qt::darkGreen));
    // The literal is cut in two because a hexadecimal escape takes every hex digit that follows:
    // joined, the e would become part of it.
    const std::string cassee = Octets(photos) + "/cass\xe9" "e.jpg";
    // The guard declared next keeps the address of this local string and its deleter merely
    // unlinks the file. It runs on an early return from a failed check too, and must stay after
    // cassee so that the string outlives it.
    EcrisNomOctets(cassee, QByteArray("not a picture"));
    // Qt cannot name it to remove the test's folder.
    const std::unique_ptr<const std::string, void (*)(const std::string *)> efface(
        &cassee, [](const std::string *c) { ::unlink(c->c_str()); });
    const Miniature faite = FaisMiniature(chemin, TailleMiniature::Grande);
    QVERIFY(!faite.image.isNull());
    QVERIFY(!FaisMiniature(cassee, TailleMiniature::Grande).erreur.isEmpty());

    const std::string entree = CheminMiniature(UriFichier(chemin), TailleMiniature::Grande);
    const std::string echec = CheminEchec(UriFichier(cassee));
    // No argument follows the script, so the paths come from standard input. Each gives one line
    // of five fields: width, height, URI, time and the centre pixel in hexadecimal.
    const QList<QByteArray> lignes = LancePython(QStringLiteral(R"(
import sys
import gi
gi.require_version('GdkPixbuf', '2.0')
from gi.repository import GdkPixbuf
for chemin in sys.argv[1:] or sys.stdin.read().split('\n'):
    if not chemin:
        continue
    p = GdkPixbuf.Pixbuf.new_from_file(chemin)
    pixels = p.get_pixels()
    centre = (p.get_height() // 2) * p.get_rowstride() + (p.get_width() // 2) * p.get_n_channels()
    print(p.get_width(), p.get_height(), p.get_option('tEXt::Thumb::URI'), p.get_option('tEXt::Thumb::MTime'),
          '%02x%02x%02x' % tuple(pixels[centre:centre + 3]))
)"),
                                                 QByteArray::fromStdString(entree + "\n" + echec + "\n"));
    QVERIFY2(lignes.size() >= 2, "GdkPixbuf read nothing");
    const QList<QByteArray> photo = lignes[0].split(' ');
    const QList<QByteArray> rate = lignes[1].split(' ');
    QCOMPARE(photo.size(), 5);
    QCOMPARE(rate.size(), 5);
    QCOMPARE(QSize(photo[0].toInt(), photo[1].toInt()), faite.image.size());
    QCOMPARE(photo[2].toStdString(), UriFichier(chemin));
    QCOMPARE(photo[3].toLongLong(), SecondesModification(chemin));
    const QColor centre(QStringLiteral("#") + QString::fromLatin1(photo[4]));
    // Both sides look at the same pixel, half the width and half the height. The alpha is forced
    // to opaque because QColor::rgb() gives it so.
    QCOMPARE(centre.rgb(), faite.image.pixel(faite.image.width() / 2, faite.image.height() / 2) | 0xff000000u);
    // The failure entry is itself a PNG that GdkPixbuf opens, with the same two texts as a
    // thumbnail.
    QCOMPARE(rate[2].toStdString(), UriFichier(cassee));
    QCOMPARE(rate[3].toLongLong(), SecondesModification(cassee));
}

void TstMiniatures::entreeExterieure_data()
{
    QTest::addColumn<QString>("ecrivain");
    QTest::newRow("GdkPixbuf") << "gdkpixbuf";
    // Qt's writer stores long texts compressed (zTXt), as some tools do.
    QTest::newRow("Qt") << "qt";
}

void TstMiniatures::entreeExterieure()
{
    QFETCH(QString, ecrivain);
    const std::string chemin = Octets(NouvellePhoto(QStringLiteral("photo.jpg"), QSize(800, 600), Qt::darkYellow));
    const std::string uri = UriFichier(chemin);
    const std::string entree = CheminMiniature(uri, TailleMiniature::Grande);
    // The writer here is not the program, so nothing has created the size's folder yet.
    QVERIFY(QDir().mkpath(QFileInfo(QString::fromStdString(entree)).path()));
    const QString mtime = QString::number(SecondesModification(chemin));
    if (ecrivain == QLatin1String("gdkpixbuf")) {
        if (PythonGi().isEmpty())
            QSKIP("no Python with PyGObject (Debian: python3-gi, gir1.2-gdkpixbuf-2.0; scripts/setup.sh)");
        // The three values are read as lines from standard input. The fill colour is RGBA, so
        // 0xff00ffff is the same opaque magenta as Distinctive().
        const QList<QByteArray> fait = LancePython(QStringLiteral(R"(
import sys
import gi
gi.require_version('GdkPixbuf', '2.0')
from gi.repository import GdkPixbuf
entree, uri, mtime = sys.stdin.read().split('\n')[:3]
p = GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, True, 8, 60, 40)
p.fill(0xff00ffff)
p.savev(entree, 'png', ['tEXt::Thumb::URI', 'tEXt::Thumb::MTime'], [uri, mtime])
print('ok')
)"),
                                                   QByteArray::fromStdString(entree + "\n" + uri + "\n") + mtime.toLatin1());
        QVERIFY(!fait.isEmpty() && fait[0] == "ok");
    } else {
        QImage image = Distinctive(QSize(60, 40));
        image.setText(QStringLiteral("Thumb::URI"), QString::fromStdString(uri));
        image.setText(QStringLiteral("Thumb::MTime"), mtime);
        QVERIFY(image.save(QString::fromStdString(entree), "png"));
    }

    // Size and colour both tell the entry from a new decode: the 800 x 600 photo would give 256 x
    // 192 in dark yellow, not 60 x 40 in magenta.
    const Miniature lue = LisMiniature(chemin, TailleMiniature::Grande);
    QCOMPARE(lue.image.size(), QSize(60, 40));
    QCOMPARE(lue.image.pixel(30, 20), qRgb(255, 0, 255));

    // The factory too takes it as it is, without decoding the photo.
    FabriqueMiniatures fabrique(nullptr, TailleMiniature::Grande, 1);
    // The spy is in place before the request, so that the signal cannot be missed.
    QSignalSpy prete(&fabrique, &FabriqueMiniatures::Prete);
    fabrique.Demande({chemin});
    QTRY_COMPARE(prete.count(), 1);
    const auto miniature = prete[0][1].value<Miniature>();
    QCOMPARE(miniature.image.size(), QSize(60, 40));
    QCOMPARE(miniature.image.pixel(30, 20), qRgb(255, 0, 255));
}

void TstMiniatures::fabriqueDitChaqueCheminUneFois()
{
    std::vector<std::string> chemins;
    for (int i = 0; i < 10; ++i)
        chemins.push_back(Octets(NouvellePhoto(QStringLiteral("%1.jpg").arg(i), QSize(400, 300), QColor::fromHsv(i * 36, 200, 200))));
    // The eleventh path has no file: it must be told like the others, with an error instead of an
    // image.
    chemins.push_back(Octets(photos) + "/absente.jpg");

    FabriqueMiniatures fabrique(nullptr, TailleMiniature::Normale, 2);
    QThread *const proprietaire = QThread::currentThread();
    QStringList dits;
    bool ailleurs = false;
    // With a direct connection the lambda runs in whichever thread emits, so the comparison shows
    // where Prete comes from. A queued delivery would run in the owner's thread in any case and
    // hide it.
    connect(&fabrique, &FabriqueMiniatures::Prete, &fabrique,
            [&](const QByteArray &chemin, const Miniature &miniature) {
                ailleurs = ailleurs || QThread::currentThread() != proprietaire;
                dits << QString::fromUtf8(chemin);
                if (chemin.endsWith("absente.jpg"))
                    QVERIFY(!miniature.erreur.isEmpty());
                else
                    QCOMPARE(miniature.image.size(), QSize(128, 96));
            },
            Qt::DirectConnection);
    // Asked twice over, in overlapping and repeated lists.
    fabrique.Demande({chemins.begin(), chemins.begin() + 7});
    // Path 3 comes twice in one list, 0 and 3 were asked just before and 8 is new; the full list
    // that follows repeats them all.
    fabrique.Demande({chemins[3], chemins[3], chemins[8], chemins[0]});
    fabrique.Demande(chemins);
    QTRY_COMPARE(dits.size(), int(chemins.size()));
    QVERIFY(fabrique.AttendsInactif(60000));
    // Asked again once made: not told again.
    fabrique.Demande(chemins);
    QVERIFY(fabrique.AttendsInactif(60000));
    // Whatever the workers may have posted is delivered before the count, so that a second telling
    // would be seen.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(dits.size(), int(chemins.size()));
    // Eleven tellings and eleven different paths: none missing, none repeated.
    QCOMPARE(QSet<QString>(dits.begin(), dits.end()).size(), int(chemins.size()));
    QVERIFY(!ailleurs);
}

void TstMiniatures::fabriqueServeLesDerniersDemandes()
{
    // The first picture is large, so that the one worker is still on it
    // when the second list comes.
    const std::string grande = Octets(NouvellePhoto(QStringLiteral("grande.jpg"), QSize(3000, 2000)));
    std::vector<std::string> premiers = {grande}, seconds;
    for (int i = 0; i < 5; ++i)
        premiers.push_back(Octets(NouvellePhoto(QStringLiteral("a%1.jpg").arg(i), QSize(200, 150))));
    for (int i = 0; i < 3; ++i)
        seconds.push_back(Octets(NouvellePhoto(QStringLiteral("b%1.jpg").arg(i), QSize(200, 150))));

    // With a single worker the order of the signals is the order of the work.
    FabriqueMiniatures fabrique(nullptr, TailleMiniature::Normale, 1);
    std::vector<std::string> dits;
    connect(&fabrique, &FabriqueMiniatures::Prete, &fabrique,
            [&](const QByteArray &chemin, const Miniature &) { dits.push_back(chemin.toStdString()); });
    fabrique.Demande(premiers);
    fabrique.Demande(seconds);
    QTRY_COMPARE_WITH_TIMEOUT(dits.size(), premiers.size() + seconds.size(), 60000);

    // Those begun before the second list (none when the worker had not
    // started yet), then the second list in its order, then the rest of
    // the first in its order.
    const auto b = std::find(dits.begin(), dits.end(), seconds[0]);
    // If the worker had begun just the large picture, this is 1 and the order expected is grande,
    // b0 to b2, then a0 to a4.
    const std::size_t commences = std::size_t(b - dits.begin());
    // At least one picture of the first list must have been overtaken, or the order would prove
    // nothing. It also stops the test before the iterator sums below when the second list was
    // never told, as the count would then be 9 against 6.
    QVERIFY(commences < premiers.size());
    std::vector<std::string> attendus(premiers.begin(), premiers.begin() + commences);
    attendus.insert(attendus.end(), seconds.begin(), seconds.end());
    attendus.insert(attendus.end(), premiers.begin() + commences, premiers.end());
    QVERIFY(dits == attendus);
}

void TstMiniatures::fabriqueAbandonne()
{
    // The large picture comes first to keep the one worker busy while the eight small ones are
    // still queued and can be dropped.
    std::vector<std::string> chemins = {Octets(NouvellePhoto(QStringLiteral("grande.jpg"), QSize(3000, 2000)))};
    for (int i = 0; i < 8; ++i)
        chemins.push_back(Octets(NouvellePhoto(QStringLiteral("%1.jpg").arg(i), QSize(200, 150))));

    {
        FabriqueMiniatures fabrique(nullptr, TailleMiniature::Normale, 1);
        std::vector<std::string> dits;
        connect(&fabrique, &FabriqueMiniatures::Prete, &fabrique,
                [&](const QByteArray &chemin, const Miniature &) { dits.push_back(chemin.toStdString()); });
        fabrique.Demande(chemins);
        fabrique.Abandonne();
        QVERIFY(fabrique.AttendsInactif(60000));
        // An idle worker may have left signals in the owner's queue; they are delivered here so
        // that they are counted now and not after dits is cleared.
        QCoreApplication::sendPostedEvents();
        // Only what was begun is told: at most the first, and the worker's
        // next if it took it before the drop.
        QVERIFY2(dits.size() < 3, qPrintable(QString::number(dits.size())));
        if (!dits.empty())
            QCOMPARE(dits[0], chemins[0]);

        // After the drop, what is asked again is told again, all of it.
        dits.clear();
        // This includes paths told before the drop, so Abandonne() must also forget what was
        // already asked.
        fabrique.Demande(chemins);
        QTRY_COMPARE_WITH_TIMEOUT(dits.size(), chemins.size(), 60000);
        std::sort(dits.begin(), dits.end());
        // The contents are compared, not the order. The list stays sorted from here on: digits
        // come before letters, so grande.jpg is now last.
        std::sort(chemins.begin(), chemins.end());
        QVERIFY(dits == chemins);
    }

    // Destroyed with a queue: waits for the one under way only.
    QDir(QString::fromStdString(DossierMiniatures())).removeRecursively();
    auto fabrique = std::make_unique<FabriqueMiniatures>(nullptr, TailleMiniature::Normale, 1);
    int dits = 0;
    connect(fabrique.get(), &FabriqueMiniatures::Prete, fabrique.get(), [&] { ++dits; });
    fabrique->Demande(chemins);
    // No event is processed between the request and the destruction, so no signal can have reached
    // the lambda yet; the next line shows that none does afterwards either.
    fabrique.reset();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(dits, 0);
    const QStringList faites =
        QDir(QString::fromStdString(DossierMiniatures()) + QStringLiteral("/normal")).entryList(QDir::Files);
    // Fewer files than paths means that the destructor did not work through the queue. A folder
    // that was never created lists as empty and passes too.
    QVERIFY2(faites.size() < int(chemins.size()), qPrintable(faites.join(QLatin1Char(' '))));
}

// Runs the tests under a QCoreApplication: no display is needed, and the event loop the factory's
// signals rely on is there.
QTEST_GUILESS_MAIN(TstMiniatures)
#include "tst_miniatures.moc"
