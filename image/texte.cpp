#include "image/texte.h"

#include <algorithm>
#include <string_view>

#include <QStringList>

#include "storage/encodage.h"

namespace {

// Copied as it stands: QString::fromUtf16 would take a leading U+FEFF for a
// byte-order mark and drop it.
QString VersTexte(const std::u16string &texte)
{
    return QString(reinterpret_cast<const QChar *>(texte.data()), qsizetype(texte.size()));
}

bool CommenceParBom(const std::string &octets)
{
    return octets.compare(0, 3, "\xEF\xBB\xBF") == 0;
}

} // namespace

QString TexteOctets(const std::string &octets)
{
    // Qt's own decoder is much faster on the many short names of a listing;
    // it would drop a leading byte-order mark, though.
    if (!CommenceParBom(octets) && EstUtf8Valide(octets))
        return QString::fromUtf8(octets.data(), qsizetype(octets.size()));
    return VersTexte(DecodeOctets(octets));
}

QString TexteLignes(const std::string &octets)
{
    QString texte = TexteOctets(octets);
    texte.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    texte.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return texte;
}

QString NomAffiche(const std::string &octets)
{
    if (!CommenceParBom(octets) && EstUtf8Valide(octets))
        return QString::fromUtf8(octets.data(), qsizetype(octets.size()));
    QString texte;
    std::size_t debut = 0;
    while (debut <= octets.size()) {
        const std::size_t fin = std::min(octets.find_first_of("\r\n", debut), octets.size());
        texte += VersTexte(DecodeOctets(std::string_view(octets).substr(debut, fin - debut)));
        if (fin == octets.size())
            break;
        texte += QLatin1Char(octets[fin]);
        debut = fin + 1;
    }
    return texte;
}

QString TexteMessage(const std::string &octets)
{
    if (EstUtf8Valide(octets))
        return QString::fromUtf8(octets.data(), qsizetype(octets.size()));
    QString texte;
    const std::string_view vue(octets);
    std::size_t debutValide = 0;
    std::size_t i = 0;
    const auto vide = [&](std::size_t fin) {
        texte += QString::fromUtf8(octets.data() + debutValide, qsizetype(fin - debutValide));
    };
    while (i < octets.size()) {
        const auto tete = static_cast<unsigned char>(octets[i]);
        const std::size_t n =
            tete < 0x80 ? 1 : (tete >> 5) == 6 ? 2 : (tete >> 4) == 14 ? 3 : (tete >> 3) == 30 ? 4 : 0;
        if (n > 0 && i + n <= octets.size() && EstUtf8Valide(vue.substr(i, n))) {
            i += n;
            continue;
        }
        vide(i);
        texte += VersTexte(DecodeOctets(vue.substr(i, 1)));
        debutValide = ++i;
    }
    vide(i);
    return texte;
}

QString PhraseErreur(const QString &message)
{
    QString phrase = message;
    if (!phrase.isEmpty() && !phrase.endsWith(QLatin1Char('.')))
        phrase += QLatin1Char('.');
    return phrase;
}

QString PhraseErreur(const std::exception &e)
{
    return PhraseErreur(TexteMessage(e.what()));
}

QString PremiereLigne(const QString &texte)
{
    for (const QString &ligne : texte.split(QLatin1Char('\n'))) {
        const QString nette = ligne.trimmed();
        if (!nette.isEmpty())
            return nette;
    }
    return {};
}
