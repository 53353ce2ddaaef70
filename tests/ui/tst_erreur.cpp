// The application error handler: the dialog's text, title, icon and buttons;
// OK goes on; Cancel, Escape, closing and a second error end the process with
// exit code 0 (checked in a child process running this same binary).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#include "app/erreur.h"
#include "storage/preferences.h"
#include "ui/garde.h"

namespace {

const QString Consignes = QStringLiteral("\n\nPress OK to ignore and risk data corruption.\n"
                                         "Press Cancel to kill the program.");

QMessageBox *DialogueOuvert()
{
    for (QWidget *fenetre : QApplication::topLevelWidgets()) {
        auto *boite = qobject_cast<QMessageBox *>(fenetre);
        if (boite && boite->isVisible())
            return boite;
    }
    return nullptr;
}

// Answers the next error dialog from the event loop it runs, so that nothing
// blocks: `reponse` is called once the dialog is on screen.
void Repondre(std::function<void(QMessageBox *)> reponse, int essais = 1000)
{
    QTimer::singleShot(0, [reponse, essais] {
        if (QMessageBox *boite = DialogueOuvert())
            reponse(boite);
        else if (essais > 0)
            Repondre(reponse, essais - 1);
    });
}

QAbstractButton *BoutonDeTexte(QMessageBox *boite, const QString &texte)
{
    for (QAbstractButton *bouton : boite->buttons())
        if (bouton->text() == texte)
            return bouton;
    return nullptr;
}

// What the child process does: answers the dialog with a button, the
// keyboard or its close box; raises a second error while the dialog is open;
// or raises one with no handler installed.
enum class Cas { Ok, Annuler, Echap, Fermer, Imbrique, SansGestionnaire };

// Child process: shows the dialog, answers it as `cas` says, and reports
// whether MontreErreur returned.
int CasEnfant(int argc, char *argv[], Cas cas)
{
    QApplication app(argc, argv);
    if (cas == Cas::SansGestionnaire) {
#ifdef Q_OS_UNIX
        // The abort is expected: no core file for it.
        const struct rlimit aucun = {0, 0};
        setrlimit(RLIMIT_CORE, &aucun);
#endif
        Protege([] { throw std::runtime_error("Erreur sans gestionnaire"); });
        std::puts("returned");
        std::fflush(stdout);
        return 3;
    }
    if (cas == Cas::Imbrique) {
        // A second error raised while the dialog is open, from its own event
        // loop, through the guard like any handler.
        QTimer::singleShot(0, [] {
            Protege([] { throw std::runtime_error("Deuxieme erreur"); });
            std::puts("second dialog returned");
        });
    } else {
        Repondre([cas](QMessageBox *boite) {
            switch (cas) {
            case Cas::Ok:
                BoutonDeTexte(boite, QStringLiteral("&OK"))->click();
                break;
            case Cas::Annuler:
                BoutonDeTexte(boite, QStringLiteral("Cancel"))->click();
                break;
            case Cas::Echap:
                QTest::keyClick(boite, Qt::Key_Escape);
                break;
            case Cas::Fermer:
                boite->close();
                break;
            case Cas::Imbrique:
            case Cas::SansGestionnaire:
                break;
            }
        });
    }
    DefinisGestionnaireErreur(MontreErreur);
    Protege([] { throw std::runtime_error("Premiere erreur"); });
    std::puts("returned");
    std::fflush(stdout);
    return 3;
}

// Runs this binary as a child process doing `cas`.
void LanceEnfant(QProcess &enfant, Cas cas)
{
    enfant.setProcessChannelMode(QProcess::SeparateChannels);
    enfant.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--cas"), QString::number(int(cas))});
}

} // namespace

Q_DECLARE_METATYPE(Cas)

class TstErreur : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DefinisFichierProgramme("/opt/essai/Renomme");
    }

    void texte_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("debut");
        QTest::newRow("full stop added") << QStringLiteral("Unable to open file \"/a/b c\"")
                                         << QStringLiteral("Unable to open file \"/a/b c\".");
        QTest::newRow("already ends with a full stop") << QStringLiteral("Stream write error.")
                                                       << QStringLiteral("Stream write error.");
        QTest::newRow("empty stays empty") << QString() << QString();
        QTest::newRow("ends with a line break") << QStringLiteral("Ligne\n") << QStringLiteral("Ligne\n.");
        QTest::newRow("accented path") << QStringLiteral("Unable to create file \"/tmp/Été\"")
                                       << QStringLiteral("Unable to create file \"/tmp/Été\".");
    }

    void texte()
    {
        QFETCH(QString, message);
        QFETCH(QString, debut);
        QCOMPARE(TexteDialogueErreur(message), debut + Consignes);
    }

    // What the user sees, then OK: the call returns and the next one shows a
    // dialog again.
    void dialogueEtOk()
    {
        QString titre, texte, defaut, echap;
        QMessageBox::Icon icone = QMessageBox::NoIcon;
        QStringList boutons;
        Repondre([&](QMessageBox *boite) {
            titre = boite->windowTitle();
            texte = boite->text();
            icone = boite->icon();
            for (QAbstractButton *bouton : boite->buttons())
                boutons << bouton->text();
            defaut = boite->defaultButton() ? boite->defaultButton()->text() : QString();
            echap = boite->escapeButton() ? boite->escapeButton()->text() : QString();
            BoutonDeTexte(boite, QStringLiteral("&OK"))->click();
        });
        MontreErreur(QStringLiteral("Unknown picture extension"));

        QCOMPARE(titre, QStringLiteral("Renomme"));
        QCOMPARE(texte, QStringLiteral("Unknown picture extension.") + Consignes);
        QCOMPARE(icone, QMessageBox::Critical);
        boutons.sort();
        QCOMPARE(boutons, QStringList({QStringLiteral("&OK"), QStringLiteral("Cancel")}));
        QCOMPARE(defaut, QStringLiteral("&OK"));
        QCOMPARE(echap, QStringLiteral("Cancel"));

        // Enter takes the default button; the dialog is not "still open".
        bool vu = false;
        Repondre([&](QMessageBox *boite) {
            vu = true;
            QTest::keyClick(boite, Qt::Key_Return);
        });
        MontreErreur(QStringLiteral("Stream write error"));
        QVERIFY(vu);
        QVERIFY(!DialogueOuvert());
    }

    // An exception escaping a guarded handler reaches the dialog with its text.
    void erreurDeGestionnaire()
    {
        DefinisGestionnaireErreur(MontreErreur);
        QString texte;
        Repondre([&](QMessageBox *boite) {
            texte = boite->text();
            BoutonDeTexte(boite, QStringLiteral("&OK"))->click();
        });
        bool suite = false;
        Protege([] { throw std::runtime_error("Unable to open file \"/x/y.narration\""); });
        suite = true;
        DefinisGestionnaireErreur(nullptr);
        QVERIFY(suite);
        QCOMPARE(texte, QStringLiteral("Unable to open file \"/x/y.narration\".") + Consignes);
    }

    void finDuProgramme_data()
    {
        QTest::addColumn<Cas>("cas");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("revenu");
        QTest::newRow("OK goes on") << Cas::Ok << 3 << true;
        QTest::newRow("Cancel") << Cas::Annuler << 0 << false;
        QTest::newRow("Escape") << Cas::Echap << 0 << false;
        QTest::newRow("closing the dialog") << Cas::Fermer << 0 << false;
        QTest::newRow("error while the dialog is open") << Cas::Imbrique << 0 << false;
    }

    void finDuProgramme()
    {
        QFETCH(Cas, cas);
        QFETCH(int, code);
        QFETCH(bool, revenu);
        QProcess enfant;
        LanceEnfant(enfant, cas);
        QVERIFY(enfant.waitForFinished(120000));
        const QByteArray sortie = enfant.readAllStandardOutput();
        QCOMPARE(enfant.exitStatus(), QProcess::NormalExit);
        QCOMPARE(enfant.exitCode(), code);
        QCOMPARE(sortie.contains("returned"), revenu);
    }

    // With no handler installed (a test that forgot it), an error ends the
    // process with its message instead of passing unseen.
    void erreurSansGestionnaire()
    {
        QProcess enfant;
        LanceEnfant(enfant, Cas::SansGestionnaire);
        QVERIFY(enfant.waitForFinished(120000));
        QCOMPARE(enfant.exitStatus(), QProcess::CrashExit);
        QVERIFY(!enfant.readAllStandardOutput().contains("returned"));
        QVERIFY(enfant.readAllStandardError().contains("Erreur sans gestionnaire"));
    }

    void icone()
    {
        QList<int> tailles;
        for (const QSize taille : QIcon(QStringLiteral(":/MAINICON")).availableSizes())
            tailles << taille.width();
        std::sort(tailles.begin(), tailles.end());
        QCOMPARE(tailles, QList<int>({16, 32, 48, 64, 128, 256}));
        const QImage grande = QIcon(QStringLiteral(":/MAINICON")).pixmap(256).toImage();
        QVERIFY(grande.hasAlphaChannel());
        QCOMPARE(qAlpha(grande.pixel(0, 0)), 0);    // rounded corner: transparent
        QCOMPARE(qAlpha(grande.pixel(128, 128)), 255);
    }
};

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--cas") == 0)
        return CasEnfant(argc, argv, Cas(std::atoi(argv[2])));
    QApplication app(argc, argv);
    TstErreur test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_erreur.moc"
