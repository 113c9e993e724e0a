/*
 * Wraps the Win32 calls around starting a child in error values and owned handles, and resolves a
 * program's name to a file. An attribute list needs init before set, which works on the list init
 * stored.
 */
#include "term/process_windows.h"

#include <cctype>

#include "os/env.h"
#include "os/error.h"

namespace term {
namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

bool isAbsolute(const std::string& p) {
  if (p.size() >= 2 && isSeparator(p[0]) && isSeparator(p[1])) return true;
  // A drive letter alone is not enough: C:x\y fails here because x is no separator, so lookPath
  // joins it to dir. The cast keeps isalpha defined for bytes above 127.
  return p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' &&
         isSeparator(p[2]);
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return isSeparator(dir.back()) ? dir + name : dir + "\\" + name;
}

}  // namespace

trellic::Error systemError(std::string_view subject) {
  return trellic::Error(os::errorText(os::lastError(), subject));
}

AttributeList::~AttributeList() {
  if (list_) ::DeleteProcThreadAttributeList(list_);
}

trellic::Status AttributeList::init(DWORD count) {
  // The first call only reports the bytes needed; its failure is expected.
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, count, 0, &size);
  buf_.resize(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buf_.data());
  if (!::InitializeProcThreadAttributeList(list, count, 0, &size)) return systemError();
  // Stored only after success, so the destructor never deletes an uninitialised list.
  list_ = list;
  return {};
}

trellic::Status AttributeList::set(DWORD_PTR attribute, void* value, SIZE_T size) {
  // The list keeps the pointer, so the value must live until the list is destroyed.
  if (!::UpdateProcThreadAttribute(list_, 0, attribute, value, size, nullptr, nullptr)) {
    return systemError();
  }
  return {};
}

trellic::Status makePipe(os::Handle& readEnd, os::Handle& writeEnd, SECURITY_ATTRIBUTES* sa) {
  HANDLE r = nullptr;
  HANDLE w = nullptr;
  if (!::CreatePipe(&r, &w, sa, 0)) return systemError();
  readEnd.reset(r);
  writeEnd.reset(w);
  return {};
}

trellic::Result<std::string> lookPath(const std::string& name, const std::string& dir) {
  if (name.find_first_of("\\/") != std::string::npos) {
    if (auto found = os::programFile(isAbsolute(name) ? name : joinPath(dir, name))) return *found;
    return trellic::Error("exec: \"" + name + "\": file does not exist");
  }
  if (auto found = os::findProgram(name)) return *found;
  return trellic::Error("exec: \"" + name + "\": executable file not found in %PATH%");
}

}  // namespace term
