/*
 * Lenient readers for the Core's JSON: anything that is not a string reads as "", any value
 * becomes a flag, and a missing or non-object member gives nullptr.
 */
#include "core/json_values.h"

namespace halvorine {

std::string Str(const boost::json::value* value) {
    return value && value->is_string() ? std::string(value->get_string()) : std::string();
}

std::string Str(const boost::json::object& object, const char* key) {
    return Str(object.if_contains(key));
}

bool truthValue(const boost::json::value* value) {
    if (!value)
        return false;
    if (value->is_bool())
        return value->get_bool();
    if (value->is_int64())
        return value->get_int64() != 0;
    if (value->is_uint64())
        return value->get_uint64() != 0;
    // 0.0 and -0.0 both equal 0, so either is false.
    if (value->is_double())
        return value->get_double() != 0;
    if (!value->is_string())
        return false;
    const auto& text = value->get_string();
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\v' || text[i] == '\f'))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Leading zeros are skipped, so "007" is true while "000" and "-0" reach the end and are
    // false.
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i == text.size())
        return false;
    const char c = text[i];
    // Only the first significant character decides: "true" and "12" are true, while "no", "false"
    // and "0.5" are false, since '.' is not accepted.
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

bool truthValue(const boost::json::object& object, const char* key) {
    return truthValue(object.if_contains(key));
}

const boost::json::object* objectAt(const boost::json::object& object, const char* key) {
    const auto* value = object.if_contains(key);
    return value ? value->if_object() : nullptr;
}

} // namespace halvorine
