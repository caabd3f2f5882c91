/*
 * Bytes fed in go through libvterm's parser into its screen and state, and the getters read the
 * result back from there, turning 1-based positions into libvterm's 0-based ones. Cursor
 * visibility and the alternate screen are the exception: libvterm reports them through a callback
 * while it parses, and the object keeps the last value.
 */
#include "vterm_screen.h"

#include <vterm.h>

namespace kelvato::terminal_check {

namespace {

// Gives -1 for a direct RGB colour as well as for the default, so a caller cannot tell these two
// apart.
int paletteIndex(const VTermColor& colour, bool isDefault) {
  if (isDefault || !VTERM_COLOR_IS_INDEXED(&colour)) return -1;
  return colour.indexed.idx;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+2588, the full block, takes this branch and becomes E2 96 88.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

EmulatedTerminal::EmulatedTerminal(int rows, int columns)
    : rows_(rows), columns_(columns), vterm_(vterm_new(rows, columns)) {
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  // Static because libvterm keeps the pointer to this table instead of copying it.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = [](VTermProp property, VTermValue* value, void* self) {
      return setProperty(property, value, self);
    };
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Without this libvterm refuses the switch to the alternate screen, and alternateScreen_ would
  // stay false.
  vterm_screen_enable_altscreen(screen_, 1);
  // The hard reset comes after the callbacks are set, so the properties it initialises already
  // reach setProperty.
  vterm_screen_reset(screen_, 1);
}

EmulatedTerminal::~EmulatedTerminal() { vterm_free(vterm_); }

int EmulatedTerminal::setProperty(int property, void* value, void* self) {
  auto* terminal = static_cast<EmulatedTerminal*>(self);
  const auto* v = static_cast<const VTermValue*>(value);
  if (property == VTERM_PROP_CURSORVISIBLE) terminal->cursorVisible_ = v->boolean != 0;
  if (property == VTERM_PROP_ALTSCREEN) terminal->alternateScreen_ = v->boolean != 0;
  return 1;
}

void EmulatedTerminal::feed(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

ShownCell EmulatedTerminal::cell(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  ShownCell shown;
  // A cell never written or erased holds 0 and keeps the blank; combining marks after the first
  // code point are dropped.
  if (cell.chars[0] != 0) shown.glyph = cell.chars[0];
  shown.foreground = paletteIndex(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
  shown.background = paletteIndex(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
  return shown;
}

std::string EmulatedTerminal::rowText(int row, int columns) const {
  std::string text;
  for (int column = 1; column <= columns; ++column) appendUtf8(text, cell(row, column).glyph);
  return text;
}

int EmulatedTerminal::cursorRow() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.row + 1;
}

// After a glyph in the last column the cursor stays there until the next glyph wraps, so the
// result never exceeds columns().
int EmulatedTerminal::cursorColumn() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.col + 1;
}

}  // namespace kelvato::terminal_check
