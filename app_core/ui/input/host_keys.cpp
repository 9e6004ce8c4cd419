/*
 * Translates GDK key values into the program's logical keys and into typed text. The plain lookup
 * goes through one table. The lookup for key events tries that table first and, for a letter of
 * another script, asks the keymap which Latin letter the same physical key gives. Text is worked
 * out separately from the key value, so a key outside the table can still type a character.
 */
#include "ui/input/host_keys.h"

#include <gdk/gdk.h>

#include <utility>

namespace zelvo::ui {
namespace {

using input::LogicalKey;

// Letters stand here in lower case because the lookup lowers its argument first; an upper-case
// entry would not be found. Several key values may share a logical key, as Super and Meta do. A
// key left out becomes `other`.
constexpr std::pair<guint, LogicalKey> kKeys[] = {
    {GDK_KEY_Escape, LogicalKey::escape},
    {GDK_KEY_F1, LogicalKey::f1},
    {GDK_KEY_F11, LogicalKey::f11},
    {GDK_KEY_Return, LogicalKey::enter},
    {GDK_KEY_ISO_Enter, LogicalKey::enter},
    {GDK_KEY_KP_Enter, LogicalKey::numpadEnter},
    {GDK_KEY_BackSpace, LogicalKey::backspace},
    {GDK_KEY_Delete, LogicalKey::del},
    {GDK_KEY_KP_Delete, LogicalKey::del},
    {GDK_KEY_Tab, LogicalKey::tab},
    {GDK_KEY_ISO_Left_Tab, LogicalKey::tab},  // Shift+Tab
    {GDK_KEY_KP_Tab, LogicalKey::tab},
    {GDK_KEY_Menu, LogicalKey::contextMenu},
    {GDK_KEY_AudioRaiseVolume, LogicalKey::audioVolumeUp},
    {GDK_KEY_AudioLowerVolume, LogicalKey::audioVolumeDown},
    {GDK_KEY_Back, LogicalKey::browserBack},
    {GDK_KEY_HomePage, LogicalKey::browserHome},
    {GDK_KEY_Up, LogicalKey::arrowUp},
    {GDK_KEY_KP_Up, LogicalKey::arrowUp},
    {GDK_KEY_Down, LogicalKey::arrowDown},
    {GDK_KEY_KP_Down, LogicalKey::arrowDown},
    {GDK_KEY_Left, LogicalKey::arrowLeft},
    {GDK_KEY_KP_Left, LogicalKey::arrowLeft},
    {GDK_KEY_Right, LogicalKey::arrowRight},
    {GDK_KEY_KP_Right, LogicalKey::arrowRight},
    {GDK_KEY_Page_Up, LogicalKey::pageUp},
    {GDK_KEY_KP_Page_Up, LogicalKey::pageUp},
    {GDK_KEY_Page_Down, LogicalKey::pageDown},
    {GDK_KEY_KP_Page_Down, LogicalKey::pageDown},
    {GDK_KEY_Home, LogicalKey::home},
    {GDK_KEY_KP_Home, LogicalKey::home},
    {GDK_KEY_End, LogicalKey::end},
    {GDK_KEY_KP_End, LogicalKey::end},
    {GDK_KEY_a, LogicalKey::keyA},
    {GDK_KEY_b, LogicalKey::keyB},
    {GDK_KEY_c, LogicalKey::keyC},
    {GDK_KEY_h, LogicalKey::keyH},
    {GDK_KEY_k, LogicalKey::keyK},
    {GDK_KEY_m, LogicalKey::keyM},
    {GDK_KEY_r, LogicalKey::keyR},
    {GDK_KEY_s, LogicalKey::keyS},
    {GDK_KEY_v, LogicalKey::keyV},
    {GDK_KEY_x, LogicalKey::keyX},
    {GDK_KEY_slash, LogicalKey::slash},
    {GDK_KEY_KP_Divide, LogicalKey::slash},
    {GDK_KEY_Control_L, LogicalKey::controlLeft},
    {GDK_KEY_Control_R, LogicalKey::controlRight},
    {GDK_KEY_Meta_L, LogicalKey::metaLeft},
    {GDK_KEY_Meta_R, LogicalKey::metaRight},
    {GDK_KEY_Super_L, LogicalKey::metaLeft},
    {GDK_KEY_Super_R, LogicalKey::metaRight},
    {GDK_KEY_Shift_L, LogicalKey::shiftLeft},
    {GDK_KEY_Shift_R, LogicalKey::shiftRight},
    {GDK_KEY_Alt_L, LogicalKey::altLeft},
    {GDK_KEY_Alt_R, LogicalKey::altRight},
};

}  // namespace

// GDK_KEY_V is lowered to GDK_KEY_v and gives keyV; values without case pass through unchanged.
input::LogicalKey logicalKeyOf(guint keyval) {
  const guint lower = gdk_keyval_to_lower(keyval);
  for (const auto& [value, key] : kKeys) {
    if (value == lower) return key;
  }
  return LogicalKey::other;
}

// Takes the first unshifted Latin letter in the given order. For the entries (0, Cyrillic em), (1,
// Cyrillic EM), (0, v) the first two are passed over and the result is keyV. The search ends at
// that letter even if the table lacks it, as with d, and then gives `other`.
input::LogicalKey latinLetterAmong(const std::vector<std::pair<int, guint>>& levelsAndKeyvals) {
  for (const auto& [level, keyval] : levelsAndKeyvals) {
    const guint lower = gdk_keyval_to_lower(keyval);
    if (level == 0 && lower >= GDK_KEY_a && lower <= GDK_KEY_z) return logicalKeyOf(lower);
  }
  return LogicalKey::other;
}

input::LogicalKey logicalKeyOf(guint keyval, guint16 keycode) {
  const LogicalKey key = logicalKeyOf(keyval);
  const gunichar character = gdk_keyval_to_unicode(keyval);
  // The keymap is asked just for letters beyond ASCII that the table does not know. Digits,
  // punctuation and keys that type nothing keep the table's answer.
  if (key != LogicalKey::other || character < 0x80 || !g_unichar_isalpha(character)) return key;
  GdkKeymapKey* keys = nullptr;
  guint* keyvals = nullptr;
  gint count = 0;
  if (!gdk_keymap_get_entries_for_keycode(gdk_keymap_get_for_display(gdk_display_get_default()), keycode, &keys,
                                          &keyvals, &count)) {
    // GDK found no entries for this key code, so the answer stays `other`.
    return key;
  }
  std::vector<std::pair<int, guint>> entries;
  // The two arrays run in parallel, one entry per group and level. They belong to the caller and
  // are freed once copied.
  for (gint index = 0; index < count; ++index) entries.emplace_back(keys[index].level, keyvals[index]);
  g_free(keys);
  g_free(keyvals);
  return latinLetterAmong(entries);
}

std::string characterOf(guint keyval) {
  const gunichar character = gdk_keyval_to_unicode(keyval);
  if (character == 0) return {};
  char utf8[6];
  // The length is passed because g_unichar_to_utf8 writes no terminating zero; its longest output
  // is the 6 bytes reserved. An é, for example, takes two.
  return std::string(utf8, static_cast<std::size_t>(g_unichar_to_utf8(character, utf8)));
}

}  // namespace zelvo::ui
