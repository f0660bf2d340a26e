// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/quitsignals.h"

#include <QObject>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end is all the handler touches: write() is async-signal-safe.
int g_signalFds[2] = {-1, -1};

void onSignal(int)
{
    // write() may change errno, and the code the signal interrupted could be about to read it, so
    // its value is put back on the way out.
    const int saved = errno;
    const char byte = 1;
    // A full socket already holds a pending request; that is enough.
    [[maybe_unused]] const ssize_t written = ::write(g_signalFds[0], &byte, 1);
    errno = saved;
}

} // namespace

bool routeQuitSignals(QObject *context, std::function<void()> handler)
{
    if (g_signalFds[0] != -1) {
        return false;
    }
    // Both ends are non-blocking: onSignal cannot hang on a full socket, and the read loop below
    // ends once the socket is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalFds) != 0) {
        g_signalFds[0] = g_signalFds[1] = -1;
        return false;
    }
    auto *notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [handler = std::move(handler)]() {
        char bytes[64];
        // Emptying the socket first folds signals that piled up into a single handler call.
        while (::read(g_signalFds[1], bytes, sizeof bytes) > 0) {
        }
        handler();
    });
    // Installed last, so onSignal cannot run before both descriptors and the notifier exist.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
    return true;
}
