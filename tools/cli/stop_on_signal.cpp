#include "stop_on_signal.h"

#include <pthread.h>

namespace cli {

StopOnSignal::StopOnSignal(std::function<void()> stop)
{
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, &old_);
    waiter_ = std::thread([this, stop = std::move(stop)]() {
        int signal = 0;
        sigwait(&set_, &signal);
        if (!done_.load()) {
            interrupted_ = true;
            stop();
        }
    });
}

StopOnSignal::~StopOnSignal()
{
    done_ = true;
    pthread_kill(waiter_.native_handle(), SIGTERM);
    waiter_.join();
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

} // namespace cli
