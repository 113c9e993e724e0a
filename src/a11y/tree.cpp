#include "a11y/tree.h"

#include <cmath>
#include <map>
#include <set>

namespace trellic {
namespace {

// The header band ends here; what lies above belongs to the window, not to the screen.
constexpr int headerBottom = 96;

int truncInt(double v) {
  return static_cast<int>(std::trunc(v));
}

part partOf(role r) {
  switch (r) {
    case role::checkBox:
      return part::checkBox;
    case role::tab:
      return part::tab;
    case role::listItem:
      return part::listItem;
    case role::button:
      break;
  }
  return part::button;
}

irect areaOf(const drawCmd& c) {
  irect a{truncInt(c.x), truncInt(c.y), truncInt(c.x + c.w), truncInt(c.y + c.h)};
  if (a.x0 > a.x1) std::swap(a.x0, a.x1);
  if (a.y0 > a.y1) std::swap(a.y0, a.y1);
  return a;
}

// Collects the nodes of one frame in drawing order, each into the header or the screen.
class collector {
 public:
  collector(drawing& d, const frameParts& f) : d_(d), f_(f) {}

  void run() {
    std::multimap<size_t, size_t> hitsAt, notesAt;
    for (size_t i = 0; i < f_.hits.size(); ++i) hitsAt.emplace(f_.hits[i].at, i);
    for (size_t i = 0; i < f_.notes.size(); ++i) notesAt.emplace(f_.notes[i].at, i);
    for (size_t i = 0; i <= f_.cmds.size(); ++i) {
      bool buttonTaken = false;
      const bool isButton = i < f_.cmds.size() && f_.cmds[i].k == drawCmd::Button;
      for (auto [it, end] = notesAt.equal_range(i); it != end; ++it) addNote(f_.notes[it->second]);
      for (auto [it, end] = hitsAt.equal_range(i); it != end; ++it) {
        const hit& h = f_.hits[it->second];
        // A button's target points at its own command; others point where they were drawn.
        if (isButton && !h.r.empty()) buttonTaken = true;
        addTarget(h, static_cast<int>(it->second));
      }
      if (i == f_.cmds.size()) break;
      const drawCmd& c = f_.cmds[i];
      if (c.k == drawCmd::Button) {
        // A disabled button has no target, but a reader is told of it all the same; one clipped
        // wholly out of view is not there. Its shape and label follow it.
        if (!buttonTaken && !c.on) addDisabled(c);
        i += 2;
      } else if (c.k == drawCmd::Text) {
        addText(c);
      }
    }
  }

  node frame() {
    node screen = makeNode(part::screen, f_.screenKey, f_.screenName, {0, headerBottom, 900, 580});
    screen.children = std::move(body_);
    node root = makeNode(part::window, "window", f_.title, {0, 0, 900, 580});
    root.children = std::move(header_);
    root.children.push_back(std::move(screen));
    return root;
  }

 private:
  std::vector<node>& into(const irect& r, double y) {
    const bool up = r.empty() ? y < headerBottom : r.y0 < headerBottom;
    return up ? header_ : body_;
  }

  // A text inside a target or the message line is part of its name or description.
  bool absorbed(const drawCmd& c) {
    const int x = truncInt(c.x), y = truncInt(c.y);
    for (node* n : owners_) {
      if (!n->r.contains(x, y)) continue;
      const bool told = n->kind == part::status || told_.count(n->key) > 0;
      if (!told && c.s != n->name && n->name.find(c.s) == std::string::npos) {
        if (!n->description.empty()) n->description += " ";
        n->description += c.s;
      }
      return true;
    }
    return false;
  }

  void addText(const drawCmd& c) {
    if (c.s.empty() || absorbed(c)) return;
    const double w = d_.width(c.s, c.size, c.font);
    node n = makeNode(part::text, "text" + std::to_string(texts_++), c.s,
                      {truncInt(c.x), truncInt(c.y), truncInt(std::ceil(c.x + w)),
                       truncInt(std::ceil(c.y + 1.25 * c.size))});
    push(std::move(n), c.y);
  }

  std::string keyOf(part p, const std::string& name) {
    const std::string base = std::to_string(static_cast<int>(p)) + ":" + name;
    return base + "#" + std::to_string(seen_[base]++);
  }

  // Returns the key it is known by in the tree.
  std::string push(node n, double y) {
    std::vector<node>& list = into(n.r, y);
    // Keys are unique in the whole tree, and a screen's differ from every other screen's.
    if (&list == &body_) n.key = f_.screenKey + "/" + n.key;
    list.push_back(std::move(n));
    refresh();
    return list.back().key;
  }

  // The targets that texts drawn after them may belong to; pointers into the lists, so they are
  // taken afresh after every push.
  void refresh() {
    owners_.clear();
    for (auto* list : {&header_, &body_}) {
      for (node& n : *list) {
        if (n.kind != part::text && !n.r.empty()) owners_.push_back(&n);
      }
    }
  }

  void addTarget(const hit& h, int index) {
    const part p = partOf(h.kind);
    node n = makeNode(p, keyOf(p, h.name), h.name, h.r);
    n.checked = h.checked;
    // What the target says of itself is whole; the texts drawn in it are not added.
    const bool told = !h.about.empty();
    if (told) n.description = h.about;
    n.target = index;
    n.focused = index == f_.focus;
    // Out of view it is still the screen's, wherever it was scrolled to.
    const std::string key = push(std::move(n), headerBottom);
    if (told) told_.insert(key);
  }

  void addDisabled(const drawCmd& c) {
    node n = makeNode(part::button, keyOf(part::button, c.s), c.s, areaOf(c));
    n.enabled = false;
    push(std::move(n), c.y);
  }

  void addNote(const readerNote& note) {
    const bool bar = note.k == readerNote::progress;
    node n = makeNode(bar ? part::progressBar : part::status, bar ? "progress" : "status",
                      note.name, note.r);
    n.value = note.value;
    push(std::move(n), note.r.y0);
  }

  drawing& d_;
  const frameParts& f_;
  std::vector<node> header_, body_;
  std::vector<node*> owners_;
  std::map<std::string, int> seen_;
  std::set<std::string> told_;
  int texts_ = 0;
};

}  // namespace

node makeNode(part kind, std::string key, std::string name, irect r) {
  node n;
  n.kind = kind;
  n.key = std::move(key);
  n.name = std::move(name);
  n.r = r;
  return n;
}

node treeOf(drawing& d, const frameParts& f) {
  collector c(d, f);
  c.run();
  return c.frame();
}

std::string screenName(screen s) {
  switch (s) {
    case scrStart:
      return "Your game";
    case scrWork:
      return "Building your trellic";
    case scrDone:
      return "Ready to play";
    case scrFail:
      return "The build stopped";
    case scrChoose:
      return "What to build";
    case scrPick:
      return "All games";
  }
  return {};
}

node treeOf(App& app) {
  const bool focusHere = app.focusScreen == app.scr && app.focus >= 0 &&
                         app.focus < static_cast<int>(app.nextHits.size());
  return treeOf(app, {.cmds = app.cmds,
                      .hits = app.nextHits,
                      .notes = app.nextNotes,
                      .focus = focusHere ? app.focus : -1,
                      .title = app.title,
                      .screenName = screenName(app.scr),
                      .screenKey = "screen" + std::to_string(static_cast<int>(app.scr))});
}

}  // namespace trellic
