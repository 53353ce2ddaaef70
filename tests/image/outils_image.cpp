/*
 * Builds the files and pictures that the picture tests feed to the loader and the background
 * decoder, and measures what comes back. The writers check as they go with Qt Test macros, which
 * on failure record it and return from the helper alone, so the calling test carries on unless it
 * looks for the failure itself. The decoy holds the decoder's worker through a hook and two
 * semaphores, one saying the worker has arrived and the other letting it go.
 */
#include "sonde.h"
#include "outils_image.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTest>

#include "image/chargement.h"
#include "image/prechargement.h"

// The length is given because the pixel bytes contain zeros: 11 header bytes plus 2 pixels of 3
// bytes make 17, where a plain C string would stop at the first zero.
const QByteArray ImagePpm("P6\n2 1\n255\n\xff\x00\x00\x00\x00\xff", 17);

void EcrisOctets(const QString &chemin, const QByteArray &octets)
{
    QFile fichier(chemin);
    QVERIFY2(fichier.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(chemin));
    QCOMPARE(fichier.write(octets), octets.size());
}

void EcrisNomOctets(const std::string &chemin, const QByteArray &octets)
{
    std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
    f.write(octets.constData(), octets.size());
    QVERIFY2(f.good(), chemin.c_str());
}

QByteArray LisOctets(const QString &chemin)
{
    QFile fichier(chemin);
    return fichier.open(QIODevice::ReadOnly) ? fichier.readAll() : QByteArray("<absent>");
}

QString MessageDeChargement(const QString &chemin, QSize cadre)
{
    try {
        ChargeImageAffichee(chemin.toStdString(), cadre);
    } catch (const std::runtime_error &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

void EcrisImage(const QString &chemin, QColor couleur, QSize taille)
{
    QImage image(taille, QImage::Format_RGB32);
    image.fill(couleur);
    QVERIFY2(image.save(chemin), qPrintable(chemin));
}

QImage Mire(QSize taille, QColor coin, QColor reste)
{
    QImage image(taille, QImage::Format_RGB32);
    image.fill(reste);
    QPainter peintre(&image);
    peintre.fillRect(0, 0, taille.width() / 2, taille.height() / 2, coin);
    return image;
}

QImage Photo(QSize taille, QColor teinte)
{
    QImage image(taille, QImage::Format_RGB32);
    for (int y = 0; y < taille.height(); ++y) {
        QRgb *ligne = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Each channel wraps at 256: with a black tint, x = 100 and y = 10 give red 310 % 256 =
        // 54, green 100 ^ 10 = 110 and blue 20.
        for (int x = 0; x < taille.width(); ++x)
            ligne[x] = qRgb((teinte.red() + x * 3 + y) % 256, (teinte.green() + (x ^ y)) % 256,
                            (teinte.blue() + y * 2) % 256);
    }
    return image;
}

void EcrisPhoto(const QString &chemin, QColor teinte, QSize taille)
{
    QVERIFY2(Photo(taille, teinte).save(chemin), qPrintable(chemin));
}

void EcrisIllisible(const QString &chemin, Illisible sorte, const QByteArray &octets)
{
    switch (sorte) {
    case Illisible::Octets:
        EcrisOctets(chemin, octets);
        break;
    case Illisible::PngNommeJpeg:
        // The explicit format overrides the one Qt would take from the extension.
        QVERIFY(Mire(QSize(50, 50)).save(chemin, "png"));
        break;
    case Illisible::JpegCoupe: {
        QByteArray entier;
        QBuffer tampon(&entier);
        QVERIFY(tampon.open(QIODevice::WriteOnly));
        QVERIFY(Photo(QSize(600, 400), Qt::red).save(&tampon, "jpeg", 90));
        EcrisOctets(chemin, entier.left(entier.size() / 2));
        break;
    }
    }
}

bool ProcheDe(QColor pixel, QColor attendue)
{
    return qAbs(pixel.red() - attendue.red()) < 40 && qAbs(pixel.green() - attendue.green()) < 40
           && qAbs(pixel.blue() - attendue.blue()) < 40;
}

// Both pictures must have the same size, since the loops follow the first one's; empty pictures
// give 0.
int PlusGrandEcart(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int ecart = 0;
    for (int j = 0; j < x.height(); ++j) {
        for (int i = 0; i < x.width(); ++i) {
            const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
            ecart = std::max({ecart, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                              std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return ecart;
}

Leurre::Leurre(Prechargement &pre, const std::string &chemin) : pre(&pre), chemin(chemin)
{
    // The hook goes in before the request, or the worker could pass the decoy without stopping. It
    // keeps a pointer to this object, hence the deleted copies.
    SondeTests::DefinisDebutDeDecodage(pre, [this](const std::string &decode) {
        if (decode != this->chemin)
            return;
        commence.release();
        libere.acquire();
    });
    pre.Precharge({chemin});
}

void Leurre::Lache()
{
    if (!pre)
        return;
    // The hook is removed before the release so that later decodes don't stop in it. A release
    // that comes before the worker waits is not lost, as the semaphore keeps it.
    SondeTests::DefinisDebutDeDecodage(*pre, {});
    libere.release();
    SondeTests::AttendsInactif(*pre);
    // Makes a second call, such as the destructor's, do nothing.
    pre = nullptr;
}

const std::vector<PasPresse> &PasPlusVitesQueLeDecodage()
{
    static const std::vector<PasPresse> pas = {
        {2, {"4.jpg", "3.jpg"}, {"1.jpg", "2.jpg"}},
        {3, {"4.jpg"}, {"2.jpg", "3.jpg"}},
        {4, {"6.jpg", "5.jpg"}, {"3.jpg", "4.jpg"}},
        // Back: the queue turns the other way, what was ahead is dropped.
        {3, {"1.jpg", "2.jpg"}, {"3.jpg", "4.jpg"}},
        {2, {"1.jpg"}, {"2.jpg", "3.jpg"}},
    };
    return pas;
}
