#include "ui/theme/fonts.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <hb-ot.h>
#include <pango/pangofc-font.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/theme/app_text.h"
#include "support/ui/gtk_test.h"
#include "ui/theme/palette_runtime.h"
#include "ui/theme/pango_text.h"

namespace zelvo::ui {
namespace {

using theme::AppText;
using theme::TextStyle;

// The font Pango chose for the first run of a layout.
PangoFont* firstFont(const Glib::RefPtr<Pango::Layout>& layout) {
  PangoLayoutIter* iter = pango_layout_get_iter(layout->gobj());
  PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
  PangoFont* font = run ? run->item->analysis.font : nullptr;
  pango_layout_iter_free(iter);
  return font;
}

std::string fileOf(PangoFont* font) {
  if (!PANGO_IS_FC_FONT(font)) return {};
  FcChar8* file = nullptr;
  if (FcPatternGetString(pango_fc_font_get_pattern(PANGO_FC_FONT(font)), FC_FILE, 0, &file) != FcResultMatch) return {};
  return reinterpret_cast<const char*>(file);
}

// The variable axes the face offers, with the values the shaped font is set to.
std::map<std::string, float> axesOf(PangoFont* font) {
  hb_font_t* hbFont = pango_font_get_hb_font(font);
  hb_face_t* face = hb_font_get_face(hbFont);
  unsigned count = hb_ot_var_get_axis_count(face);
  std::vector<hb_ot_var_axis_info_t> infos(count);
  hb_ot_var_get_axis_infos(face, 0, &count, infos.data());
  unsigned coordCount = 0;
  const float* coords = hb_font_get_var_coords_design(hbFont, &coordCount);
  std::map<std::string, float> axes;
  for (unsigned i = 0; i < count; ++i) {
    char tag[5] = {};
    hb_tag_to_string(infos[i].tag, tag);
    axes[tag] = i < coordCount ? coords[i] : infos[i].default_value;
  }
  return axes;
}

struct FamilyCase {
  const char* name;
  TextStyle style;
  const char* file;                   // the bundled file that must be used
  std::map<std::string, float> axes;  // the axes the file must carry, at the style's values
};

void PrintTo(const FamilyCase& c, std::ostream* out) { *out << c.name; }

class BundledFamily : public testing::TestWithParam<FamilyCase> {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(registerBundledFonts());
    installPaletteStyles();  // the palette's ground under its text colours
  }
};

// Each family is drawn from its bundled file, never a fallback, with the style's axis values applied.
TEST_P(BundledFamily, RendersWithTheBundledFile) {
  const FamilyCase& c = GetParam();
  Gtk::Window window;
  window.set_default_size(520, 90);
  Gtk::Label label("Sphinx of black quartz 0123456789");
  applyTextStyle(label, c.style.withSize(28));
  window.add(label);
  test::showAndWaitForDraw(window);
  test::saveScreenshot(window, std::string("font_") + c.name);

  auto layout = styledLayout(label, "Sphinx 0123", c.style);
  PangoFont* font = firstFont(layout);
  ASSERT_NE(font, nullptr);
  const std::filesystem::path file = fileOf(font);
  EXPECT_EQ(file.filename(), c.file);
  EXPECT_EQ(file.parent_path().parent_path(), bundledFontDir());

  const auto axes = axesOf(font);
  for (const auto& [axis, value] : c.axes) {
    SCOPED_TRACE(axis);
    ASSERT_TRUE(axes.contains(axis)) << "the font has no such axis";
    EXPECT_FLOAT_EQ(axes.at(axis), value);
  }
  if (c.axes.empty()) {
    EXPECT_TRUE(axes.empty());
  }

  // The label drew with the same face as the layout (its font comes from the label's own attributes).
  EXPECT_EQ(fileOf(firstFont(Glib::wrap(gtk_label_get_layout(label.gobj()), true))), file.string());
}

INSTANTIATE_TEST_SUITE_P(
    Families, BundledFamily,
    testing::Values(
        FamilyCase{"sora", AppText::labelStrong(), "sora-latin-wght-normal.ttf", {{"wght", 600}}},
        FamilyCase{"sora_medium", AppText::rowTitle(), "sora-latin-wght-normal.ttf", {{"wght", 500}}},
        FamilyCase{"fraunces", AppText::title(), "fraunces-latin-opsz-normal.ttf", {{"wght", 700}, {"opsz", 24}}},
        FamilyCase{
            "fraunces_heading", AppText::heading(), "fraunces-latin-opsz-normal.ttf", {{"wght", 600}, {"opsz", 18}}},
        FamilyCase{"space_mono", AppText::code(), "space-mono-latin-400-normal.ttf", {}}),
    [](const testing::TestParamInfo<FamilyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelvo::ui
