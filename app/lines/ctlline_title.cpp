// The deck's title box: four rows built from the line display templates (the singer on top for
// karaoke), painted by the engine; the mouse on the box (drag-out, settings menu, singer edit),
// the inline singer editor, and new templates applied to every deck.
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStringList>
#include <cstring>

#include "app/lines/ctlline.h"
#include "app/lines/lineseams.h"
#include "app/lines/linetemplates.h"
#include "app/lines/recordfield.h"
#include "app/shell/mdlapi.h"
#include "app/shell/programoptions.h"
#include "app/shell/vbmath.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// UpdateLabel also compares against this text: a file name equal to it is shown as it stands, with
// no template.
const QString kLoading = QStringLiteral("Loading...");
const QString kUnknownSinger = QStringLiteral("Unknown Singer");
constexpr int kTemplateChars = 20;
// Pixels past the press point, on either axis, at which a held drag starts without waiting for
// tmrDrag.
constexpr int kDragDistance = 163;
constexpr int kSingerRowHeight = 20;

bool showSinger() { return zelGetRegInt("Show Singer", 1) == 1; }

}  // namespace

// Builds the four rows and hands them to presentTitle. Each step catches its own exception and
// logs its number, so a row whose template fails keeps its old text while the others are still
// built and painted.
void ctlLine::UpdateLabel(const QString& fName) {
  LineRecord& r = *rec_;
  auto step = [&](int n, auto&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      m::LogInfo(QStringLiteral("ctlLine UpdateLabel: ") + QString::fromUtf8(e.what()) + QStringLiteral(" line ") +
                 QString::number(n));
    }
  };
  // 2.
  step(2, [&] { shFocus->setVisible(rd(r.focused) == 1); });
  // 3, 4.
  if (fName.isEmpty() || fName == kLoading) {
    // Without a real file name the templates are skipped: the name goes in the top row, the other
    // rows are cleared and the key label is hidden.
    step(3, [&] {
      displayLines = {fName, QString(), QString(), QString()};
      presentTitle(rd(r.finished));
      lKey->hide();
    });
    return;
  }
  // 5.
  int start = 0;
  // With the singer on top the loop below starts at 1, so rows 1 to 3 use their own templates and
  // the template of row 0 is left out.
  step(5, [&] {
    if (showSinger() && creditsSinger()) {
      displayLines[0] = singerName.isEmpty() ? kUnknownSinger : singerName;
      start = 1;
    }
  });
  step(5, [&] {
    const QString name = singerName.isEmpty() ? kUnknownSinger : singerName;
    lineseam::zelUpdateLineSinger(&r, name.toUtf8().constData());
  });
  const TemplateData data = templateDataOf(r, number);
  for (int i = start; i < 4; ++i)
    step(5, [&] {
      const QString tag = templateText(m::Options.TagDisplayLines[i], kTemplateChars);
      const QString noTag = templateText(m::Options.NoTagDisplayLines[i], kTemplateChars);
      displayLines[static_cast<size_t>(i)] = ExpandLineTemplate(tag, noTag, fName, data, m::GenreTable);
    });
  step(5, [&] { presentTitle(rd(r.finished)); });
}

// Repaints only when something visible changed: focus, singer and greyOut followed by the rows
// make up a key that is compared with the last one painted. Focus 1, singer 1 and greyOut 0 begin
// it with 110.
void ctlLine::presentTitle(int32_t greyOut) {
  const int32_t focus = rd(rec_->focused);
  const int32_t singer = showSinger() && creditsSinger() ? 1 : 0;
  QString key = QString::number(focus) + QString::number(singer) + QString::number(greyOut);
  // The NUL keeps the row borders in the key: rows ab and c differ from a and bc.
  for (const QString& row : displayLines) key += QChar(u'\0') + row;
  if (key == titleKey_) return;
  titleKey_ = key;
  // The rows as the check aid's map shows the title.
  QStringList shown;
  for (const QString& row : displayLines) shown << row;
  pFile->setProperty("uiValue", shown.join(QStringLiteral(" | ")));
  std::u16string rows[4];
  for (size_t i = 0; i < 4; ++i) rows[i] = displayLines[i].toStdU16String();
  zelUpdateLineText(pFile->drawTarget(), rows[0].c_str(), rows[1].c_str(), rows[2].c_str(), rows[3].c_str(), focus,
                    singer, greyOut, 0);
  pFile->update();
}

void ctlLine::DoLineText(QPainter& p, int32_t greyOut) {
  try {
    // Brings the title up to date before its image is fetched; a null image leaves the box black.
    presentTitle(greyOut);
    const QImage& title = pFile->newestFrame();
    p.fillRect(QRect(QPoint(0, 0), pFile->size()), Qt::black);
    if (!title.isNull()) p.drawImage(0, 0, title);
  } catch (...) {
  }
}

// --- the mouse on the title box ---

void ctlLine::pFile_MouseDown(int button, int, double x, double y) {
  m::ClickMainWindow();
  if (m::MenuOpen == 1) return;
  setFocus();
  if (button != 1) return;
  grabX = vb::Round(x);
  grabY = vb::Round(y);
  m::DragSourceLine = number;
  // Only a loaded deck arms the timer, and pFile_MouseMove needs it running, so an empty deck
  // cannot be dragged.
  if (!FileName_.isEmpty()) tmrDrag.start();
}

// Starts the drag early on a long move: pressed at x 10, it begins at 174, since 164 exceeds 163.
// tmrDrag_Timer stops the timer, so later moves of the same press start no second drag.
void ctlLine::pFile_MouseMove(int button, int, double x, double y) {
  if (!(button & 1) || !tmrDrag.isActive()) return;
  if (std::abs(x - grabX) > kDragDistance || std::abs(y - grabY) > kDragDistance) tmrDrag_Timer();
}

void ctlLine::pFile_MouseUp(int button, int, double, double) {
  if (m::MenuOpen == 1) return;
  if (button == 1) {
    grabX = grabY = -1;
    // A click that started no drag leaves no drag behind: a later drop on this deck is taken.
    if (m::DragSourceLine == number) m::DragSourceLine = -1;
    tmrDrag.stop();
  } else if (button == 2) {
    if (auto& f = deckSeams().DoSettingsMenu) f(*this, 1);
  }
}

void ctlLine::pFile_DblClick(int mark, double y) {
  if (mark != 0) return;
  if (y < kSingerRowHeight) BeginSingerEdit();
}

// --- the singer editor ---

void ctlLine::BeginSingerEdit() {
  if (!isKaraoke() || FileName_.isEmpty() || rd(rec_->finished) == 1) return;
  txtEditSinger->setText(singerName.isEmpty() ? kUnknownSinger : singerName);
  txtEditSinger->setGeometry(0, 0, 163, 18);
  txtEditSinger->show();
  txtEditSinger->selectAll();
  txtEditSinger->setFocus();
}

void ctlLine::mnuEditSinger_Click() {
  if (!FileName_.isEmpty()) BeginSingerEdit();
}

bool ctlLine::txtEditSinger_KeyDown(int key) {
  try {
    if (key == Qt::Key_Escape) {
      txtEditSinger->hide();
      setFocus();
      return true;
    }
    // The box ignores Up and Down; passed on, they would move the deck's fader behind it.
    if (key == Qt::Key_Up || key == Qt::Key_Down) return true;
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    const QString text = txtEditSinger->text();
    // Enter on the untouched placeholder closes the editor without storing it as a singer's name.
    if (text == kUnknownSinger && (singerName.isEmpty() || singerName == kUnknownSinger)) {
      txtEditSinger->hide();
      setFocus();
      return true;
    }
    // Validation may show a message box that takes the focus; the flag keeps
    // txtEditSinger_LostFocus from hiding the editor meanwhile.
    validatingSinger_ = true;
    const bool valid = m::ValidateSingerName(text, 0, -1) != 0;
    validatingSinger_ = false;
    if (!valid) {
      // The refusal's box took the focus for a moment; the editor stays as it was.
      txtEditSinger->show();
      txtEditSinger->selectAll();
      txtEditSinger->setFocus();
      return true;
    }
    txtEditSinger->hide();
    singerName = text;
    UpdateLabel(FileName_);
    setFocus();
  } catch (const std::exception& e) {
    // Left set, the flag would stop the editor from closing on a lost focus from then on.
    validatingSinger_ = false;
    m::LogInfo(QStringLiteral("txtEditSinger_Keydown(): ") + QString::fromUtf8(e.what()));
  }
  return true;
}

void ctlLine::txtEditSinger_LostFocus() {
  if (validatingSinger_) return;
  txtEditSinger->hide();
}

// --- new templates ---

void ctlLine::mnuDisplay_Click() {
  try {
    // The dialog works on a copy, so the options change only after templatesAccepted comes back as
    // 1.
    ProgramOptions& o = m::Options;
    m::TemplateWorkCopyRecord& w = m::templateWorkCopy;
    // The sizes are those of the work copy, so its arrays and the options' must keep the same
    // layout.
    std::memcpy(w.tag, o.TagDisplayLines, sizeof w.tag);
    std::memcpy(w.noTag, o.NoTagDisplayLines, sizeof w.noTag);
    std::memcpy(w.playlistTag, o.TagTitleLine, sizeof w.playlistTag);
    std::memcpy(w.playlistNoTag, o.NoTagTitleLine, sizeof w.playlistNoTag);
    if (auto& show = deckSeams().showTemplatesDialog) show(host_->mainForm());
    if (m::templatesAccepted != 1) return;
    std::memcpy(o.TagDisplayLines, w.tag, sizeof w.tag);
    std::memcpy(o.NoTagDisplayLines, w.noTag, sizeof w.noTag);
    std::memcpy(o.TagTitleLine, w.playlistTag, sizeof w.playlistTag);
    std::memcpy(o.NoTagTitleLine, w.playlistNoTag, sizeof w.playlistNoTag);
    saveProgramOptions(o);
    host_->Update(1);
    for (int i = 0; i < host_->lineCount(); ++i)
      if (ctlLine* d = lineAt(i)) d->UpdateLabel(d->FileName());
    m::templatesAccepted = 0;
  } catch (...) {
  }
}

}  // namespace zel::app
