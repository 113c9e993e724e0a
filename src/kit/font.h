#pragma once
// The text renderer's handles: a parsed font and a face of it at one pixel size.

namespace trellic {

struct fontSrc {
  virtual ~fontSrc() = default;
};

struct face {
  virtual ~face() = default;
};

}  // namespace trellic
