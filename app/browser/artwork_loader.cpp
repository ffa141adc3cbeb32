/*
 * Fetches cover art on worker threads, each running its own GLib main context and HTTP session,
 * decodes it into a reduced pixbuf and hands it to the main loop through an idle callback.
 * ArtworkCache is a recency list plus a hash map from id to list position, both under one mutex.
 * ArtworkLoader's job queue, in-flight cancellables and stop flag share another mutex; the
 * destructor drops queued jobs, cancels running requests and joins the workers. A finished
 * thumbnail is put in the cache before its deliver callback is scheduled.
 */
#include "browser/artwork_loader.h"

#include "core/path_encoding.h"

#include <algorithm>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libsoup/soup.h>

namespace halvorine {
namespace {

const unsigned kRequestTimeoutSeconds = 8;
const unsigned kWaitLimitMs = 10000;

// Runs on "size-prepared" and keeps the aspect ratio: 1000×600 with a limit of 240 becomes
// 240×144, while images already within the limit keep their size.
void shrinkToFit(GdkPixbufLoader* loader, int width, int height, gpointer limit) {
    const int maxSide = GPOINTER_TO_INT(limit);
    const int longer = std::max(width, height);
    if (longer > maxSide)
        gdk_pixbuf_loader_set_size(loader, std::max(1, width * maxSide / longer),
                                   std::max(1, height * maxSide / longer));
}

} // namespace

// The shared_ptr takes over the one reference passed in and its deleter releases it; a null pixbuf
// gives an empty pointer.
Thumbnail adoptPixbuf(GdkPixbuf* pixbuf) {
    return pixbuf ? Thumbnail(pixbuf, [](GdkPixbuf* p) { g_object_unref(p); }) : nullptr;
}

Thumbnail decodeThumbnail(const std::string& bytes, int maxSide) {
    if (bytes.empty())
        return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    g_signal_connect(loader, "size-prepared", G_CALLBACK(shrinkToFit), GINT_TO_POINTER(maxSide));
    bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()),
                                      bytes.size(), nullptr);
    // Close runs even after a failed write so the loader finishes; a pixbuf is taken only when
    // both succeeded.
    ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
    Thumbnail thumbnail;
    if (GdkPixbuf* decoded = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr)
        thumbnail = adoptPixbuf(gdk_pixbuf_apply_embedded_orientation(decoded));
    g_object_unref(loader);
    return thumbnail;
}

Thumbnail ArtworkCache::find(const std::string& albumId) {
    std::lock_guard lock(mutex_);
    auto it = byId_.find(albumId);
    if (it == byId_.end())
        return nullptr;
    // Splicing moves the entry to the front without invalidating the iterators held in byId_.
    entries_.splice(entries_.begin(), entries_, it->second);
    return it->second->second;
}

void ArtworkCache::store(const std::string& albumId, Thumbnail thumbnail) {
    std::lock_guard lock(mutex_);
    if (auto it = byId_.find(albumId); it != byId_.end()) {
        // Storing an id already present removes the old entry first, so each id appears once.
        entries_.erase(it->second);
        byId_.erase(it);
    }
    entries_.emplace_front(albumId, std::move(thumbnail));
    byId_[albumId] = entries_.begin();
    // Each store adds one entry, so removing the single oldest restores the limit.
    if (entries_.size() > limit_) {
        byId_.erase(entries_.back().first);
        entries_.pop_back();
    }
}

size_t ArtworkCache::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

ArtworkLoader::ArtworkLoader(ArtworkCache& cache, unsigned workers) : cache_(cache) {
    for (unsigned i = 0; i < workers; ++i)
        workers_.emplace_back([this] { work(); });
}

ArtworkLoader::~ArtworkLoader() {
    {
        std::lock_guard lock(mutex_);
        // Under the lock: the flag stops waiting workers, queued jobs are dropped and running
        // requests are cancelled so their fetch loops finish.
        stopping_ = true;
        jobs_.clear();
        for (GCancellable* cancel : inFlight_)
            g_cancellable_cancel(cancel);
    }
    wake_.notify_all();
    for (auto& worker : workers_)
        worker.join();
}

void ArtworkLoader::enqueue(ArtworkJob job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void ArtworkLoader::work() {
    // Each worker keeps its own context and session, so its connection to the Core is reused.
    GMainContext* context = g_main_context_new();
    // Made thread-default so the session's async calls dispatch on this worker's context.
    g_main_context_push_thread_default(context);
    SoupSession* session =
        soup_session_new_with_options("timeout", kRequestTimeoutSeconds, nullptr);
    for (;;) {
        ArtworkJob job;
        GCancellable* cancel = g_cancellable_new();
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) {
                g_object_unref(cancel);
                break;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Registered under the same lock that took the job, so the destructor can cancel it.
            inFlight_.push_back(cancel);
        }
        fetch(job, cancel, session, context);
        {
            std::lock_guard lock(mutex_);
            inFlight_.erase(std::find(inFlight_.begin(), inFlight_.end(), cancel));
        }
        g_object_unref(cancel);
    }
    g_object_unref(session);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

// One fetch on this worker's own main context: the request, bounded by the 10-second wait.
void ArtworkLoader::fetch(const ArtworkJob& job, GCancellable* cancel, SoupSession* session,
                          GMainContext* context) {
    const std::string url = job.baseURL + "/api/v1/library/catalogue/albums/" +
                            encodePathComponent(job.albumId) + "/artwork";
    SoupMessage* message = soup_message_new("GET", url.c_str());
    struct Outcome {
        bool done = false;
        GBytes* body = nullptr;
    } outcome;
    if (message) {
        soup_message_headers_replace(soup_message_get_request_headers(message), "Authorization",
                                     ("Bearer " + job.sessionToken).c_str());
        // The deadline on this worker's context cancels the request after kWaitLimitMs;
        // cancellation makes the async send complete, which ends the loop below.
        GSource* deadline = g_timeout_source_new(kWaitLimitMs);
        g_source_set_callback(
            deadline,
            [](gpointer c) -> gboolean {
                g_cancellable_cancel(G_CANCELLABLE(c));
                return G_SOURCE_REMOVE;
            },
            cancel, nullptr);
        g_source_attach(deadline, context);
        soup_session_send_and_read_async(
            session, message, G_PRIORITY_DEFAULT, cancel,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* out = static_cast<Outcome*>(data);
                out->body =
                    soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
                out->done = true;
            },
            &outcome);
        // Iterates only this worker's context until the completion callback, which also runs here,
        // sets done.
        while (!outcome.done)
            g_main_context_iteration(context, TRUE);
        // The deadline is removed whether or not it fired.
        g_source_destroy(deadline);
        g_source_unref(deadline);
    }
    Thumbnail thumbnail;
    if (outcome.body && soup_message_get_status(message) == 200) {
        gsize size = 0;
        const char* data = static_cast<const char*>(g_bytes_get_data(outcome.body, &size));
        thumbnail = decodeThumbnail(std::string(data ? data : "", size));
    }
    if (outcome.body)
        g_bytes_unref(outcome.body);
    if (message)
        g_object_unref(message);

    // A cancelled job, by the deadline or by shutdown, is dropped even if an image was decoded.
    if (!thumbnail || g_cancellable_is_cancelled(cancel))
        return;
    cache_.store(job.albumId, thumbnail);
    // The heap copy belongs to the idle source, which runs it once on the default main context and
    // deletes it in its destroy notify.
    auto* delivery = new std::function<void()>(
        [deliver = job.deliver, id = job.albumId, thumbnail] { deliver(id, thumbnail); });
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer d) -> gboolean {
            (*static_cast<std::function<void()>*>(d))();
            return G_SOURCE_REMOVE;
        },
        delivery, [](gpointer d) { delete static_cast<std::function<void()>*>(d); });
}

} // namespace halvorine
