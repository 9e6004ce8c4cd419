/*
 * Turns text styles into Pango layouts and attributes, then measures the font chosen, line height,
 * baseline, spacing and colour against the style's own values. Most tests pass a style through
 * styledLayout on a label that is never shown, and read the result back from the layout or its
 * first run. The last one puts styled labels in a real window and checks the heights GTK
 * allocates. The bundled fonts have to be registered before a layout is made, and the desktop's
 * text DPI is process-wide state that some tests change.
 */
#include "ui/theme/pango_text.h"

#include <gtest/gtest.h>
#include <pango/pangofc-font.h>

#include <string>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "support/ui/gtk_test.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette_runtime.h"

namespace zelvo::ui {
namespace {

using theme::AppText;
using theme::TextStyle;

class PangoTextTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(registerBundledFonts()); }
  // The settings object is shared by the whole process, so a DPI left behind would scale the text
  // of later tests.
  void TearDown() override { Gtk::Settings::get_default()->property_gtk_xft_dpi() = savedDpi; }

  // Read while the fixture is constructed, which gtest does anew for each test, so it holds the
  // value from before the body changes it.
  int savedDpi = Gtk::Settings::get_default()->property_gtk_xft_dpi().get_value();
  Gtk::Label widget;
};

// The font of the layout's first run.
PangoFont* firstFont(const Glib::RefPtr<Pango::Layout>& layout) {
  // The text must not be empty: an empty line has no run and the next line would dereference null.
  // The font returned is borrowed from the layout, so the layout must outlive its use.
  PangoLayoutIter* iter = pango_layout_get_iter(layout->gobj());
  PangoFont* font = pango_layout_iter_get_run_readonly(iter)->item->analysis.font;
  pango_layout_iter_free(iter);
  return font;
}

FontDescriptionPtr usedFont(const Glib::RefPtr<Pango::Layout>& layout) {
  // Absolute size gives device units, which compare directly with the style's size. In points, a
  // 24 pixel font at 96 DPI would read 18.
  return FontDescriptionPtr(pango_font_describe_with_absolute_size(firstFont(layout)));
}

TEST_F(PangoTextTest, SizeWeightAndLineHeightAreWhatTheStyleSays) {
  struct Case {
    const char* name;
    TextStyle style;
  };
  const Case cases[] = {{"title", AppText::title()},
                        {"body", AppText::body()},
                        {"buttonLg", AppText::buttonLg()},
                        {"dataXL", AppText::dataXL()},
                        {"code", AppText::code()}};
  // GTK keeps this setting in 1024ths of a DPI. At 96 the text scale is 1, so sizes can be
  // compared with the style unscaled.
  Gtk::Settings::get_default()->property_gtk_xft_dpi() = 96 * 1024;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto layout = styledLayout(widget, "Hxg 42", c.style);
    const FontDescriptionPtr font = usedFont(layout);
    EXPECT_NEAR(pango_font_description_get_size(font.get()) / double(PANGO_SCALE), c.style.size, 0.01);
    EXPECT_EQ(pango_font_description_get_weight(font.get()), c.style.weight);

    // One line is exactly the style's line height, and the extra leading sits half above and half below.
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout->gobj(), nullptr, &logical);
    EXPECT_EQ(logical.height, static_cast<int>(std::lround(c.style.lineHeight())));
    PangoFontMetrics* metrics = pango_font_get_metrics(firstFont(layout), nullptr);
    const double ascent = pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE);
    const double descent = pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE);
    pango_font_metrics_unref(metrics);
    const double baseline = pango_layout_get_baseline(layout->gobj()) / double(PANGO_SCALE);
    // For example, ascent 22 and descent 6 in a line of 30 leave 2 to share, so the baseline is
    // expected at 1 + 22 = 23. The tolerance of one pixel leaves room for rounding.
    EXPECT_NEAR(baseline, (c.style.lineHeight() - ascent - descent) / 2 + ascent, 1.0);
  }
}

TEST_F(PangoTextTest, LetterSpacingWidensEachCharacter) {
  const TextStyle tight = AppText::dataL();  // −0.5
  TextStyle plain = tight;
  // Only the spacing differs between the two styles, so the whole difference in width comes from
  // it: 3.5 for these eight figures.
  plain.letterSpacing.reset();
  int tightWidth = 0, plainWidth = 0, height = 0;
  styledLayout(widget, "12345678", tight)->get_size(tightWidth, height);
  styledLayout(widget, "12345678", plain)->get_size(plainWidth, height);
  // Pango adds the spacing between graphemes: seven gaps in eight figures.
  EXPECT_NEAR((plainWidth - tightWidth) / double(PANGO_SCALE), 7 * 0.5, 0.05);
}

TEST_F(PangoTextTest, TabularFiguresGiveEveryDigitTheSameWidth) {
  const auto width = [&](const TextStyle& style, const char* text) {
    // These widths are in Pango units, 1024 to the pixel, so differences smaller than a pixel
    // still count.
    int w = 0, h = 0;
    styledLayout(widget, text, style)->get_size(w, h);
    return w;
  };
  ASSERT_TRUE(AppText::meta().hasFeature("tnum"));
  EXPECT_EQ(width(AppText::meta(), "1111"), width(AppText::meta(), "0000"));
  // Without the feature Sora's figures are proportional, so the check above means something.
  TextStyle proportional = AppText::meta();
  proportional.features.clear();
  EXPECT_NE(width(proportional, "1111"), width(proportional, "0000"));
}

TEST_F(PangoTextTest, TheDesktopTextScaleGrowsSizeAndLineHeight) {
  Gtk::Settings::get_default()->property_gtk_xft_dpi() = 144 * 1024;  // 150 %
  EXPECT_DOUBLE_EQ(textScale(), 1.5);
  auto layout = styledLayout(widget, "Title", AppText::title());
  EXPECT_NEAR(pango_font_description_get_size(usedFont(layout).get()) / double(PANGO_SCALE), 36, 0.01);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout->gobj(), nullptr, &logical);
  EXPECT_EQ(logical.height, 45);
}

TEST_F(PangoTextTest, TheDesktopTextScaleIsHeldBetweenItsBounds) {
  struct Case {
    int dpi;
    double scale;
  };
  // -1 is GTK's value for an unset DPI and counts as scale 1. 48 DPI would give 0.5 and is raised
  // to 0.85, while 82 gives about 0.854 and passes unchanged. 192 lands on the upper bound of 2,
  // and 288 would give 3 and is cut to 2.
  for (const Case& c : {Case{-1, 1}, Case{48 * 1024, 0.85}, Case{82 * 1024, 82 / 96.0},
                        Case{192 * 1024, 2}, Case{288 * 1024, 2}}) {
    Gtk::Settings::get_default()->property_gtk_xft_dpi() = c.dpi;
    EXPECT_DOUBLE_EQ(textScale(), c.scale) << c.dpi;
  }
}

TEST_F(PangoTextTest, ColourAndUnderlineComeFromTheStyle) {
  const TextStyle link = AppText::link();
  const AttrListPtr attributes = textAttributes(link, 1);
  bool underlined = false;
  bool coloured = false;
  PangoAttrIterator* iter = pango_attr_list_get_iterator(attributes.get());
  // The iterator starts at the first range of the text. A missing attribute comes back as null,
  // which leaves the flag false and fails the expectation below.
  if (auto* u = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(iter, PANGO_ATTR_UNDERLINE))) {
    underlined = u->value == PANGO_UNDERLINE_SINGLE;
  }
  if (auto* f = reinterpret_cast<PangoAttrColor*>(pango_attr_iterator_get(iter, PANGO_ATTR_FOREGROUND))) {
    const theme::Color expected = theme::AppColors::textPrimary();
    // Pango stores each channel in 16 bits, so the comparison allows for rounding.
    coloured = std::abs(f->color.red / 65535.0 - expected.red) < 1e-3 &&
               std::abs(f->color.green / 65535.0 - expected.green) < 1e-3 &&
               std::abs(f->color.blue / 65535.0 - expected.blue) < 1e-3;
  }
  pango_attr_iterator_destroy(iter);
  EXPECT_TRUE(underlined);
  EXPECT_TRUE(coloured);
}

// A page of the type scale, to look at.
TEST_F(PangoTextTest, TypeScaleSpecimen) {
  installPaletteStyles();
  Gtk::Window window;
  window.set_default_size(560, 400);
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
  column.set_margin_start(16);
  column.set_margin_top(12);
  // The height checks at the end pick entries 1 and 3 by position, so a new row above them shifts
  // what they measure.
  const std::pair<const char*, TextStyle> samples[] = {
      {"Display small 28/34", AppText::displaySm()}, {"Title 24/30", AppText::title()},
      {"Heading 18/24", AppText::heading()},         {"Body 14.5/21 — the quick brown fox", AppText::body()},
      {"Row title 13.5/17", AppText::rowTitle()},    {"Meta 12/16 tabular 1,111.00 / 8,888.00", AppText::meta()},
      {"SECTION LABEL", AppText::sectionLabel()},    {"Data XL 30/36 €1,204", AppText::dataXL()},
      {"code 12/16 ZX-4411-09", AppText::code()},    {"A link", AppText::link()},
  };
  // The labels are not managed by GTK, so this vector owns them and must keep them alive while the
  // window is drawn and measured.
  std::vector<std::unique_ptr<Gtk::Label>> labels;
  for (const auto& [text, style] : samples) {
    auto label = std::make_unique<Gtk::Label>(text);
    label->set_xalign(0);
    applyTextStyle(*label, style);
    // Without shrink packing the labels would share the window's spare height and be taller than
    // their lines.
    column.pack_start(*label, Gtk::PACK_SHRINK);
    labels.push_back(std::move(label));
  }
  window.add(column);
  test::showAndWaitForDraw(window);
  test::saveScreenshot(window, "type_scale");
  // Each label is as tall as its style's line.
  EXPECT_EQ(labels[1]->get_allocated_height(), 30);
  EXPECT_EQ(labels[3]->get_allocated_height(), 21);
}

}  // namespace
}  // namespace zelvo::ui
