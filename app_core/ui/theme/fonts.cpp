#include "ui/theme/fonts.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <array>
#include <string>
#include <system_error>
#include <vector>

namespace zelvo::ui {

namespace {

constexpr std::array kFamilyFolders{"sora", "fraunces", "space-mono"};
// The family names inside the files.
constexpr std::array kFamilies{"Sora", "Fraunces", "Space Mono"};

// The monospace is published as "Space Mono"; styles name it "SpaceMono".
constexpr const char* kAlias = R"(
  <match target="pattern">
    <test name="family"><string>SpaceMono</string></test>
    <edit name="family" mode="assign" binding="same"><string>Space Mono</string></edit>
  </match>
)";

// Installed fonts of our families (Debian's static Sora, for one): they would win over the bundled files, which
// fontconfig lists after the system's, so the app's configuration leaves them out.
std::vector<std::string> systemCopies() {
  std::vector<std::string> files;
  FcConfig* system = FcConfigGetCurrent();
  for (const char* family : kFamilies) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* found = FcFontList(system, pattern, objects);
    for (int i = 0; found && i < found->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(found->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
        files.emplace_back(reinterpret_cast<const char*>(file));
      }
    }
    if (found) FcFontSetDestroy(found);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
  }
  return files;
}

std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string appConfigXml() {
  std::string xml = R"(<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig>)";
  xml += kAlias;
  const auto copies = systemCopies();
  if (!copies.empty()) {
    xml += "<selectfont><rejectfont>";
    for (const auto& file : copies) xml += "<glob>" + escaped(file) + "</glob>";
    xml += "</rejectfont></selectfont>";
  }
  return xml + "</fontconfig>";
}

// The system's configuration plus our rules and folders, built as a new configuration so that the rules apply
// while the system fonts are scanned.
FcConfig* buildAppConfig(const std::filesystem::path& folder, bool& all) {
  FcConfig* config = FcInitLoadConfig();
  if (!config) return nullptr;
  const std::string xml = appConfigXml();
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue)) {
    g_warning("fonts: the app's font rules were not accepted");
  }
  FcConfigBuildFonts(config);
  for (const char* family : kFamilyFolders) {
    const std::string path = (folder / family).string();
    if (!std::filesystem::is_directory(path) ||
        !FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(path.c_str()))) {
      g_warning("fonts: %s is missing (run scripts/install-fonts.sh)", path.c_str());
      all = false;
    }
  }
  return config;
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
    bool all = true;
    FcConfig* config = buildAppConfig(bundledFontDir(), all);
    if (!config) {
      g_warning("fonts: no fontconfig configuration");
      return false;
    }
    FcConfigSetCurrent(config);  // takes its own reference
    // Pango's font map loads a configuration of its own unless it is handed one.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
    FcConfigDestroy(config);
    return all;
  }();
  return registered;
}

}  // namespace zelvo::ui
