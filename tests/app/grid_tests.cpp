// The album grid on screen: its geometry, cells made only for what is in view and reused, covers
// that land only in the cell still showing their album, and clicks that select.
#include "connection_fixture.h"

#include "core/json_values.h"

#include <gtkmm/adjustment.h>

namespace json = boost::json;

// Starts the test Core with a generated catalogue and brings the app to a signed-in grid without
// going through the sign-in exchange.
class GridFixture : public ConnectionFixture {
protected:
    // The token and the authenticated flag are set before loadCatalogue. The test then waits up to
    // 20000 ms for the "<count> albums" message, hides the overlay and lets layout settle for 200
    // ms.
    void loadGenerated(int count) {
        startCore({"--albums", std::to_string(count)});
        app->sessionToken = core->signIn();
        app->authenticated = true;
        app->loadCatalogue();
        ASSERT_TRUE(waitForMessage(std::to_string(count) + " albums", 20000));
        app->loadingOverlay->set_visible(false);
        settle(200);
    }
};

TEST_F(GridFixture, LaysOutTilesAndMakesCellsOnlyForWhatIsInView) {
    loadGenerated(5000);
    auto* grid = app->grid;
    const halvorine::Frame first = grid->frameOfItem(0);
    EXPECT_EQ(first.x, 8);
    EXPECT_EQ(first.y, 8);
    EXPECT_EQ(first.width, 162);
    EXPECT_EQ(first.height, 221);
    const size_t columns = grid->columnsFor(grid->get_width());
    EXPECT_GE(columns, 5u);
    // The second row starts one tile height plus the line spacing below the first: 8 + 221 + 13 =
    // 242.
    EXPECT_EQ(grid->frameOfItem(columns).y, 8 + 221 + 13);           // line spacing 13
    EXPECT_GE(grid->frameOfItem(1).x - (first.x + first.width), 10); // at least 10 apart
    const size_t cellsAtTop = grid->cellCount();
    EXPECT_LT(cellsAtTop, 60u) << "cells only for the rows in view";
    ASSERT_NE(grid->cellForItem(0), nullptr);
    EXPECT_EQ(grid->cellForItem(0)->name().get_text(), "Generated Album 0000000");

    auto adjustment = app->scroll->get_vadjustment();
    // Scrolling the row of item 3000 to the top moves item 0 out of view, so item 0 must no longer
    // have a cell.
    adjustment->set_value(grid->frameOfItem(3000).y);
    settle(200);
    EXPECT_EQ(grid->cellForItem(0), nullptr);

    ASSERT_NE(grid->cellForItem(3000), nullptr);
    EXPECT_EQ(grid->cellForItem(3000)->albumID, "gen-0003000");
    // Reusing cells bounds the count: at most one extra row of cells beyond what the top of the
    // list needed.
    EXPECT_LE(grid->cellCount(), cellsAtTop + columns) << "scrolling reuses cells";
}

TEST_F(GridFixture, AClickSelectsTheAlbumAndBordersItsCell) {
    loadGenerated(50);
    auto* grid = app->grid;
    const auto frame = grid->frameOfItem(2);
    EXPECT_EQ(grid->itemAt(frame.x + 5, frame.y + 5), std::optional<size_t>(2));
    // A point three pixels left of the tile falls in the gap of at least 10 between tiles, so it
    // hits no item.
    EXPECT_FALSE(grid->itemAt(frame.x - 3, frame.y + 5)); // between tiles
    grid->selectItem(2);
    app->didSelectItem(2);
    EXPECT_EQ(message(), "Artist 00002 \u2014 Generated Album 0000002");
    EXPECT_EQ(grid->cellForItem(2)->view().borderWidth(), 2);
    EXPECT_EQ(grid->cellForItem(1)->view().borderWidth(), 0);
}

TEST_F(GridFixture, ALateCoverNeverLandsInAReusedCellAndACachedOneIsDrawnAtOnce) {
    // Each cover request is held for 300 ms, long enough to give the cell another album before the
    // answer comes.
    startCore({"--rule", R"({"path": "/api/v1/library/catalogue/albums/*", "delay_ms": 300})"});
    app->sessionToken = core->signIn();
    halvorine::AlbumCell cell;
    cell.albumID = "alb-001";
    app->loadArtworkForCell(cell, "alb-001");
    cell.albumID = "alb-004"; // reused for another album before the cover came
    // The cover reaching the cache shows the request has finished; the cell now shows alb-004 and
    // must still have no picture.
    ASSERT_TRUE(iterateUntil([&] { return app->artworkCache.find("alb-001") != nullptr; }));
    settle(100);
    EXPECT_FALSE(cell.cover().get_paintable());

    // Counting the logged requests first shows that the cached cover needs no new request.
    const size_t requests = core->log().size();
    cell.albumID = "alb-001";
    app->loadArtworkForCell(cell, "alb-001");
    EXPECT_TRUE(cell.cover().get_paintable()) << "from the cache, at once";
    settle(100);
    EXPECT_EQ(core->log().size(), requests);
}
