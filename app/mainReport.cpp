// Pages and their codes, the window's standard dialogs, the report, the run protocol and saving the report.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "app/dmMain.h"
#include "app/fileNames.h"
#include "app/mainPaths.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/pZAZServices.h"
#include "forms/Dialogs.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "rtl/Clock.h"
#include "rtl/DateTime.h"
#include "rtl/EndOnExit.h"
#include "rtl/FormatSettings.h"
#include "rtl/Streams.h"
#include "rtl/StringLists.h"
#include "rtl/Utf8.h"
#include "winapi/Windows.h"

// ---- pages ----------------------------------------------------------------------------------------------

TPageCode LoginPageCommand(intptr_t tag) {
  switch (tag) {
    case 0:
    case pcProjectsPage:
      return pcProjectsPage;
    case pcValidatePage:
    case pcBackupPage:
    case pcRestorePage:
    case pcReportPage:
      return static_cast<TPageCode>(tag);
    default:
      return pcNoPage;
  }
}

TPageCode PageCodeOfShownPage(TMainPage shown, intptr_t previousCode) {
  switch (shown) {
    case mpProjects:
      return pcProjectsPage;
    case mpBackup:
      return previousCode == pcValidatePage ? pcValidatePage : pcBackupPage;
    case mpRestore:
      return pcRestorePage;
    case mpReport:
      return pcReportPage;
    case mpClean:
    default:
      return LoginPageCommand(previousCode) == pcNoPage ? pcNoPage : static_cast<TPageCode>(previousCode);
  }
}

// ---- the standard dialogs -----------------------------------------------------------------------------------

void TMainWindowDialogs::ShowMessageText(const String& text) { ShowMessage(Utf8Line(text)); }

bool TMainWindowDialogs::ConfirmYesNo(const String& text) {
  // Every question of the program asks whether to delete or replace something: a Return meant for another
  // window (typed just before the box came up) answers "Нет".
  TForm* box = CreateMessageDialog(Utf8Line(text), mtConfirmation, mbYesNo);
  try {
    for (int32_t i = 0; i < box->ComponentCount(); ++i) {
      auto* button = dynamic_cast<TButton*>(box->Components(i));
      if (!button) continue;
      button->SetDefault(button->ModalResult() == mrNo);
      if (button->ModalResult() == mrNo) box->SetActiveControl(button);
    }
    MessageBeep(MB_ICONQUESTION);
    const TModalResult answer = box->ShowModal();
    box->Free();
    return answer == mrYes;
  } catch (...) {
    box->Free();
    throw;
  }
}

void TMainWindowDialogs::Beep() { MessageBeep(MB_OK); }

void TMainWindowDialogs::UpdateDuringRun() {
  if (Application) Application->ProcessMessages();
}

// ---- the report ---------------------------------------------------------------------------------------------

void TReport::SetLines(TStrings* lines) {
  Flush();
  FLines = lines;
}

void TReport::Add(const String& text) {
  // Valid UTF-8 whatever it quotes: a server's line may name a file in bytes of another encoding.
  FPending.push_back(Utf8Line(text));
  // The first line after a quiet spell shows at once; the ones that follow wait for the interval.
  if (GetTickCount64() - FLastFlush >= ThrottleInterval) Flush();
}

void TReport::KeepAlive() {
  if (!FPending.empty() && GetTickCount64() - FLastFlush >= ThrottleInterval) {
    Flush();
    return;
  }
  // The memo and its painting wait for the interval; the window's messages do not.
  if (FWindow) FWindow->UpdateDuringRun();
}

void TReport::Flush() {
  if (!FPending.empty()) {
    FLastFlush = GetTickCount64();
    std::vector<String> lines;
    lines.swap(FPending);
    if (FLines) {
      FLines->BeginUpdate();
      EndOnExit end([&] { FLines->EndUpdate(); });
      for (const String& line : lines) FLines->Add(line);
    }
  }
  if (FWindow) FWindow->UpdateDuringRun();
}

// ---- the run protocol ---------------------------------------------------------------------------------------

const TRunTexts& RunTexts(TRunKind kind) {
  // Spelt as a Russian reader searches a saved report for them: every letter Cyrillic.
  static const TRunTexts texts[] = {
      {"Будет производиться резервирование БД", "Резервирование успешно завершено!",
       "Резервирование завершено с ошибками! Не удалось резервировать:", nullptr, nullptr,
       "Нет БД для резервирования!", "Не отмечено ни одной БД для резервирования!"},
      {"Будет производиться восстановление БД", "Восстановление успешно завершено!",
       "Восстановление завершено с ошибками! Не восстановлены файлы:", nullptr, nullptr,
       "Нет БД для восстановления!", "Не отмечено ни одной БД для восстановления!"},
      {"Будет производиться проверка БД", "Проверка завершена!", "Проверка завершена с ошибками! Не найдены файлы:",
       "Проверка завершена с ошибками! Не удалось проверить файлы:", "Проверка завершена! Найдены ошибки в файлах:",
       "Нет БД для проверки!", "Не отмечено ни одной БД для проверки!"},
      {"Будет производиться исправление БД", "Исправление завершено!",
       "Исправление завершено с ошибками! Не найдены файлы:",
       "Исправление завершено с ошибками! Не удалось исправить файлы:",
       "Исправление завершено! Найдены ошибки в файлах:", "Нет БД для исправления!",
       "Не отмечено ни одной БД для исправления!"},
  };
  return texts[kind];
}

String TRunProtocol::TimeLine() {
  const TFormatSettings& fs = FormatSettings();
  return "============== " + FormatDateTime(fs.ShortDateFormat + " " + fs.LongTimeFormat, Now()) + " ==============";
}

void TRunProtocol::Begin() {
  // The run's page comes with its first line: a run refused before (a missing folder, nothing marked)
  // leaves the user on the page the message is about.
  if (IMainWindow* window = FReport.Window()) window->ShowPage(mpReport);
  FFailures.clear();
  FFailureNames.clear();
  FNotDone.clear();
  FDamaged.clear();
  FReport.Add(TimeLine());
  FReport.Add(RunTexts(FKind).Opening);
  FReport.Add(String());
}

void TRunProtocol::Failed(const String& name) {
  FFailures += NameText(name) + "\r";
  FFailureNames.push_back(NameText(name));
}

void TRunProtocol::NotDone(const String& name) {
  if (KeepsApart())
    FNotDone.push_back(NameText(name));
  else
    Failed(name);
}

void TRunProtocol::Error(const String& name, const Exception& error, const std::vector<TEnginePath>& enginePaths,
                         const String& place) {
  NotDone(name);
  // The program's own sentences on a file name it already; the server's words need the place.
  const bool servers = dynamic_cast<const EFIBError*>(&error) != nullptr;
  FReport.Add("Произошла ошибка : " + (servers && !place.empty() ? place + " : " : String()) +
              ServerLineTextOf(ErrorText(error), enginePaths));
}

void TRunProtocol::Damaged(const String& name) { FDamaged.push_back(NameText(name)); }

void TRunProtocol::AddList(const char* line, const std::vector<String>& names) {
  if (names.empty()) return;
  // One name a line: the memo shows a carriage return inside a line as nothing at all.
  FReport.Add(line);
  FReport.Add(String());
  for (const String& name : names) FReport.Add(name);
  FReport.Add(String());
}

void TRunProtocol::Result() {
  const TRunTexts& texts = RunTexts(FKind);
  if (FFailureNames.empty() && FNotDone.empty() && FDamaged.empty()) {
    FReport.Add(texts.Success);
    return;
  }
  AddList(texts.Failure, FFailureNames);
  if (texts.NotDone) AddList(texts.NotDone, FNotDone);
  if (texts.Damaged) AddList(texts.Damaged, FDamaged);
}

void TRunProtocol::End() {
  FReport.Add(TimeLine());
  FReport.Add(String());
  FReport.Flush();
}

// ---- error texts ----------------------------------------------------------------------------------------------

namespace {

// The server's error codes the report explains in Russian.
constexpr int32_t kLoginFailed = 335544472;      // the user name and password are not defined
constexpr int32_t kNetworkError = 335544721;     // unable to complete network request to host
constexpr int32_t kConnectionRejected = 335544421;  // connection rejected by remote interface
constexpr int32_t kConnectionShutdown = 335544856;  // connection shutdown
constexpr int32_t kDatabaseShutdown = 335544528;    // database ... shutdown
constexpr int32_t kBadTransaction = 335544332;      // invalid transaction handle (expecting explicit transaction start)
constexpr int32_t kBadDatabase = 335544324;         // invalid database handle (no active connection)
constexpr int32_t kConnectionLost = 335544648;      // connection lost to pipe server
constexpr int32_t kDatabaseConnectionLost = 335544741;  // connection lost to database
constexpr int32_t kUnavailableDatabase = 335544375;     // unavailable database
constexpr int32_t kNoPermission = 335544352;            // no permission for @1 access to @2 @3
constexpr int32_t kAdminTaskDenied = 335544788;         // you must be either SYSDBA or owner of the database

// The first line the server says for kNoPermission when it could open the database's file for reading only
// (its parameters "read-write" and "database", then the file): the file's rights, not the user's, refuse
// it. The engine's check is of the file: a server run by root takes a file nobody may write (mode 000 or
// 0444) for read-only, one run by another account any file it may not write.
constexpr const char* kFileReadOnlyToTheServer = "no permission for read-write access to database ";

// Trimmed of blanks, tabs and the "-" the client puts before a continuation line.
String CleanSentence(const String& line) {
  size_t b = 0, e = line.size();
  while (b < e && (line[b] == ' ' || line[b] == '\t' || line[b] == '-')) ++b;
  while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\t')) --e;
  String out;
  out.reserve(e - b);
  bool blank = false;
  for (size_t i = b; i < e; ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// The sentences of a text, one a line, each cleaned; empty lines left out.
std::vector<String> Sentences(const String& text) {
  std::vector<String> sentences;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == String::npos) end = text.size();
    String sentence = CleanSentence(text.substr(start, end - start));
    if (!sentence.empty()) sentences.push_back(std::move(sentence));
    start = end + 1;
  }
  return sentences;
}

// A message without the dotted component path the database library puts before it ("fmMain.dmMain.
// BackupService:" and a line break).
String WithoutComponentPath(const String& message) {
  const size_t colon = message.find(":\r\n");
  if (colon == String::npos || colon == 0) return message;
  for (size_t i = 0; i < colon; ++i) {
    const char c = message[i];
    const bool part = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    if (!part) return message;
  }
  return message.substr(colon + 3);
}

// The lines of what the library or the server said, each cleaned (ServerErrorText joins them).
std::vector<String> ServerSentences(const Exception& error) {
  const auto* fib = dynamic_cast<const EFIBError*>(&error);
  if (!fib) return Sentences(error.Message());
  std::vector<String> server = Sentences(!fib->IBMessage().empty() ? fib->IBMessage() : fib->SQLMessage());
  if (server.empty()) server = Sentences(WithoutComponentPath(error.Message()));
  return server;
}

// Whether the system's words stand on a line of their own (the server ends each of its lines with ".").
bool SaysLine(const std::vector<String>& lines, const String& words) {
  return std::any_of(lines.begin(), lines.end(), [&](const String& line) { return line == words || line == words + "."; });
}

}  // namespace

String ServerErrorText(const Exception& error) {
  String joined;
  for (const String& sentence : ServerSentences(error)) joined += (joined.empty() ? "" : " ") + sentence;
  return joined;
}

String ServerFailureSentence(const String& serverText, const std::vector<String>* serverLines) {
  // The system's words on a file the server could not open or make: a line of their own in the server's
  // answer (a file's name in the line before may hold the same words).
  auto says = [&](const char* words) {
    return serverLines ? SaysLine(*serverLines, words) : serverText.find(words) != String::npos;
  };
  // Said by the server's backup and restore utility and by the client library, whatever their codes.
  if (serverText.find("free disk space exhausted") != String::npos || says("No space left on device"))
    return "Нет свободного места на диске: файл записан не полностью.";
  if (serverText.find("Error reading data from the connection") != String::npos)
    return "Связь с сервером БД потеряна.";
  if (serverText.find("cannot open backup file") != String::npos) return "Не удается открыть файл резервной копии.";
  if (says("No such file or directory"))
    return "Файл не найден: нет такого файла или такой папки.";
  if (says("Permission denied"))
    return "Нет доступа к файлу: не хватает прав на этот файл или папку (у сервера БД: у учетной записи, под которой он "
           "работает).";
  if (serverText.find("is not a valid database") != String::npos)
    return "Файл не является базой данных Firebird (или его начало повреждено).";
  // The server validates and mends only a database nobody else is connected to.
  if (serverText.find("secondary server attachments cannot validate databases") != String::npos)
    return "БД открыта другим подключением: проверить или исправить БД можно, только когда к ней никто не подключен.";
  return String();
}

String ErrorText(const Exception& error) {
  if (const auto* incomplete = dynamic_cast<const EpZAZServiceIncomplete*>(&error)) {
    return incomplete->Action() == 2
               ? "Восстановление не завершено: файл резервной копии может быть поврежден или обрезан."
               : "Резервирование не завершено: БД может быть повреждена или файл резервной копии записан не полностью.";
  }
  const auto* fib = dynamic_cast<const EFIBError*>(&error);
  const std::vector<String> lines = ServerSentences(error);
  const String server = ServerErrorText(error);
  // The server's own text on a line of its own after the Russian sentence.
  if (const String sentence = ServerFailureSentence(server, fib ? &lines : nullptr); !sentence.empty())
    return sentence + "\r\n" + server;
  if (!fib) return server;
  if (dynamic_cast<const EFIBInterBaseError*>(&error)) {
    // The refusal of a database file the server could open only for reading names the file's rights; any
    // other refusal of kNoPermission, the user's.
    if (fib->IBErrorCode() == kNoPermission && !lines.empty() && lines[0].rfind(kFileReadOnlyToTheServer, 0) == 0)
      return "Нет доступа к файлу БД: его права не разрешают серверу БД открыть его для чтения и записи (нет права "
             "на запись в этот файл у учетной записи, под которой работает сервер БД) : " + server;
    switch (fib->IBErrorCode()) {
      case kLoginFailed:
        return "Неверное имя пользователя или пароль (user_name и password в дополнительных настройках проекта) : " + server;
      case kNetworkError:
      case kConnectionRejected:
        return "Нет связи с сервером БД : " + server;
      case kConnectionShutdown:
        return "Соединение с БД закрыто: программа или сервер БД завершает работу : " + server;
      case kUnavailableDatabase:
        return "БД недоступна: сервер БД не может открыть БД по этому пути (путь неверен для этого сервера или "
               "ведет на другой компьютер) : " + server;
      case kNoPermission:
        return "Нет прав: пользователю из дополнительных настроек проекта это действие на сервере БД не разрешено : " + server;
      case kAdminTaskDenied:
        return "Нет прав: пользователь из дополнительных настроек проекта не SYSDBA и не владелец этой БД, а это "
               "действие сервер БД разрешает только им : " + server;
      case kDatabaseShutdown:
        return "БД выключена (shutdown) и не принимает подключений : " + server;
      case kBadTransaction:
      case kBadDatabase:
        return "Соединение с БД прервано : " + server;
      case kConnectionLost:
      case kDatabaseConnectionLost:
        return "Связь с сервером БД потеряна : " + server;
      default:
        break;
    }
    if (server.find("already opened with engine instance") != String::npos)
      return "Файл БД открыт другой программой : " + server;
  }
  return server;
}

// ---- saving ---------------------------------------------------------------------------------------------------

namespace {

// The length of the control character at text[k] other than a tab or a line end (C0, DEL, and C1 in its
// two bytes); 0 when there is none.
size_t ControlCharacterAt(const String& text, size_t k) {
  const auto c = static_cast<unsigned char>(text[k]);
  if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) return 1;
  if (c == 0xC2 && k + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[k + 1]);
    if (next >= 0x80 && next < 0xA0) return 2;
  }
  return 0;
}

String ByteEscape(unsigned char b) {
  static const char digits[] = "0123456789ABCDEF";
  return String{'\\', 'x', digits[b >> 4], digits[b & 0x0F]};
}

}  // namespace

void SaveReportToFile(TStrings* lines, const String& fileName) {
  // The text, not the lines: a memo's lines are the rows it shows, its wraps included. Each line goes
  // without the blanks at its end (the server ends many of its lines with one).
  const String source = lines->Text();
  String text;
  text.reserve(source.size() + source.size() / 16);
  auto endLine = [&] {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    text += "\r\n";
  };
  for (size_t k = 0; k < source.size(); ++k) {
    const char c = source[k];
    if (c == '\r') {
      endLine();
      if (k + 1 < source.size() && source[k + 1] == '\n') ++k;
    } else if (c == '\n') {
      endLine();
    } else if (const size_t n = ControlCharacterAt(source, k); n > 0) {
      // Whatever put it into the memo (a line typed or pasted there), the file holds no control
      // character but a tab and the line ends: each is written as a name's is.
      for (size_t b = 0; b < n; ++b) text += ByteEscape(static_cast<unsigned char>(source[k + b]));
      k += n - 1;
    } else if (static_cast<unsigned char>(c) < 0x80) {
      text += c;
    } else {
      // The file is UTF-8 throughout: a byte that starts no well-formed sequence is written as a name's
      // is, and keeps its value.
      size_t len = 0;
      const char32_t cp = Utf8CodePointAt(source, k, &len);
      const bool valid = cp != 0xFFFD || (len == 3 && static_cast<unsigned char>(c) == 0xEF);
      if (valid && len > 0) {
        text.append(source, k, len);
        k += len - 1;
      } else {
        text += ByteEscape(static_cast<unsigned char>(c));
      }
    }
  }
  if (!text.empty() && text.back() != '\n') endLine();
  // Written directly, so that a failure is said in Russian with its reason.
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    // A file that is created is "not found" only for a folder of its path that is missing.
    const int error = errno;
    throw EFCreateError("Не удается создать файл " + NameText(fileName) + " : " +
                        (error == ENOENT ? String("директория не найдена") : ErrnoText(error)));
  }
  size_t written = 0;
  int failure = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = n < 0 ? errno : EIO;
      break;
    }
    written += static_cast<size_t>(n);
  }
  if (::close(fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
  if (failure != 0) throw EFCreateError("Не удается записать файл " + NameText(fileName) + " : " + ErrnoText(failure));
}
