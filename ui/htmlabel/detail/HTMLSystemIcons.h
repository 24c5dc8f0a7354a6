#pragma once
// The icons of "SSYS:" and "LSYS:" pictures: the desktop's icon theme (the freedesktop.org icon theme
// layout under the data folders), looked up by the kind of a file name or by an icon number.

#include <cstdint>
#include <memory>
#include <string>

#include "forms/PngImage.h"

namespace htmlabel_detail {

// The icon numbers a picture may give instead of a name, in the order of the shell views' icon set.
enum THTMLSystemIconKind : int32_t {
  sikFile,
  sikFolder,
  sikFolderOpen,
  sikText,
  sikImage,
  sikArchive,
  sikExecutable,
  sikDatabase,
  sikBrokenLink,
  sikDrive,
  sikCount
};

// The kind of icon a "SSYS:"/"LSYS:" value stands for: a number in range is that kind; a name of an
// existing folder is a folder; an existing file or any other name goes by its extension (an existing
// executable without a known extension is an executable). -1 for a number out of range.
int32_t SystemIconKindOf(const std::string& AValue);

// The file of the icon theme's picture for the kind at the size asked for (16 or 32): the current theme
// (the desktop settings' icon theme, else "hicolor"), the themes it inherits from, then "hicolor"; each
// theme's folders in every data folder ($HOME/.icons, $XDG_DATA_HOME/icons, $XDG_DATA_DIRS/*/icons),
// the exact size first, else the nearest. Only PNG pictures are used. Empty when nothing fits.
std::string SystemIconFile(int32_t AKind, int32_t ASize);

// The picture for a "SSYS:"/"LSYS:" value (without the prefix) at the size, loaded from its file; nullptr
// when the theme has none or the file is not a readable picture.
std::unique_ptr<TPngImage> LoadSystemIcon(const std::string& AValue, int32_t ASize);

}  // namespace htmlabel_detail
