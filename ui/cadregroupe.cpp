#include "ui/cadregroupe.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QPixmapCache>

#include "image/png.h"

namespace {

const QString NomCadreGroupe = QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");

} // namespace

QString CleCadreGroupe()
{
    const QFileInfo info(NomCadreGroupe);
    if (!info.exists())
        return QString();
    // The key: a prefix, the path, then the file's time, size and pixmap
    // type (0, a colour pixmap) as the bytes of their values, low nibble
    // first, in hexadecimal.
    QString cle = QStringLiteral("qt_pixmap") + info.absoluteFilePath();
    const auto ajouteHex = [&cle](const auto valeur) {
        const auto *octet = reinterpret_cast<const unsigned char *>(&valeur);
        for (std::size_t i = 0; i < sizeof valeur; ++i) {
            cle += QLatin1Char("0123456789abcdef"[octet[i] & 0xf]);
            cle += QLatin1Char("0123456789abcdef"[octet[i] >> 4]);
        }
    };
    ajouteHex(quint32(info.lastModified().toSecsSinceEpoch()));
    ajouteHex(quint64(info.size()));
    ajouteHex(quint32(0));
    return cle;
}

void GardeCadreGroupe()
{
    const QString cle = CleCadreGroupe();
    if (cle.isEmpty())
        return;
    const QString nom = NomCadreGroupe;
    QPixmap cadre;
    if (QPixmapCache::find(cle, &cadre))
        return;
    // Read with the program's own PNG reader: even with the format named,
    // Qt's reader first reads the metadata of every image-format plugin, some
    // 10 ms on the GUI thread before the first frame.
    QImage image;
    QFile fichier(nom);
    if (fichier.open(QIODevice::ReadOnly))
        image = DecodePng(fichier);
    if (image.isNull()) {
        QImageReader lecteur(nom, QByteArrayLiteral("png"));
        lecteur.setAutoDetectImageFormat(false);
        image = lecteur.read();
    }
    if (!image.isNull())
        QPixmapCache::insert(cle, QPixmap::fromImage(image));
}

