// The style box keeps its text as typed or as read from a format file, selects
// the entry that text names (letter case ignored) once the typing is done,
// and a save writes the text byte for byte.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "ui/controles.h"
#include "ui/memo.h"

#include "fenetre_test.h"
#include "outils.h"
#include "principal.h"

// The size box's exit by Tab needs the keyboard focus.
class TstBoiteStyle : public FenetreTest
{
    Q_OBJECT

public:
    TstBoiteStyle() : FenetreTest(Construction::ParTest, Attente::Active, Onglet::Narration) {}

private slots:
    void texteGarde_data();
    void texteGarde();
    void lignesDeQuinzePixels();
};

void TstBoiteStyle::texteGarde_data()
{
    QTest::addColumn<QByteArray>("style");    // line 2 of the image's format file
    QTest::addColumn<QString>("frappe");      // typed over the whole text; null: nothing typed
    QTest::addColumn<int>("touche");          // the key that ends the typing
    QTest::addColumn<int>("entree");          // the entry selected afterwards
    QTest::addColumn<bool>("gras");
    QTest::addColumn<bool>("italique");

    QTest::newRow("typed in lower case, then Tab")
            << QByteArray("Normal") << "italique" << int(Qt::Key_Tab) << 2 << false << true;
    QTest::newRow("loaded in lower case, tabbed through")
            << QByteArray("gras") << QString() << int(Qt::Key_Tab) << 1 << true << false;
    QTest::newRow("loaded in capitals, tabbed through")
            << QByteArray("GRAS ET ITALIQUE") << QString() << int(Qt::Key_Tab) << 3 << true << true;
    QTest::newRow("mixed case, then Enter")
            << QByteArray("Italique") << "gRaS" << int(Qt::Key_Return) << 1 << true << false;
    QTest::newRow("names no entry")
            << QByteArray("Gras") << "souligné" << int(Qt::Key_Tab) << -1 << false << false;
    QTest::newRow("the start of an entry's name is no entry")
            << QByteArray("Gras") << "ital" << int(Qt::Key_Tab) << -1 << false << false;
    QTest::newRow("an entry's name in capitals")
            << QByteArray("Normal") << "GRAS ET ITALIQUE" << int(Qt::Key_Tab) << 3 << true << true;
}

void TstBoiteStyle::texteGarde()
{
    QFETCH(QByteArray, style);
    QFETCH(QString, frappe);
    QFETCH(int, touche);
    QFETCH(int, entree);
    QFETCH(bool, gras);
    QFETCH(bool, italique);

    EcrisImage(Chemin("a.png"), Qt::green);
    EcrisOctets(Chemin("a.png.format"), "12\r\n" + style + "\r\n0\r\n12632256\r\n");
    Prepare("a.png\r\n");
    QTest::mouseClick(fenetre->ButtonAvance, Qt::LeftButton);
    QCOMPARE(erreurs, QStringList());

    QComboBox *boite = fenetre->ComboBoxFontStyle;
    QCOMPARE(boite->currentText(), QString::fromUtf8(style));
    const QFont avant = fenetre->MemoNarraComment->font();

    // Into the box with Tab from the size box, as a user goes through.
    fenetre->EditFontSize->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(fenetre->EditFontSize, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), boite);
    QString attendu = QString::fromUtf8(style);
    if (!frappe.isNull()) {
        boite->lineEdit()->selectAll();
        Tape(boite, frappe);
        QCOMPARE(boite->currentText(), frappe);
        // Like the size, a typed style waits for the typing to end.
        QCOMPARE(fenetre->MemoNarraComment->font().bold(), avant.bold());
        QCOMPARE(fenetre->MemoNarraComment->font().italic(), avant.italic());
        attendu = frappe;
    }
    QTest::keyClick(boite, Qt::Key(touche));
    QCOMPARE(QApplication::focusWidget() == boite, touche != Qt::Key_Tab);

    QCOMPARE(boite->currentText(), attendu);
    QCOMPARE(boite->currentIndex(), entree);
    QCOMPARE(fenetre->MemoNarraComment->font().bold(), gras);
    QCOMPARE(fenetre->MemoNarraComment->font().italic(), italique);

    QTest::mouseClick(fenetre->ButtonEnregistrerTexte, Qt::LeftButton);
    QCOMPARE(erreurs, QStringList());
    QCOMPARE(boite->currentText(), attendu);
    QCOMPARE(LisOctets(Chemin("a.png.format")),
             "12\r\n" + attendu.toUtf8() + "\r\n0\r\n12632256\r\n");
}

void TstBoiteStyle::lignesDeQuinzePixels()
{
    QComboBox *boite = fenetre->ComboBoxFontStyle;
    boite->showPopup();
    QAbstractItemView *liste = boite->view();
    QTRY_VERIFY(liste->isVisible());
    QCOMPARE(boite->count(), 4);
    for (int i = 0; i < boite->count(); ++i)
        QCOMPARE(liste->visualRect(boite->model()->index(i, 0)).height(), 15);
    boite->hidePopup();
}

QUORVEL_TEST_MAIN(TstBoiteStyle)
#include "tst_boitestyle.moc"
