/*
 * Reads, writes and searches groups of registry values through one shared TRegistry. The public
 * routines get it from Registry(), which starts the unit if needed, walk to their key with
 * OpenPath and leave the closing to a KeyCloser. The object's root and current key are shared
 * state without a lock, so one routine has to finish with it before another begins.
 */
#include "dbaccess/RegUtils.h"

#include "rtl/Threads.h"

namespace {

// The unit's state: the one registry object every routine works through.
struct TRegUtilsState {
  // Owned by this state: made with it and freed in the destructor.
  TRegistry* Registry = New<TRegistry>();
  TRegUtilsState() = default;
  // A copy would free the same registry object a second time.
  TRegUtilsState(const TRegUtilsState&) = delete;
  TRegUtilsState& operator=(const TRegUtilsState&) = delete;
  ~TRegUtilsState() { Registry->Free(); }
};

// Constant-initialised, so it can be queried before any dynamic initialisation; the registry
// object itself exists only between Create and Free.
constinit TUnitState<TRegUtilsState> RegUtilsState;

// A program that never started the unit (a library user who names an alias on a connection) has it
// started at the first use and finished with its other units; units start on the main thread only, so a
// first use on another thread is refused with an error instead.
TRegistry& Registry() {
  if (!RegUtilsState.Exists()) {
    if (!IsMainThread())
      throw EInvalidOperation(
          "The registry value lists (unit RegUtils) are not started: start the unit on the main thread before "
          "using them from another thread");
    // Runs StartRegUtils, so the state exists when the return below uses it.
    StartUnits({&RegUtilsUnit});
  }
  return *RegUtilsState->Registry;
}

void StartRegUtils() { RegUtilsState.Create(); }
void FinishRegUtils() { RegUtilsState.Free(); }

// Opens the keys of the path in turn, each relative to the one before.
bool OpenPath(TRegistry& reg, HKEY rootKey, const std::vector<String>& keyPath, bool canCreate) {
  // On failure the keys opened so far stay open; the caller's KeyCloser deals with them.
  reg.SetRootKey(rootKey);
  for (const String& key : keyPath)
    if (!reg.OpenKey(key, canCreate)) return false;
  return true;
}

}  // namespace

constinit const TUnit RegUtilsUnit{"RegUtils", {}, &StartRegUtils, &FinishRegUtils};

// Unlike Registry(), this does not start the unit.
TRegistry* RegUtilsRegistry() { return RegUtilsState.Exists() ? RegUtilsState->Registry : nullptr; }

namespace {

// Closes the current key on every way out, exceptions included. Keys open relative to the current
// one, so a key left open would shift the next routine's path.
struct KeyCloser {
  TRegistry& reg;
  ~KeyCloser() { reg.CloseKey(); }
};

}  // namespace

void WriteRegValues(HKEY rootKey, const std::vector<String>& keyPath, const std::vector<String>& valueNames,
                    const std::vector<Variant>& values) {
  TRegistry& reg = Registry();
  KeyCloser closer{reg};
  OpenPath(reg, rootKey, keyPath, true);
  // Surplus entries are ignored: 3 names with 2 values write 2.
  const size_t n = std::min(valueNames.size(), values.size());
  for (size_t i = 0; i < n; ++i) {
    const String& name = valueNames[i];
    const Variant& v = values[i];
    // The variant's type picks the writer, so currency and dates keep their own form instead of
    // going through the float branch.
    switch (VarType(v)) {
      case varSmallint:
      case varInteger:
        reg.WriteInteger(name, v.AsInteger());
        break;
      case varSingle:
      case varDouble:
        reg.WriteFloat(name, v.AsDouble());
        break;
      case varCurrency:
        reg.WriteCurrency(name, v.AsCurrency());
        break;
      case varDate:
        reg.WriteDateTime(name, v.AsDateTime());
        break;
      case varBoolean:
        reg.WriteBool(name, v.AsBoolean());
        break;
      case varString:
      case varOleStr:
        reg.WriteString(name, v.AsString());
        break;
      default:
        break;
    }
  }
}

void WriteRegValuesHKCU(const std::vector<String>& keyPath, const std::vector<String>& valueNames,
                        const std::vector<Variant>& values) {
  WriteRegValues(HKEY_CURRENT_USER, keyPath, valueNames, values);
}

Variant ReadRegValues(HKEY rootKey, const std::vector<String>& keyPath, const std::vector<String>& valueNames) {
  TRegistry& reg = Registry();
  KeyCloser closer{reg};
  // Opens without creating, so reading a missing path leaves the registry unchanged.
  if (!OpenPath(reg, rootKey, keyPath, false)) return Variant(false);
  const auto n = static_cast<int32_t>(valueNames.size());
  // Elements start out empty and some stay so; a caller has to take an empty flag as not found,
  // just like False.
  Variant result = VarArrayCreate({0, 1, 0, n - 1}, varVariant);
  for (int32_t i = 0; i < n; ++i) {
    const String& name = valueNames[static_cast<size_t>(i)];
    try {
      switch (reg.GetDataType(name)) {
        case rdString:
        case rdExpandString: {
          const bool exists = reg.ValueExists(name);
          // The flag is set before the read; if ReadString then raises, the handler below turns it
          // back to False.
          VarArrayPut(result, Variant(exists), {1, i});
          VarArrayPut(result, Variant(exists ? reg.ReadString(name) : String()), {0, i});
          break;
        }
        case rdInteger:
          VarArrayPut(result, Variant(reg.ReadInteger(name)), {0, i});
          VarArrayPut(result, Variant(true), {1, i});
          break;
        default:
          break;
      }
    } catch (const Exception&) {
      // A failed read marks only its own value, and the loop goes on with the next name.
      VarArrayPut(result, Variant(false), {1, i});
    }
  }
  return result;
}

Variant ReadRegValuesHKCU(const std::vector<String>& keyPath, const std::vector<String>& valueNames) {
  return ReadRegValues(HKEY_CURRENT_USER, keyPath, valueNames);
}

Variant GetRegKeyNames(HKEY rootKey, const std::vector<String>& keyPath) {
  TRegistry& reg = Registry();
  KeyCloser closer{reg};
  if (!OpenPath(reg, rootKey, keyPath, false)) return Variant(false);
  const std::vector<String> names = reg.GetKeyNames();
  // A path without subkeys gives the same answer as a missing path.
  if (names.empty()) return Variant(false);
  // The upper bound is inclusive: 3 names give 0..2.
  Variant result = VarArrayCreate({0, static_cast<int32_t>(names.size()) - 1}, varOleStr);
  for (size_t i = 0; i < names.size(); ++i) VarArrayPut(result, Variant(names[i]), {static_cast<int32_t>(i)});
  return result;
}

Variant GetRegKeyNamesHKCU(const std::vector<String>& keyPath) { return GetRegKeyNames(HKEY_CURRENT_USER, keyPath); }

String FindRegKeyByValue(const String& keyPath, const String& valueName, const String& valueText) {
  // This call uses the shared registry too and has closed its key by the time the search opens its
  // own.
  const Variant names = GetRegKeyNamesHKCU({keyPath});
  // The False result is no array and has no dimensions, so a missing or childless path ends here.
  if (VarArrayDimCount(names) != 1) return String();
  TRegistry& reg = Registry();
  KeyCloser closer{reg};
  for (int64_t i = VarArrayLowBound(names, 1); i <= VarArrayHighBound(names, 1); ++i) {
    const String subKey = VarArrayGet(names, {static_cast<int32_t>(i)}).AsString();
    reg.SetRootKey(HKEY_CURRENT_USER);
    // Path and subkey are opened in one step: "Software\App" with subkey "Main" opens
    // "Software\App\Main". A subkey that cannot be opened is passed over.
    if (!reg.OpenKey(keyPath + "\\" + subKey, false)) continue;
    // Only a text value can match; other kinds are passed over rather than failing the search.
    const TRegDataType type = reg.GetDataType(valueName);
    if ((type == rdString || type == rdExpandString) && reg.ReadString(valueName) == valueText) return subKey;
    // Needed before the next round, whose path would otherwise be looked up beneath this subkey.
    // On a match the KeyCloser does it.
    reg.CloseKey();
  }
  return String();
}
