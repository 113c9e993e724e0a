#pragma once
// Errors are values: an `Error` keeps the cause's text, and a caller that adds context wraps
// it behind a fixed prefix with `wrap`, so the user sees one line that names every layer.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace trellic {

class Error {
 public:
  explicit Error(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The cause's text behind a fixed prefix ("launcher.json: " + cause).
inline Error wrap(std::string_view prefix, const Error& cause) {
  return Error(std::string(prefix) + cause.text());
}

// Success, or an error.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error e) : err_(std::move(e)) {}  // NOLINT: an error converts to a failed status

  bool ok() const { return !err_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *err_; }

 private:
  std::optional<Error> err_;
};

// A value, or an error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT: a value converts to a result
  Result(Error e) : v_(std::move(e)) {}      // NOLINT: an error converts to a failed result

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<1>(v_); }
  Status status() const { return ok() ? Status() : Status(error()); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace trellic
