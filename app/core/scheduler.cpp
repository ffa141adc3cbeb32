/*
 * One-shot delays on GLib timeouts: the task moves to the heap, runs once, and is freed by the
 * source's destroy notify.
 */
#include "core/scheduler.h"

#include <glib.h>

namespace halvorine {

void MainLoopScheduler::after(unsigned delayMs, std::function<void()> task) {
    auto* held = new std::function<void()>(std::move(task));
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, delayMs,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

} // namespace halvorine
