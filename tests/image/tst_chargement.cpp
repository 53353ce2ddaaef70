// Picture loading for the image area: drawn size, the picture kinds, and the
// messages for files that cannot be shown.

#include <stdexcept>

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include "image/chargement.h"
#include "storage/listing.h"

#include "outils_image.h"

namespace {

// What stands at the path a row loads.
enum class Objet {
    Rien,    // nothing
    Dossier, // a folder
    Octets,  // a file of the row's bytes, in folders made for it
};

} // namespace

// QTest carries the values of a data column in QVariant, so Objet must be known as a metatype
// before erreurs_data can add its column and erreurs can fetch it. The macro specialises a Qt
// template and so stands at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Objet)

class TstChargement : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tailleAffichee_data();
    void tailleAffichee();
    void chaqueSorteDImage_data();
    void chaqueSorteDImage();
    void sortesDuListing();
    void decodeALaTailleAffichee_data();
    void decodeALaTailleAffichee();
    void grandJpegJamaisEntier();
    void erreurs_data();
    void erreurs();
    void fichiersTronques_data();
    void fichiersTronques();
    void finDeJpeg_data();
    void finDeJpeg();
    void formatImpose();
    void limiteDAllocation();
    void plusGrandeIcone();
    void photoTournee();

private:
    // One folder serves every test and every data row, and goes away with the test object. Files
    // written by earlier rows are still there, so no test may write absent.png, which the
    // missing-file row of erreurs_data needs to be absent.
    QTemporaryDir dossier;
    // The limit init found in Qt, put back by cleanup.
    int limiteOrigine = 0;
    QString Chemin(const QString &nom) const { return dossier.filePath(nom); }
};

// Qt Test calls init and cleanup around each test function, once per data row, and calls cleanup
// after a failed check too.
void TstChargement::init()
{
    // The allocation limit is static in QImageReader, shared by the whole process. Without this
    // save and restore, the 1 MB set in limiteDAllocation would still hold in the tests run after
    // it.
    limiteOrigine = QImageReader::allocationLimit();
}

void TstChargement::cleanup()
{
    QImageReader::setAllocationLimit(limiteOrigine);
}

void TstChargement::tailleAffichee_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("cadre");
    QTest::addColumn<QSize>("attendue");
    // The rows below rely on this pane being 640 x 772, as "exactly the pane" spells out.
    const QSize pane = ZoneImage;
    QTest::newRow("wide, halved") << QSize(1280, 960) << pane << QSize(640, 480);
    // Bound by width it would be 640 x 1600, too tall for the pane. Bound by height the width is
    // 800 * 772 / 2000 = 308.8, cut to 308.
    QTest::newRow("tall, height bound") << QSize(800, 2000) << pane << QSize(308, 772);
    QTest::newRow("fits, never enlarged") << QSize(320, 240) << pane << QSize(320, 240);
    QTest::newRow("exactly the pane") << QSize(640, 772) << pane << QSize(640, 772);
    // 100 * 640 / 641 is 99.8: the free side is cut down to 99, not rounded to 100.
    QTest::newRow("one pixel too wide") << QSize(641, 100) << pane << QSize(640, 99);
    QTest::newRow("narrow but too tall") << QSize(100, 1000) << pane << QSize(77, 772);
    // QSize::scaled rounds this one to 640 x 427.
    QTest::newRow("rounds down") << QSize(6000, 4000) << pane << QSize(640, 426);
    // Each side fits in a 32-bit int, but 2000000000 * 640 does not: the product has to be
    // computed in a wider type.
    QTest::newRow("no overflow") << QSize(2000000000, 2000000000) << pane << QSize(640, 640);
    // A wide frame (a screen's) binds the other side first.
    QTest::newRow("screen, height bound") << QSize(4000, 3000) << QSize(1920, 1080) << QSize(1440, 1080);
    // 1000 * 1920 / 4000 = 480, well under the 1080 allowed.
    QTest::newRow("screen, width bound") << QSize(4000, 1000) << QSize(1920, 1080) << QSize(1920, 480);
    QTest::newRow("screen, fits") << QSize(1280, 960) << QSize(1920, 1080) << QSize(1280, 960);
}

void TstChargement::tailleAffichee()
{
    QFETCH(QSize, image);
    QFETCH(QSize, cadre);
    QFETCH(QSize, attendue);
    QCOMPARE(TailleAffichee(image, cadre), attendue);
}

void TstChargement::chaqueSorteDImage_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QByteArray>("format");  // the writer's
    // The pbm and pgm kinds hold no colours, so red and blue would not come back from them; their
    // rows are drawn and checked in black and white.
    QTest::addColumn<bool>("couleurs");    // false: black and white kinds
    QTest::newRow("bmp") << "a.bmp" << QByteArray("bmp") << true;
    QTest::newRow("xpm") << "a.xpm" << QByteArray("xpm") << true;
    QTest::newRow("png") << "a.png" << QByteArray("png") << true;
    QTest::newRow("pbm") << "a.pbm" << QByteArray("pbm") << false;
    QTest::newRow("pgm") << "a.pgm" << QByteArray("pgm") << false;
    QTest::newRow("ppm") << "a.ppm" << QByteArray("ppm") << true;
    QTest::newRow("ico") << "a.ico" << QByteArray("ico") << true;
    QTest::newRow("icns") << "a.icns" << QByteArray("icns") << true;
    // Qt writes no cursor files: an icon file under a .cur name, which the reader takes.
    QTest::newRow("cur") << "a.cur" << QByteArray("ico") << true;
    QTest::newRow("jpg") << "a.jpg" << QByteArray("jpeg") << true;
    QTest::newRow("jpeg") << "a.jpeg" << QByteArray("jpeg") << true;
    QTest::newRow("jpe") << "a.jpe" << QByteArray("jpeg") << true;
    QTest::newRow("jfif") << "a.jfif" << QByteArray("jpeg") << true;
    QTest::newRow("upper-case extension") << "B.PNG" << QByteArray("png") << true;
    QTest::newRow("mixed-case extension") << "c.JpEg" << QByteArray("jpeg") << true;
    // Only what follows the last dot may count as the extension.
    QTest::newRow("dots in the name") << "d.e.f.bmp" << QByteArray("bmp") << true;
}

// Writes a small picture of each kind, then loads it by its path. At 64 x 64 it fits the pane, so
// the size must come back unchanged and any difference comes from reading the kind.
void TstChargement::chaqueSorteDImage()
{
    QFETCH(QString, nom);
    QFETCH(QByteArray, format);
    QFETCH(bool, couleurs);
    const QString chemin = Chemin(nom);
    // The writer's format is given apart from the name, so that names such as a.cur or a.jfif do
    // not have to be known to Qt's writer.
    QImageWriter ecrivain(chemin, format);
    const QColor coin = couleurs ? QColor(Qt::red) : QColor(Qt::black);
    const QColor reste = couleurs ? QColor(Qt::blue) : QColor(Qt::white);
    QVERIFY2(ecrivain.write(Mire(QSize(64, 64), coin, reste)), qPrintable(ecrivain.errorString()));

    const QImage image = ChargeImageAffichee(chemin.toStdString(), ZoneImage);
    QCOMPARE(image.size(), QSize(64, 64));
    // Two opposite corners are compared, so a picture of the right size but with wrong or
    // misplaced contents fails. The comparison is by closeness because JPEG does not keep colours
    // exactly.
    QVERIFY(ProcheDe(image.pixel(0, 0), coin));
    QVERIFY(ProcheDe(image.pixel(63, 63), reste));
}

void TstChargement::sortesDuListing()
{
    // The loader reads exactly the kinds the listing shows: each extension
    // of its mask, and none of the other kinds Qt's readers know.
    QStringList masque;
    for (const QString &motif : QString::fromLatin1(MasqueImages).split(QLatin1Char(';'))) {
        // The next line drops two characters blindly, "*.png" becoming "png", so the pattern's
        // shape is checked first.
        QVERIFY2(motif.startsWith(QLatin1String("*.")), qPrintable(motif));
        masque << motif.mid(2);
    }
    QStringList essayees = masque;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        essayees << QString::fromLatin1(format).toLower();
    // Qt's list depends on the image plugins installed. These kinds are tried whatever the machine
    // has.
    essayees << "gif" << "tif" << "tiff" << "webp" << "svg" << "txt";
    essayees.removeDuplicates();

    QStringList lues;
    for (const QString &extension : essayees) {
        const QString chemin = Chemin("sorte." + extension);
        // The files are empty: VerifieImage must accept a listed kind from its extension without
        // judging the contents, or no extension would reach lues.
        EcrisOctets(chemin, QByteArray());
        try {
            VerifieImage(chemin.toStdString());
            lues << extension;
        } catch (const std::runtime_error &e) {
            // An extension may be refused for this reason only; any other message fails the test
            // instead of counting as a refusal.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Unknown picture extension"));
        }
    }
    // The two lists were built in different orders and QCOMPARE compares them item by item, so
    // both are sorted. A kind named twice in the mask also fails, since essayees lost its
    // duplicates and masque did not.
    lues.sort();
    masque.sort();
    QCOMPARE(lues, masque);
}

void TstChargement::decodeALaTailleAffichee_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QSize>("taille");
    QTest::addColumn<QSize>("attendue");
    QTest::newRow("jpeg 1280x960") << "p.jpg" << QSize(1280, 960) << QSize(640, 480);
    QTest::newRow("png 800x2000") << "p.png" << QSize(800, 2000) << QSize(308, 772);
    QTest::newRow("bmp 320x240") << "p.bmp" << QSize(320, 240) << QSize(320, 240);
    // 10 * 640 / 1281 is 4.996, cut to 4: a very flat picture keeps the same rounding down through
    // the decoder as in tailleAffichee.
    QTest::newRow("ppm 1281x10") << "p.ppm" << QSize(1281, 10) << QSize(640, 4);
}

void TstChargement::decodeALaTailleAffichee()
{
    QFETCH(QString, nom);
    QFETCH(QSize, taille);
    QFETCH(QSize, attendue);
    // No format is given, so Qt chooses the writer from the extension.
    QVERIFY(Mire(taille).save(Chemin(nom)));
    const QImage image = ChargeImageAffichee(Chemin(nom).toStdString(), ZoneImage);
    // QCOMPARE leaves the function when the sizes differ, so the last pixel read below lies inside
    // the image.
    QCOMPARE(image.size(), attendue);
    QVERIFY(ProcheDe(image.pixel(0, 0), Qt::red));
    QVERIFY(ProcheDe(image.pixel(attendue.width() - 1, attendue.height() - 1), Qt::blue));
}

void TstChargement::grandJpegJamaisEntier()
{
    // 24 megapixels: 96 MB decoded in full, about 1.5 MB at an eighth of
    // each side. A limit of 8 MB lets only the reduced decode through.
    QVERIFY(Mire(QSize(6000, 4000)).save(Chemin("grand.jpg"), "jpeg", 80));
    // The limit is in megabytes. Half of each side, 3000 x 2000 at 4 bytes a pixel, would still
    // take 24 MB and be refused; a quarter takes 6 MB and would pass. cleanup puts the old limit
    // back.
    QImageReader::setAllocationLimit(8);
    const QImage image = ChargeImageAffichee(Chemin("grand.jpg").toStdString(), ZoneImage);
    QCOMPARE(image.size(), QSize(640, 426));
    QVERIFY(ProcheDe(image.pixel(0, 0), Qt::red));
    QVERIFY(ProcheDe(image.pixel(639, 425), Qt::blue));
}

void TstChargement::erreurs_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<Objet>("objet");
    QTest::addColumn<QByteArray>("octets");
    // A "%1" in the text stands for the full path, known only once the temporary folder exists.
    QTest::addColumn<QString>("attendu");  // empty: any message that is not blank

    QTest::newRow("missing file") << "absent.png" << Objet::Rien << QByteArray() << "Unable to open file \"%1\"";
    // The folder's name ends in .png, so it passes the extension check and the failure has to come
    // from opening it.
    QTest::newRow("a folder") << "dossier.png" << Objet::Dossier << QByteArray() << "Unable to open file \"%1\"";
    QTest::newRow("text file") << "notes.txt" << Objet::Octets << QByteArray("hello") << "Unknown picture extension";
    QTest::newRow("no extension") << "sansextension" << Objet::Octets << QByteArray("x")
                                  << "Unknown picture extension";
    // The path's last dot belongs to the folder: the extension must be sought in the file name
    // alone.
    QTest::newRow("dot in the folder only") << "sous.png/fichier" << Objet::Octets << QByteArray("x")
                                            << "Unknown picture extension";
    QTest::newRow("gif is not a kind") << "a.gif" << Objet::Octets << QByteArray("GIF89a")
                                       << "Unknown picture extension";
    // From here on the contents are at fault, not the name or the path. The wording is left free
    // and only a message that is not blank is required.
    QTest::newRow("garbage jpeg") << "g.jpg" << Objet::Octets << QByteArray("garbage, not a picture") << QString();
    QTest::newRow("empty jpeg") << "vide.jpg" << Objet::Octets << QByteArray("") << QString();
    // The contents start with a true PNG signature, so a check of the first bytes alone would let
    // this file through.
    QTest::newRow("garbage png") << "g.png" << Objet::Octets << QByteArray("\x89PNG\r\n\x1a\n garbage")
                                 << QString();
    QTest::newRow("garbage bmp") << "g.bmp" << Objet::Octets << QByteArray("BM garbage") << QString();
}

void TstChargement::erreurs()
{
    QFETCH(QString, nom);
    QFETCH(Objet, objet);
    QFETCH(QByteArray, octets);
    QFETCH(QString, attendu);
    const QString chemin = Chemin(nom);
    switch (objet) {
    case Objet::Rien:
        break;
    case Objet::Dossier:
        // mkpath makes the path itself a folder, here one named like a picture.
        QVERIFY(QDir().mkpath(chemin));
        break;
    case Objet::Octets:
        // Makes the parent folder, which matters for "sous.png/fichier". For the other rows it is
        // the temporary folder, and mkpath also succeeds on one that exists.
        QVERIFY(QDir().mkpath(QFileInfo(chemin).path()));
        EcrisOctets(chemin, octets);
        break;
    }

    const QString message = MessageDeChargement(chemin);
    // arg is called only when the text has a "%1", since Qt prints a warning when there is no
    // place to fill.
    if (attendu.isEmpty())
        QVERIFY2(!message.trimmed().isEmpty(), "a picture that cannot be decoded must raise a message");
    else
        QCOMPARE(message, attendu.contains("%1") ? attendu.arg(chemin) : attendu);
}

void TstChargement::fichiersTronques_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<int>("format");      // QImage::Format of the picture saved
    QTest::addColumn<int>("garde");       // percentage of the file kept; over 100 adds bytes
    QTest::addColumn<QString>("message"); // empty: it loads

    // Cut in the middle of their pixel data, these decoders fill the rest
    // with grey or leave it undefined, and report success.
    QTest::newRow("jpeg cut") << "a.jpg" << int(QImage::Format_RGB32) << 66 << "Premature end of JPEG file";
    // 110 keeps the whole file and adds a tenth of its length. Bytes after the picture must not be
    // taken for damage.
    QTest::newRow("jpeg with data after its end") << "b.jpg" << int(QImage::Format_RGB32) << 110 << "";
    QTest::newRow("32-bit bmp cut") << "c.bmp" << int(QImage::Format_ARGB32) << 50 << "Premature end of BMP file";
    QTest::newRow("24-bit bmp cut") << "d.bmp" << int(QImage::Format_RGB888) << 90 << "Premature end of BMP file";
    QTest::newRow("8-bit bmp cut") << "e.bmp" << int(QImage::Format_Indexed8) << 50 << "Premature end of BMP file";
    QTest::newRow("bmp with data after its end") << "f.bmp" << int(QImage::Format_RGB888) << 110 << "";
}

void TstChargement::fichiersTronques()
{
    QFETCH(QString, nom);
    QFETCH(int, format);
    QFETCH(int, garde);
    QFETCH(QString, message);

    // 301 is not a multiple of four, so BMP rows carry padding: 903 bytes become 904 at 24 bits,
    // and 301 become 304 at 8 bits. A length check that forgot the padding would expect too small
    // a file.
    const QImage photo = Photo(QSize(301, 200)).convertToFormat(QImage::Format(format));
    // The whole picture goes to a name without extension, so its format has to be given. Only the
    // altered copy takes the row's name, whose extension chooses the decoder.
    QVERIFY(photo.save(Chemin("entier"), nom.endsWith(".jpg") ? "jpeg" : "bmp", 90));
    const QByteArray entier = LisOctets(Chemin("entier"));
    // For a file of 30000 bytes, 66 keeps the first 19800, and 110 keeps them all and adds 3000
    // more.
    EcrisOctets(Chemin(nom), garde <= 100 ? entier.left(entier.size() * garde / 100)
                                          : entier + QByteArray(entier.size() * (garde - 100) / 100, 'z'));

    QCOMPARE(MessageDeChargement(Chemin(nom)), message);
}

void TstChargement::finDeJpeg_data()
{
    QTest::addColumn<bool>("progressif");
    QTest::addColumn<int>("garde");         // percentage of the file kept
    QTest::addColumn<QByteArray>("suite");  // appended after what is kept
    QTest::addColumn<QString>("message");   // empty: it loads, as the whole file alone does

    // What phones append to a photo (a motion photo's video) is arbitrary
    // bytes, markers included: only the JPEG itself is judged.
    const QByteArray video = QByteArray("\x00\x00\x00\x18" "ftypmp42", 12) + QByteArray(3000, '\x5a')
                             + QByteArray("\xFF\xD9\x01\xFF\xDA\x00\x0C\xFF\x00", 9) + QByteArray(500, '\x11');
    QTest::newRow("progressive, cut") << true << 60 << QByteArray() << "Premature end of JPEG file";
    QTest::newRow("progressive, whole") << true << 100 << QByteArray() << "";
    // The file then ends in bytes foreign to the JPEG, so looking for an end marker in the last
    // bytes would call a whole photo cut.
    QTest::newRow("followed by a video") << false << 100 << video << "";
    QTest::newRow("progressive, followed by a video") << true << 100 << video << "";
    // The second JPEG starts and never ends; it must not make the first one look cut. The length 6
    // is given because the bytes hold a zero, where a QByteArray made from a plain C string would
    // stop.
    QTest::newRow("followed by the start of another JPEG")
            << false << 100 << QByteArray("\xFF\xD8\xFF\xDA\x00\x0C", 6) << "";
}

void TstChargement::finDeJpeg()
{
    QFETCH(bool, progressif);
    QFETCH(int, garde);
    QFETCH(QByteArray, suite);
    QFETCH(QString, message);

    const QImage photo = Photo(QSize(640, 400));
    {
        // The inner scope destroys the writer, and with it its open file, before the bytes are
        // read back.
        QImageWriter ecrivain(Chemin("entier.jpg"), "jpeg");
        ecrivain.setProgressiveScanWrite(progressif);
        ecrivain.setQuality(90);
        QVERIFY(ecrivain.write(photo));
    }
    const QByteArray entier = LisOctets(Chemin("entier.jpg"));
    EcrisOctets(Chemin("essai.jpg"), entier.left(entier.size() * garde / 100) + suite);

    QCOMPARE(MessageDeChargement(Chemin("essai.jpg")), message);
    // No message is not enough: the picture must also match, pixel for pixel, the one loaded from
    // the file without its suffix. The same JPEG data goes through the same decoder, so exact
    // equality can be asked even of a lossy format.
    if (message.isEmpty())
        QVERIFY(ChargeImageAffichee(Chemin("essai.jpg").toStdString(), ZoneImage)
                == ChargeImageAffichee(Chemin("entier.jpg").toStdString(), ZoneImage));
}

void TstChargement::formatImpose()
{
    // The extension chooses the decoder: a PNG named .jpg is not a JPEG.
    QVERIFY(Mire(QSize(200, 100)).save(Chemin("png.jpg"), "png"));
    // Were the contents allowed to choose the decoder, this file would load and the message would
    // be empty.
    QVERIFY(!MessageDeChargement(Chemin("png.jpg")).trimmed().isEmpty());
}

void TstChargement::limiteDAllocation()
{
    // Kinds that decode at full size before scaling: a picture over Qt's
    // allocation limit gives a message, not a crash.
    QVERIFY(Mire(QSize(1280, 960)).save(Chemin("limite.bmp")));
    // 1280 x 960 at 4 bytes a pixel is about 4.9 MB, over this limit of 1 MB. The message must
    // give the stored size, not the 640 x 480 it would be drawn at.
    QImageReader::setAllocationLimit(1);
    QCOMPARE(MessageDeChargement(Chemin("limite.bmp")),
             QString("Picture too large to be shown: 1280 x 960 pixels"));
}

// Builds the icon file by hand from two PNG images. The small one comes first, so a loader that
// takes the first image returns 16 x 16 and fails.
void TstChargement::plusGrandeIcone()
{
    // An icon file with a 16-pixel and a 48-pixel image, in that order.
    QByteArray petite, grande;
    {
        QBuffer b(&petite);
        b.open(QIODevice::WriteOnly);
        QVERIFY(Mire(QSize(16, 16)).save(&b, "png"));
    }
    {
        QBuffer b(&grande);
        b.open(QIODevice::WriteOnly);
        QVERIFY(Mire(QSize(48, 48)).save(&b, "png"));
    }
    QByteArray ico;
    QDataStream flux(&ico, QIODevice::WriteOnly);
    // Icon files are little-endian, while QDataStream writes big-endian unless told otherwise.
    flux.setByteOrder(QDataStream::LittleEndian);
    // The file header: a reserved zero, 1 for an icon, and the number of images.
    flux << quint16(0) << quint16(1) << quint16(2);
    // The first image follows the 6-byte header and two 16-byte directory entries, so at byte 38.
    // The second starts at 38 plus the first one's length.
    const quint32 debut = 6 + 2 * 16;
    // A directory entry: width, height, colour count, a reserved byte, planes, bits per pixel,
    // then the image's length and its offset. The casts fix each field's width, as the stream
    // writes as many bytes as the type has.
    flux << quint8(16) << quint8(16) << quint8(0) << quint8(0) << quint16(1) << quint16(32)
         << quint32(petite.size()) << debut;
    flux << quint8(48) << quint8(48) << quint8(0) << quint8(0) << quint16(1) << quint16(32)
         << quint32(grande.size()) << quint32(debut + petite.size());
    // Appended to the array and not sent through the stream, which would write a length before
    // each QByteArray and make the offsets above wrong.
    ico += petite;
    ico += grande;
    EcrisOctets(Chemin("double.ico"), ico);

    QCOMPARE(ChargeImageAffichee(Chemin("double.ico").toStdString(), ZoneImage).size(), QSize(48, 48));
}

void TstChargement::photoTournee()
{
    // A photo stored 1280x960 whose orientation says "turn a quarter" is
    // shown upright, 579x772, its red corner then at the top right.
    QImageWriter ecrivain(Chemin("tournee.jpg"), "jpeg");
    // An orientation that could not be recorded would leave an ordinary photo, and the checks
    // below would fail for no fault of the loader.
    if (!ecrivain.supportsOption(QImageIOHandler::ImageTransformation))
        QSKIP("this JPEG writer cannot record an orientation");
    ecrivain.setTransformation(QImageIOHandler::TransformationRotate90);
    QVERIFY(ecrivain.write(Mire(QSize(1280, 960))));

    const QImage image = ChargeImageAffichee(Chemin("tournee.jpg").toStdString(), ZoneImage);
    // Once turned the photo is 960 x 1280. Bound by height, its width is 960 * 772 / 1280 = 579;
    // scaling before turning, without swapping the sides, would give another size.
    QCOMPARE(image.size(), QSize(579, 772));
    QVERIFY(ProcheDe(image.pixel(578, 0), Qt::red));
    QVERIFY(ProcheDe(image.pixel(0, 771), Qt::blue));
}

QTEST_MAIN(TstChargement)
#include "tst_chargement.moc"
