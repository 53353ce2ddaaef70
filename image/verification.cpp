#include "image/verification.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "image/chargement.h"
#include "image/entree.h"
#include "storage/casse.h"
#include "storage/commentaire.h"
#include "storage/erreurs.h"
#include "storage/fichiers.h"
#include "storage/listing.h"
#include "storage/narration.h"

namespace {

// A file an entry names, as found in the folder.
struct Fichier
{
    std::string chemin;  // "" when there is none
    std::string nom;     // its name on disk
};

// Finds names in the folder from its one listing; an entry with a folder
// part of its own goes to the file system, as the viewer's lookup does.
class Dossier
{
public:
    explicit Dossier(const std::string &dossier) : dossier(dossier), noms(NomsDossier(dossier))
    {
        for (const std::string &nom : noms)
            index.Ajoute(nom);
    }

    Fichier Trouve(const std::string &nom) const
    {
        if (nom.find(DelimiteurChemin) != std::string::npos || nom.find('/') != std::string::npos) {
            const std::string chemin = TrouveCheminCasse(CheminImage(dossier, nom));
            if (!FileExistsUTF8(chemin))
                return {};
            return {chemin, chemin.substr(AppendPathDelim(dossier).size())};
        }
        const std::optional<std::string> trouve = index.Trouve(nom);
        if (!trouve)
            return {};
        return {CheminImage(dossier, *trouve), *trouve};
    }

    // A side file of the entry's picture, by the rule its reads and saves
    // follow: never another picture's.
    Fichier TrouveCote(const std::string &entree, const std::string &suffixe) const
    {
        if (entree.find(DelimiteurChemin) != std::string::npos || entree.find('/') != std::string::npos) {
            const std::string chemin = TrouveCheminCote(CheminImage(dossier, entree), suffixe);
            if (!FileExistsUTF8(chemin))
                return {};
            return {chemin, chemin.substr(AppendPathDelim(dossier).size())};
        }
        const std::optional<std::string> trouve = index.TrouveCote(entree, suffixe);
        if (!trouve)
            return {};
        return {CheminImage(dossier, *trouve), *trouve};
    }

    const IndexCasse &Index() const { return index; }
    const std::vector<std::string> &Noms() const { return noms; }

private:
    const std::string dossier;
    const std::vector<std::string> noms;
    IndexCasse index;
};

// The side-file suffix the name ends with, letter case ignored: 4 for
// ".txt", 7 for ".format", 0 for none.
std::size_t SuffixeCote(const std::string &nom)
{
    const auto finit = [&nom](const char *suffixe, std::size_t n) {
        if (nom.size() <= n)
            return false;
        for (std::size_t i = 0; i < n; ++i) {
            char c = nom[nom.size() - n + i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
            if (c != suffixe[i])
                return false;
        }
        return true;
    };
    if (finit(".txt", 4))
        return 4;
    if (finit(".format", 7))
        return 7;
    return 0;
}

// What is checked of an entry whose picture is there: its header and its
// side files, in the workers.
struct Tache
{
    int position;
    std::string entree;
    std::string image;
    Fichier commentaire;
    Fichier format;
    std::vector<Remarque> remarques;
};

// Whether the comment file may be opened for reading, asked of the file
// system without opening it: the check reads no comment, and this is half
// the calls an open and a read would make.
bool CommentaireLisible(const std::string &chemin)
{
#ifdef _WIN32
    return LisFichierCote(chemin, [](std::string_view) { return false; }) != Lecture::Illisible;
#else
    struct stat etat;
    if (stat(chemin.c_str(), &etat) != 0)
        // Gone since the listing, or no name a side file can have: as the
        // comment's own reading, nothing to read rather than a fault.
        return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP;
    if (S_ISDIR(etat.st_mode))
        return true;
    return S_ISREG(etat.st_mode) && faccessat(AT_FDCWD, chemin.c_str(), R_OK, AT_EACCESS) == 0;
#endif
}

void VerifieTache(Tache &t)
{
    const auto ajoute = [&t](Constat c, std::string detail) {
        t.remarques.push_back({c, t.position, t.entree, std::move(detail), {}});
    };
    try {
        VerifieEnteteImage(t.image);
    } catch (const std::exception &e) {
        ajoute(Constat::ImageIllisible, e.what());
    }
    if (!t.commentaire.chemin.empty() && !CommentaireLisible(t.commentaire.chemin))
        ajoute(Constat::CoteIllisible, ErreurOuverture(t.commentaire.chemin).what());
    if (!t.format.chemin.empty()) {
        try {
            if (!LisFichierFormat(t.format.chemin))
                ajoute(Constat::FormatInutilisable, t.format.nom);
        } catch (const std::exception &e) {
            ajoute(Constat::CoteIllisible, e.what());
        }
    }
}

// Runs the tasks on every core, this thread among them, telling `avance`
// from this thread only. False when it asked to stop.
bool ExecuteTaches(std::vector<Tache> &taches, int total, int dejaFaites,
                   const std::function<bool(int, int)> &avance)
{
    std::atomic<std::size_t> suivante{0};
    std::atomic<int> faites{0};
    std::atomic<bool> arret{false};
    int ditesAvance = 0;
    const auto travaille = [&](bool principal) {
        for (;;) {
            if (arret.load(std::memory_order_relaxed))
                return;
            const std::size_t i = suivante.fetch_add(1);
            if (i >= taches.size())
                return;
            VerifieTache(taches[i]);
            const int n = faites.fetch_add(1) + 1;
            // Every 32 entries, whichever thread checked them.
            if (principal && avance && n - ditesAvance >= 32) {
                ditesAvance = n;
                if (!avance(dejaFaites + n, total))
                    arret = true;
            }
        }
    };
    const unsigned coeurs = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::thread> aides;
    if (taches.size() > 64)
        for (unsigned i = 1; i < coeurs; ++i)
            aides.emplace_back(travaille, false);
    travaille(true);
    for (std::thread &t : aides)
        t.join();
    return !arret;
}

} // namespace

RapportNarration VerifieNarration(const std::string &texte, const std::string &dossier,
                                  const std::function<bool(int fait, int total)> &avance)
{
    RapportNarration rapport;
    const IndexNarration narration(texte);
    rapport.entrees = narration.Nombre();
    const Dossier fichiers(dossier);

    // First the names alone, in order: doubles, empty lines, what is missing.
    std::unordered_map<std::string, int> premieres;
    std::unordered_set<std::string> pliees;
    std::unordered_set<std::string> listees;  // the pictures entries found, as named on disk
    std::vector<Tache> taches;
    std::vector<Remarque> remarques;
    const auto remarque = [&remarques](Constat c, int p, const std::string &entree, std::string detail = {}) {
        remarques.push_back({c, p, entree, std::move(detail), {}});
    };
    for (int p = 1; p <= narration.Nombre(); ++p) {
        const std::string entree = narration.Entree(p);
        if (entree.empty()) {
            remarque(Constat::LigneVide, p, entree);
            continue;
        }
        const auto [premiere, nouvelle] = premieres.emplace(entree, p);
        if (!nouvelle) {
            remarque(Constat::EnDouble, p, entree, std::to_string(premiere->second));
            continue;
        }
        pliees.insert(PlieCasse(entree));
        const Fichier image = fichiers.Trouve(entree);
        if (image.chemin.empty()) {
            remarque(Constat::ImageManquante, p, entree);
            continue;
        }
        listees.insert(image.nom);
        if (image.nom != entree)
            remarque(Constat::TrouveeParCasse, p, entree, image.nom);
        if (!CorrespondAuMasque(entree)) {
            remarque(Constat::ExtensionInconnue, p, entree);
            continue;
        }
        Tache t{p, entree, image.chemin, fichiers.TrouveCote(entree, ".txt"), fichiers.TrouveCote(entree, ".format"), {}};
        if (t.commentaire.chemin.empty() && t.format.chemin.empty())
            rapport.imagesSansCotes.push_back(entree);
        taches.push_back(std::move(t));
    }

    // Then what needs the files opened: headers and side files.
    const int total = narration.Nombre();
    const int sansTache = total - int(taches.size());
    if (avance && !avance(sansTache, total)) {
        rapport.annule = true;
    } else if (!ExecuteTaches(taches, total, sansTache, avance)) {
        rapport.annule = true;
    }
    for (Tache &t : taches)
        remarques.insert(remarques.end(), t.remarques.begin(), t.remarques.end());
    std::stable_sort(remarques.begin(), remarques.end(),
                     [](const Remarque &a, const Remarque &b) { return a.position < b.position; });
    // Stopped: the report says what was found, at once.
    if (rapport.annule) {
        rapport.remarques = std::move(remarques);
        return rapport;
    }

    // Side files of the folder that no entry reads.
    struct Groupe
    {
        std::string image;
        CotesOrphelins cotes;
    };
    std::vector<Groupe> groupes;
    std::unordered_map<std::string, std::size_t> parImage;
    std::vector<std::string> noms = fichiers.Noms();
    std::sort(noms.begin(), noms.end());
    for (const std::string &nom : noms) {
        const std::size_t suffixe = SuffixeCote(nom);
        if (suffixe == 0)
            continue;
        const std::string image = nom.substr(0, nom.size() - suffixe);
        if (!CorrespondAuMasque(image))
            continue;
        const std::string cle = PlieCasse(image);
        // Side files whose picture is there, in any letter case, are its
        // own: said when that picture is not listed, never offered. Only a
        // regular file whose picture is gone is left over: a link or a pipe
        // is no side file to give to another picture.
        const bool existe = fichiers.Index().ContientPlie(image);
        const bool listee = fichiers.Index().Contient(image) ? listees.count(image) != 0 : pliees.count(cle) != 0;
        if (existe && listee)
            continue;
        if (!existe && !EstFichierRegulier(CheminImage(dossier, nom)))
            continue;
        auto it = parImage.find(cle);
        std::string &place = [&]() -> std::string & {
            if (it != parImage.end()) {
                CotesOrphelins &c = groupes[it->second].cotes;
                std::string &p = suffixe == 4 ? c.commentaire : c.format;
                if (p.empty())
                    return p;
            }
            parImage[cle] = groupes.size();
            groupes.push_back({image, {}});
            CotesOrphelins &c = groupes.back().cotes;
            return suffixe == 4 ? c.commentaire : c.format;
        }();
        place = nom;
    }
    for (Groupe &g : groupes) {
        const bool existe = fichiers.Index().ContientPlie(g.image);
        remarques.push_back(
            {existe ? Constat::CotesHorsNarration : Constat::CotesSansImage, 0, g.image, {}, g.cotes});
    }
    rapport.remarques = std::move(remarques);
    return rapport;
}

namespace {

QString Cite(const std::string &nom)
{
    return QStringLiteral("« ") + NomAffiche(nom) + QStringLiteral(" »");
}

} // namespace

QString TexteRemarque(const Remarque &r)
{
    const QString ligne = QStringLiteral("Ligne %1 : ").arg(r.position);
    const QString entree = ligne + Cite(r.entree) + QStringLiteral(" : ");
    switch (r.constat) {
    case Constat::LigneVide:
        return ligne + QStringLiteral("ligne vide");
    case Constat::EnDouble:
        return entree + QStringLiteral("figure déjà à la ligne ") + QString::fromStdString(r.detail);
    case Constat::ImageManquante:
        return entree + QStringLiteral("manque le fichier de l'image");
    case Constat::TrouveeParCasse:
        return entree + QStringLiteral("trouvée seulement en ignorant la casse : ") + Cite(r.detail);
    case Constat::ExtensionInconnue:
        return entree + QStringLiteral("l'extension n'est pas celle d'une image");
    case Constat::ImageIllisible:
        return entree + QStringLiteral("image illisible : ") + NomAffiche(r.detail);
    case Constat::FormatInutilisable:
        return entree + QStringLiteral("fichier de format inutilisable ") + Cite(r.detail);
    case Constat::CoteIllisible:
        return entree + QStringLiteral("fichier annexe illisible : ") + NomAffiche(r.detail);
    case Constat::CotesSansImage:
    case Constat::CotesHorsNarration:
        break;
    }
    QStringList cotes;
    for (const std::string &nom : {r.cotes.commentaire, r.cotes.format})
        if (!nom.empty())
            cotes << Cite(nom);
    const QString debut = QStringLiteral("Dossier : ") + cotes.join(QStringLiteral(", ")) + QStringLiteral(" : ");
    if (r.constat == Constat::CotesSansImage)
        return debut + QStringLiteral("l'image ") + Cite(r.entree) + QStringLiteral(" n'existe plus");
    return debut + QStringLiteral("l'image ") + Cite(r.entree) + QStringLiteral(" n'est pas dans la narration");
}

QString TexteRapport(const RapportNarration &rapport)
{
    QStringList lignes;
    lignes << QStringLiteral("Narration de %1 entrée%2 : %3 remarque%4.")
                  .arg(rapport.entrees)
                  .arg(rapport.entrees > 1 ? QStringLiteral("s") : QString())
                  .arg(rapport.remarques.size())
                  .arg(rapport.remarques.size() > 1 ? QStringLiteral("s") : QString());
    if (rapport.annule)
        lignes << QStringLiteral("Vérification interrompue : le rapport est incomplet.");
    for (const Remarque &r : rapport.remarques)
        lignes << TexteRemarque(r);
    return lignes.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
