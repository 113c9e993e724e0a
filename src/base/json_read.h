#pragma once
// Reading JSON objects the way the launcher's files are read: keys matched without regard to
// letter case (the later of two matching keys wins), unknown keys ignored, null leaving a field
// as it was, and a value of the wrong type reported by name.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace trellic::jsonread {

using json = nlohmann::ordered_json;

// Parses `text`; the parser's own message on failure.
Result<json> parse(std::string_view text);

// The JSON type's name as messages use it ("string", "number", "object", ...).
std::string typeName(const json& v);

// Calls `fn(key, value)` for every member of `obj` whose key equals one of `keys` without
// regard to case, in document order, with the key as listed in `keys`.
Status eachField(const json& obj, const std::vector<std::string_view>& keys,
                 const std::function<Status(std::string_view key, const json& v)>& fn);

// Typed reads; null leaves the target unchanged (lists and maps become empty).
Status readString(const json& v, std::string_view key, std::string& out);
Status readStrings(const json& v, std::string_view key, std::vector<std::string>& out);
Status readStringMap(const json& v, std::string_view key, std::map<std::string, std::string>& out);

}  // namespace trellic::jsonread
