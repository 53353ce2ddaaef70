#include "ui/memo.h"

#include <QStringDecoder>
#include <QTextDocument>

QString TexteOctets(const std::string &octets)
{
    // Stateless: a sequence cut at the end shows as U+FFFD instead of
    // vanishing into the decoder's state.
    QStringDecoder decodeur(QStringDecoder::Utf8,
                            QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    return decodeur.decode(QByteArrayView(octets.data(), static_cast<qsizetype>(octets.size())));
}

namespace {

// Text of the document, with the line breaks the user sees as CR LF. The raw
// text is used rather than toPlainText(), which would also turn non-breaking
// spaces into ordinary ones.
std::string TexteCrLf(const QString &brut)
{
    QString texte;
    texte.reserve(brut.size() + brut.size() / 16);
    for (const QChar c : brut) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            texte += QLatin1String("\r\n");
        else
            texte += c;
    }
    return texte.toStdString();
}

} // namespace

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (dansSetOctets)
            return;
        intact = false;
        cacheValide = false;
    });
}

void TMemo::SetOctets(const std::string &octets)
{
    dansSetOctets = true;
    origine = octets;
    // CR LF, CR and LF alike start a new line. The byte-order mark stays in
    // the text, so that an edit elsewhere does not drop it.
    setPlainText(TexteOctets(octets));
    affiche = document()->toRawText();
    dansSetOctets = false;
    intact = true;
    cacheValide = false;
    cache.clear();
}

std::string TMemo::Octets() const
{
    if (intact)
        return origine;
    if (!cacheValide) {
        const QString brut = document()->toRawText();
        // A change that leaves the text as it was shown (an edit undone, a
        // change of format) keeps the bytes that were given.
        cache = brut == affiche ? origine : TexteCrLf(brut);
        cacheValide = true;
    }
    return cache;
}
