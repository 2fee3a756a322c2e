// The graph view's scale editor (see graph_view_parts.h): a GAIN and an OFFS
// field on every panel and a TIME field on the last, walked with Tab and the
// arrows and changed with Up, Down, Page Up, Page Down and Home; Enter keeps
// the changes, Escape puts every gain, offset and the timeline back.
//
// Kept true: a change never takes an index past its table (the bell rings
// instead); the changed panel, or every panel for TIME, is drawn again at
// once from the history.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "console/keycodes.h"
#include "livedata/graph_view_parts.h"
#include "session/unit_session.h"

namespace vorn {
namespace gview {
namespace {

constexpr const char* kEditorHelp =
    "  Use TAB,LEFT,RIGHT to navigate,   UP,DOWN,PgUp,PgDn to change";
constexpr int kBell = 7;
constexpr int kGainButtonRight = 20;  // pixels right of the panel's left edge
constexpr int kOffsButtonRight = 80;
constexpr int kTimeButtonLeft = 80;  // pixels left of the last panel's right edge
constexpr int kButtonBelowTop = 2;
constexpr int kFieldChars = 4;
constexpr double kStepDivisor = 10;  // Up and Down move the offset by a tenth of the half band

enum FieldKind { kGainField, kOffsField, kTimeField };

struct Editor {
  explicit Editor(GraphView& view) : v(view) {}
  GraphView& v;
  std::vector<Button> buttons;
  int fields = 0;
  int current = 0;
  FieldKind kind(int f) const {
    if (f == fields - 1) return kTimeField;
    return f % 2 == 0 ? kGainField : kOffsField;
  }
  int panel_of(int f) const { return kind(f) == kTimeField ? v.panels - 1 : f / 2; }
};

void bell(Console& con) { console_putc(con, kBell); }

void draw_fields(Editor& e, int panel) {
  GraphView& v = e.v;
  Console& con = v.session.con;
  const Panel& p = v.panel[panel];
  for (int f = 0; f < e.fields; ++f) {
    if (e.panel_of(f) != panel) continue;
    button_op(con, e.buttons.data(), f, f == e.current ? kButtonFrame1 : kButtonFrame0);
    button_op(con, e.buttons.data(), f, kButtonLabel);
  }
  // The numbers go under the panel, never over the traces being scaled.
  char line[96];
  std::snprintf(line, sizeof line, "gain:%.3g offs:%.3g ymin:%.3g ymax:%.3g", kGainTable[p.gain],
                p.offset, p.y_min, p.y_max);
  panel_note(v, panel, line);
}

void redraw_panel(Editor& e, int panel) {
  Panel& p = e.v.panel[panel];
  panel_window(e.v, p);
  redraw_panel_history(e.v, panel, p.span);
  draw_fields(e, panel);
}

void redraw_all(Editor& e) {
  for (int i = 0; i < e.v.panels; ++i) redraw_panel(e, i);
}

void move(Editor& e, int to) {
  const int old = e.current;
  e.current = std::clamp(to, 0, e.fields - 1);
  draw_fields(e, e.panel_of(old));
  draw_fields(e, e.panel_of(e.current));
}

// Up (+1) or Down (-1) on the current field; false at a limit.
bool step(Editor& e, int dir) {
  GraphView& v = e.v;
  Panel& p = v.panel[e.panel_of(e.current)];
  switch (e.kind(e.current)) {
    case kGainField:
      if (p.gain + dir < 0 || p.gain + dir > kGainMax) return false;
      p.gain += dir;
      break;
    case kOffsField:
      p.offset += dir * p.range / kGainTable[p.gain] / kStepDivisor;
      break;
    case kTimeField:
      if (v.timeline + dir < 0 || v.timeline + dir > kTimelineMax) return false;
      v.timeline += dir;
      for (int i = 0; i < v.panels; ++i) panel_window(v, v.panel[i]);
      redraw_all(e);
      return true;
  }
  redraw_panel(e, e.panel_of(e.current));
  return true;
}

bool page(Editor& e, int dir) {
  if (e.kind(e.current) != kOffsField) return false;
  Panel& p = e.v.panel[e.panel_of(e.current)];
  p.offset += dir * p.range / kGainTable[p.gain];
  redraw_panel(e, e.panel_of(e.current));
  return true;
}

bool home(Editor& e) {
  if (e.kind(e.current) != kOffsField) return false;
  e.v.panel[e.panel_of(e.current)].offset = 0;
  redraw_panel(e, e.panel_of(e.current));
  return true;
}

void make_buttons(Editor& e) {
  GraphView& v = e.v;
  e.fields = 2 * v.panels + 1;
  e.buttons.assign(static_cast<size_t>(e.fields), Button{});
  for (int f = 0; f < e.fields; ++f) {
    const PanelBox& b = v.panel[e.panel_of(f)].box;
    const FieldKind k = e.kind(f);
    const int x = k == kGainField   ? b.x + kGainButtonRight
                  : k == kOffsField ? b.x + kOffsButtonRight
                                    : b.right() - kTimeButtonLeft;
    const char* label = k == kGainField ? "GAIN" : k == kOffsField ? "OFFS" : "TIME";
    button_init(e.buttons.data(), 0, f, x, b.top() + kButtonBelowTop, label, kFieldChars, 0,
                kButtonNormal);
  }
}

}  // namespace

void scale_editor(GraphView& v) {
  if (v.panels == 0) return;
  Console& con = v.session.con;
  Editor e(v);
  make_buttons(e);
  const std::array<Panel, kGraphMax> start = v.panel;
  const int start_timeline = v.timeline;
  status_at(v, 1, kEditorRow, kEditorHelp);
  redraw_all(e);
  for (bool done = false; !done;) {
    const int key = key_wait(con);
    bool ok = true;
    switch (key) {
      case key::kTab:
      case key::kRight:
        move(e, e.current + 1);
        break;
      case key::kLeft:
      case key::kKeypadEnter:
        move(e, e.current - 1);
        break;
      case key::kEnd:
        move(e, e.fields - 1);
        break;
      case key::kUp:
      case '+':
        ok = step(e, 1);
        break;
      case key::kDown:
      case '-':
        ok = step(e, -1);
        break;
      case key::kPageUp:
        ok = page(e, 1);
        break;
      case key::kPageDown:
        ok = page(e, -1);
        break;
      case key::kHome:
        ok = home(e);
        break;
      case key::kReturn:
      case '.':
        done = true;
        break;
      case key::kEscape:
        for (int i = 0; i < v.panels; ++i) {
          v.panel[i].gain = start[i].gain;
          v.panel[i].offset = start[i].offset;
          panel_window(v, v.panel[i]);
        }
        v.timeline = start_timeline;
        for (int i = 0; i < v.panels; ++i) panel_window(v, v.panel[i]);
        done = true;
        break;
      default:
        ok = false;
        break;
    }
    if (!ok) bell(con);
  }
  fill_rect(con, 0, kStatusCellHeight * (kEditorRow - 1), con.width,
            kStatusCellHeight * (kEditorRow - 1) + kCellHeight, con.style[1]);
  for (int i = 0; i < v.panels; ++i) panel_note(v, i, "");
}

}  // namespace gview
}  // namespace vorn
