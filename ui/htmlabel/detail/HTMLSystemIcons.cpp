/*
 * Finds the desktop's own PNG icon for a file path or a kind number and loads it. LoadSystemIcon
 * turns the value into a kind, SystemIconFile turns kind and size into a file path, and the PNG is
 * then decoded. The search goes through the theme named in the desktop settings, the themes it
 * inherits from, "hicolor" and at last the pixmaps folder. Results, including failed searches, are
 * kept in a map shared by all threads under gCacheMutex. A failure at any stage ends in an empty
 * path or a null picture.
 */
#include "ui/htmlabel/detail/HTMLSystemIcons.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

namespace htmlabel_detail {

namespace {

// Files read here are small; anything larger is not an index or an icon.
constexpr std::streamoff kMaxIndexBytes = 1 << 20;
constexpr off_t kMaxIconBytes = 4 << 20;

// An unset variable and one set to nothing look the same to the callers, which then use their
// defaults.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Trims blanks around each part and drops empty ones, so "a:: b" with ':' gives "a" and "b".
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) {
    const size_t b = part.find_first_not_of(" \t"), e = part.find_last_not_of(" \t\r");
    if (b != std::string::npos) parts.push_back(part.substr(b, e - b + 1));
  }
  return parts;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The key/value lines of an ini-style file by section; an unreadable or oversized file gives nothing.
using TIniFile = std::map<std::string, std::map<std::string, std::string>>;
TIniFile ReadIni(const std::string& path) {
  TIniFile ini;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return ini;
  // The file was opened at its end, so the position is its size; reading then has to go back to
  // the start.
  const std::streamoff size = in.tellg();
  if (size <= 0 || size > kMaxIndexBytes) return ini;
  in.seekg(0);
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos || line[b] == '#' || line[b] == ';') continue;
    if (line[b] == '[') {
      const size_t e = line.find(']', b);
      // A heading without its closing bracket puts the lines after it into the section with the
      // empty name, where lines before the first heading also go.
      section = e == std::string::npos ? std::string() : line.substr(b + 1, e - b - 1);
      continue;
    }
    const size_t eq = line.find('=', b);
    if (eq == std::string::npos) continue;
    std::string key = line.substr(b, eq - b);
    // For a blank key the search gives npos, and npos + 1 wraps to 0, so the whole string is
    // erased. The trimming of the value relies on the same effect.
    key.erase(key.find_last_not_of(" \t") + 1);
    std::string value = line.substr(eq + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t") + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // emplace does not overwrite, so the first of several equal keys in a section counts.
    ini[section].emplace(key, value);
  }
  return ini;
}

// A missing section, a missing key and an empty value all give an empty string. The lookup does
// not add entries, as operator[] would.
std::string IniValue(const TIniFile& ini, const std::string& section, const std::string& key) {
  auto s = ini.find(section);
  if (s == ini.end()) return std::string();
  auto k = s->second.find(key);
  return k == s->second.end() ? std::string() : k->second;
}

int32_t ToInt(const std::string& s, int32_t fallback) {
  // Six characters at most keep the number well inside 32 bits. The whole text must be a number:
  // "48" gives 48, while "48px" gives the fallback.
  if (s.empty() || s.size() > 6) return fallback;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  return end && *end == 0 ? static_cast<int32_t>(v) : fallback;
}

// Where the desktop keeps its settings and its data.
struct TPlaces {
  std::vector<std::string> IconBases;  // $HOME/.icons, $XDG_DATA_HOME/icons, $XDG_DATA_DIRS/*/icons
  std::string Pixmaps;                 // the last resort for an unthemed icon
  std::string Theme;                   // the icon theme the desktop settings name, else "hicolor"

  // Reads the environment and the settings files afresh on each call. The bases run from the
  // user's own folders to the system's, and earlier ones win in the searches below.
  static TPlaces Current() {
    TPlaces p;
    const std::string home = Env("HOME");
    if (!home.empty()) p.IconBases.push_back(home + "/.icons");
    std::string dataHome = Env("XDG_DATA_HOME");
    if (dataHome.empty() && !home.empty()) dataHome = home + "/.local/share";
    if (!dataHome.empty()) p.IconBases.push_back(dataHome + "/icons");
    std::string dataDirs = Env("XDG_DATA_DIRS");
    if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
    std::vector<std::string> dirs = Split(dataDirs, ':');
    for (const std::string& d : dirs) p.IconBases.push_back(d + "/icons");
    // The last data folder supplies the pixmaps: with the default list that is /usr/share/pixmaps.
    p.Pixmaps = dirs.empty() ? std::string() : dirs.back() + "/pixmaps";
    std::string configHome = Env("XDG_CONFIG_HOME");
    if (configHome.empty() && !home.empty()) configHome = home + "/.config";
    std::string configDirs = Env("XDG_CONFIG_DIRS");
    if (configDirs.empty()) configDirs = "/etc/xdg";
    std::vector<std::string> configs;
    if (!configHome.empty()) configs.push_back(configHome);
    for (const std::string& d : Split(configDirs, ':')) configs.push_back(d);
    // The first configuration folder that names a theme ends the search, the user's own before the
    // system's. Within a folder the GTK 3 file is asked first, then GTK 4, then kdeglobals.
    for (const std::string& c : configs) {
      for (const char* gtk : {"/gtk-3.0/settings.ini", "/gtk-4.0/settings.ini"}) {
        p.Theme = IniValue(ReadIni(c + gtk), "Settings", "gtk-icon-theme-name");
        if (!p.Theme.empty()) break;
      }
      if (p.Theme.empty()) p.Theme = IniValue(ReadIni(c + "/kdeglobals"), "Icons", "Theme");
      if (!p.Theme.empty()) break;
    }
    // A name that could leave the icon folders is no theme.
    if (p.Theme.empty() || p.Theme.find('/') != std::string::npos || p.Theme == "." || p.Theme == "..")
      p.Theme = "hicolor";
    return p;
  }

  // Identifies the search environment for the cache, so another theme or other bases lead to other
  // entries. Pixmaps need not be added, as it comes from the same data folder as the last base.
  std::string Key() const {
    std::string k = Theme;
    for (const std::string& b : IconBases) k += '\n' + b;
    return k;
  }
};

// One folder of a theme and the sizes it serves.
struct TThemeDir {
  std::string Name;
  int32_t Size = 0, Min = 0, Max = 0;
  bool Matches(int32_t size) const { return size >= Min && size <= Max; }
  // How far size lies outside the range, 0 inside it. For the range 46 to 50, size 32 gives 14 and
  // size 64 gives 14 as well.
  int32_t Distance(int32_t size) const { return size < Min ? Min - size : size > Max ? size - Max : 0; }
};

struct TTheme {
  bool Found = false;
  std::vector<std::string> Inherits;
  std::vector<TThemeDir> Dirs;
};

// A theme's description: the first index.theme found along the bases; its folders may lie in any base.
TTheme ReadTheme(const TPlaces& places, const std::string& name) {
  TTheme t;
  for (const std::string& base : places.IconBases) {
    const std::string index = base + "/" + name + "/index.theme";
    if (!IsFile(index)) continue;
    const TIniFile ini = ReadIni(index);
    t.Found = true;
    t.Inherits = Split(IniValue(ini, "Icon Theme", "Inherits"), ',');
    for (const std::string& dir : Split(IniValue(ini, "Icon Theme", "Directories"), ',')) {
      // Folder names become part of a file path, and ".." could lead out of the theme's folder.
      if (dir.find("..") != std::string::npos) continue;
      TThemeDir d;
      d.Name = dir;
      d.Size = ToInt(IniValue(ini, dir, "Size"), 0);
      // Folders without a usable size are skipped, and so are those for scaled displays: an entry
      // with Scale=2 would hold pictures of twice the pixel size it states.
      if (d.Size <= 0 || ToInt(IniValue(ini, dir, "Scale"), 1) != 1) continue;
      const std::string type = IniValue(ini, dir, "Type");
      if (type == "Fixed") {
        d.Min = d.Max = d.Size;
      } else if (type == "Scalable") {
        d.Min = ToInt(IniValue(ini, dir, "MinSize"), d.Size);
        d.Max = ToInt(IniValue(ini, dir, "MaxSize"), d.Size);
      } else {
        // Also applies when no type is given. A folder of size 48 without a Threshold entry serves
        // 46 to 50.
        const int32_t threshold = ToInt(IniValue(ini, dir, "Threshold"), 2);
        d.Min = d.Size - threshold;
        d.Max = d.Size + threshold;
      }
      t.Dirs.push_back(d);
    }
    // The first description found counts alone, so a theme index in the user's folder replaces the
    // system's one of the same name and is not merged with it.
    break;
  }
  return t;
}

// The theme's picture for one of the names: an exact size first, else the nearest, the names in order of
// preference within each pass.
std::string LookupInTheme(const TPlaces& places, const std::string& theme, const TTheme& t,
                          const std::vector<const char*>& names, int32_t size) {
  // This pass runs through all names before the second begins, so a less preferred name at a
  // fitting size beats a preferred one at another size. For size 32, a "folder" at 32 is taken
  // before a "folder-open" that exists only at 48.
  for (const char* name : names)
    for (const TThemeDir& d : t.Dirs) {
      if (!d.Matches(size)) continue;
      for (const std::string& base : places.IconBases) {
        const std::string file = base + "/" + theme + "/" + d.Name + "/" + name + ".png";
        if (IsFile(file)) return file;
      }
    }
  for (const char* name : names) {
    std::string best;
    int32_t bestDistance = INT_MAX;
    for (const TThemeDir& d : t.Dirs) {
      const int32_t distance = d.Distance(size);
      // Checked before the file system is asked, which spares lookups that could not improve the
      // result. On equal distance the folder listed earlier in the index stays.
      if (distance >= bestDistance) continue;
      for (const std::string& base : places.IconBases) {
        const std::string file = base + "/" + theme + "/" + d.Name + "/" + name + ".png";
        if (IsFile(file)) {
          best = file;
          bestDistance = distance;
          break;
        }
      }
    }
    // Here the order of names outweighs distance: if the first name exists at any size, the later
    // names are not tried.
    if (!best.empty()) return best;
  }
  return std::string();
}

// The theme, then the themes it inherits from, depth first, each once.
std::string LookupWithParents(const TPlaces& places, const std::string& theme, const std::vector<const char*>& names,
                              int32_t size, std::set<std::string>& seen) {
  // The shared set ends the recursion when themes inherit from each other in a circle, and its
  // size limit bounds very long chains.
  if (!seen.insert(theme).second || seen.size() > 64) return std::string();
  const TTheme t = ReadTheme(places, theme);
  if (!t.Found) return std::string();
  std::string file = LookupInTheme(places, theme, t, names, size);
  // Stops at the first parent that yields a file. Names with a slash are skipped because they
  // would be used as paths.
  for (size_t i = 0; file.empty() && i < t.Inherits.size(); ++i)
    if (t.Inherits[i].find('/') == std::string::npos) file = LookupWithParents(places, t.Inherits[i], names, size, seen);
  return file;
}

// The icon names of each kind, the specific ones first.
std::vector<const char*> NamesOf(int32_t kind) {
  // The strings are literals, so the pointers stay valid for the life of the program. Each list
  // has at least one name, and kinds without a case of their own get the generic file icons.
  switch (kind) {
    case sikFolder:
      return {"folder"};
    case sikFolderOpen:
      return {"folder-open", "folder"};
    case sikText:
      return {"text-x-generic"};
    case sikImage:
      return {"image-x-generic"};
    case sikArchive:
      return {"package-x-generic", "application-x-archive"};
    case sikExecutable:
      return {"application-x-executable", "application-x-generic"};
    case sikDatabase:
      return {"application-x-firebird", "application-x-generic", "text-x-generic"};
    case sikBrokenLink:
      return {"emblem-unreadable", "image-missing"};
    case sikDrive:
      return {"drive-harddisk"};
    default:
      return {"application-x-generic", "text-x-generic", "unknown"};
  }
}

struct TExtensionKind {
  const char* Ext;
  THTMLSystemIconKind Kind;
};
// Extensions stand in lower case and without the dot, as SystemIconKindOf compares them after
// Lower. "so" is listed as a plain file because shared libraries often carry execute permission
// and would otherwise be taken for programs.
constexpr TExtensionKind kExtensions[] = {
    {"txt", sikText},       {"log", sikText},       {"ini", sikText},       {"conf", sikText},
    {"md", sikText},        {"csv", sikText},       {"xml", sikText},       {"html", sikText},
    {"htm", sikText},       {"pdf", sikText},       {"sql", sikText},       {"c", sikText},
    {"cpp", sikText},       {"h", sikText},         {"sh", sikExecutable},  {"desktop", sikExecutable},
    {"png", sikImage},      {"jpg", sikImage},      {"jpeg", sikImage},     {"gif", sikImage},
    {"bmp", sikImage},      {"svg", sikImage},      {"ico", sikImage},      {"zip", sikArchive},
    {"gz", sikArchive},     {"tgz", sikArchive},    {"tar", sikArchive},    {"xz", sikArchive},
    {"bz2", sikArchive},    {"7z", sikArchive},     {"deb", sikArchive},    {"fdb", sikDatabase},
    {"gdb", sikDatabase},   {"fbk", sikDatabase},   {"gbk", sikDatabase},   {"so", sikFile},
};

// Must be held while the map from Cache is read or changed, since the function returns a reference
// to the shared map itself.
std::mutex gCacheMutex;
std::map<std::string, std::string>& Cache() {
  static std::map<std::string, std::string> cache;
  return cache;
}

}  // namespace

int32_t SystemIconKindOf(const std::string& AValue) {
  // A value of up to nine digits is a kind number and not a path, so a file named "3" has to be
  // given as "./3". Numbers outside the kinds give -1, and so do those over six digits, through
  // ToInt's fallback.
  if (!AValue.empty() && AValue.size() <= 9 && AValue.find_first_not_of("0123456789") == std::string::npos) {
    const int32_t n = ToInt(AValue, -1);
    return n >= 0 && n < sikCount ? n : -1;
  }
  struct stat st {};
  const bool exists = !AValue.empty() && stat(AValue.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return sikFolder;
  struct stat lst {};
  // stat follows links and fails when the target is gone, while lstat looks at the link itself.
  // Both results together tell a broken link from a path that does not exist.
  if (!exists && !AValue.empty() && lstat(AValue.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) return sikBrokenLink;
  const size_t slash = AValue.find_last_of('/');
  const std::string name = slash == std::string::npos ? AValue : AValue.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // A leading dot does not begin an extension, so ".profile" has none, and neither has a name
  // ending in a dot. "backup.tar.gz" is judged by "gz" alone. The file need not exist for this
  // test.
  if (dot != std::string::npos && dot > 0 && dot + 1 < name.size()) {
    const std::string ext = Lower(name.substr(dot + 1));
    for (const TExtensionKind& e : kExtensions)
      if (ext == e.Ext) return e.Kind;
  }
  // Reached only when the extension is not in the table, so "notes.txt" stays a text even with
  // execute permission.
  if (exists && S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))) return sikExecutable;
  return sikFile;
}

std::string SystemIconFile(int32_t AKind, int32_t ASize) {
  if (AKind < 0 || AKind >= sikCount) return std::string();
  // Determined before the cache is asked, so a change of theme in the settings takes effect at the
  // next call.
  const TPlaces places = TPlaces::Current();
  const std::string key = places.Key() + '\n' + std::to_string(AKind) + '/' + std::to_string(ASize);
  {
    std::lock_guard<std::mutex> lock(gCacheMutex);
    auto it = Cache().find(key);
    // An empty string is a stored result too: it saves repeating a search that found nothing.
    if (it != Cache().end()) return it->second;
  }
  const std::vector<const char*> names = NamesOf(AKind);
  std::set<std::string> seen;
  // The lock is not held during the search, so slow file access does not block other threads. Two
  // threads may search for the same key; the later one then overwrites the entry.
  std::string file = LookupWithParents(places, places.Theme, names, ASize, seen);
  // Shares seen with the first search, so "hicolor" is not gone through again if it was already
  // reached as the theme itself or a parent.
  if (file.empty()) file = LookupWithParents(places, "hicolor", names, ASize, seen);
  // The pixmaps folder is not divided by size, so ASize plays no part here.
  for (size_t i = 0; file.empty() && !places.Pixmaps.empty() && i < names.size(); ++i) {
    const std::string pixmap = places.Pixmaps + "/" + names[i] + ".png";
    if (IsFile(pixmap)) file = pixmap;
  }
  std::lock_guard<std::mutex> lock(gCacheMutex);
  // Dropping everything is a simple bound: the map never holds more than 1025 paths, and lost
  // entries are searched for again when needed.
  if (Cache().size() > 1024) Cache().clear();
  Cache()[key] = file;
  return file;
}

// Returns null when there is no icon to show, so the caller must test for it. The picture can be
// larger or smaller than ASize, because the search settles for the nearest size.
std::unique_ptr<TPngImage> LoadSystemIcon(const std::string& AValue, int32_t ASize) {
  const std::string file = SystemIconFile(SystemIconKindOf(AValue), ASize);
  if (file.empty()) return nullptr;
  struct stat st {};
  // The path may come from the cache and the file may have gone since, so it is looked at again,
  // and its size is checked before decoding.
  if (stat(file.c_str(), &st) != 0 || st.st_size <= 0 || st.st_size > kMaxIconBytes) return nullptr;
  auto png = std::make_unique<TPngImage>();
  try {
    png->LoadFromFile(file);
  } catch (const Exception&) {
    return nullptr;
  }
  if (png->Width() <= 0 || png->Height() <= 0) return nullptr;
  return png;
}

}  // namespace htmlabel_detail
