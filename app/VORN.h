#pragma once
// The program block's parts: the process set-up before anything loads, the units the program starts,
// and the program's folder. The main window's creation and the message loop join them with the forms.

#include <functional>
#include <string_view>
#include <vector>

#include "rtl/System.h"
#include "rtl/Units.h"

// The product's title: the application's title and the main window's caption.
inline constexpr const char* ProductTitle = "Vorn";

// Every unit the program uses (the libraries' units and the program's own); the program starts it with
// StartUnits({&VornUnit}) once the window system is up and finishes with FinishUnits() once its forms are
// gone.
extern const TUnit VornUnit;

// What the process needs before the first window and the first database: the user's locale, so that
// file names in any script reach the database engine as UTF-8 (a locale that is not UTF-8 gives way to
// C.UTF-8), and a lock folder of the user's own for the embedded engine.
void PrepareProcessEnvironment();
// Gives up the terminal the program was started from, if any (its output still goes there): the engine
// asks on the terminal for the next file of a backup that ends short and would wait there for an answer
// nobody gives, with the run going on in the window for ever. Part of PrepareProcessEnvironment.
void LetGoOfTerminal();
// The session's requests to end the program, SIGTERM (a logout, systemctl, kill, timeout), SIGINT and
// SIGHUP, close it as the window's close does: at once while no run goes on (the window state saved, exit
// status 0); while a run goes on, the run says so in its report, stops before its next file, and the
// window closes once it ended (RequestSessionEnd). The database client library's own handler, which would
// shut the embedded engine down under the program, is kept from doing so (RefuseEngineShutdownOnSignals).
// The program's main calls it once, before the window system and the engine start.
void CatchSessionEndSignals();
// The connection to the X server was lost (the server ended, or it closed the program's connection): the
// program ends as at a session's end (RequestSessionEnd with SessionEndDisplayLost), without a window to
// show or a window state to save. Called by the X11 backend from the event loop.
void EndProgramForLostDisplay();
// Whether the locale's character set is UTF-8 after PrepareProcessEnvironment.
bool LocaleIsUtf8();

// The folder of the program's file, without a trailing separator.
String ProgramFolder();

// The program's icon (desktop/vorn.svg as PNG images of 16, 32, 48 and 64 pixels, built into the program),
// and the application's icon made of them, which every window of the program shows.
std::vector<std::string_view> ProgramIconImages();
void SetProgramIcon();

// Ends the embedded engine after the last database closed, before the process exits: its threads must
// not run on while the process tears down (a quit would then crash). The engine cannot start again
// in this process afterwards.
void ShutdownDatabaseEngine();

// The exit status of the program: 0 after a normal quit, ExitNoOwnDatabase when db.gdb was not found,
// ExitNoDisplay when there is no display to show the window on, ExitFailure after an unhandled error.
inline constexpr int ExitNoOwnDatabase = 1;
inline constexpr int ExitNoDisplay = 2;
// The program stopped on an error nothing else handled (its message goes to the standard error).
inline constexpr int ExitFailure = 3;
void SetProgramExitCode(int code);
// The text the program prints (on the standard error) when it has no display.
inline constexpr const char* NoDisplayMessage =
    "Vorn: для работы программы нужен графический дисплей X11 (переменная DISPLAY не задана или дисплей "
    "недоступен).";

// The program's help page, installed beside the program, and the home page of the about box and the
// "Помощь" menu.
inline constexpr const char* HelpPageName = "help.html";
inline constexpr const char* HomePageAddress = "https://vorn.example.org/";
// Opens a file or an address with the desktop's handler: starts xdg-open (with an argument vector, never
// through a shell) and returns at once; a thread of its own waits for the opener, which may run as long
// as the program it opened. "" when it started; otherwise the message to show. When the opener reports a
// failure later, its message is kept for TakeDesktopOpenFailure and failed is called on the waiting
// thread (the window posts itself a message there).
String OpenWithDesktop(const String& target, std::function<void()> failed = nullptr);
// The oldest message of an opener that failed ("" when none waits).
String TakeDesktopOpenFailure();

// On a window system that is up (X11 or the headless backend): the forms layer (Application, Screen, the
// message boxes) and VornUnit with every unit it needs; FinishProgramUnits frees the forms and finishes the
// units again, so that the program can start anew in the same process.
void StartProgramUnits();
void FinishProgramUnits();

// The process between the display and the engine's shutdown: StartProgramUnits, then program (the
// program block, RunProgram), then FinishProgramUnits, which runs whatever ended the program. An error
// nothing handled is written to the standard error ("Vorn: программа остановлена из-за ошибки: " and
// its text) and gives ExitFailure. Returns the exit status.
int RunProgramGuarded(const std::function<int()>& program);

// The program block, between StartProgramUnits and FinishProgramUnits: the title set, the main window, the
// about, password and login dialogs made (in this order), the message loop run until the main window
// closes, and the forms freed. db.gdb is looked for in programFolder. Returns the exit status. The
// database engine stays up (the process shuts it down once, before it ends).
int RunProgram(const String& programFolder);
