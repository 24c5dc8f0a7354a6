/*
 * Keeps one process-wide settings object, which starts as the Russian profile, and a numbered
 * table of callbacks to run when it is replaced. A change assigns the object and copies the table
 * under one mutex, then releases the mutex and calls the copies on the caller's thread. Readers
 * get a reference to the live object, so a later change shows through a reference they already
 * hold.
 */
#include "rtl/FormatSettings.h"

#include <map>
#include <mutex>

namespace {

// The settings and their listeners live until the process ends, never destroyed: a listener may be
// removed, or the settings read, by a destructor that runs among the static destructors (a process
// that returns without finishing its units), in no order with these.
std::mutex& Lock() {
  // Built on the first call, which the language makes thread-safe, so static initialisers
  // elsewhere can use it whatever the link order.
  static auto* m = new std::mutex;
  return *m;
}

TFormatSettings& Current() {
  static auto* fs = new TFormatSettings(TFormatSettings::Russian());
  return *fs;
}

// Ordered by id, and ids only count up, so listeners run in the order they were added.
std::map<int32_t, std::function<void()>>& FormatListeners() {
  static auto* l = new std::map<int32_t, std::function<void()>>;
  return *l;
}

}  // namespace

TFormatSettings TFormatSettings::Russian() {
  TFormatSettings fs;
  fs.CurrencyString = "р.";
  fs.CurrencyFormat = 3;
  fs.NegCurrFormat = 8;
  fs.ThousandSeparator = "\xC2\xA0";
  fs.DecimalSeparator = ',';
  fs.CurrencyDecimals = 2;
  fs.DateSeparator = '.';
  fs.ShortDateFormat = "dd.mm.yyyy";
  fs.LongDateFormat = "d mmmm yyyy 'г.'";
  fs.TimeSeparator = ':';
  fs.TimeAMString = "";
  fs.TimePMString = "";
  fs.ShortTimeFormat = "H:mm";
  fs.LongTimeFormat = "H:mm:ss";
  fs.ShortMonthNames = {"янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"};
  fs.LongMonthNames = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                       "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
  fs.ShortDayNames = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
  fs.LongDayNames = {"воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"};
  fs.TwoDigitYearCenturyWindow = 50;
  fs.ListSeparator = ';';
  // Counts from Monday, while the day name arrays start at Sunday: the matching name is at (value
  // + 1) % 7, here 1, "Пн".
  fs.FirstDayOfWeek = 0;
  return fs;
}

TFormatSettings TFormatSettings::English() {
  TFormatSettings fs;
  fs.CurrencyString = "$";
  fs.CurrencyFormat = 0;
  fs.NegCurrFormat = 0;
  fs.ThousandSeparator = ",";
  fs.DecimalSeparator = '.';
  fs.CurrencyDecimals = 2;
  fs.DateSeparator = '/';
  fs.ShortDateFormat = "M/d/yyyy";
  fs.LongDateFormat = "dddd, mmmm d, yyyy";
  fs.TimeSeparator = ':';
  fs.TimeAMString = "AM";
  fs.TimePMString = "PM";
  fs.ShortTimeFormat = "h:mm AMPM";
  fs.LongTimeFormat = "h:mm:ss AMPM";
  fs.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  fs.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                       "July",    "August",   "September", "October", "November", "December"};
  fs.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  fs.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  fs.TwoDigitYearCenturyWindow = 50;
  fs.ListSeparator = ',';
  // Sunday: (6 + 1) % 7 = 0, "Sun" in ShortDayNames.
  fs.FirstDayOfWeek = 6;
  return fs;
}

const TFormatSettings& FormatSettings() { return Current(); }

void SetFormatSettings(const TFormatSettings& fs) {
  std::map<int32_t, std::function<void()>> listeners;
  {
    std::lock_guard<std::mutex> g(Lock());
    Current() = fs;
    // A copy, because the mutex is not recursive: a listener that adds or removes listeners would
    // deadlock if it ran under the lock. A listener removed during the broadcast still gets this
    // call, and one added waits for the next change.
    listeners = FormatListeners();
  }
  for (auto& [id, fn] : listeners) fn();
}

int32_t AddFormatSettingsListener(std::function<void()> listener) {
  // Guarded by the lock below. The first id is 1, so a caller can keep 0 for "not registered".
  static int32_t next = 0;
  std::lock_guard<std::mutex> g(Lock());
  int32_t id = ++next;
  FormatListeners()[id] = std::move(listener);
  return id;
}

void RemoveFormatSettingsListener(int32_t id) {
  std::lock_guard<std::mutex> g(Lock());
  // An unknown or already removed id changes nothing.
  FormatListeners().erase(id);
}
