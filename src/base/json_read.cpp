/*
 * Wraps nlohmann::json so that parse failures and type mismatches come back as `Result` or
 * `Status` values. `eachField` walks an object and passes matching members to a callback, which
 * can fill its target with the typed readers below. The first error ends the walk and is returned
 * to the caller.
 */
#include "base/json_read.h"

#include "base/paths.h"

namespace trellic::jsonread {

Result<json> parse(std::string_view text) {
  try {
    return json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    return Error(e.what());
  }
}

std::string typeName(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "bool";
    case json::value_t::string:
      return "string";
    case json::value_t::array:
      return "array";
    case json::value_t::object:
      return "object";
    case json::value_t::discarded:
      return "value";
    default:
      return "number";
  }
}

namespace {

Error typeError(std::string_view key, const json& v, std::string_view want) {
  return Error("cannot read " + typeName(v) + " into \"" + std::string(key) + "\" (want " +
               std::string(want) + ")");
}

}  // namespace

Status eachField(const json& obj, const std::vector<std::string_view>& keys,
                 const std::function<Status(std::string_view, const json&)>& fn) {
  if (!obj.is_object()) return typeError("", obj, "object");
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    // Both sides are lowered, so "Repo" matches "repo". The callback gets the spelling from
    // `keys`, which lets it compare with plain ==.
    std::string lower = lowerText(it.key());
    for (std::string_view k : keys) {
      if (lower == lowerText(k)) {
        if (auto st = fn(k, it.value()); !st) return st;
        break;
      }
    }
  }
  return {};
}

Status readString(const json& v, std::string_view key, std::string& out) {
  if (v.is_null()) return {};
  if (!v.is_string()) return typeError(key, v, "string");
  out = v.get<std::string>();
  return {};
}

Status readStrings(const json& v, std::string_view key, std::vector<std::string>& out) {
  if (v.is_null()) {
    out.clear();
    return {};
  }
  if (!v.is_array()) return typeError(key, v, "list of strings");
  // Gathered apart so that a bad element leaves `out` untouched. A null element becomes an empty
  // string: ["a", null] gives "a" and "".
  std::vector<std::string> list;
  for (const json& e : v) {
    std::string s;
    if (auto st = readString(e, key, s); !st) return st;
    list.push_back(std::move(s));
  }
  out = std::move(list);
  return {};
}

Status readStringMap(const json& v, std::string_view key, std::map<std::string, std::string>& out) {
  if (v.is_null()) {
    out.clear();
    return {};
  }
  if (!v.is_object()) return typeError(key, v, "object of strings");
  // Entries go straight into `out`: keys already there stay unless `v` has them too, and an error
  // part-way keeps those stored before it.
  for (auto it = v.begin(); it != v.end(); ++it) {
    std::string s;
    if (auto st = readString(it.value(), key, s); !st) return st;
    out[it.key()] = std::move(s);
  }
  return {};
}

}  // namespace trellic::jsonread
