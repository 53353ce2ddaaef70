// The help pages: captions, the structure of each page, the statements that
// must agree with the program, and how the window shows them.

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "storage/commentaire.h"
#include "storage/listing.h"
#include "storage/narration.h"
#include "ui/aide.h"
#include "ui/controles.h"
#include "ui/tform1.h"

#include "fenetre_test.h"
#include "principal.h"

namespace {

// The help fields are about 1200 x 770 pixels, without scroll bars, in a small
// fixed-pitch font. These bounds leave room for a somewhat larger font than
// ours; tientDansLesChamps measures the real one.
const int LargeurMaxLigne = 150;
const int NombreMaxLignes = 48;

const char *const NomsMemos[] = {
    "MemoAideP1", "MemoAideP2", "MemoAideP3", "MemoAideP4", "MemoAideP5", "MemoAideAPropos",
};

// The lines of a page as the field shows them; a final line break ends the
// last line rather than starting another.
QStringList Lignes(int page)
{
    QString texte = TexteAide(page);
    if (texte.endsWith(QLatin1Char('\n')))
        texte.chop(1);
    return texte.split(QLatin1Char('\n'));
}

const QRegularExpression &ExprTitre()
{
    static const QRegularExpression expr(QStringLiteral("^\\d+\\.\\d+ "));
    return expr;
}

// The lines of one section, heading excluded, up to the next empty line.
QStringList Section(int page, const QString &titre)
{
    const QStringList lignes = Lignes(page);
    QStringList corps;
    for (qsizetype i = lignes.indexOf(titre) + 1; i > 0 && i < lignes.size() && !lignes[i].isEmpty(); ++i)
        corps << lignes[i];
    return corps;
}

} // namespace

// Each test that needs a window builds its own; none may raise an error.
class tst_Aide : public FenetreTest
{
    Q_OBJECT

public:
    tst_Aide() : FenetreTest(Construction::ParLeTest, Attente::Exposee, Onglet::Fichier, Erreurs::Interdites) {}

private slots:
    void titres();
    void sections_data();
    void sections();
    void masqueDesImages();
    void dimensions_data();
    void dimensions();
    void fenetre();
    void saisie();
    void tientDansLesChamps();
    void nomsDesFichiers();
    void lignesVides();
    void nomsAffiches();
    void formatParDefaut();
    void commandesDeFormat();
};

// Six pages, each with its title and text (the captions are the window's
// table's, tst_fenetre); none beyond.
void tst_Aide::titres()
{
    QStringList vus;
    for (int page = 1; page <= 6; ++page) {
        QVERIFY2(!TitrePageAide(page).isEmpty(), qPrintable(QString::number(page)));
        QVERIFY2(!vus.contains(TitrePageAide(page)), qPrintable(TitrePageAide(page)));
        vus << TitrePageAide(page);
        QVERIFY2(!TexteAide(page).isEmpty(), qPrintable(QString::number(page)));
    }
    QVERIFY(TitrePageAide(0).isEmpty());
    QVERIFY(TitrePageAide(7).isEmpty());
    QVERIFY(TexteAide(7).isEmpty());
}

void tst_Aide::sections_data()
{
    QTest::addColumn<int>("page");
    for (int page = 1; page <= 5; ++page)
        QTest::newRow(qPrintable(TitrePageAide(page))) << page;
}

// Headings numbered after their page, in order, each after one empty line
// and followed by its body; list items indented; one to three empty lines
// closing the page.
void tst_Aide::sections()
{
    QFETCH(int, page);

    const QStringList lignes = Lignes(page);
    QStringList trouves;
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        const QString &ligne = lignes[i];
        if (ExprTitre().match(ligne).hasMatch()) {
            trouves << ligne;
            QVERIFY2(i == 0 || lignes[i - 1].isEmpty(), qPrintable(ligne));
            QVERIFY2(i < 2 || !lignes[i - 2].isEmpty(), qPrintable(ligne));
            QVERIFY2(i + 1 < lignes.size() && !lignes[i + 1].trimmed().isEmpty(), qPrintable(ligne));
        }
        static const QRegularExpression element(QStringLiteral("^(-|\\d+\\.) "));
        QVERIFY2(!element.match(ligne).hasMatch(), qPrintable(QStringLiteral("not indented: ") + ligne));
        QVERIFY2(ligne == ligne.trimmed() || !ligne.trimmed().isEmpty(), "blank line with spaces");
    }
    QVERIFY(trouves.size() >= 3);
    for (qsizetype i = 0; i < trouves.size(); ++i)
        QVERIFY2(trouves[i].startsWith(QStringLiteral("%1.%2 ").arg(page).arg(i + 1)), qPrintable(trouves[i]));
    // Pages 2 to 5 start with their first heading; page 1 with a word on
    // the program first.
    QCOMPARE(lignes.indexOf(trouves.first()) == 0, page != 1);

    qsizetype vides = 0;
    while (vides < lignes.size() && lignes[lignes.size() - 1 - vides].isEmpty())
        ++vides;
    QVERIFY2(vides >= 1 && vides <= 3, qPrintable(QString::number(vides)));
    QVERIFY(!TexteAide(page).contains(QLatin1Char('\r')));
}

// The guide must name exactly the kinds that the listing shows, in its order.
void tst_Aide::masqueDesImages()
{
    const QStringList motifs = QString::fromUtf8(MasqueImages).split(QLatin1Char(';'));
    QCOMPARE(motifs.size(), 13);

    const QString corps = Section(1, QStringLiteral("1.1 FICHIERS D'IMAGES")).join(QLatin1Char('\n'));
    QVERIFY(corps.contains(motifs.join(QStringLiteral("; "))));

    QStringList cites;
    static const QRegularExpression motif(QStringLiteral("\\*\\.\\w+"));
    for (auto it = motif.globalMatch(corps); it.hasNext();)
        cites << it.next().captured();
    QCOMPARE(cites, motifs);
}

void tst_Aide::dimensions_data()
{
    QTest::addColumn<int>("page");
    for (int page = 1; page <= 6; ++page)
        QTest::newRow(qPrintable(TitrePageAide(page))) << page;
}

void tst_Aide::dimensions()
{
    QFETCH(int, page);
    const QStringList lignes = Lignes(page);
    QVERIFY2(lignes.size() <= NombreMaxLignes, qPrintable(QString::number(lignes.size())));
    for (const QString &ligne : lignes)
        QVERIFY2(ligne.size() <= LargeurMaxLigne, qPrintable(ligne));
}

void tst_Aide::fenetre()
{
    TForm1 form;
    auto *pages = form.findChild<QTabWidget *>(QStringLiteral("PageControlAide"));
    QVERIFY(pages);
    QCOMPARE(pages->count(), 6);
    QCOMPARE(pages->currentIndex(), 0);
    for (int i = 0; i < 6; ++i) {
        const QString nom = QString::fromLatin1(NomsMemos[i]);
        QCOMPARE(pages->tabText(i), TitrePageAide(i + 1));
        QCOMPARE(pages->widget(i)->objectName(), QStringLiteral("TabSheet%1").arg(i + 1));
        auto *memo = pages->widget(i)->findChild<QPlainTextEdit *>(nom);
        QVERIFY2(memo, qPrintable(nom));
        QCOMPARE(memo->toPlainText(), TexteAide(i + 1));
        QCOMPARE(memo->isReadOnly(), i != 2);
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
}

// Page 3 takes what the user types, for the run only; the others ignore it.
void tst_Aide::saisie()
{
    TForm1 form;
    for (int i = 0; i < 6; ++i) {
        auto *memo = form.findChild<QPlainTextEdit *>(QString::fromLatin1(NomsMemos[i]));
        QVERIFY(memo);
        memo->moveCursor(QTextCursor::Start);
        QTest::keyClicks(memo, QStringLiteral("xyz"));
        QTest::keyClick(memo, Qt::Key_Delete);
        const QString attendu = i == 2 ? QStringLiteral("xyz") + TexteAide(3).mid(1) : TexteAide(i + 1);
        QCOMPARE(memo->toPlainText(), attendu);
    }
    // A new window shows the stored text again.
    TForm1 autre;
    QCOMPARE(autre.findChild<QPlainTextEdit *>(QStringLiteral("MemoAideP3"))->toPlainText(), TexteAide(3));
}

// In the window's own font no line wraps and every line that carries text is
// within the visible height.
void tst_Aide::tientDansLesChamps()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *onglets = form.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    auto *pages = form.findChild<QTabWidget *>(QStringLiteral("PageControlAide"));
    QVERIFY(onglets && pages);
    onglets->setCurrentWidget(onglets->findChild<QWidget *>(QStringLiteral("TSAide")));
    for (int i = 0; i < 6; ++i) {
        pages->setCurrentIndex(i);
        auto *memo = pages->widget(i)->findChild<QPlainTextEdit *>(QString::fromLatin1(NomsMemos[i]));
        QVERIFY(memo && memo->isVisible());
        QAbstractTextDocumentLayout *mise = memo->document()->documentLayout();
        // The field is clipped by its page when it starts above it.
        const int hauteurVisible = memo->viewport()->height() + qMin(0, memo->y());
        qreal bas = memo->document()->documentMargin();
        qreal basTexte = bas;
        for (QTextBlock bloc = memo->document()->begin(); bloc.isValid(); bloc = bloc.next()) {
            bas += mise->blockBoundingRect(bloc).height();
            QVERIFY2(bloc.layout()->lineCount() == 1,
                     qPrintable(QStringLiteral("%1 wraps: %2").arg(NomsMemos[i], bloc.text())));
            if (!bloc.text().isEmpty())
                basTexte = bas;
        }
        QVERIFY2(basTexte <= hauteurVisible,
                 qPrintable(QStringLiteral("%1: %2 > %3").arg(NomsMemos[i]).arg(basTexte).arg(hauteurVisible)));
    }
}

// The side files and the narration file are named as the program names
// them: what it writes for an image "NomImage.ext" and a narration "Nom".
void tst_Aide::nomsDesFichiers()
{
    QTemporaryDir dossier;
    QVERIFY(dossier.isValid());
    const std::string image = dossier.filePath(QStringLiteral("NomImage.ext")).toStdString();
    EcrisCommentaire(image, "texte");
    EcrisFormat(image, FormatCommentaire());
    EcrisNarration("NomImage.ext\r\n", CheminNarration(dossier.path().toStdString(), "Nom"));
    const QStringList ecrits = QDir(dossier.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(ecrits, QStringList({"Nom.narration", "NomImage.ext.format", "NomImage.ext.txt"}));

    const QString extensionNarration = QStringLiteral("l'extension .narration");
    QVERIFY(Section(2, QStringLiteral("2.2 CREATION D'UNE NARRATION")).join(' ').contains(extensionNarration));
    QVERIFY(Section(2, QStringLiteral("2.4 SUPPRESSION D'UNE NARRATION")).join(' ').contains(extensionNarration));
    QVERIFY(Section(3, QStringLiteral("3.5 SUPPRESSION D'UN COMMENTAIRE")).join(' ').contains("l'extension .txt"));
    QVERIFY(Section(3, QStringLiteral("3.3 CREATION D'UN COMMENTAIRE AVEC UN TRAITEMENT DE TEXTES"))
                    .join(' ')
                    .contains("\"NomImage.ext.txt\""));
    QVERIFY(Section(4, QStringLiteral("4.5 RELATION ENTRE FORMAT ET COMMENTAIRE"))
                    .join(' ')
                    .contains("\"NomImage.ext.format\""));
    for (int page = 1; page <= 6; ++page)
        QVERIFY2(!TexteAide(page).contains("*.narration"), "a narration is one file, not a pattern");
}

// The guide asks for no empty line between the names because an empty line
// is an entry, shown as a missing picture; the line break that "Ajouter des
// images à la narration" leaves at the end is none.
void tst_Aide::lignesVides()
{
    const std::string ajoutees = AjouteEntrees("", "a.png\r\nb.png");
    QCOMPARE(NombreEntrees(ajoutees), 2);
    const std::string avecVide = "a.png\r\n\r\nb.png\r\n";
    QCOMPARE(NombreEntrees(avecVide), 3);
    QCOMPARE(EntreeNarration(avecVide, 2), std::string());

    const QString corps = Section(2, QStringLiteral("2.3 MODIFICATION D'UNE NARRATION")).join(' ');
    QVERIFY(corps.contains("Ne laisser aucune ligne vide entre les noms : chaque ligne vide serait présentée comme une "
                           "image manquante."));
}

// Every control the guide names in quotation marks is on screen with that
// text; the other quoted words are names of the guide's own.
void tst_Aide::nomsAffiches()
{
    TForm1 form;
    QStringList textes;
    for (QWidget *w : form.findChildren<QWidget *>()) {
        if (auto *etiquette = qobject_cast<QLabel *>(w))
            textes << etiquette->text();
        else if (auto *bouton = qobject_cast<QPushButton *>(w))
            textes << bouton->text();
        else if (auto *cadre = qobject_cast<QGroupBox *>(w))
            textes << cadre->title();
        else if (auto *boite = qobject_cast<QComboBox *>(w); boite && !qobject_cast<TColorBox *>(w))
            for (int i = 0; i < boite->count(); ++i)
                textes << boite->itemText(i);
        if (auto *classeur = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < classeur->count(); ++i)
                textes << classeur->tabText(i);
    }
    const QStringList propres = {
        "Palimbo (Quorvel.exe)", "PALIMBO", "Narrations", "NomImage.ext", "NomImage.ext.txt",
        "NomImage.ext.format", "Texte brut, codage UTF-8", "ascenseur", "Noir", "Argent", "clBlack", "clSilver",
    };
    static const QRegularExpression cite(QStringLiteral("\"([^\"\n]+)\""));
    int controles = 0;
    for (int page = 1; page <= 5; ++page) {
        for (auto it = cite.globalMatch(TexteAide(page)); it.hasNext();) {
            const QString nom = it.next().captured(1);
            if (propres.contains(nom))
                continue;
            QVERIFY2(textes.contains(nom), qPrintable(QStringLiteral("page %1 names \"%2\"").arg(page).arg(nom)));
            ++controles;
        }
    }
    QVERIFY(controles > 20);
}

// The defaults the guide gives are the program's: the format written when
// nothing was changed, the style box's entries, the colour boxes' names.
void tst_Aide::formatParDefaut()
{
    TForm1 form;
    const FormatCommentaire defaut;
    const QString corps = Section(4, QStringLiteral("4.2 FORMAT PAR DEFAUT")).join(' ');
    QVERIFY(corps.contains(QStringLiteral("taille %1, style \"%2\"")
                                   .arg(QString::fromStdString(defaut.taille), QString::fromStdString(defaut.style))));
    const auto nomCouleur = [&form](std::int32_t valeur) {
        return form.ColorBoxPolice->itemText(form.ColorBoxPolice->findData(QVariant(int(valeur))));
    };
    QVERIFY(corps.contains(QStringLiteral("\"%1\" et \"%2\"").arg(nomCouleur(defaut.police), nomCouleur(defaut.fond))));

    QStringList styles;
    for (int i = 0; i < form.ComboBoxFontStyle->count(); ++i)
        styles << QLatin1Char('"') + form.ComboBoxFontStyle->itemText(i) + QLatin1Char('"');
    const QString liste = styles.mid(0, styles.size() - 1).join(", ") + " et " + styles.last();
    QVERIFY2(Section(4, QStringLiteral("4.1 NOTION DE FORMATAGE")).join(' ').contains(liste), qPrintable(liste));
    QVERIFY(Section(4, QStringLiteral("4.1 NOTION DE FORMATAGE"))
                    .join(' ')
                    .contains(QStringLiteral("(%1 par défaut)").arg(QString::fromStdString(defaut.taille))));
}

// "En haut à droite": the format controls lie in the top right of the
// Narration tab, beside the labels that the guide quotes.
void tst_Aide::commandesDeFormat()
{
    TForm1 form;
    const QString corps = Section(4, QStringLiteral("4.4 MODIFIER LE FORMAT")).join(' ');
    QVERIFY(corps.contains("en haut à droite de l'onglet \"Narration\""));
    const QRect page = form.TSNarration->rect();
    const QWidget *const commandes[] = {form.EditFontSize, form.ComboBoxFontStyle, form.ColorBoxPolice,
                                        form.ColorBoxFond};
    for (const QWidget *commande : commandes) {
        QVERIFY2(commande->geometry().left() > page.width() / 2, qPrintable(commande->objectName()));
        QVERIFY2(commande->geometry().bottom() < page.height() / 10, qPrintable(commande->objectName()));
    }
    for (const QLabel *etiquette : {form.Label4, form.Label5, form.Label6, form.Label7})
        QVERIFY2(corps.contains(QLatin1Char('"') + etiquette->text() + QLatin1Char('"')), qPrintable(etiquette->text()));
}

QUORVEL_TEST_MAIN(tst_Aide)
#include "tst_aide.moc"
