#include "EndSignals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <utility>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int pair[2] = {-1, -1};  // [0] read by the event loop, [1] written by the handler

extern "C" void OnEndSignal(int number) {
    const int saved = errno;
    const char byte = char(number);
    // Nonblocking: a full pair already holds a signal to act on.
    [[maybe_unused]] const ssize_t n = ::write(pair[1], &byte, 1);
    errno = saved;
}

void SetDefault() {
    for (int number : kSignals) {
        ::signal(number, SIG_DFL);
    }
}

}  // namespace

TEndSignals::TEndSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) {
        pair[0] = pair[1] = -1;
        return;  // the signals keep their default action
    }
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals) {
        ::sigaction(number, &action, nullptr);
    }
}

TEndSignals::~TEndSignals() {
    if (pair[0] < 0) {
        return;
    }
    SetDefault();
    notifier_.reset();
    ::close(pair[0]);
    ::close(pair[1]);
    pair[0] = pair[1] = -1;
}

void TEndSignals::Listen(std::function<void(int)> ending) {
    if (pair[0] < 0) {
        return;
    }
    ending_ = std::move(ending);
    notifier_ = std::make_unique<QSocketNotifier>(pair[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { Read(); });
    Read();  // a signal that came during start-up
}

void TEndSignals::Read() {
    char byte = 0;
    if (::read(pair[0], &byte, 1) != 1 || !ending_) {
        return;
    }
    // Once is enough: a signal that follows must still be able to end a stuck ending.
    SetDefault();
    notifier_->setEnabled(false);
    signal_ = int(static_cast<unsigned char>(byte));
    End();
}

void TEndSignals::End() {
    // Asking the message loop to end before it runs is lost: a signal that came during
    // start-up, a box's loop included, waits until a loop runs.
    if (QThread::currentThread()->loopLevel() == 0) {
        QTimer::singleShot(10, notifier_.get(), [this] { End(); });
        return;
    }
    auto ending = std::exchange(ending_, {});
    ending(signal_);
}
