#include "image/prechargement.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

#include <QFileInfo>
#include <QRunnable>
#include <QString>

namespace {

enum class Statut { EnAttente, EnCours, Decodee, Echouee };

struct Tenue
{
    std::string chemin;
    std::uint64_t numero = 0;  // tells a worker whether its entry is still wanted
    Statut statut = Statut::EnAttente;
    // Which call of Precharge last asked for it, and where in that call:
    // the newest call's order comes first.
    std::uint64_t appel = 0;
    std::size_t rang = 0;
    IdentiteFichier identite;
    QImage image;
};

// ThreadSanitizer does not see the locks inside Qt's thread pool, so a job
// handed over through it would look unsynchronised: say that everything
// done before the hand-over comes before the job. No code otherwise.
#if defined(__SANITIZE_THREAD__)
#define QUORVEL_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUORVEL_TSAN 1
#endif
#endif
#ifdef QUORVEL_TSAN
extern "C" void __tsan_release(void *adresse);
extern "C" void __tsan_acquire(void *adresse);
char transmission;
void RemetTache() { __tsan_release(&transmission); }
void PrendsTache() { __tsan_acquire(&transmission); }
#else
void RemetTache() {}
void PrendsTache() {}
#endif

} // namespace

struct Prechargement::Etat
{
    mutable std::mutex verrou;
    std::condition_variable fini;
    std::vector<Tenue> tenues;  // four at most: the entry shown, its neighbours, one more ahead
    std::uint64_t prochainNumero = 1;
    std::uint64_t dernierAppel = 0;
    bool arret = false;
    QSize cadre;  // set once, before any job starts
    std::function<void(const std::string &)> debutDeDecodage;

    std::vector<Tenue>::iterator Trouve(const std::string &chemin)
    {
        return std::find_if(tenues.begin(), tenues.end(), [&](const Tenue &t) { return t.chemin == chemin; });
    }

    std::vector<Tenue>::iterator TrouveNumero(std::uint64_t numero)
    {
        return std::find_if(tenues.begin(), tenues.end(), [&](const Tenue &t) { return t.numero == numero; });
    }

    // The queued entry to decode first: from the newest request, in its order.
    std::vector<Tenue>::iterator Prochaine()
    {
        auto meilleure = tenues.end();
        for (auto t = tenues.begin(); t != tenues.end(); ++t) {
            if (t->statut != Statut::EnAttente)
                continue;
            if (meilleure == tenues.end() || t->appel > meilleure->appel
                || (t->appel == meilleure->appel && t->rang < meilleure->rang))
                meilleure = t;
        }
        return meilleure;
    }

    // The worker's job for one entry. Nothing may leave a worker thread:
    // a failure is only remembered, and the viewer's own decode raises it
    // when the user gets there.
    // Each job takes whichever queued entry comes first when its turn
    // comes, not the one queued with it, so that the newest request (the
    // direction the user is going now) is served first; there is one job
    // for every entry queued, so none is left behind.
    static void Decode(const std::shared_ptr<Etat> &etat) noexcept
    {
        try {
            std::function<void(const std::string &)> debut;
            std::uint64_t numero = 0;
            std::string chemin;
            {
                const std::lock_guard<std::mutex> garde(etat->verrou);
                const auto t = etat->Prochaine();
                if (etat->arret || t == etat->tenues.end())
                    return;  // dropped before its turn came
                t->statut = Statut::EnCours;
                numero = t->numero;
                chemin = t->chemin;
                debut = etat->debutDeDecodage;
            }
            if (debut)
                debut(chemin);
            IdentiteFichier identite;
            QImage image;
            bool reussi = false;
            // Only plain files: reading a named pipe or a device can block
            // for ever, and the window waits for this job when it closes.
            if (QFileInfo(QString::fromStdString(chemin)).isFile()) {
                try {
                    image = ChargeImageAffichee(chemin, identite, etat->cadre);
                    reussi = true;
                } catch (...) {
                }
            }
            const std::lock_guard<std::mutex> garde(etat->verrou);
            const auto t = etat->TrouveNumero(numero);
            if (t != etat->tenues.end()) {
                t->statut = reussi ? Statut::Decodee : Statut::Echouee;
                t->identite = identite;
                t->image = std::move(image);
            }
        } catch (...) {
        }
        etat->fini.notify_all();
    }
};

Prechargement::Prechargement(QObject *parent, QSize cadre) : QObject(parent), etat(std::make_shared<Etat>())
{
    etat->cadre = cadre;
    setObjectName(QStringLiteral("Prechargement"));
    // One decode at a time, next entry first: the other core stays with
    // the user.
    pool.setMaxThreadCount(1);
}

Prechargement::~Prechargement()
{
    {
        const std::lock_guard<std::mutex> garde(etat->verrou);
        etat->arret = true;
        etat->tenues.clear();
    }
    pool.clear();
    pool.waitForDone();
}

void Prechargement::Suis(const Voisinage &v)
{
    // Pictures decoded for another narration text or folder are dropped;
    // so is any but this entry's and its neighbours', before a decode adds
    // one (the screen still holds the picture shown).
    DefinisContexte(v.version, v.dossier);
    RepriendImageAvance(v.chemin);
    // The same entry again keeps the way the user was going.
    const int sens = v.position > dernierePosition ? 1 : v.position < dernierePosition ? -1 : dernierSens;
    // The user outruns the background when a step comes before it has done
    // what it was given, and still does on the step right after one whose
    // picture was not ready (the background may just have caught up).
    pressee = Occupe() || (pressee && enRetard);
    enRetard = false;
    dernierePosition = v.position;
    dernierSens = sens;
    const std::string &devant = sens > 0 ? v.suivant : v.precedent;
    const std::string &derriere = sens > 0 ? v.precedent : v.suivant;
    if (!pressee) {
        Retiens({v.chemin, v.suivant, v.precedent});
        // The user will most likely step on the same way: ahead first.
        apres = {devant, derriere};
        return;
    }
    // Then one more is held, two ahead, and the background starts now.
    const std::string &loin = sens > 0 ? v.apresSuivant : v.avantPrecedent;
    Retiens({v.chemin, devant, loin, derriere});
    // While this entry is decoded here the background decodes the next one,
    // or, when the next is done already, the one beyond: so the steps take
    // turns, every other picture being ready when the user gets there. One
    // it is still busy with is left alone, so that it turns to the one
    // beyond only on the next step, while that step decodes its own.
    if (!Attend(devant))
        Precharge({loin, devant});
    // Nothing ahead (a jump to an end): the way back, once shown.
    apres.clear();
    if (devant.empty())
        apres.push_back(derriere);
}

QImage Prechargement::Charge(const std::string &chemin)
{
    const IdentiteFichier identite = VerifieImage(chemin);
    enRetard = !Tient(chemin);
    std::optional<QImage> image = Prends(chemin, identite);
    if (!image) {
        IdentiteFichier decodee;
        image = ChargeImageAffichee(chemin, decodee, etat->cadre);
        Garde(chemin, decodee, *image);
    }
    return *image;
}

void Prechargement::PrechargeVoisins()
{
    const std::vector<std::string> chemins = std::move(apres);
    apres.clear();
    Precharge(chemins);
}

void Prechargement::DonneImageAvance(std::future<ImageAvance> image)
{
    imageAvance = std::move(image);
}

void Prechargement::RepriendImageAvance(const std::string &chemin)
{
    if (!imageAvance.valid())
        return;
    // Only a lack of memory, or a broken promise, throws here: the picture
    // is then decoded when it is shown.
    try {
        const ImageAvance avance = imageAvance.get();
        if (avance.chemin == chemin && !avance.image.isNull())
            Garde(chemin, avance.identite, avance.image);
    } catch (...) {
    }
    imageAvance = {};
}

void Prechargement::DefinisContexte(std::uint64_t nouvelleVersion, const std::string &nouveauDossier)
{
    if (version == nouvelleVersion && nouveauDossier == dossier)
        return;
    version = nouvelleVersion;
    dossier = nouveauDossier;
    Retiens({});
}

void Prechargement::Retiens(const std::vector<std::string> &chemins)
{
    const std::lock_guard<std::mutex> garde(etat->verrou);
    auto &tenues = etat->tenues;
    tenues.erase(std::remove_if(tenues.begin(), tenues.end(),
                                [&](const Tenue &t) {
                                    return std::find(chemins.begin(), chemins.end(), t.chemin) == chemins.end();
                                }),
                 tenues.end());
}

std::optional<QImage> Prechargement::Prends(const std::string &chemin, const IdentiteFichier &identite)
{
    std::unique_lock<std::mutex> verrou(etat->verrou);
    auto t = etat->Trouve(chemin);
    if (t == etat->tenues.end())
        return std::nullopt;
    if (t->statut == Statut::EnCours) {
        // A second decode would only race the first.
        const std::uint64_t numero = t->numero;
        etat->fini.wait(verrou, [&] {
            const auto u = etat->TrouveNumero(numero);
            return u == etat->tenues.end() || u->statut != Statut::EnCours;
        });
        t = etat->TrouveNumero(numero);
        if (t == etat->tenues.end())
            return std::nullopt;
    }
    // An identity that could not be read matches nothing.
    if (t->statut == Statut::Decodee && identite.taille >= 0 && t->identite == identite)
        return t->image;
    // Not begun (the caller decodes it now), failed, or a file changed
    // since: what is held is no use.
    etat->tenues.erase(t);
    return std::nullopt;
}

void Prechargement::Garde(const std::string &chemin, const IdentiteFichier &identite, const QImage &image)
{
    const std::lock_guard<std::mutex> garde(etat->verrou);
    auto t = etat->Trouve(chemin);
    if (t == etat->tenues.end()) {
        etat->tenues.emplace_back();
        t = etat->tenues.end() - 1;
        t->chemin = chemin;
    }
    t->numero = etat->prochainNumero++;
    t->statut = Statut::Decodee;
    t->identite = identite;
    t->image = image;
}

void Prechargement::Precharge(const std::vector<std::string> &chemins)
{
    std::uint64_t appel = 0;
    {
        const std::lock_guard<std::mutex> garde(etat->verrou);
        appel = ++etat->dernierAppel;
    }
    for (std::size_t rang = 0; rang < chemins.size(); ++rang) {
        const std::string &chemin = chemins[rang];
        if (chemin.empty())
            continue;
        {
            const std::lock_guard<std::mutex> garde(etat->verrou);
            const auto t = etat->Trouve(chemin);
            if (t != etat->tenues.end()) {
                // Still waiting: it moves to this request's order.
                if (t->statut == Statut::EnAttente) {
                    t->appel = appel;
                    t->rang = rang;
                }
                continue;
            }
            Tenue tenue;
            tenue.chemin = chemin;
            tenue.numero = etat->prochainNumero++;
            tenue.appel = appel;
            tenue.rang = rang;
            etat->tenues.push_back(std::move(tenue));
        }
        // The job holds the shared state, never this object.
        QRunnable *tache = QRunnable::create([e = etat] {
            PrendsTache();
            Etat::Decode(e);
        });
        RemetTache();
        pool.start(tache);
    }
}

bool Prechargement::AttendsInactif(int delaiMs)
{
    return pool.waitForDone(delaiMs);
}

int Prechargement::NombreTenus() const
{
    const std::lock_guard<std::mutex> garde(etat->verrou);
    return int(etat->tenues.size());
}

bool Prechargement::Occupe() const
{
    const std::lock_guard<std::mutex> garde(etat->verrou);
    const auto &tenues = etat->tenues;
    return std::any_of(tenues.begin(), tenues.end(), [](const Tenue &t) {
        return t.statut == Statut::EnAttente || t.statut == Statut::EnCours;
    });
}

bool Prechargement::Attend(const std::string &chemin) const
{
    const std::lock_guard<std::mutex> garde(etat->verrou);
    const auto &tenues = etat->tenues;
    return std::any_of(tenues.begin(), tenues.end(), [&](const Tenue &t) {
        return t.chemin == chemin && (t.statut == Statut::EnAttente || t.statut == Statut::EnCours);
    });
}

std::vector<std::string> Prechargement::FileDAttente() const
{
    const std::lock_guard<std::mutex> garde(etat->verrou);
    std::vector<const Tenue *> file;
    for (const Tenue &t : etat->tenues)
        if (t.statut == Statut::EnAttente)
            file.push_back(&t);
    std::sort(file.begin(), file.end(), [](const Tenue *a, const Tenue *b) {
        return a->appel != b->appel ? a->appel > b->appel : a->rang < b->rang;
    });
    std::vector<std::string> chemins;
    for (const Tenue *t : file)
        chemins.push_back(t->chemin);
    return chemins;
}

bool Prechargement::EnCours(const std::string &chemin) const
{
    const std::lock_guard<std::mutex> garde(etat->verrou);
    const auto &tenues = etat->tenues;
    return std::any_of(tenues.begin(), tenues.end(),
                       [&](const Tenue &t) { return t.chemin == chemin && t.statut == Statut::EnCours; });
}

void Prechargement::DefinisDebutDeDecodage(std::function<void(const std::string &)> rappel)
{
    const std::lock_guard<std::mutex> garde(etat->verrou);
    etat->debutDeDecodage = std::move(rappel);
}

bool Prechargement::Tient(const std::string &chemin) const
{
    const std::lock_guard<std::mutex> garde(etat->verrou);
    const auto &tenues = etat->tenues;
    return std::any_of(tenues.begin(), tenues.end(),
                       [&](const Tenue &t) { return t.chemin == chemin && t.statut == Statut::Decodee; });
}
