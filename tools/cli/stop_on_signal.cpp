// SPDX-License-Identifier: GPL-3.0-or-later
#include "stop_on_signal.h"

#include <cstdio>
#include <pthread.h>

namespace cli {

namespace {

std::atomic<StopSignals *> activeSignals{nullptr};

} // namespace

StopSignals::StopSignals(std::string command) : command_(std::move(command))
{
    // Ignored rather than blocked: a write to a closed pipe then fails with EPIPE, which the
    // command reports, instead of leaving the signal pending.
    std::signal(SIGPIPE, SIG_IGN);
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    sigaddset(&set_, SIGHUP);
    // Every thread made from here on inherits the mask; none takes these signals but the waiter.
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
    waiter_ = std::thread([this]() { takeSignals(); });
    StopSignals *none = nullptr;
    activeSignals.compare_exchange_strong(none, this);
}

// The mask stays as it is: a signal still pending now must not end the process by its default
// action between here and its exit.
StopSignals::~StopSignals()
{
    StopSignals *self = this;
    activeSignals.compare_exchange_strong(self, nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    pthread_kill(waiter_.native_handle(), SIGTERM);
    waiter_.join();
}

StopSignals *StopSignals::active()
{
    return activeSignals.load();
}

void StopSignals::takeSignals()
{
    for (;;) {
        int signal = 0;
        if (sigwait(&set_, &signal) != 0) {
            continue;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (done_) {
            return;
        }
        const bool first = !received_;
        received_ = true;
        if (stop_) {
            if (!stopCalled_) {
                stopCalled_ = true;
                stop_();
            }
        } else if (first) {
            std::fprintf(stderr,
                         "tarnwell-cli: %s: stop asked for; the step under way cannot be stopped safely and "
                         "runs to its end\n",
                         command_.c_str());
        }
    }
}

bool StopSignals::received() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

bool StopSignals::setStop(std::function<void()> stop)
{
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = std::move(stop);
    stopCalled_ = false;
    if (stop_ && received_) {
        stopCalled_ = true;
        stop_();
    }
    return received_;
}

StopOnSignal::StopOnSignal(std::function<void()> stop)
{
    signals_ = StopSignals::active();
    if (signals_ == nullptr) {
        own_ = std::make_unique<StopSignals>("tarnwell-cli");
        signals_ = own_.get();
    }
    signals_->setStop(std::move(stop));
}

StopOnSignal::~StopOnSignal()
{
    signals_->setStop({});
}

bool StopOnSignal::interrupted() const
{
    return signals_->received();
}

} // namespace cli
