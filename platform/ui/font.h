// Fonts named by the forms. The Windows face names resolve to installed
// families: Arial through fontconfig's metric aliases, "MS Sans Serif" and
// "Small Fonts" through substitutions the application installs.
#pragma once

#include <string>

#include <QFont>

namespace ui {

using FontStyles = unsigned;
inline constexpr FontStyles fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

// height < 0 is the character height in pixels, height > 0 the cell height
// in pixels (both as the forms give them); size_pt > 0 wins over height.
QFont MakeFont(const std::string& name, int height, FontStyles styles = 0, int size_pt = 0);
void InstallFontSubstitutions();

}  // namespace ui
