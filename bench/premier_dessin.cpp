// Loaded with LD_PRELOAD into a Qt Widgets program started by bench_demarrage,
// so that the real program is measured unchanged: prints the nanoseconds from
// QUORVEL_BENCH_T0 (the parent's monotonic clock just before it spawned the
// process) to the moment the event loop is back after the first paint of a
// window, when that frame has been flushed, then ends the process. Two more
// numbers tell where the time went: to the application object's creation and
// to the first window shown.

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

void Rapporte()
{
    std::printf("%lld %lld %lld\n", Maintenant() - Debut(), application, montree);
    std::fflush(stdout);
    // Only start-up is measured; tearing the window down is not.
    ::_exit(0);
}

class Guetteur : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override
    {
        if (montree == 0 && evenement->type() == QEvent::Show && objet->isWidgetType()
            && static_cast<QWidget *>(objet)->isWindow())
            montree = Maintenant() - Debut();
        if (!vu && evenement->type() == QEvent::Paint && objet->isWidgetType()
            && static_cast<QWidget *>(objet)->isWindow()) {
            vu = true;
            // Runs once the painting event, flush included, is done.
            QTimer::singleShot(0, Rapporte);
        }
        return false;
    }

private:
    bool vu = false;
};

// Runs inside the application object's constructor.
void Installe()
{
    application = Maintenant() - Debut();
    QCoreApplication::instance()->installEventFilter(new Guetteur(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Installe)
