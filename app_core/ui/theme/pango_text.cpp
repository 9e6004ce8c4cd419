#include "ui/theme/pango_text.h"

#include <gtkmm/label.h>
#include <gtkmm/settings.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <sstream>
#include <unordered_map>

#include "core/theme/app_colors.h"
#include "core/theme/palette_roles.h"
#include "core/util/scoped_connection.h"
#include "ui/theme/palette_runtime.h"

namespace zelvo::ui {

namespace {

int pangoUnits(double pixels) { return static_cast<int>(std::lround(pixels * PANGO_SCALE)); }
guint16 channel(double fraction) { return static_cast<guint16>(std::lround(std::clamp(fraction, 0.0, 1.0) * 65535)); }

void insert(PangoAttrList* list, PangoAttribute* attribute) {
  attribute->start_index = PANGO_ATTR_INDEX_FROM_TEXT_BEGINNING;
  attribute->end_index = PANGO_ATTR_INDEX_TO_TEXT_END;
  pango_attr_list_insert(list, attribute);
}

std::string joined(const theme::TextStyle& style, bool variations) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  bool first = true;
  auto item = [&](const std::string& tag, double value) {
    out << (first ? "" : ",") << tag << '=' << value;
    first = false;
  };
  if (variations) {
    for (const auto& variation : style.variations) item(variation.axis, variation.value);
  } else {
    for (const auto& feature : style.features) item(feature.tag, feature.value);
  }
  return out.str();
}

}  // namespace

double textScale() {
  auto settings = Gtk::Settings::get_default();
  if (!settings) return 1;
  const int dpi = settings->property_gtk_xft_dpi().get_value();  // 1024ths of a dot per inch; −1 unset
  if (dpi <= 0) return 1;
  // Beyond these the layouts' fixed boxes no longer hold their text.
  return std::clamp(dpi / (1024.0 * 96.0), 0.85, 2.0);
}

FontDescriptionPtr fontDescription(const theme::TextStyle& style, double scale) {
  FontDescriptionPtr owned(pango_font_description_new());
  PangoFontDescription* description = owned.get();
  pango_font_description_set_family(description, style.family.c_str());
  pango_font_description_set_weight(description, static_cast<PangoWeight>(style.weight));
  pango_font_description_set_absolute_size(description, style.size * scale * PANGO_SCALE);
  if (!style.variations.empty()) {
    pango_font_description_set_variations(description, joined(style, true).c_str());
  }
  return owned;
}

AttrListPtr textAttributes(const theme::TextStyle& style, double scale) {
  AttrListPtr owned(pango_attr_list_new());
  PangoAttrList* list = owned.get();
  insert(list, pango_attr_font_desc_new(fontDescription(style, scale).get()));

  const auto& color = style.color;
  insert(list, pango_attr_foreground_new(channel(color.red), channel(color.green), channel(color.blue)));
  insert(list, pango_attr_foreground_alpha_new(channel(color.alpha)));
  insert(list, pango_attr_line_height_new_absolute(pangoUnits(style.lineHeight() * scale)));
  if (style.letterSpacing) insert(list, pango_attr_letter_spacing_new(pangoUnits(*style.letterSpacing)));
  if (!style.features.empty()) insert(list, pango_attr_font_features_new(joined(style, false).c_str()));
  if (style.underline) {
    // Pango 1.50 has no underline thickness; the font's own is used.
    insert(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    const auto& line = style.underlineColor;
    insert(list, pango_attr_underline_color_new(channel(line.red), channel(line.green), channel(line.blue)));
  }
  return owned;
}

namespace {

struct StyledFonts {
  theme::TextStyle style;
  double scale = 1;
  FontDescriptionPtr description;
  AttrListPtr attributes;
};

// Layouts in one style share its font and attributes (a layout copies the one and refers to the other, never
// changing either): a list draws thousands of lines in a few styles. Main thread only.
const StyledFonts& fontsFor(const theme::TextStyle& style, double scale) {
  static std::list<StyledFonts> kept;  // most recently used first
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (it->scale != scale || !(it->style == style)) continue;
    kept.splice(kept.begin(), kept, it);
    return kept.front();
  }
  kept.push_front(StyledFonts{style, scale, fontDescription(style, scale), textAttributes(style, scale)});
  if (kept.size() > 32) kept.pop_back();
  return kept.front();
}

}  // namespace

Glib::RefPtr<Pango::Layout> styledLayout(Gtk::Widget& widget, const Glib::ustring& text,
                                         const theme::TextStyle& style) {
  auto layout = widget.create_pango_layout(text);
  const StyledFonts& fonts = fontsFor(style, textScale());
  pango_layout_set_font_description(layout->gobj(), fonts.description.get());
  pango_layout_set_attributes(layout->gobj(), fonts.attributes.get());
  return layout;
}

namespace {

// A label's colours are fixed in its attributes when it is styled: a palette swap would leave it in the old
// palette's colours (light text on a light page). Each styled label is kept here with its style and the palette it
// was styled under, and a swap gives it the same roles' colours in the new one. Labels styled after the swap have
// them already. Never destroyed: labels may outlive static destruction.
struct StyledLabel {
  theme::TextStyle style;
  theme::Brightness styledUnder;
};

struct LabelStyles {
  std::unordered_map<GtkLabel*, StyledLabel> labels;
  theme::AppPalette palette = theme::AppColors::palette();
  ScopedConnection paletteWatch;
};

LabelStyles& labelStyles() {
  static LabelStyles* styles = new LabelStyles;
  return *styles;
}

void restyleForPalette() {
  LabelStyles& all = labelStyles();
  const theme::AppPalette now = theme::AppColors::palette();
  if (all.palette.brightness != now.brightness) {
    for (auto& [label, styled] : all.labels) {
      if (styled.styledUnder != all.palette.brightness) continue;
      styled.style.color = theme::sameRoleIn(all.palette, now, styled.style.color);
      styled.style.underlineColor = theme::sameRoleIn(all.palette, now, styled.style.underlineColor);
      styled.styledUnder = now.brightness;
      gtk_label_set_attributes(label, textAttributes(styled.style, textScale()).get());
    }
  }
  all.palette = now;
}

}  // namespace

void applyTextStyle(Gtk::Label& label, const theme::TextStyle& style) {
  gtk_label_set_attributes(label.gobj(), textAttributes(style, textScale()).get());
  LabelStyles& all = labelStyles();
  if (!all.paletteWatch.connected()) {
    all.palette = theme::AppColors::palette();
    all.paletteWatch = onPaletteChanged(restyleForPalette);
  }
  const bool added =
      all.labels.insert_or_assign(label.gobj(), StyledLabel{style, theme::AppColors::palette().brightness}).second;
  if (added) {
    g_object_weak_ref(G_OBJECT(label.gobj()),
                      [](gpointer, GObject* gone) { labelStyles().labels.erase(reinterpret_cast<GtkLabel*>(gone)); },
                      nullptr);
  }
}

}  // namespace zelvo::ui
