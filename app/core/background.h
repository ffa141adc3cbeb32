// Work that must not stall the main loop: run on a worker, then continue on the main thread.
#pragma once

#include <functional>

namespace halvorine {

// work runs on a worker thread; then, on the main thread, runs `then` (never both at once).
void inBackground(std::function<void()> work, std::function<void()> then);

} // namespace halvorine
