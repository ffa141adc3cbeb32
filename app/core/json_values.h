// Reading the Core's JSON defensively: strings with Str, flags as truth values.
#pragma once

#include <boost/json.hpp>
#include <string>

namespace halvorine {

// The string at key, or "" when the object has no such key or the value is not a string.
std::string Str(const boost::json::object& object, const char* key);
// The value when it is a string, else "" (null pointer included).
std::string Str(const boost::json::value* value);

// JSON true, a non-zero number, or a string that after leading blanks, an optional sign and
// leading zeros begins with Y, y, T, t or a digit 1–9. Anything else, a missing value included,
// is false.
bool truthValue(const boost::json::value* value);
bool truthValue(const boost::json::object& object, const char* key);

// The object at key, or nullptr.
const boost::json::object* objectAt(const boost::json::object& object, const char* key);

} // namespace halvorine
