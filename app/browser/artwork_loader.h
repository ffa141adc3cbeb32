// Cover art: fetched and shrunk to thumbnails on three workers of their own, kept in a small
// thread-safe cache, handed to the main thread. No toolkit here: images are GdkPixbufs.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _GCancellable GCancellable;
typedef struct _GMainContext GMainContext;
typedef struct _SoupSession SoupSession;

namespace halvorine {

// A reference to a GdkPixbuf (immutable, so safe to share between threads).
using Thumbnail = std::shared_ptr<GdkPixbuf>;
Thumbnail adoptPixbuf(GdkPixbuf* pixbuf);

// Decodes image bytes to a thumbnail whose longer side is at most maxSide (never enlarged),
// with the image's orientation applied; nullptr when the bytes are not an image.
Thumbnail decodeThumbnail(const std::string& bytes, int maxSide = 240);

// Album id → thumbnail, at most `limit` entries (the least recently used goes first).
class ArtworkCache {
public:
    explicit ArtworkCache(size_t limit = 120) : limit_(limit) {}
    Thumbnail find(const std::string& albumId);
    void store(const std::string& albumId, Thumbnail thumbnail);
    size_t size() const;

private:
    mutable std::mutex mutex_;
    size_t limit_;
    std::list<std::pair<std::string, Thumbnail>> entries_; // most recent first
    std::unordered_map<std::string, std::list<std::pair<std::string, Thumbnail>>::iterator> byId_;
};

struct ArtworkJob {
    std::string albumId;
    std::string baseURL; // as they were when the job was queued
    std::string sessionToken;
    // Runs on the main thread with the thumbnail, only when one was made.
    std::function<void(const std::string& albumId, Thumbnail)> deliver;
};

class ArtworkLoader {
public:
    ArtworkLoader(ArtworkCache& cache, unsigned workers = 3);
    ~ArtworkLoader();
    ArtworkLoader(const ArtworkLoader&) = delete;
    ArtworkLoader& operator=(const ArtworkLoader&) = delete;

    // Queued in order; at most `workers` run at once.
    void enqueue(ArtworkJob job);

private:
    void work();
    void fetch(const ArtworkJob& job, GCancellable* cancel, SoupSession* session,
               GMainContext* context);

    ArtworkCache& cache_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<ArtworkJob> jobs_;
    std::vector<GCancellable*> inFlight_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

} // namespace halvorine
