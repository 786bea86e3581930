// Shows one common dialog through the program's own functions, prints each event of the file
// dialog object as "event: NAME" and the result as "result: TEXT", and exits.
//
//   dialogdemo [--data DIR] input PROMPT DEFAULT TITLE
//   dialogdemo [--data DIR] help TEXT TOPIC
//   dialogdemo [--data DIR] open|save|folder [--filter F] [--title T] [--dir D] [--name N]
//              [--ext E] [--multi] [--mode M] [--ok-caption C] [--events]
//
// Several paths in a result are joined by NUL characters, as FileName holds them. The help
// balloon also prints where it is ("shown: X Y W H", "link: L T R B") and each address it opens.
#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "app/common/cmndialogex.h"
#include "app/common/commonservices.h"
#include "app/common/filedialogs.h"
#include "app/common/frmgetinput.h"
#include "app/common/frmhelp.h"
#include "app/common/visualstyles.h"
#include "engine/zel.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "app/widgets/qtuiqueue.h"

namespace {

// Returns the exit status, so that main can end with a single return statement on any wrong
// command line.
int usage() {
  std::fprintf(stderr,
               "usage: dialogdemo [--data DIR] input PROMPT DEFAULT TITLE\n"
               "       dialogdemo [--data DIR] help TEXT TOPIC\n"
               "       dialogdemo [--data DIR] open|save|folder [--filter F] [--title T] [--dir D] [--name N]\n"
               "                  [--ext E] [--multi] [--mode M] [--ok-caption C] [--events]\n");
  return 2;
}

// Written by length, not as a C string: a result of several paths has NUL characters between them,
// and %s would stop after the first path.
void printResult(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fputs("result: ", stdout);
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void printEvent(const char* name) {
  std::printf("event: %s\n", name);
  // Flushed at once so that a reader on a pipe sees each event while the dialog is still open.
  std::fflush(stdout);
}

// Must run before the dialog is shown, or early events such as DialogOnInit would be missed. The
// handlers leave their reference arguments untouched, so printing an event does not change what
// the dialog does next.
void printAllEvents(zel::app::CmnDialogEx& d) {
  using D = zel::app::CmnDialogEx;
  QObject::connect(&d, &D::DialogOnInit, [](QWidget*) { printEvent("DialogOnInit"); });
  QObject::connect(&d, &D::DialogOnFileOk, [](bool&) { printEvent("DialogOnFileOk"); });
  QObject::connect(&d, &D::DialogOnFolderChanging,
                   [](const QString&, bool&) { printEvent("DialogOnFolderChanging"); });
  QObject::connect(&d, &D::DialogOnOverwrite, [](const QString&, int&) { printEvent("DialogOnOverwrite"); });
  QObject::connect(&d, &D::DialogOnFileTypeChange, [] { printEvent("DialogOnFileTypeChange"); });
  QObject::connect(&d, &D::DialogOnFolderChanged, [] { printEvent("DialogOnFolderChanged"); });
  QObject::connect(&d, &D::DialogOnSelectionChanged, [] { printEvent("DialogOnSelectionChanged"); });
  QObject::connect(&d, &D::DialogAddBasketItem,
                   [](const QStringList&, bool&) { printEvent("DialogAddBasketItem"); });
  QObject::connect(&d, &D::DialogSubItemClicked, [](int, int) { printEvent("DialogSubItemClicked"); });
  QObject::connect(&d, &D::DialogButtonClicked, [](int) { printEvent("DialogButtonClicked"); });
  QObject::connect(&d, &D::DialogCheckBoxChanged, [](int, bool) { printEvent("DialogCheckBoxChanged"); });
  QObject::connect(&d, &D::DialogMenuToBeDisplayed, [](int) { printEvent("DialogMenuToBeDisplayed"); });
  QObject::connect(&d, &D::DialogBrowseFoldersInit, [](QWidget*) { printEvent("DialogBrowseFoldersInit"); });
  QObject::connect(&d, &D::DialogBrowseFoldersValidateFailed,
                   [](const QString&, bool&) { printEvent("DialogBrowseFoldersValidateFailed"); });
  QObject::connect(&d, &D::DialogBrowseFoldersOnSelectionChanged,
                   [](const QString&) { printEvent("DialogBrowseFoldersOnSelectionChanged"); });
}

// An option that was not given keeps its empty, false or zero value, and the code below takes that
// as absent.
struct FileArgs {
  QString filter, title, dir, name, ext, okCaption;
  bool multi = false, events = false;
  int mode = 0;
};

// Runs the dialog through the object rather than the one-call functions, with the events printed
// in every case. The events flag only changes the second argument of ShowOpen and ShowSave, from 0
// to -1. A false return from either gives an empty result.
QString showObject(const std::string& what, const FileArgs& a) {
  zel::app::CmnDialogEx d;
  printAllEvents(d);
  d.setDialogTitle(a.title);
  const QString filter = zel::app::expandFilter(a.filter);
  // This branch returns early, so a filter, name, extension, mode, caption or multi has no effect
  // on a folder dialog.
  if (what == "folder") {
    if (!a.dir.isEmpty()) d.setInitDir(a.dir);
    d.setFlagsDialog(0x800820);
    return d.ShowOpen(nullptr, a.events ? -1 : 0) ? d.FileName() : QString();
  }
  if (what == "save") {
    d.setDefaultExt(a.ext);
    // Without a folder the name is used as the starting place too, so a full path given with
    // --name can serve for both.
    d.setInitDir(a.dir.isEmpty() ? a.name : a.dir);
    d.setFileName(a.name);
    d.setFilter(filter);
    return d.ShowSave(nullptr, a.events ? -1 : 0) ? d.FileName() : QString();
  }
  if (!a.dir.isEmpty()) d.setInitDir(a.dir);
  d.setFilter(filter);
  // Added to the flags the object already has, so that its other settings are kept.
  if (a.multi) d.setFlagsDialog(d.FlagsDialog() | zel::app::CmnDialogEx::kAllowMultiSelect);
  if (a.mode != 0) {
    // The basket modes have their own OK button; the others relabel the dialog's.
    const bool basket = a.mode >= 0x1000 && a.mode <= 0x4000;
    const bool ok = basket ? d.Controls_SetCustomMode(a.mode, {}, a.okCaption)
                           : d.Controls_SetCustomMode(a.mode, a.okCaption);
    // A refused mode is only reported; the dialog is still shown without it.
    if (!ok) std::fprintf(stderr, "dialogdemo: mode %d refused\n", a.mode);
  }
  return d.ShowOpen(nullptr, a.events ? -1 : 0) ? d.FileName() : QString();
}

}  // namespace

// Takes --data out wherever it appears, leaving the command and its own arguments in args with the
// command first. If it is repeated, the last one counts; as the very last word, with no folder
// after it, it is kept as an ordinary argument.
int main(int argc, char** argv) {
  std::optional<std::string> data;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) data = argv[++i];
    else args.emplace_back(argv[i]);
  }
  // Checked before Qt starts, so an empty command line gets the usage text even where there is no
  // display.
  if (args.empty()) return usage();

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quintaro Studio 9"));
  zel::app::VisualStyles::installApplicationTheme();
  widgets::installQtUiQueue();

  const std::string folder = plat::chooseDataFolder(data);
  // The folder has to exist before the engine is started with its path.
  if (!plat::ensurePrivateFolder(folder)) {
    std::fprintf(stderr, "dialogdemo: cannot make the data folder %s\n", folder.c_str());
    return 1;
  }
  const std::u16string prog = plat::utf8ToUtf16(plat::programFolder()), dataW = plat::utf8ToUtf16(folder);
  // With a null line this call starts the engine on the two folders, and 1 means success. Both
  // strings are locals of main, so the pointers passed here stay valid until the program ends.
  if (zelInitLine(nullptr, 0, prog.c_str(), dataW.c_str()) != 1) {
    std::fprintf(stderr, "dialogdemo: the engine did not start\n");
    return 1;
  }
  auto q = [](const std::string& s) { return QString::fromStdString(s); };
  const std::string what = args[0];

  if (what == "input") {
    // The command word is counted too: input takes exactly three more arguments, and an empty
    // DEFAULT must still be passed as an empty argument.
    if (args.size() != 4) return usage();
    printResult(zel::app::GetInput(nullptr, q(args[1]), q(args[2]), q(args[3])));
    return 0;
  }

  if (what == "help") {
    if (args.size() != 3) return usage();
    // Keeps the last address the balloon opened, and stays empty if none was; it is printed as the
    // result.
    QString opened;
    zel::app::setCommonShellServices({[&opened](const QString& address) {
                                        opened = address;
                                        std::printf("open: %s\n", address.toUtf8().constData());
                                        std::fflush(stdout);
                                        // Started detached so that the opened page does not depend
                                        // on this program, which exits soon after.
                                        QProcess::startDetached(QStringLiteral("xdg-open"), {address});
                                      },
                                      {}});
    auto& balloon = zel::app::frmHelp::instance();
    // Queued before ShowHelp because the result is printed as soon as that call returns. The zero
    // delay runs it on the next pass of the event loop, when the balloon's position and link
    // rectangle are read.
    QTimer::singleShot(0, &balloon, [&balloon] {
      const QRect g = balloon.geometry();
      const auto& l = zel::app::HelpLinkRect;
      std::printf("shown: %d %d %d %d\nlink: %d %d %d %d\n", g.x(), g.y(), g.width(), g.height(), l.left, l.top,
                  l.right, l.bottom);
      std::fflush(stdout);
    });
    QString text = q(args[1]);
    // A shell passes \n as two characters, a backslash and an n. Each such pair becomes a line
    // break here, so "one\ntwo" is shown on two lines.
    text.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
    balloon.ShowHelp(text, q(args[2]));
    printResult(opened);
    return 0;
  }

  if (what != "open" && what != "save" && what != "folder") return usage();
  FileArgs a;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& o = args[i];
    // Takes the next argument as an option's value and moves i past it, whatever it looks like. At
    // the end of the list it returns false, so a last --title without text matches nothing below
    // and ends in the usage text.
    auto value = [&](QString& out) {
      if (i + 1 >= args.size()) return false;
      out = q(args[++i]);
      return true;
    };
    QString mode;
    if (o == "--filter" ? value(a.filter)
        : o == "--title" ? value(a.title)
        : o == "--dir"   ? value(a.dir)
        : o == "--name"  ? value(a.name)
        : o == "--ext"   ? value(a.ext)
        : o == "--ok-caption" ? value(a.okCaption)
        : false)
      continue;
    if (o == "--mode" && value(mode)) {
      // The number is read as decimal: 0x1000 has to be typed as 4096. Text that is not a number
      // gives 0, which counts as no mode.
      a.mode = mode.toInt();
      continue;
    }
    if (o == "--multi") a.multi = true;
    else if (o == "--events") a.events = true;
    else return usage();
  }
  // The one-call functions have no parameter for a mode, events or an OK caption, so any of these
  // sends the request to showObject. For example, open --multi stays plain, while open --multi
  // --events does not.
  const bool plain = a.mode == 0 && !a.events && a.okCaption.isEmpty();
  QString result;
  // The last two arguments are multiple selection and folder choice, which is why the folder line
  // passes false, true. The plain save takes its starting place from the name alone and does not
  // use --dir.
  if (plain && what == "open") result = zel::app::OpenFileDialog(nullptr, a.filter, a.title, a.dir, a.multi, false);
  else if (plain && what == "folder") result = zel::app::OpenFileDialog(nullptr, {}, a.title, a.dir, false, true);
  else if (plain && what == "save") result = zel::app::SaveFileDialog(nullptr, a.filter, a.title, a.name, a.ext);
  else result = showObject(what, a);
  printResult(result);
  // The status is 0 whatever the user did in the dialog, so a caller has to read the result line.
  return 0;
}
