/*
 * Wraps Linux file, folder, path and process calls behind functions that report failure by return
 * value. Wildcards and name comparisons share one path: a name is decoded from UTF-8, folded to
 * small letters code point by code point, then matched by GlobMatch or encoded again for
 * comparison. A search keeps its open directory stream and folded mask in a FindState held by the
 * caller's TSearchRec, so FindFirst must succeed before FindNext can continue, and FindClose
 * releases the stream. File times go through one pair of calendar conversions, between Unix time
 * and a count of local days with a fraction.
 */
#include "rtl/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <vector>

#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"

namespace {

// --- letter case -----------------------------------------------------------------------------------

// Simple one-to-one lower-casing from the shared case tables; malformed bytes (above the Unicode range
// here) stay as they are.
char32_t FoldCodePoint(char32_t c) { return c >= 0x110000 ? c : UnicodeToLower(c); }

// Decodes one UTF-8 sequence at s[i]; a malformed byte comes back as itself above the Unicode range,
// so that it only ever matches the same byte.
char32_t DecodeAt(const String& s, size_t& i) {
  // The lead byte fixes the sequence length, and i advances past what was consumed. Example: C3 A9
  // gives (3 << 6) | 0x29 = 0xE9 and moves i by 2. The caller must pass i below s.size().
  const auto b0 = static_cast<unsigned char>(s[i]);
  auto cont = [&](size_t k) { return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
  auto bits = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[k]) & 0x3F); };
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // Lead bytes C0 and C1 are left out because they could only spell ASCII in two bytes.
  if (b0 >= 0xC2 && b0 <= 0xDF && cont(i + 1)) {
    char32_t c = ((b0 & 0x1F) << 6) | bits(i + 1);
    i += 2;
    return c;
  }
  if (b0 >= 0xE0 && b0 <= 0xEF && cont(i + 1) && cont(i + 2)) {
    char32_t c = ((b0 & 0x0F) << 12) | (bits(i + 1) << 6) | bits(i + 2);
    if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {  // a surrogate's bytes stay malformed bytes
      i += 3;
      return c;
    }
  }
  if (b0 >= 0xF0 && b0 <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
    char32_t c = ((b0 & 0x07) << 18) | (bits(i + 1) << 12) | (bits(i + 2) << 6) | bits(i + 3);
    // Rejects values that fit a shorter sequence or lie beyond Unicode; control then falls to the
    // single-byte case below.
    if (c >= 0x10000 && c <= 0x10FFFF) {
      i += 4;
      return c;
    }
  }
  // Consumes one byte even on failure, so the callers' loops always move on. Byte FF becomes
  // 0x1100FF, which Encode turns back into FF.
  ++i;
  return 0x110000 + b0;
}

// A malformed byte goes back as it was; everything else through the one encoder.
void Encode(char32_t c, String& out) {
  if (c >= 0x110000)
    out += static_cast<char>(c - 0x110000);
  else
    Utf8Append(out, c);
}

std::u32string FoldedCodePoints(const String& s) {
  std::u32string r;
  // Each code point takes at least one byte, so the byte count is an upper bound.
  r.reserve(s.size());
  for (size_t i = 0; i < s.size();) r += FoldCodePoint(DecodeAt(s, i));
  return r;
}

// Matches without recursion by remembering the latest star. For "abcbd" against "a*bd", the star
// first stands for nothing, "b" matches and "d" fails on "c"; the star then grows to "bc", after
// which "bd" fits. Both arguments must already be folded, since characters are compared as they
// are.
bool GlobMatch(const std::u32string& name, const std::u32string& mask) {
  size_t n = 0, m = 0, starM = std::u32string::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == U'*') {
      starM = m++;
      starN = n;
    } else if (starM != std::u32string::npos) {
      // On a mismatch the star takes in one more character and the mask restarts just after it.
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == U'*') ++m;
  // The name is used up here, so what is left of the mask may only be stars, which can stand for
  // nothing.
  return m == mask.size();
}

// --- times -----------------------------------------------------------------------------------------

constexpr int64_t kDateTimeEpochDays = -25569;  // 1899-12-30 counted from 1970-01-01

// Counts days from 1970-01-01 in the Gregorian calendar. For 1970-01-01 the year becomes 1969, era
// 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 = 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years run from March here, so January and February belong to the year before and the leap day
  // falls at the year's end.
  y -= m <= 2;
  // Integer division cuts towards zero; subtracting 399 first makes negative years round down,
  // which keeps yoe within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Whole days since 1899-12-30 plus the fraction of the local day: noon on 1970-01-01 gives
// 25569.5. The fraction is added forwards even when the day number is negative, and FileSetDate
// relies on that when it splits the value.
TDateTime LocalDateTime(const timespec& ts) {
  time_t t = ts.tv_sec;
  tm lt{};
  localtime_r(&t, &lt);
  const int64_t days = DaysFromCivil(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) - kDateTimeEpochDays;
  const double secs = lt.tm_hour * 3600.0 + lt.tm_min * 60.0 + lt.tm_sec + ts.tv_nsec / 1e9;
  return static_cast<double>(days) + secs / 86400.0;
}

int32_t DosDateTime(const timespec& ts) {
  time_t t = ts.tv_sec;
  tm lt{};
  localtime_r(&t, &lt);
  if (lt.tm_year < 80) return (1 << 21) | (1 << 16);  // the packed form starts in 1980
  // Fields from the top: year since 1980, month, day, hour, minute, and seconds halved, so an odd
  // second is lost. The shifts are done unsigned because from 2044 on the year reaches the top
  // bit, and the returned number is then negative.
  const uint32_t v = (static_cast<uint32_t>(lt.tm_year - 80) << 25) | (static_cast<uint32_t>(lt.tm_mon + 1) << 21) |
                     (static_cast<uint32_t>(lt.tm_mday) << 16) | (static_cast<uint32_t>(lt.tm_hour) << 11) |
                     (static_cast<uint32_t>(lt.tm_min) << 5) | static_cast<uint32_t>(lt.tm_sec / 2);
  return static_cast<int32_t>(v);
}

// --- attributes ------------------------------------------------------------------------------------

bool IsDotName(const String& name) { return name == "." || name == ".."; }

// Attributes of an entry, with its status (of the link's target when it has one).
bool StatEntry(const String& full, const String& name, int32_t& attr, struct stat& st) {
  // The name is passed apart from the full path because hidden status depends on the last part
  // alone.
  attr = 0;
  if (::lstat(full.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    attr |= faSymLink;
    struct stat target;
    // When the target can't be reached, st keeps the link's own status. Such a link is still
    // reported, with faSymLink but with neither faArchive nor faSysFile.
    if (::stat(full.c_str(), &target) == 0) st = target;
  }
  if (S_ISDIR(st.st_mode))
    attr |= faDirectory;
  else if (S_ISREG(st.st_mode))
    attr |= faArchive;
  else if (!S_ISLNK(st.st_mode))
    attr |= faSysFile;
  // "." and ".." start with a dot but are not hidden, so a search that asks for folders alone
  // still finds them.
  if (!name.empty() && name[0] == '.' && !IsDotName(name)) attr |= faHidden;
  // The superuser may write anything, so for it the permission bits decide.
  const bool readOnly =
      ::geteuid() == 0 ? (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 : ::access(full.c_str(), W_OK) != 0;
  if (readOnly) attr |= faReadOnly;
  return true;
}

// What a search carries from one call to the next; the position lies in the directory stream
// itself. It owns the stream and closes it when the last reference goes.
struct FindState {
  DIR* Dir = nullptr;
  String Folder;  // with a trailing "/" or empty for the current folder
  // Folded once by FindFirst, so that each step folds just the entry's name.
  std::u32string Mask;
  ~FindState() {
    if (Dir) ::closedir(Dir);
  }
};

// Reads on from the stream's position to the next entry that passes both mask and attributes. The
// result fields are written just on a match, so after the final ENOENT the record still holds the
// previous entry.
int32_t FindMatching(TSearchRec& f) {
  auto* state = static_cast<FindState*>(f.FindHandle.get());
  if (!state) return EBADF;
  for (;;) {
    // readdir returns null both at the end and on an error; clearing errno first is what tells
    // them apart.
    errno = 0;
    dirent* e = ::readdir(state->Dir);
    if (!e) return errno ? errno : ENOENT;
    const String name = e->d_name;
    if (!GlobMatch(FoldedCodePoints(name), state->Mask)) continue;
    int32_t attr;
    struct stat st;
    if (!StatEntry(state->Folder + name, name, attr, st)) continue;  // vanished meanwhile
    if (attr & f.ExcludeAttr) continue;
    f.Name = name;
    f.Attr = attr;
    // For a link that resolves this is the target's size, since StatEntry replaced the status.
    f.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
    f.Time = DosDateTime(st.st_mtim);
    f.TimeStamp = LocalDateTime(st.st_mtim);
    return 0;
  }
}

}  // namespace

// --- existence and changes -------------------------------------------------------------------------

bool FileExists(const String& fileName) {
  struct stat st;
  // Just folders are ruled out, so a device or a socket counts as a file. A link whose target is
  // gone does not exist here.
  return !fileName.empty() && ::stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const String& directory) {
  struct stat st;
  return !directory.empty() && ::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(const String& dir) { return !dir.empty() && ::mkdir(dir.c_str(), 0777) == 0; }

// Walks up from the wanted folder to the first one present, then creates downwards. With "a"
// present, "a/b/c" collects "a/b/c" and "a/b", and the reverse loop makes "a/b" first.
bool ForceDirectories(const String& dir) {
  // No name the system takes is this long; a path of many levels is not walked a call per level either.
  if (dir.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  // The folders missing, the innermost first: each folder's parent, up to one that is there.
  std::vector<String> missing;
  for (String path = dir;;) {
    const String d = ExcludeTrailingPathDelimiter(path);
    // Trimming empties two inputs: "/" is the root, which needs no creating, while an empty path
    // is a failure.
    if (d.empty()) {
      if (path != "/") return false;
      break;
    }
    if (DirectoryExists(d)) break;
    missing.push_back(d);
    const String parent = ExtractFileDir(d);
    // A relative path's first level has no parent part; it is created in the current folder.
    if (parent.empty() || parent == d) break;
    path = parent;
  }
  // EEXIST is accepted when a folder is there, because another process may have made it since the
  // walk, or repeated separators may have listed the same folder twice.
  for (auto d = missing.rbegin(); d != missing.rend(); ++d)
    if (::mkdir(d->c_str(), 0777) != 0 && !(errno == EEXIST && DirectoryExists(*d))) return false;
  return true;
}

bool RemoveDir(const String& dir) { return !dir.empty() && ::rmdir(dir.c_str()) == 0; }

bool DeleteFile(const String& fileName) { return !fileName.empty() && ::unlink(fileName.c_str()) == 0; }

bool RenameFile(const String& oldName, const String& newName) {
  if (oldName.empty() || newName.empty()) return false;
  // The kernel tests and renames in one step, so no file created in between can be overwritten.
  if (::renameat2(AT_FDCWD, oldName.c_str(), AT_FDCWD, newName.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace flag: test first (not atomic, but no worse than the platform).
  struct stat st;
  // lstat rather than stat, so that a link with no target also counts as an existing name.
  if (::lstat(newName.c_str(), &st) == 0) return false;
  return ::rename(oldName.c_str(), newName.c_str()) == 0;
}

bool CopyFile(const String& source, const String& target, bool failIfExists) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat src;
  // Opening a folder for reading succeeds, so it has to be turned away here.
  if (::fstat(in, &src) != 0 || S_ISDIR(src.st_mode)) {
    ::close(in);
    return false;
  }
  struct stat dst;
  // Device and inode identify the file itself, so another spelling, a hard link or a symbolic link
  // to the source is recognised too. This must come before the open below, which may truncate.
  if (::stat(target.c_str(), &dst) == 0 && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
    ::close(in);  // copying a file onto itself would truncate it
    return false;
  }
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
  const int out = ::open(target.c_str(), flags, src.st_mode & 07777);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // write may take fewer bytes than offered, so the rest is offered again until the block is
    // done.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      done += w;
    }
    // The break above leaves just the inner loop; this one ends the copy.
    if (!ok) break;
  }
  // The process's umask may have removed permission bits at creation, so they are set again. The
  // times come after the last write, because writing would change the modification time.
  if (ok) {
    ::fchmod(out, src.st_mode & 07777);
    const timespec times[2] = {src.st_atim, src.st_mtim};
    ::futimens(out, times);
  }
  ::close(in);
  // Some file systems report a failed write only on close, so its result counts too.
  if (::close(out) != 0) ok = false;
  return ok;
}

int64_t FileSize(const String& fileName) {
  struct stat st;
  // -1 keeps failure apart from an empty file, whose size is 0.
  if (fileName.empty() || ::stat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool FileAge(const String& fileName, TDateTime& age) {
  struct stat st;
  if (fileName.empty() || ::stat(fileName.c_str(), &st) != 0) return false;
  age = LocalDateTime(st.st_mtim);
  return true;
}

// Splits the value into a day and a time of day, turns the day into a civil date by reversing
// DaysFromCivil, and lets mktime apply the local time zone.
int32_t FileSetDate(const String& fileName, TDateTime age) {
  // Also turns away NaN and infinities; the bound keeps the integer conversions below in range.
  if (!std::isfinite(age) || std::fabs(age) > 3e6) return EINVAL;  // beyond any calendar we convert
  // Rounds down rather than towards zero, so the time of day is not negative: -1.25 gives day -2
  // and 64800 seconds, or 18:00.
  const double days = std::floor(age);
  double secs = (age - days) * 86400.0;
  // Civil date of the day number, then the local time through mktime.
  const int64_t z = static_cast<int64_t>(days) + kDateTimeEpochDays + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
  // The multiplication can land just under a whole second: 59.99999995 should count as 60. The
  // fraction then comes out slightly negative, and the maximum below makes it zero.
  int64_t whole = static_cast<int64_t>(std::floor(secs + 1e-7));
  // The small addition can reach the next midnight, which would give hour 24; the last second of
  // the day is kept instead.
  if (whole >= 86400) whole = 86399;
  const double frac = std::max(0.0, secs - static_cast<double>(whole));
  tm lt{};
  lt.tm_year = static_cast<int>(y - 1900);
  lt.tm_mon = static_cast<int>(m - 1);
  lt.tm_mday = static_cast<int>(d);
  lt.tm_hour = static_cast<int>(whole / 3600);
  lt.tm_min = static_cast<int>(whole / 60 % 60);
  lt.tm_sec = static_cast<int>(whole % 60);
  // Lets mktime work out whether summer time applies on that date.
  lt.tm_isdst = -1;
  const time_t t = std::mktime(&lt);
  timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = t;
  // The fraction can be a full 1.0 after the limit to 86399, and a nanosecond field of 1000000000
  // would be refused.
  times[1].tv_nsec = std::min<long>(999999999, static_cast<long>(frac * 1e9));
  if (::utimensat(AT_FDCWD, fileName.c_str(), times, 0) != 0) return errno;
  return 0;
}

int32_t FileGetAttr(const String& fileName) {
  int32_t attr;
  struct stat st;
  // With the separator left on, the last part would be empty and ".git/" would not count as
  // hidden; lstat would also follow a link to a folder instead of reporting it. "/" itself is kept
  // whole.
  const String trimmed = fileName.size() > 1 ? ExcludeTrailingPathDelimiter(fileName) : fileName;
  if (trimmed.empty() || !StatEntry(trimmed, ExtractFileName(trimmed), attr, st)) return -1;
  return attr;
}

// --- searching -------------------------------------------------------------------------------------

int32_t FindFirst(const String& path, int32_t attr, TSearchRec& f) {
  // The record may still hold an earlier search, whose stream is released first.
  FindClose(f);
  // Holds the kinds the caller did not ask for. With attr = faDirectory, ~0x10 & 0x16 = 0x06, so
  // hidden and system entries are skipped. The read-only, archive and link bits do not exclude an
  // entry.
  f.ExcludeAttr = ~attr & (faHidden | faSysFile | faDirectory);
  String mask = ExtractFileName(path);
  if (mask.empty()) return ENOENT;
  if (mask == "*.*") mask = "*";  // the platform's "every name", with or without a dot
  auto state = std::make_shared<FindState>();
  state->Folder = ExtractFilePath(path);
  state->Mask = FoldedCodePoints(mask);
  state->Dir = ::opendir(state->Folder.empty() ? "." : state->Folder.c_str());
  if (!state->Dir) return errno;
  // Must be set before FindMatching, which reaches the state through the record. The shared
  // pointer remembers how to destroy a FindState although its type is void.
  f.FindHandle = state;
  const int32_t r = FindMatching(f);
  // A failed first search leaves no handle, so a later FindNext returns EBADF.
  if (r != 0) FindClose(f);
  return r;
}

// Reaching the end does not close the stream; it stays open until FindClose or until the last copy
// of the record is gone. Copies share one position.
int32_t FindNext(TSearchRec& f) { return FindMatching(f); }

void FindClose(TSearchRec& f) { f.FindHandle.reset(); }

// --- masks -----------------------------------------------------------------------------------------

bool MatchesMask(const String& name, const String& mask) {
  // Taken literally this mask would need a dot in the name; with the exception "README" matches
  // too. A mask such as "a.*" still needs its dot.
  if (mask == "*.*") return true;
  return GlobMatch(FoldedCodePoints(name), FoldedCodePoints(mask));
}

std::vector<String> SplitMaskList(const String& masks) {
  std::vector<String> r;
  size_t start = 0;
  // Runs one step past the last character, so that the end of the text closes the final mask as a
  // separator would.
  for (size_t i = 0; i <= masks.size(); ++i) {
    if (i == masks.size() || masks[i] == ';' || masks[i] == ',') {
      String m = Trim(masks.substr(start, i - start));
      if (!m.empty()) r.push_back(std::move(m));
      start = i + 1;
    }
  }
  return r;
}

bool MatchesMaskList(const String& name, const String& masks) {
  for (const String& m : SplitMaskList(masks))
    if (MatchesMask(name, m)) return true;
  // An empty list, or one of separators alone, matches no name.
  return false;
}

String FoldNameCase(const String& s) {
  String r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size();) Encode(FoldCodePoint(DecodeAt(s, i)), r);
  return r;
}

// Compares the text alone: "a/b" and "a//b" differ, though they lead to the same file.
bool SameFileName(const String& a, const String& b) { return FoldNameCase(a) == FoldNameCase(b); }

// --- names as text ---------------------------------------------------------------------------------

namespace {

bool IsNameHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Expects a character that IsNameHexDigit accepted. Setting bit 0x20 turns a capital into its
// small letter, so "F" and "f" both give 15.
int NameHexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

void AppendByteEscape(String& out, unsigned char b) {
  static const char digits[] = "0123456789ABCDEF";
  out += '\\';
  out += 'x';
  out += digits[b >> 4];
  out += digits[b & 0x0F];
}

// "\x" and two hexadecimal digits at text[i].
bool IsByteEscapeAt(const String& text, size_t i) {
  // The length test comes first, so the three look-ahead reads stay inside the text.
  return i + 3 < text.size() && text[i] == '\\' && text[i + 1] == 'x' && IsNameHexDigit(text[i + 2]) &&
         IsNameHexDigit(text[i + 3]);
}

}  // namespace

// Can be reversed because a backslash that starts an escape-like run is itself escaped. A name
// holding the four characters \x41 is shown as \x5Cx41, and reading that back gives \x41 again,
// not "A".
String FileNameText(const String& name) {
  String out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    size_t n = 0;
    // The one decoder reads a byte outside a well-formed sequence as a unit of its own standing for
    // U+FFFD; a real U+FFFD takes three bytes.
    const char32_t cp = Utf8CodePointAt(name, i, &n);
    const auto b = static_cast<unsigned char>(name[i]);
    if (cp == 0xFFFD && n == 1) {
      AppendByteEscape(out, b);
    } else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
      // Control characters, C1 ones (two bytes) included: every byte written.
      for (size_t k = 0; k < n; ++k) AppendByteEscape(out, static_cast<unsigned char>(name[i + k]));
    } else if (IsByteEscapeAt(name, i)) {
      // A backslash that would read as an escape.
      AppendByteEscape(out, b);
    } else {
      out.append(name, i, n);
    }
    i += n;
  }
  return out;
}

String FileNameFromText(const String& text) {
  if (text.find('\\') == String::npos) return text;
  String out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsByteEscapeAt(text, i)) {
      out += static_cast<char>(NameHexValue(text[i + 2]) * 16 + NameHexValue(text[i + 3]));
      // With the loop's own step this passes all four characters. The decoded byte is not looked
      // at again, so a decoded backslash cannot start a new escape.
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// --- path pieces -----------------------------------------------------------------------------------

String ExtractFilePath(const String& fileName) {
  const size_t p = fileName.rfind(PathDelim);
  return p == String::npos ? String() : fileName.substr(0, p + 1);
}

String ExtractFileDir(const String& fileName) {
  const size_t p = fileName.rfind(PathDelim);
  if (p == String::npos) return String();
  // The folder of "/x" is "/"; cutting the separator would leave an empty name, which means no
  // folder part.
  if (p == 0) return fileName.substr(0, 1);
  return fileName.substr(0, p);
}

String ExtractFileName(const String& fileName) {
  const size_t p = fileName.rfind(PathDelim);
  return p == String::npos ? fileName : fileName.substr(p + 1);
}

String ExtractFileExt(const String& fileName) {
  // Searching for separators as well keeps a dot in a folder's name from counting: "dir.d/file"
  // has no extension. "a.tar.gz" gives ".gz", and ".profile" is all extension.
  const size_t p = fileName.find_last_of(".\\/");
  if (p == String::npos || fileName[p] != '.') return String();
  return fileName.substr(p);
}

String ExtractFileDrive(const String&) { return String(); }

// The extension is used as given, so it must bring its own dot; an empty one removes the old
// extension. "a.tar.gz" with ".txt" becomes "a.tar.txt".
String ChangeFileExt(const String& fileName, const String& extension) {
  const size_t p = fileName.find_last_of("./");
  if (p == String::npos || fileName[p] != '.') return fileName + extension;
  return fileName.substr(0, p) + extension;
}

String IncludeTrailingPathDelimiter(const String& s) {
  if (!s.empty() && s.back() == PathDelim) return s;
  return s + PathDelim;
}

// Removes one separator, and "/" becomes empty, so callers have to deal with the root themselves.
String ExcludeTrailingPathDelimiter(const String& s) {
  if (!s.empty() && s.back() == PathDelim) return s.substr(0, s.size() - 1);
  return s;
}

String IncludeTrailingBackslash(const String& s) { return IncludeTrailingPathDelimiter(s); }
String ExcludeTrailingBackslash(const String& s) { return ExcludeTrailingPathDelimiter(s); }

bool IsPathDelimiter(const String& s, int32_t index) {
  return index >= 1 && static_cast<size_t>(index) <= s.size() && s[static_cast<size_t>(index) - 1] == PathDelim;
}

// Works on the text alone: "/a/./b/../c//d/" becomes "/a/c/d/". A trailing separator is kept, and
// the file need not exist.
String ExpandFileName(const String& fileName) {
  if (fileName.empty()) return String();
  String full = fileName[0] == PathDelim ? fileName : IncludeTrailingPathDelimiter(GetCurrentDir()) + fileName;
  std::vector<String> parts;
  size_t start = 0;
  for (size_t i = 0; i <= full.size(); ++i) {
    if (i == full.size() || full[i] == PathDelim) {
      String part = full.substr(start, i - start);
      start = i + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        // At the root there is nothing to go up from, so "/../a" gives "/a".
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      parts.push_back(std::move(part));
    }
  }
  String r;
  for (const String& p : parts) r += PathDelim + p;
  if (r.empty()) return String(1, PathDelim);
  if (fileName.back() == PathDelim) r += PathDelim;
  return r;
}

String ExpandFileNameCase(const String& fileName, TFilenameCaseMatch& matchFound) {
  matchFound = mkNone;
  const String full = ExpandFileName(fileName);
  // Without a last part there is no name to look for, so the result stays mkNone even when the
  // folder exists.
  if (full.empty() || full.back() == PathDelim) return full;
  struct stat st {};
  if (::lstat(full.c_str(), &st) == 0) {
    matchFound = mkExactMatch;
    return full;
  }
  // Just the last part is matched without regard to case; the folder must be spelt exactly, or
  // opening it fails and nothing is found.
  const String folder = ExtractFilePath(full);
  const String wanted = FoldNameCase(ExtractFileName(full));
  std::vector<String> found;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      const String name = e->d_name;
      if (name != "." && name != ".." && FoldNameCase(name) == wanted) found.push_back(name);
    }
    ::closedir(dir);
  }
  if (found.empty()) return full;
  // readdir gives entries in no set order; sorting makes the choice among several spellings
  // repeatable.
  std::sort(found.begin(), found.end());
  matchFound = found.size() == 1 ? mkSingleMatch : mkAmbiguous;
  return folder + found.front();
}

// --- process ---------------------------------------------------------------------------------------

String GetCurrentDir() {
  // With a null buffer the C library allocates one of the needed size, which has to be freed here.
  char* p = ::getcwd(nullptr, 0);
  if (!p) return String();
  String r = p;
  std::free(p);
  return r;
}

bool SetCurrentDir(const String& dir) { return !dir.empty() && ::chdir(dir.c_str()) == 0; }

String ProgramFilePath() {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return String();
    // readlink cuts a long path without notice and adds no terminator, so a completely filled
    // buffer may hold a shortened path and is doubled for another try.
    if (static_cast<size_t>(n) < buf.size()) return String(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

namespace {
std::vector<String> CommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<String> args;
  String arg;
  char c;
  while (in.get(c)) {
    // The kernel ends each argument with a zero byte, so empty arguments are kept and the
    // numbering holds.
    if (c == '\0') {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += c;
    }
  }
  if (!arg.empty()) args.push_back(arg);
  return args;
}
}  // namespace

String ParamStr(int32_t index) {
  // Argument 0 of the command line is whatever the starter passed, so the executable's link is
  // read instead.
  if (index == 0) return ProgramFilePath();
  if (index < 0) return String();
  const std::vector<String> args = CommandLine();
  return static_cast<size_t>(index) < args.size() ? args[static_cast<size_t>(index)] : String();
}

int32_t ParamCount() {
  const size_t n = CommandLine().size();
  // The first entry is the program itself. An unreadable command line gives 0 rather than -1.
  return n == 0 ? 0 : static_cast<int32_t>(n - 1);
}

String GetEnvironmentVariable(const String& name) {
  const char* v = std::getenv(name.c_str());
  // Copied at once, because a later change to the environment may invalidate the pointer. An unset
  // variable and an empty one look the same to the caller.
  return v ? String(v) : String();
}

bool SetEnvironmentVariable(const String& name, const String& value) {
  return !name.empty() && ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

String GetTempDir() {
  String d = GetEnvironmentVariable("TMPDIR");
  // A TMPDIR that names no existing folder is ignored.
  if (d.empty() || !DirectoryExists(d)) d = "/tmp";
  return IncludeTrailingPathDelimiter(d);
}

String GetTempFileName(const String& dir, const String& prefix) {
  String templ = IncludeTrailingPathDelimiter(dir.empty() ? GetTempDir() : dir) + prefix + "XXXXXX";
  // mkostemp writes the chosen letters over the six X characters, so it needs a writable,
  // zero-terminated copy.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  const int fd = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) return String();
  ::close(fd);
  // The file stays on disk after its descriptor is closed, which keeps the name taken; removing it
  // is up to the caller.
  return String(buf.data());
}
