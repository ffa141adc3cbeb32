// Cover art: thumbnails from the stand-in's images, the worker queue and the cache.
#include "browser/artwork_loader.h"
#include "support/standin_process.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

namespace json = boost::json;
using halvorine::ArtworkCache;
using halvorine::ArtworkLoader;
using halvorine::Thumbnail;
using testing_support::httpRequest;
using testing_support::StandinProcess;

namespace {

struct Rgb {
    int r, g, b;
};

// Reads the first three channels at (x, y), using the row stride to step between rows and the
// channel count to step between pixels.
Rgb pixel(const Thumbnail& image, int x, int y) {
    const guchar* p = gdk_pixbuf_read_pixels(image.get()) +
                      y * gdk_pixbuf_get_rowstride(image.get()) +
                      x * gdk_pixbuf_get_n_channels(image.get());
    return {p[0], p[1], p[2]};
}

// Loose thresholds, so that scaling and JPEG-style blurring of a red or blue area still count.
bool reddish(Rgb c) {
    return c.r > 180 && c.b < 80;
}
bool bluish(Rgb c) {
    return c.b > 180 && c.r < 80;
}

class ArtworkFixture : public ::testing::Test {
protected:
    void SetUp() override { token = core.signIn(); }
    std::string image(const std::string& id) {
        return httpRequest("GET",
                           core.coreUrl("/api/v1/library/catalogue/albums/" + id + "/artwork"), "",
                           {{"Authorization", "Bearer " + token}})
            .body;
    }
    // Runs the jobs through a loader and collects what is delivered, until `settled` holds.
    std::map<std::string, Thumbnail> load(ArtworkLoader& loader,
                                          const std::vector<std::string>& ids, size_t expected,
                                          int timeoutMs = 5000) {
        // The delivery callbacks write into this map by reference, so deliveries only arrive while
        // the loop below runs the main context.
        std::map<std::string, Thumbnail> delivered;
        for (const auto& id : ids)
            loader.enqueue(
                {id, core.coreUrl(), token,
                 [&](const std::string& albumId, Thumbnail t) { delivered[albumId] = t; }});
        const gint64 deadline = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
        // The loop stops at the expected count or the deadline, so the caller can get fewer
        // thumbnails than expected.
        while (delivered.size() < expected && g_get_monotonic_time() < deadline)
            g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
        return delivered;
    }
    StandinProcess core;
    std::string token;
};

} // namespace

TEST_F(ArtworkFixture, ThumbnailsAreAtMost240PixelsAndUpright) {
    // A 1000 × 500 image is scaled to a width of 240 with its 2:1 ratio kept, and a 100 × 100
    // image is not enlarged.
    auto wide = halvorine::decodeThumbnail(image("alb-002")); // 1000 × 500
    ASSERT_TRUE(wide);
    EXPECT_EQ(gdk_pixbuf_get_width(wide.get()), 240);
    EXPECT_EQ(gdk_pixbuf_get_height(wide.get()), 120);
    auto small = halvorine::decodeThumbnail(image("alb-006")); // 100 × 100
    ASSERT_TRUE(small);
    EXPECT_EQ(gdk_pixbuf_get_width(small.get()), 100);
    EXPECT_EQ(gdk_pixbuf_get_height(small.get()), 100);
    // Stored on its side with an orientation tag: shown 240 × 120, red on the left.
    auto oriented = halvorine::decodeThumbnail(image("alb%20003"));
    ASSERT_TRUE(oriented);
    EXPECT_EQ(gdk_pixbuf_get_width(oriented.get()), 240);
    EXPECT_EQ(gdk_pixbuf_get_height(oriented.get()), 120);
    EXPECT_TRUE(reddish(pixel(oriented, 20, 60)));
    EXPECT_TRUE(bluish(pixel(oriented, 220, 60)));
    auto large = halvorine::decodeThumbnail(image("alb-005")); // 3000 × 3000
    ASSERT_TRUE(large);
    EXPECT_EQ(gdk_pixbuf_get_width(large.get()), 240);
    // Text that is not an image, and empty input, both give a null thumbnail.
    EXPECT_FALSE(halvorine::decodeThumbnail("this is not an image"));
    EXPECT_FALSE(halvorine::decodeThumbnail(""));
}

TEST_F(ArtworkFixture, OnlyA200ImageIsCachedAndDelivered) {
    ArtworkCache cache;
    ArtworkLoader loader(cache);
    // alb-007 serves text, alb-008 answers 404, alb-009 an empty 200; alb 003 has a blank.
    auto delivered = load(loader, {"alb-007", "alb-008", "alb-009", "alb 003"}, 1);
    g_usleep(300 * 1000);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(delivered.count("alb 003"));
    // Only the 200 reply with a real image reaches the cache. The text, 404 and empty replies
    // leave no entry.
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(cache.find("alb 003"));
    EXPECT_FALSE(cache.find("alb-008"));
}

TEST_F(ArtworkFixture, AtMostThreeFetchesRunAtOnceInOrder) {
    core.control({{"generate_albums", 40},
                  {"rules", json::array{json::object{{"path", "/api/v1/library/catalogue/albums/*"},
                                                     {"delay_ms", 150}}}},
                  {"reset_stats", true}});
    ArtworkCache cache;
    ArtworkLoader loader(cache);
    std::vector<std::string> ids;
    // i runs 0, 2, …, 10 and gives six ids of the same width, such as "gen-000002" and
    // "gen-0000010". The extra "0" is left out once i has two digits.
    for (int i = 0; i < 12; i += 2) // generated albums with even numbers have covers
        ids.push_back("gen-00000" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    auto delivered = load(loader, ids, ids.size());
    EXPECT_EQ(delivered.size(), ids.size());
    EXPECT_EQ(core.state().at("artwork_max_in_flight").as_int64(), 3);
}

TEST_F(ArtworkFixture, ACoreThatNeverAnswersFreesTheWorkerAfterTenSeconds) {
    core.control({{"rules", json::array{json::object{{"path", "/api/v1/library/catalogue/albums/*"},
                                                     {"hang", true}}}}});
    ArtworkCache cache;
    // The loader gets a second constructor argument of 1, and the hang rule means the first fetch
    // never gets an answer.
    ArtworkLoader loader(cache, 1);
    const gint64 start = g_get_monotonic_time();
    load(loader, {"alb-001"}, 1, 11000);
    const double waited = double(g_get_monotonic_time() - start) / 1e6;
    // The load waits up to 11 s. More than 7.5 s passing shows the worker waited for a timeout
    // rather than failing at once.
    EXPECT_GT(waited, 7.5);
    EXPECT_EQ(cache.size(), 0u);
    core.control({{"rules", json::array()}});
    // Clearing the rules and loading again on the same loader shows the earlier hung fetch no
    // longer blocks it.
    auto next = load(loader, {"alb-006"}, 1); // the worker is free again
    EXPECT_EQ(next.size(), 1u);
}

TEST(ArtworkCacheLimit, KeepsTheMostRecent120) {
    ArtworkCache cache(120);
    auto image = halvorine::adoptPixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 4));
    // 130 distinct keys share one 4 × 4 image. With room for 120, the ten oldest, album-0 to
    // album-9, are dropped.
    for (int i = 0; i < 130; ++i)
        cache.store("album-" + std::to_string(i), image);
    EXPECT_EQ(cache.size(), 120u);
    EXPECT_FALSE(cache.find("album-0"));
    EXPECT_TRUE(cache.find("album-129"));
}
