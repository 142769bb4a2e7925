#pragma once
// SIGTERM, SIGINT and SIGHUP end the program through its event loop, so that the closing
// sequence runs as it does for Exit. The handler only writes to a socket pair; the event loop
// reads it.
#include <functional>
#include <memory>

class QSocketNotifier;

class TEndSignals {
  public:
    // Catches the signals from now on; they wait in the socket pair until Listen().
    TEndSignals();
    ~TEndSignals();
    TEndSignals(const TEndSignals&) = delete;
    TEndSignals& operator=(const TEndSignals&) = delete;

    // `ending` runs in a running message loop for the first signal, also for one that came
    // earlier. A second signal while ending takes the default action and ends the process.
    void Listen(std::function<void(int)> ending);

  private:
    void Read();
    void End();

    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(int)> ending_;
    int signal_ = 0;
};
