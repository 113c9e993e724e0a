#pragma once
// What a screen reader is told of a frame: the window, the header band's texts and buttons, and
// the screen with its texts, click targets, progress bar and message line, in drawing order. It
// is made from the frame's own commands and click targets, so it never disagrees with the
// picture; every system exposes the same tree in its own way.
#include <cstdint>
#include <string>
#include <vector>

#include "app/app.h"
#include "kit/drawing.h"

namespace trellic {

enum class part : std::uint8_t {
  window,
  screen,
  text,
  button,
  checkBox,
  tab,
  listItem,
  progressBar,
  status
};

struct node {
  part kind = part::text;
  // The same while the element stays the same thing from frame to frame: a target by its role,
  // name and how many alike come before it; a text by its place among the texts.
  std::string key;
  std::string name;
  std::string description;
  irect r;  // layout units; empty while scrolled out of view
  bool enabled = true;
  bool focused = false;
  bool checked = false;  // ticked, or the selected tab
  int target = -1;       // its index in the frame's click targets; -1 for none
  double value = 0;      // a progress bar's share done, 0 to 1
  std::vector<node> children;

  bool operator==(const node&) const = default;
};

node makeNode(part kind, std::string key, std::string name, irect r);

// One frame as the tree is made from it.
struct frameParts {
  const drawList& cmds;
  const std::vector<hit>& hits;
  const std::vector<readerNote>& notes;
  int focus = -1;  // the focused target's index in `hits`, -1 for none
  std::string title;
  std::string screenName;
  std::string screenKey;
};

// The frame node: the header band's elements, then the screen's panel with its own. Texts are
// measured with `d` for their bounds.
node treeOf(drawing& d, const frameParts& f);

// The tree of the record's last Draw.
node treeOf(App& app);

// What a reader calls each screen.
std::string screenName(screen s);

// The first node, depth first, for which `want` holds; null for none.
template <class F>
const node* findNode(const node& n, F want) {
  if (want(n)) return &n;
  for (const node& c : n.children) {
    if (const node* got = findNode(c, want)) return got;
  }
  return nullptr;
}

}  // namespace trellic
