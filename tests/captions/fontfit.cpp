// fontfit: measures candidate fonts for the forms against the captions of every form. For each
// candidate (family and pixel size standing in for the forms' "MS Sans Serif" 8.25 pt) it opens
// every form as the program does, with that font, and counts the captions that do not fit.
//
//   fontfit [--fonts DIR] [--list] [FAMILY:PIXELS ...]
//   fontfit [--fonts DIR] --families
//   fontfit [--fonts DIR] [--list] [--shots DIR] --one FAMILY:PIXELS
//
// --fonts DIR adds the font files under DIR for this run only (fonts unpacked from a package
// without installing it); --list names each cut caption; --families lists the families there are.
// --one measures one candidate in this process (--shots DIR: a picture of each view there).
// The table gives per candidate the captions measured, those cut, those of them in the candidate
// itself (the rest are in the fonts the forms name: Calibri, Arial, ...) and the worst of these. Without candidates it measures a list
// of sans families Debian packages at 10 to 12 pixels. Each candidate runs in a process of its
// own (the forms take their font when they are made).
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFontDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "platform/gfx/fontnames.h"
#include "tests/captions/formcatalogue.h"

namespace {

const char* const kDefaultFamilies[] = {
    "Liberation Sans", "Liberation Sans Narrow", "Arimo", "Carlito", "DejaVu Sans", "DejaVu Sans Condensed",
    "Noto Sans", "Noto Sans SemiCondensed", "Noto Sans Condensed", "Open Sans", "TeX Gyre Heros",
    "TeX Gyre Heros Cn", "Cantarell", "Nimbus Sans", "Nimbus Sans Narrow", "FreeSans", "Roboto",
    "Roboto Condensed", "Lato", "PT Sans", "PT Sans Narrow", "PT Sans Caption", "Inter", "Clear Sans", "Tahoma",
};

void addFonts(const QString& dir) {
  QDirIterator it(dir, {QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc"),
                        QStringLiteral("*.pfb"), QStringLiteral("*.t1")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) QFontDatabase::addApplicationFont(it.next());
}

struct Result {
  QString family;
  int pixels = 0;
  int cut = -1, captions = 0, worst = 0;  // cut -1: the family is missing
  QString worstCaption;
};

// One candidate in this process: "RESULT family|pixels|cut|captions|worst|caption" and, with
// `list`, a line per cut caption.
int measureOne(int argc, char** argv, const QString& family, int pixels, const QString& fonts, bool list,
               const QString& shots) {
  formcatalogue::startApplication(argc, argv);
  if (!fonts.isEmpty()) addFonts(fonts);
  if (!QFontDatabase::hasFamily(family)) {
    std::printf("RESULT %s|%d|-1|0|0|\n", qPrintable(family), pixels);
    return 0;
  }
  plat::setFormsFont(family.toStdU16String(), pixels);
  formcatalogue::startProgram();
  std::map<QString, formcatalogue::Cut> cuts;  // one per control and text
  std::set<QString> counted;
  int captions = 0;
  if (!shots.isEmpty()) QDir().mkpath(shots);
  formcatalogue::visitEveryForm([&](const QString& view, QWidget* window) {
    if (!shots.isEmpty())
      window->grab().save(shots + u'/' + QString(view).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_")) + QStringLiteral(".png"));
    if (counted.insert(view).second) captions += formcatalogue::countCaptions(window);
    for (const formcatalogue::Cut& c : formcatalogue::cutCaptions(view, window)) cuts.emplace(c.path + u'|' + c.text, c);
  });
  // The captions in the candidate itself (the others are in the fonts the forms name).
  int worst = 0, inForms = 0;
  QString worstCaption;
  for (const auto& [key, c] : cuts) {
    const bool forms = c.font.startsWith(family + u' ');
    inForms += forms;
    const int over = std::max(c.overWidth, c.overHeight);
    if (forms && over > worst) {
      worst = over;
      worstCaption = c.text;
    }
    if (list)
      std::printf("CUT %s\t%s\t%s\t\"%s\"\t%s\t%d\t%d\n", qPrintable(c.view), qPrintable(c.path), qPrintable(c.kind),
                  qPrintable(QString(c.text).replace(u'\n', u' ')), qPrintable(c.font), c.overWidth, c.overHeight);
  }
  std::printf("RESULT %s|%d|%zu|%d|%d|%s|%d\n", qPrintable(family), pixels, cuts.size(), captions, worst,
              qPrintable(worstCaption.replace(u'\n', u' ').replace(u'|', u'/')), inForms);
  std::fflush(stdout);
  std::_Exit(0);  // the engine's threads need no orderly end here
}

}  // namespace

int main(int argc, char** argv) {
  QString fonts, one, shots;
  bool list = false;
  QStringList candidates;
  for (int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if (a == QLatin1String("--fonts") && i + 1 < argc) fonts = QString::fromLocal8Bit(argv[++i]);
    else if (a == QLatin1String("--list")) list = true;
    else if (a == QLatin1String("--families")) {
      formcatalogue::startApplication(argc, argv);
      if (!fonts.isEmpty()) addFonts(fonts);
      for (const QString& f : QFontDatabase::families()) std::printf("%s\n", qPrintable(f));
      return 0;
    }
    else if (a == QLatin1String("--one") && i + 1 < argc) one = QString::fromLocal8Bit(argv[++i]);
    else if (a == QLatin1String("--shots") && i + 1 < argc) shots = QString::fromLocal8Bit(argv[++i]);
    else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      std::printf("usage: fontfit [--fonts DIR] [--list] [FAMILY:PIXELS ...]\n");
      return 0;
    } else candidates << a;
  }
  if (!one.isEmpty()) {
    const qsizetype colon = one.lastIndexOf(u':');
    return measureOne(1, argv, one.left(colon), one.mid(colon + 1).toInt(), fonts, list, shots);
  }
  if (candidates.isEmpty())
    for (const char* f : kDefaultFamilies)
      for (int px : {10, 11, 12}) candidates << QStringLiteral("%1:%2").arg(QString::fromLatin1(f)).arg(px);

  std::printf("%-24s %6s %8s %5s %9s %9s  %s\n", "family", "pixels", "captions", "cut", "its own", "worst px",
              "worst caption in it");
  for (const QString& c : candidates) {
    QStringList args{QStringLiteral("--one"), c};
    if (!fonts.isEmpty()) args << QStringLiteral("--fonts") << fonts;
    if (list) args << QStringLiteral("--list");
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QString::fromLocal8Bit(argv[0]), args);
    p.waitForFinished(600000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString& line : out.split(u'\n')) {
      if (line.startsWith(QLatin1String("CUT "))) std::printf("    %s\n", qPrintable(line.mid(4)));
      if (!line.startsWith(QLatin1String("RESULT "))) continue;
      const QStringList f = line.mid(7).split(u'|');
      if (f.size() < 6) continue;
      if (f[2] == QLatin1String("-1")) {
        std::printf("%-24s %6s %8s %5s %9s %9s  %s\n", qPrintable(f[0]), qPrintable(f[1]), "-", "-", "-", "-",
                    "(not installed)");
        continue;
      }
      std::printf("%-24s %6s %8s %5s %9s %9s  %s\n", qPrintable(f[0]), qPrintable(f[1]), qPrintable(f[3]),
                  qPrintable(f[2]), qPrintable(f.value(6)), qPrintable(f[4]), qPrintable(f[5].left(40)));
    }
    std::fflush(stdout);
  }
  return 0;
}
