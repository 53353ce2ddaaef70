#pragma once
// The multi-line text field that keeps the bytes it was given.

#include <cstdint>
#include <string>
#include <vector>

#include <QPlainTextEdit>
#include <QString>

#include "storage/encodage.h"
#include "image/texte.h"

// A multi-line text field whose text is also kept as the bytes it was given.
// Octets() gives back every part the user did not edit as the bytes it came
// from (line ends, separators, bytes that are not UTF-8 included); what the
// user typed is written in the encoding of the text it joins (per line for a
// list of names), or the whole text or line becomes UTF-8 when that encoding
// cannot hold it. Line breaks typed are CR LF.
class TMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent);

    // TexteEntier (the default) for free text; ParLigne for a list of names.
    void DefinisDecoupage(Decoupage d) { decoupage = d; }

    std::string Octets() const;
    void SetOctets(const std::string &octets);
    // A number that changes with every change of the text (typing, an undo,
    // SetOctets, setPlainText...), so that what is derived from the text can
    // be kept until it changes.
    std::uint64_t Version() const { return version; }

signals:
    // The bytes may have changed: typing, an undo, SetOctets. What is kept
    // from them is to be read again when next needed.
    void OctetsChanges();

private:
    // A run of the document: a part of the text SetOctets showed, or text
    // put in since.
    struct Piece
    {
        bool original;
        qsizetype debut;  // in `affiche`, for an original run
        qsizetype longueur;
        QString texte;  // for text put in
    };

    void NoteChangement(int position, int retires, int ajoutes);
    QString TexteDocument(qsizetype position, qsizetype longueur) const;
    QString TexteSuivi(qsizetype position, qsizetype longueur) const;
    void RepriseOriginale(std::size_t index);
    void FusionnePieces();
    std::vector<Morceau> Morceaux(const QString &brut) const;
    bool MorceauxSuivis(std::vector<Morceau> &morceaux, bool &commeAffiche) const;

    Decoupage decoupage = Decoupage::TexteEntier;
    std::string origine;
    QString affiche;  // the document's text as SetOctets left it
    bool correspond = true;  // affiche is the text the bytes decode to
    bool piecesSures = true;  // every change so far was followed
    std::vector<Piece> pieces;
    mutable std::string cache;
    mutable bool cacheValide = false;
    bool intact = true;
    bool dansSetOctets = false;
    std::uint64_t version = 1;
};
