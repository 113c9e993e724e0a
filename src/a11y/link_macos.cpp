#include "a11y/link.h"

namespace trellic {

// No reader is reached on this system yet.
std::unique_ptr<readerLink> linkReaders(App&, void*) {
  return nullptr;
}

}  // namespace trellic
