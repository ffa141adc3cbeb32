/*
 * Runs work on a GLib worker thread, then its follow-up back on the calling thread's main context;
 * one heap Job carries both and is owned by the GTask as task data.
 */
#include "core/background.h"

#include <gio/gio.h>

namespace halvorine {
namespace {

struct Job {
    std::function<void()> work;
    std::function<void()> then;
};

} // namespace

void inBackground(std::function<void()> work, std::function<void()> then) {
    auto* job = new Job{std::move(work), std::move(then)};
    GTask* task = g_task_new(
        nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer) {
            auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
            job->then();
        },
        nullptr);
    // The destroy notify frees the Job when the task is finalized, which is after `then` has run.
    g_task_set_task_data(task, job, [](gpointer data) { delete static_cast<Job*>(data); });
    g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
        static_cast<Job*>(data)->work();
        g_task_return_boolean(t, TRUE);
    });
    // The running task holds its own reference, so dropping ours here does not free the Job early.
    g_object_unref(task);
}

} // namespace halvorine
