// Loaded with LD_PRELOAD into a Qt Widgets program started by bench_demarrage,
// so that the real program is measured unchanged: prints the nanoseconds from
// QUORVEL_BENCH_T0 (the parent's monotonic clock just before it spawned the
// process) to the moment the event loop is back after the first paint of a
// window, when that frame has been flushed, then ends the process. Three more
// numbers tell where the time went: to the application object's creation, to
// the first window shown, and to that first frame.
//
// With QUORVEL_BENCH_ATTEND=NAME, the moment reported is instead the first
// paint of the widget of that object name (the program's picture: it is on a
// page shown only once its picture is loaded), flushed likewise.

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

long long Maintenant()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

long long Debut()
{
    const char *t0 = std::getenv("QUORVEL_BENCH_T0");
    return t0 ? std::atoll(t0) : 0;
}

long long application = 0;
long long montree = 0;
long long premiere = 0;

void Rapporte()
{
    std::printf("%lld %lld %lld %lld\n", Maintenant() - Debut(), application, montree, premiere);
    std::fflush(stdout);
    // Only start-up is measured; tearing the window down is not.
    ::_exit(0);
}

class Guetteur : public QObject
{
public:
    explicit Guetteur(QObject *parent)
        : QObject(parent), attendu(QString::fromLocal8Bit(qgetenv("QUORVEL_BENCH_ATTEND")))
    {
    }

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override
    {
        if (evenement->type() == QEvent::Show && montree == 0 && objet->isWidgetType()
            && static_cast<QWidget *>(objet)->isWindow())
            montree = Maintenant() - Debut();
        if (evenement->type() != QEvent::Paint || vu || !objet->isWidgetType())
            return false;
        const bool fenetre = static_cast<QWidget *>(objet)->isWindow();
        if (fenetre && premiere == 0)
            premiere = Maintenant() - Debut();
        if (attendu.isEmpty() ? fenetre : objet->objectName() == attendu) {
            vu = true;
            // Runs once the painting event, flush included, is done.
            QTimer::singleShot(0, Rapporte);
        }
        return false;
    }

private:
    const QString attendu;
    bool vu = false;
};

// Runs inside the application object's constructor.
void Installe()
{
    application = Maintenant() - Debut();
    QCoreApplication::instance()->installEventFilter(new Guetteur(QCoreApplication::instance()));
    // A program that never draws what is awaited fails the start (the
    // alarm's signal ends it) instead of holding the bench for ever.
    ::alarm(60);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Installe)
