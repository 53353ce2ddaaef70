// Progressive JPEG files drawn at an eighth of their size or less are decoded
// from the scans that picture needs alone. The files were made by cjpeg and
// ImageMagick (tests/images/progressifs.sh): what is drawn must match what
// the decoder makes of the whole file, and a damaged file must end with the
// message the whole file gives.

#include <algorithm>
#include <cstdint>
#include <memory>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include "image/chargement.h"
#include "image/jpeg_filtre.h"
#include "image/jpeg_huitieme.h"

#include "outils_image.h"

namespace {

// Frames of the image area and of a large screen: 5120 x 320 is drawn at
// exactly an eighth of each side in the first, at more than that in the
// second, where every scan is decoded.
const QSize Zone = ZoneImage;
const QSize Ecran(2560, 1600);

QString Fixture(const QString &nom)
{
    return QStringLiteral(QUORVEL_IMAGES_TESTS "/progressifs/") + nom;
}

// The picture as the decoder makes it of the whole file, every scan
// decoded, at the same size and in the same colour layout.
QImage DecodeEntier(const QString &chemin, QSize taille)
{
    QImageReader lecteur(chemin, "jpeg");
    lecteur.setAutoTransform(true);
    lecteur.setScaledSize(taille);
    return lecteur.read().convertToFormat(QImage::Format_RGB32);
}

// Per channel over the whole picture: the mean and the largest |a - b|.
// Whether two pictures of one size are within a mean difference of 2 per
// channel and a largest of 16; `detail` gives both figures.
bool Proches(const QImage &a, const QImage &b, QString &detail)
{
    double somme = 0;
    int plusGrand = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int e[3] = {qAbs(qRed(la[x]) - qRed(lb[x])), qAbs(qGreen(la[x]) - qGreen(lb[x])),
                              qAbs(qBlue(la[x]) - qBlue(lb[x]))};
            for (int d : e) {
                somme += d;
                plusGrand = std::max(plusGrand, d);
            }
        }
    }
    const double moyen = somme / (3.0 * a.width() * a.height());
    detail = QString("mean %1, largest %2").arg(moyen).arg(plusGrand);
    return moyen <= 2.0 && plusGrand <= 16;
}

// The bytes of the reduced file, or empty when the whole file is decoded.
QByteArray OctetsReduits(const QString &chemin)
{
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        return {};
    const std::unique_ptr<QIODevice> reduit = OuvreHuitiemeJpeg(fichier);
    return reduit ? reduit->readAll() : QByteArray();
}

// Where each scan starts: 0xFF 0xDA, which the data of a scan never holds
// (a 0xFF there is followed by 0x00 or a restart number).
QList<int> DebutsDesBalayages(const QByteArray &octets)
{
    QList<int> debuts;
    for (int i = octets.indexOf("\xFF\xDA"); i >= 0; i = octets.indexOf("\xFF\xDA", i + 2))
        debuts.append(i);
    return debuts;
}

// The file with an orientation recorded the way cameras do: an Exif
// segment after the start-of-image marker, holding one tag.
QByteArray AvecOrientation(const QByteArray &jpeg, int orientation)
{
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08", 8);
    tiff += QByteArray("\x00\x01" "\x01\x12" "\x00\x03" "\x00\x00\x00\x01", 10);
    tiff += char(0);
    tiff += char(orientation);
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0');
    const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    segment += char((exif.size() + 2) >> 8);
    segment += char((exif.size() + 2) & 0xFF);
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
}

// How a row damages the file.
enum class Dommage {
    CoupeApresDC,      // cut early in the first scan of finer coefficients, after the first DC scan
    CoupeAuMilieu,     // cut halfway through
    CoupeDansEntete,   // cut inside the header of the last scan
    CoupeAvantFin,     // the end-of-image marker missing
    CoupeDansFin,      // half of the end-of-image marker missing
    MarqueurEtranger,  // a marker that has no place inside the last scan's data
    EnteteFaux,        // the last scan's header names no component of the frame
    OctetsEntreScans,  // stray bytes before the last scan
    DonneesDCFaussees, // bytes of the first DC scan's data overwritten
    TableDCRefusee,    // the first DC table has a size category above 15
    TableACRefusee,    // the last table, for a scan of finer coefficients only, has more codes than fit
    OrdreRefuse,       // a later scan names its components 1, 3, 2, which the decoder refuses
};

// How a row of the data-runs-out test cuts the file; each cut is closed
// again with an end-of-image marker.
enum class Coupure {
    Moitie,            // halfway through
    OctetsPuisMoitie,  // stray bytes before the first table, then halfway through
    Affinage,          // in the DC refinement scan
    DernierBalayage,   // halfway through the last scan
    Intervalle,        // not cut: a hundred bytes out of a restart interval
};

} // namespace

Q_DECLARE_METATYPE(Dommage)
Q_DECLARE_METATYPE(Coupure)

class TstProgressif : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void memesPixels_data();
    void memesPixels();
    void fichiersAbimes_data();
    void fichiersAbimes();
    void fichierIntactSansSuite();
    void donneesEpuisees_data();
    void donneesEpuisees();
    void orientations_data();
    void orientations();

private:
    std::unique_ptr<QTemporaryDir> dossier;
};

void TstProgressif::init()
{
    dossier = std::make_unique<QTemporaryDir>();
    QVERIFY(dossier->isValid());
}

void TstProgressif::cleanup()
{
    dossier.reset();
}

void TstProgressif::memesPixels_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QSize>("cadre");
    QTest::addColumn<QSize>("attendue");
    QTest::addColumn<bool>("reduit");  // whether only some scans are decoded

    QTest::newRow("cjpeg 4:2:0, restart markers") << "cjpeg-420-reprises.jpg" << Zone << QSize(640, 40) << true;
    QTest::newRow("cjpeg 4:2:2") << "cjpeg-422.jpg" << Zone << QSize(640, 40) << true;
    QTest::newRow("cjpeg grey") << "cjpeg-gris.jpg" << Zone << QSize(640, 40) << true;
    QTest::newRow("ImageMagick 4:2:0") << "convert-420.jpg" << Zone << QSize(640, 40) << true;
    QTest::newRow("ImageMagick 4:4:4") << "convert-444.jpg" << Zone << QSize(640, 40) << true;
    QTest::newRow("sequential JPEG") << "cjpeg-sequentiel.jpg" << Zone << QSize(640, 40) << false;
    QTest::newRow("larger than an eighth") << "convert-420.jpg" << Ecran << QSize(2560, 160) << false;
}

void TstProgressif::memesPixels()
{
    QFETCH(QString, nom);
    QFETCH(QSize, cadre);
    QFETCH(QSize, attendue);
    QFETCH(bool, reduit);
    const QString chemin = Fixture(nom);
    QVERIFY2(!chemin.isEmpty(), qPrintable(nom));

    IdentiteFichier identite;
    const QImage image = ChargeImageAffichee(chemin.toStdString(), identite, cadre);
    QCOMPARE(image.size(), attendue);
    QCOMPARE(image.format(), QImage::Format_RGB32);
    const QImage entier = DecodeEntier(chemin, attendue);
    QCOMPARE(entier.size(), attendue);
    QString detail;
    QVERIFY2(Proches(image, entier, detail), qPrintable(detail));

    // The reduced file leaves out most of the picture data, and is what
    // was drawn: at an eighth it needs no further scaling here.
    const QByteArray octets = OctetsReduits(chemin);
    if (reduit) {
        QVERIFY2(octets.size() < QFileInfo(chemin).size() / 2, qPrintable(QString::number(octets.size())));
        QBuffer tampon;
        tampon.setData(octets);
        QVERIFY(tampon.open(QIODevice::ReadOnly));
        const QImage huitieme = DecodeHuitiemeJpeg(tampon);
        QCOMPARE(huitieme.size(), attendue);
        QCOMPARE(huitieme.convertToFormat(QImage::Format_RGB32), image);
    } else if (cadre == Zone) {
        QVERIFY(octets.isEmpty());
    }
}

void TstProgressif::fichiersAbimes_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<Dommage>("dommage");
    QTest::addColumn<QString>("message");  // "": whatever the whole file gives, in a large frame

    const QString premature = "Premature end of JPEG file";
    const QString illisible = "Unable to read image data";
    for (const char *nom : {"cjpeg-420-reprises.jpg", "convert-420.jpg"}) {
        const QString n = nom;
        QTest::addRow("%s, cut after its first DC scan", nom) << n << Dommage::CoupeApresDC << premature;
        QTest::addRow("%s, cut halfway", nom) << n << Dommage::CoupeAuMilieu << premature;
        QTest::addRow("%s, cut inside the last scan header", nom) << n << Dommage::CoupeDansEntete << QString();
        QTest::addRow("%s, no end-of-image marker", nom) << n << Dommage::CoupeAvantFin << premature;
        QTest::addRow("%s, half an end-of-image marker", nom) << n << Dommage::CoupeDansFin << premature;
        QTest::addRow("%s, stray marker in the last scan", nom) << n << Dommage::MarqueurEtranger << QString();
        QTest::addRow("%s, last scan names no component", nom) << n << Dommage::EnteteFaux << QString();
        QTest::addRow("%s, stray bytes before the last scan", nom) << n << Dommage::OctetsEntreScans << QString();
        QTest::addRow("%s, first DC scan's data overwritten", nom) << n << Dommage::DonneesDCFaussees << QString();
        QTest::addRow("%s, DC table the decoder refuses", nom) << n << Dommage::TableDCRefusee << illisible;
        QTest::addRow("%s, unread scan's table the decoder refuses", nom) << n << Dommage::TableACRefusee << illisible;
        QTest::addRow("%s, components of a scan in an order the decoder refuses", nom) << n << Dommage::OrdreRefuse << illisible;
    }
}

void TstProgressif::fichiersAbimes()
{
    QFETCH(QString, nom);
    QFETCH(Dommage, dommage);
    QFETCH(QString, message);

    QByteArray octets = LisOctets(Fixture(nom));
    const QList<int> balayages = DebutsDesBalayages(octets);
    QVERIFY(balayages.size() >= 6);
    const int dernier = balayages.last();
    const int apresDC = [&] {
        // The first scan whose spectral selection starts above 0: its
        // header's length gives where Ss lies.
        for (int debut : balayages) {
            const int composantes = std::uint8_t(octets[debut + 4]);
            if (octets[debut + 5 + 2 * composantes] != 0)
                return debut + 40;
        }
        return -1;
    }();
    QVERIFY(apresDC > 0);
    switch (dommage) {
    case Dommage::CoupeApresDC:
        octets.truncate(apresDC);
        break;
    case Dommage::CoupeAuMilieu:
        octets.truncate(octets.size() / 2);
        break;
    case Dommage::CoupeDansEntete:
        octets.truncate(dernier + 6);
        break;
    case Dommage::CoupeAvantFin:
        octets.chop(2);
        break;
    case Dommage::CoupeDansFin:
        octets.chop(1);
        break;
    case Dommage::MarqueurEtranger:
        octets.replace((dernier + octets.size()) / 2, 2, QByteArray("\xFF\x01", 2));
        break;
    case Dommage::EnteteFaux:
        octets[dernier + 5] = char(0x7F);
        break;
    case Dommage::OctetsEntreScans:
        octets.insert(dernier, QByteArray("\x00\x12\x34", 3));
        break;
    case Dommage::DonneesDCFaussees:
        // Any bytes but 0xFF: the layout stays whole, the codes go wrong.
        for (int i = balayages[0] + 200; i < balayages[0] + 600; ++i)
            octets[i] = char(0x5A ^ (i & 0x3F));
        break;
    case Dommage::TableDCRefusee:
        // The first segment's table is DC table 0: its first symbol, after
        // the segment's length, the table's number and its 16 counts.
        octets[octets.indexOf("\xFF\xC4") + 2 + 2 + 1 + 16] = char(16);
        break;
    case Dommage::TableACRefusee: {
        // Every code of the last table made one bit long: the segment keeps
        // its length.
        const int table = octets.lastIndexOf("\xFF\xC4") + 4;
        QVERIFY(std::uint8_t(octets[table]) >> 4 == 1);
        int codes = 0;
        for (int l = 1; l <= 16; ++l) {
            codes += std::uint8_t(octets[table + l]);
            octets[table + l] = 0;
        }
        QVERIFY(codes >= 2);
        octets[table + 1] = char(codes);
        break;
    }
    case Dommage::OrdreRefuse: {
        // The DC refinement, past the header the decoder checks first.
        const auto refinement = std::find_if(balayages.begin() + 1, balayages.end(),
                                             [&](int debut) { return octets[debut + 4] == 3; });
        QVERIFY(refinement != balayages.end());
        std::swap(octets[*refinement + 7], octets[*refinement + 9]);
        std::swap(octets[*refinement + 8], octets[*refinement + 10]);
        break;
    }
    }
    const QString chemin = dossier->filePath("abime.jpg");
    EcrisOctets(chemin, octets);

    // Every scan decoded, as before: the reference.
    const QString entier = MessageDeChargement(chemin, Ecran);
    if (!message.isEmpty())
        QCOMPARE(entier, message);
    QCOMPARE(MessageDeChargement(chemin, Zone), entier);
}

void TstProgressif::fichierIntactSansSuite()
{
    // What follows the end-of-image marker (a phone's motion video) is never
    // read: the reduced file ends at the marker.
    QByteArray octets = LisOctets(Fixture("convert-420.jpg"));
    const QString chemin = dossier->filePath("suivi.jpg");
    EcrisOctets(chemin, octets + QByteArray("\xFF\xD8\xFF\xDA\x00\x0C", 6) + QByteArray(5000, '\x5a'));
    QCOMPARE(MessageDeChargement(chemin), QString());
    const QByteArray reduit = OctetsReduits(chemin);
    QVERIFY(reduit.endsWith("\xFF\xD9"));
    QCOMPARE(ChargeImageAffichee(chemin.toStdString(), Zone),
             ChargeImageAffichee(Fixture("convert-420.jpg").toStdString(), Zone));
}

void TstProgressif::donneesEpuisees_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<Coupure>("coupure");
    QTest::addColumn<QString>("zone");   // the message in the image area, "" when it is shown
    QTest::addColumn<QString>("ecran");  // on a large screen, every scan decoded

    const QString premature = "Premature end of JPEG file";
    QTest::newRow("sequential, cut halfway") << "cjpeg-sequentiel.jpg" << Coupure::Moitie << premature << premature;
    // The decoder passes on only its first warning, here another one.
    QTest::newRow("sequential, stray bytes first, cut halfway")
            << "cjpeg-sequentiel.jpg" << Coupure::OctetsPuisMoitie << premature << premature;
    QTest::newRow("progressive, cut in the DC refinement") << "convert-420.jpg" << Coupure::Affinage << premature << premature;
    // The scans an eighth needs are whole: that picture is right.
    QTest::newRow("progressive, cut in the last scan") << "convert-420.jpg" << Coupure::DernierBalayage << "" << premature;
    // The decoder leaves the rest of that interval as it is and goes on.
    QTest::newRow("restart interval cut short") << "cjpeg-420-reprises.jpg" << Coupure::Intervalle << "" << "";
}

// A file cut and closed again with its end-of-image marker: the decoder
// says the data ran out, then fills the rest with grey.
void TstProgressif::donneesEpuisees()
{
    QFETCH(QString, nom);
    QFETCH(Coupure, coupure);
    QFETCH(QString, zone);
    QFETCH(QString, ecran);

    QByteArray octets = LisOctets(Fixture(nom));
    const QList<int> balayages = DebutsDesBalayages(octets);
    const QByteArray fin("\xFF\xD9", 2);
    switch (coupure) {
    case Coupure::OctetsPuisMoitie:
        octets.insert(octets.indexOf("\xFF\xC4"), QByteArray(3, '\0'));
        Q_FALLTHROUGH();
    case Coupure::Moitie:
        octets = octets.left(octets.size() / 2) + fin;
        break;
    case Coupure::Affinage: {
        // Far enough into the file that its size is no lie: the eighth-size
        // decode meets the end itself.
        const int affinage = balayages[6];
        QCOMPARE(int(octets[affinage + 4]), 3);
        octets = octets.left(affinage + 2000) + fin;
        break;
    }
    case Coupure::DernierBalayage:
        octets = octets.left((balayages.last() + octets.size()) / 2) + fin;
        break;
    case Coupure::Intervalle: {
        // A hundred bytes out of the first scan's second interval.
        const int reprise = octets.indexOf("\xFF\xD0", balayages[0]);
        QVERIFY(reprise > 0 && reprise < balayages[1]);
        octets.remove(reprise + 50, 100);
        break;
    }
    }
    const QString chemin = dossier->filePath("abime.jpg");
    EcrisOctets(chemin, octets);

    QCOMPARE(MessageDeChargement(chemin, Zone), zone);
    QCOMPARE(MessageDeChargement(chemin, Ecran), ecran);
    if (coupure == Coupure::Affinage) {
        QBuffer reduit;
        reduit.setData(OctetsReduits(chemin));
        QVERIFY(reduit.size() > 0 && reduit.open(QIODevice::ReadOnly));
        QVERIFY(DecodeHuitiemeJpeg(reduit).isNull());
    }
}

void TstProgressif::orientations_data()
{
    QTest::addColumn<int>("orientation");
    for (int orientation = 1; orientation <= 8; ++orientation)
        QTest::addRow("orientation %d", orientation) << orientation;
}

void TstProgressif::orientations()
{
    // A photo is turned as its orientation says, the mirrors and quarter
    // turns as Qt's own reader makes them of the whole file. Turned a
    // quarter, 5120 x 320 is drawn 40 x 640 in a frame of that size: still
    // an eighth of each side.
    QFETCH(int, orientation);
    const QString chemin = dossier->filePath("tournee.jpg");
    EcrisOctets(chemin, AvecOrientation(LisOctets(Fixture("convert-420.jpg")), orientation));
    const bool tourne = orientation >= 5;
    const QSize attendue = tourne ? QSize(40, 640) : QSize(640, 40);

    IdentiteFichier identite;
    const QImage image = ChargeImageAffichee(chemin.toStdString(), identite, QSize(40, 640).expandedTo(attendue));
    QCOMPARE(image.size(), attendue);
    QVERIFY(!OctetsReduits(chemin).isEmpty());
    QImageReader lecteur(chemin, "jpeg");
    lecteur.setAutoTransform(true);
    lecteur.setScaledSize(QSize(640, 40));
    const QImage entier = lecteur.read().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(entier.size(), attendue);
    QString detail;
    QVERIFY2(Proches(image, entier, detail), qPrintable(detail));
}

QTEST_MAIN(TstProgressif)
#include "tst_progressif.moc"
