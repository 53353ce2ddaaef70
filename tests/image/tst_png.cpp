// PNG pictures in the layouts Qt's reader cannot scale as it reads, drawn
// smaller than they are: decoded a row at a time, they must give the picture
// the full decode gives once turned into 32-bit colour and scaled, with the
// same colour space. The files come from tests/images/fabrique.py, which
// writes them byte by byte, and have colour chunks added here.

#include <array>
#include <cstdint>
#include <stdexcept>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

#include "image/chargement.h"
#include "image/png.h"

#include "outils_image.h"

namespace {

// The largest mean difference, over the four channels of premultiplied
// colour, and the largest difference of any one sample.
struct Ecart
{
    double moyen = 0;
    int plusGrand = 0;
};

Ecart Compare(const QImage &a, const QImage &b)
{
    std::array<double, 4> somme = {0, 0, 0, 0};
    Ecart ecart;
    for (int y = 0; y < a.height(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d[4] = {qAbs(qRed(la[x]) - qRed(lb[x])), qAbs(qGreen(la[x]) - qGreen(lb[x])),
                              qAbs(qBlue(la[x]) - qBlue(lb[x])), qAbs(qAlpha(la[x]) - qAlpha(lb[x]))};
            for (int c = 0; c < 4; ++c) {
                somme[c] += d[c];
                ecart.plusGrand = std::max(ecart.plusGrand, d[c]);
            }
        }
    }
    for (double s : somme)
        ecart.moyen = std::max(ecart.moyen, s / (double(a.width()) * a.height()));
    return ecart;
}

QByteArray Segment(const char *type, const QByteArray &donnees)
{
    QByteArray s;
    const auto grand32 = [&s](std::uint32_t v) {
        s.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    };
    grand32(std::uint32_t(donnees.size()));
    const QByteArray corps = QByteArray(type, 4) + donnees;
    s += corps;
    grand32(std::uint32_t(crc32(0, reinterpret_cast<const Bytef *>(corps.constData()), uInt(corps.size()))));
    return s;
}

QByteArray Grand32(std::uint32_t v)
{
    return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
}

// The colour chunks a test adds after the header.
enum class Couleurs { Aucune, Gamma, GammaPrimaires, Srgb, ProfilP3 };

QByteArray SegmentsCouleurs(Couleurs couleurs)
{
    switch (couleurs) {
    case Couleurs::Aucune:
        return {};
    case Couleurs::Gamma:
        return Segment("gAMA", Grand32(55556));  // 1 / 1.8
    case Couleurs::GammaPrimaires:
        // Adobe RGB's primaries, D65 white.
        return Segment("gAMA", Grand32(45455))
               + Segment("cHRM", Grand32(31270) + Grand32(32900) + Grand32(64000) + Grand32(33000) + Grand32(21000)
                                         + Grand32(71000) + Grand32(15000) + Grand32(6000));
    case Couleurs::Srgb:
        return Segment("sRGB", QByteArray(1, '\0'));
    case Couleurs::ProfilP3: {
        // zlib data: qCompress's own, without the length it puts first.
        const QByteArray profil = qCompress(QColorSpace(QColorSpace::DisplayP3).iccProfile()).mid(4);
        return Segment("iCCP", QByteArray("Display P3") + '\0' + '\0' + profil);
    }
    }
    return {};
}

// The most this process has held at once, in bytes; 0 where unknown.
qint64 PicMemoire()
{
#ifndef _WIN32
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        return qint64(usage.ru_maxrss) * 1024;  // kB on Linux
#endif
    return 0;
}

// The message of the narration check's look at a picture, or "" when it passes.
QString MessageDeVerification(const QString &chemin)
{
    try {
        VerifieEnteteImage(chemin.toStdString());
    } catch (const std::runtime_error &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Couleurs)

class TstPng : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commeLeDecodageEntier_data();
    void commeLeDecodageEntier();
    void fichierCoupe();
    void segmentDemesure_data();
    void segmentDemesure();

private:
    QTemporaryDir dossier;
};

void TstPng::initTestCase()
{
    QVERIFY(dossier.isValid());
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QVERIFY2(!python.isEmpty(), "python3 is needed to write the pictures (scripts/setup.sh installs it)");
    QProcess fabrique;
    fabrique.setProcessChannelMode(QProcess::ForwardedChannels);
    fabrique.start(python, {QStringLiteral(QUORVEL_IMAGES_TESTS "/fabrique.py"), dossier.path()});
    QVERIFY(fabrique.waitForFinished(10 * 60 * 1000));
    QCOMPARE(fabrique.exitCode(), 0);
}

void TstPng::commeLeDecodageEntier_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<Couleurs>("couleurs");
    const char *const fichiers[] = {
        "png-palette-1-bits.png",   "png-palette-4-bits.png",      "png-palette-8-bits.png",
        "png-palette-8-bits-transparente.png", "png-palette-courte.png", "png-gris-1-bits.png", "png-gris-8-bits.png",
        "png-gris-16-bits.png",     "png-gris-alpha-8-bits.png",   "png-gris-alpha-16-bits.png",
        "png-rvb-16-bits.png",      "png-rvba-8-bits.png",         "png-rvba-16-bits.png",
    };
    for (const char *nom : fichiers)
        QTest::newRow(nom) << QString::fromLatin1(nom) << Couleurs::Aucune;
    QTest::newRow("gamma") << "png-rvba-8-bits.png" << Couleurs::Gamma;
    QTest::newRow("gamma and primaries") << "png-palette-8-bits.png" << Couleurs::GammaPrimaires;
    QTest::newRow("sRGB chunk") << "png-gris-alpha-8-bits.png" << Couleurs::Srgb;
    QTest::newRow("Display P3 profile") << "png-rvba-16-bits.png" << Couleurs::ProfilP3;
}

void TstPng::commeLeDecodageEntier()
{
    QFETCH(QString, nom);
    QFETCH(Couleurs, couleurs);
    QByteArray octets = LisOctets(dossier.filePath(nom));
    QVERIFY(octets.startsWith("\x89PNG"));
    // After the signature and the header (8 + 25 bytes).
    octets.insert(33, SegmentsCouleurs(couleurs));
    const QString chemin = dossier.filePath(QStringLiteral("essai.png"));
    EcrisOctets(chemin, octets);

    QImageReader lecteur(chemin);
    const QImage entiere = lecteur.read();
    QVERIFY2(!entiere.isNull(), qPrintable(lecteur.errorString()));
    const QSize affichee = TailleAffichee(entiere.size(), ZoneImage);
    QVERIFY(affichee.width() < entiere.width());
    const QImage reference =
            entiere.convertToFormat(entiere.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32)
                    .scaled(affichee, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QFile fichier(chemin);
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    const QImage reduite = DecodePngReduit(fichier, affichee);
    QVERIFY(!reduite.isNull());
    QCOMPARE(reduite.format(), reference.format());
    QCOMPARE(reduite.colorSpace(), entiere.colorSpace());
    const Ecart ecart = Compare(reduite, reference);
    QVERIFY2(ecart.moyen <= 0.5 && ecart.plusGrand <= 8,
             qPrintable(QStringLiteral("mean %1, largest %2").arg(ecart.moyen).arg(ecart.plusGrand)));
}

void TstPng::fichierCoupe()
{
    // Cut inside its picture data: this decode gives up and the file goes to
    // Qt's decoder, whose verdict stands.
    const QByteArray octets = LisOctets(dossier.filePath(QStringLiteral("png-rvba-8-bits.png")));
    const QString chemin = dossier.filePath(QStringLiteral("coupe.png"));
    EcrisOctets(chemin, octets.left(octets.size() / 2));
    QFile fichier(chemin);
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    QVERIFY(DecodePngReduit(fichier, QSize(100, 100)).isNull());
    QVERIFY(!MessageDeChargement(chemin).isEmpty());
}

void TstPng::segmentDemesure_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<quint32>("annoncee");  // the length the chunk claims
    QTest::addColumn<int>("presente");      // the bytes of it the file holds

    // A 200-byte file whose text chunk claims 2 GB: the PNG library would
    // allocate and clear it all before finding the file too short.
    QTest::newRow("tEXt claiming 2 GB") << QByteArray("tEXt") << quint32(0x7FFFFFF0) << 120;
    QTest::newRow("zTXt claiming 2 GB") << QByteArray("zTXt") << quint32(0x7FFFFFF0) << 120;
    QTest::newRow("iTXt claiming 2 GB") << QByteArray("iTXt") << quint32(0x7FFFFFF0) << 120;
    QTest::newRow("private chunk claiming 2 GB") << QByteArray("prVt") << quint32(0x7FFFFFF0) << 120;
    QTest::newRow("length past PNG's range") << QByteArray("tEXt") << quint32(0xFFFFFFF0) << 120;
    // Whole, but more than a picture's metadata ever needs.
    QTest::newRow("tEXt of 9 MB") << QByteArray("tEXt") << quint32(9 << 20) << (9 << 20);
}

void TstPng::segmentDemesure()
{
    QFETCH(QByteArray, type);
    QFETCH(quint32, annoncee);
    QFETCH(int, presente);

    QByteArray saine;
    {
        QBuffer tampon(&saine);
        QVERIFY(tampon.open(QIODevice::WriteOnly));
        QVERIFY(Mire(QSize(8, 8)).save(&tampon, "png"));
    }
    // What Qt's decoder says of a PNG cut inside its picture data.
    const QString coupe = dossier.filePath(QStringLiteral("coupe-courte.png"));
    EcrisOctets(coupe, saine.left(33 + 12));
    const QString attendu = MessageDeChargement(coupe);
    QVERIFY(!attendu.isEmpty());

    // After the signature and the header (8 + 25 bytes); the chunk's own
    // bytes, then the picture's chunks, which its claim swallows.
    QByteArray octets = saine;
    const QByteArray contenu = QByteArray("Comment") + '\0' + QByteArray(presente - 8, 'x');
    octets.insert(33, quint32(presente) == annoncee ? Segment(type.constData(), contenu)
                                                    : Grand32(annoncee) + type + contenu);
    const QString chemin = dossier.filePath(QStringLiteral("demesure.png"));
    EcrisOctets(chemin, octets);

    const qint64 avant = PicMemoire();
    QCOMPARE(MessageDeChargement(chemin), attendu);
    QCOMPARE(MessageDeVerification(chemin), attendu);
    QFile fichier(chemin);
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    // Our own reader, which other callers use alone, gives up on a claim
    // past the file and skips a whole chunk it does not draw.
    QCOMPARE(DecodePng(fichier).isNull(), annoncee > quint32(presente));
    // What the file is and what showing an 8 x 8 picture needs, not what it claims.
    QVERIFY2(PicMemoire() - avant < qint64(256) << 20,
             qPrintable(QStringLiteral("%1 MB more at the peak").arg((PicMemoire() - avant) >> 20)));
}

QTEST_MAIN(TstPng)
#include "tst_png.moc"
