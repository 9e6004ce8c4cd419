#include "ui/theme/fonts.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <array>
#include <string>
#include <system_error>

namespace zelvo::ui {

namespace {

constexpr std::array kFamilyFolders{"sora", "fraunces", "space-mono"};

// The monospace is published as "Space Mono"; styles name it "SpaceMono".
constexpr const char* kAliases = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test name="family"><string>SpaceMono</string></test>
    <edit name="family" mode="assign" binding="same"><string>Space Mono</string></edit>
  </match>
</fontconfig>
)";

bool registerIn(FcConfig* config, const std::filesystem::path& folder) {
  bool all = true;
  for (const char* family : kFamilyFolders) {
    const std::string path = (folder / family).string();
    if (!FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(path.c_str()))) {
      g_warning("fonts: cannot register %s (run scripts/install-fonts.sh)", path.c_str());
      all = false;
    }
  }
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kAliases), FcTrue)) {
    g_warning("fonts: the family aliases were not accepted");
  }
  return all;
}

}  // namespace

std::filesystem::path bundledFontDir() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const auto beside = executable.parent_path() / "data" / "fonts";
    if (std::filesystem::is_directory(beside, error)) return beside;
  }
  return ZELVO_FONT_DIR;
}

bool registerBundledFonts() {
  static const bool registered = [] {
    FcInit();
    const bool all = registerIn(FcConfigGetCurrent(), bundledFontDir());
    // Pango may already have read fontconfig; make it look again.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
    return all;
  }();
  return registered;
}

}  // namespace zelvo::ui
