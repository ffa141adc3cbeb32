// Boost.JSON built into devscout rather than loaded as a shared library.
#include <boost/json/src.hpp>
