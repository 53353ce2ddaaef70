#pragma once
// What one entry of a narration shows in an export, read through the entry
// model as the viewer and the show read it: the picture, or the message in
// its place, the comment as text and its format as drawn. No widget: it runs
// without a window.

#include <string>

#include <QImage>
#include <QSize>
#include <QString>

#include "image/entree.h"

class IndexNarration;

struct ContenuEntree
{
    int position = 0;          // 1-based
    QString nom;               // the entry as the list editor shows it
    bool manquante = false;    // no picture file: the comment is the viewer's message
    QImage image;              // upright, sRGB, within the frame; null when none
    QString message;           // the picture's error, drawn in its place; "" when none
    QString commentaire;       // line breaks as '\n'
    FormatAffiche format;
};

// Reads the entry at `position` of the narration, whose working folder is
// `dossier`, its picture decoded to fit `cadre` (never enlarged). Raises
// nothing for the files it reads: a missing picture gives the viewer's three
// lines as the comment in the default format, a picture that cannot be
// decoded gives its message, a side file that cannot be read gives its
// message as the comment. Its system colours are drawn as `couleurs` has them.
ContenuEntree LisContenuEntree(const IndexNarration &narration, const std::string &dossier, int position,
                               QSize cadre, const CouleursSysteme &couleurs);
