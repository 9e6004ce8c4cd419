#pragma once

#include <filesystem>

namespace zelvo::ui {

// The folder of the bundled families: "data/fonts" beside the executable when it exists (an installed build),
// else the source tree's, which scripts/install-fonts.sh fills.
std::filesystem::path bundledFontDir();

// Makes "Sora", "Fraunces" and "SpaceMono" available to Pango from the bundled files, ahead of any system font of
// the same name. Done once per process, before the first text is laid out; false (with a warning) when the
// folder is missing.
bool registerBundledFonts();

}  // namespace zelvo::ui
