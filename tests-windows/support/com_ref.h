#pragma once
// The tests' owner of a COM reference, and the interface asked of an object.
#include <windows.h>

#include <utility>

namespace testing_support {

// Releases a COM reference when it goes.
template <class T>
struct ref {
  T* p = nullptr;
  ref() = default;
  explicit ref(T* q) : p(q) {}
  ref(ref&& o) noexcept : p(std::exchange(o.p, nullptr)) {}
  ref(const ref&) = delete;
  ref& operator=(const ref&) = delete;
  ~ref() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
  T** put() { return &p; }
};

// The interface `iid` of `from`; empty when `from` is none or has no such interface.
template <class T>
ref<T> as(IUnknown* from, const GUID& iid) {
  ref<T> out;
  if (!from || from->QueryInterface(iid, reinterpret_cast<void**>(out.put())) != S_OK)
    out.p = nullptr;
  return out;
}

}  // namespace testing_support
