// Loading a song onto a deck and clearing it: the one way in (OpenFile), drops, the engine's
// answers to an open (ready, pitch control, failure, a hung line), the tag editors, the file's
// folder, and the saved singers' bookkeeping.
#include <QFileInfo>

#include "app/lines/ctlline.h"
#include "app/lines/lineseams.h"
#include "app/lines/recordfield.h"
#include "app/mixer/tageditors.h"
#include "app/shell/mdlapi.h"
#include "platform/shell/showinfolder.h"
#include "platform/core/text.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

constexpr int32_t kPlaylistKinds = 6;  // kinds from here on are playlist files

// Runs one numbered step of a longer procedure and keeps a failure inside it: a standard exception
// is written to the log, anything else is dropped, and the caller goes on with its next step. A
// return inside the passed lambda leaves only that step, so a method that must stop altogether has
// to test again outside.
template <class F>
void logged(const char* procedure, int line, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("Error 0 (") + QString::fromUtf8(e.what()) + QStringLiteral(") line ") +
               QString::number(line) + QStringLiteral(" in procedure ") + QString::fromLatin1(procedure) +
               QStringLiteral(" of User Control ctlLine"));
  } catch (...) {
  }
}

// The filter is a row of label and pattern pairs divided by bars. The audio and karaoke patterns
// are joined with nothing between them, so whatever divides the two has to be in the constants
// themselves.
QString fileFilter() {
  return QStringLiteral("Music & Karaoke|") + m::AudioPatterns + m::KaraokePatterns + QStringLiteral("|Videos|") +
         m::VideoPatterns + QStringLiteral("|All Files|*.*");
}

}  // namespace

// Returns 1 only when the engine has accepted the file and its settings are saved, else 0.
// Acceptance is not the end of loading: the record's loading mark stays at 1 until Enable clears
// it, while a refused open is undone through mnuClear_Click.
int32_t ctlLine::OpenFile(const QString& fNameIn) {
  const QString fName = fNameIn;  // the caller's text may be this deck's own
  LineRecord& r = *rec_;
  int32_t result = 0;
  // The open's origin, as the list panel left it: read before the finish forgets it.
  const int32_t fromQueue = m::QueueSourceCount, fromRequests = m::RequestSourceCount;
  // Logs a standard exception with the step's number and the deck's current file, then lets the
  // open continue, so one failed setting or label does not keep the later steps from running.
  auto step = [&](int line, auto&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      m::LogInfo(QStringLiteral("ERROR: OpenFile(") + FileName_ + QStringLiteral("): ") + QString::fromUtf8(e.what()) +
                 QStringLiteral(" - ctlLine - line: ") + QString::number(line));
    }
  };
  // The common way out for success, refusal and a torn-down line. It forgets where the song came
  // from, so the next open is not credited to the same singer or list entry, and it enables the
  // deck again whatever happened before.
  auto finish = [&] {
    step(16, [&] {
      m::ClearCurrentSinger();
      m::DragSourceLine = -1;
      m::QueueSourceCount = 0;
      m::RequestSourceCount = 0;
      m::PlaylistSourceIndex = 0;
      m::SongSourceSinger = 0;
      m::SongSourceSong = 0;
      m::MessageDragFlag = 0;
      setEnabled(true);
      idle();
    });
    return result;
  };
  // 1.
  if (rd(r.state) == kZelLineTornDown) return finish();
  // 2.
  step(2, [&] {
    // Stopped for the length of the open and started again in step 15, after the engine has taken
    // the file.
    tmrCheckTopo.stop();
    busy();
    m::PumpIfInputPending();
  });
  // 3.
  step(3, [&] {
    // The outgoing song becomes the one to reopen, so this must come before FileName_ is cleared.
    // An empty deck stores an empty name here.
    reopenFile = FileName_;
    m::SaveSetting(QStringLiteral("Files"), settingKey(" Reopen"), reopenFile);
    // The last file and singer are blanked now and written again only in step 15, so an open that
    // fails or is cut short leaves no half-loaded song in the settings.
    m::SaveSetting(QStringLiteral("Files"), settingKey(" Lastfile"), QString());
    m::SaveSetting(QStringLiteral("Settings"), settingKey(" Singer"), QString());
    FileName_.clear();
    singerName.clear();
    wr(r.loading, 1);
    wr(r.finished, 0);
    fadingOut = 0;
    pitchRestored = false;
  });
  // 4.
  step(4, [&] {
    if (initialised == 1) host_->EnsureLineVisible(number);
  });
  // 5.
  step(5, [&] {
    UpdateLabel(QStringLiteral("Loading..."));
    busy();
  });
  // 6.
  step(6, [&] {
    if ((isVideo() || isKaraoke()) && host_->LastPlaying() == number) host_->setLastPlaying(-1);
  });
  // 7.
  step(7, [&] {
    // The quiet mark is read before zelClose and put back after it, because step 9 or 10 still
    // needs it to decide whether to show a message.
    const int32_t quietOpen = rd(r.quietErrors);
    if (rd(r.state) > 0) zelClose(&r);
    if (rd(r.state) == kZelLineTornDown) return;
    wr(r.stopRequest, 0);
    wr(r.finished, 0);
    wr(r.quietErrors, quietOpen);
  });
  // The return inside step 7 left only its lambda, so the test is made again here to leave the
  // method if closing found the line torn down.
  if (rd(r.state) == kZelLineTornDown) return finish();
  // 8.
  step(8, [&] {
    openedKind = m::GetFileKind(fName);
    // Zero means no graphics channel is known yet; Enable looks for it once the song is loaded.
    wr(r.cdgChannel, 0);
  });
  // 9, 10.
  if (openedKind <= 0 || openedKind >= kPlaylistKinds) {
    // Kinds 1 to 5 go on to the engine; 0 and below cannot be opened, and 6 and above are
    // playlists. Both refusals end with a cleared deck and a result of 0.
    step(openedKind <= 0 ? 9 : 10, [&] {
      if (rd(r.quietErrors) != 1)
        // The file named: a song moved or deleted since it was queued is found by its path.
        m::ShowMessage(openedKind <= 0 ? QStringLiteral("Unable to Open File\r\n\r\n") + fName
                                       : QStringLiteral("You cannot open a Playlist file on a regular line. You must "
                                                        "use the Playlist player"),
                       2);
      // FileName_ is still empty at this point, so the clear leaves reopenFile alone and the song
      // that was on the deck before can still be reopened.
      mnuClear_Click();
    });
    return finish();
  }
  // 11.
  FileName_ = fName;
  // 12.
  step(12, [&] {
    if (m::CurrentSinger.valid == 1) {
      singerName = m::TrimAtNul(m::CurrentSinger.name);
      // Key mode has to be chosen first, since choosing a mode puts the knob and the key back to
      // neutral. The knob is then placed by the singer's key: with a step of six pixels, a key of
      // 2 puts it 12 pixels above neutral, and SetPVal reads that back as a key shift of 2.
      mnuPadj3_Click();
      setPitchTop(kPitchNeutral - kKeyStep * m::CurrentSinger.key);
      SetPVal();
      // Tells Enable to leave this mode and key alone when the song is ready.
      keyFromSinger = 1;
    } else {
      singerName.clear();
    }
  });
  // 14. The entry a list handed over leaves its list only once the engine has the file.
  bool opened = false;
  // An answer of 0 means the file was taken. An exception leaves opened false, so it is handled as
  // a refusal.
  step(14, [&] { opened = m::OpenOnLine(&r, FileName_, 0, 0) == 0; });
  if (!opened) {
    // Unlike the refusals in steps 9 and 10, FileName_ is already set here, so the clear makes the
    // refused file the one to reopen.
    step(14, [&] { mnuClear_Click(); });
    return finish();
  }
  step(13, [&] {
    if (m::Options.RemoveOnUseQueue == 1 && fromQueue > 0) lineseam::removeUsedEntry(0, FileName_);
    if (m::Options.RemoveOnUseOther == 1 && fromRequests > 0) lineseam::removeUsedEntry(1, FileName_);
  });
  // 15.
  step(15, [&] {
    tmrCheckTopo.start();
    m::SaveSetting(QStringLiteral("Files"), settingKey(" Lastfile"), FileName_);
    m::SaveSetting(QStringLiteral("Settings"), settingKey(" Singer"), singerName);
    result = 1;
  });
  return finish();
}

// Returns true only when OpenFile succeeded. DragSourceLine tells the drag's source how it ended:
// -2 when the deck refused the drop, because the song came from this same deck or the option
// protects a line in state 2, and -1 when the drop was dealt with.
bool ctlLine::AcceptDroppedFile(const QString& tFile) {
  bool taken = false;
  logged("AcceptDroppedFile", 1, [&] {
    LineRecord& r = *rec_;
    if (rd(r.state) == kZelLineTornDown) return;
    if (m::DragSourceLine == number || (rd(r.state) == 2 && m::Options.RefuseDropWhilePlaying == 1)) {
      m::DragSourceLine = -2;
      return;
    }
    if (m::IsPlayableCached(tFile) != 0) {
      // doStart is settled before OpenFile, which closes the old song and so changes the state
      // read here. Enable acts on it once the new song is ready, and a failed open resets it
      // through mnuClear_Click.
      doStart = 0;
      if (m::Options.AutoPlayDropped == 1 || (rd(r.state) == 2 && rd(r.paused) == 0)) doStart = 1;
      taken = OpenFile(tFile) == 1;
      m::DragSourceLine = -1;
    } else {
      const QString text = QStringLiteral("Dropped File:\r\n\r\n") + tFile +
                           QStringLiteral("\r\n\r\nDoes not appear to be a valid file for Quintaro Studio.");
      zelMessage(host_->messageWindow(), text.toUtf8().constData(), "Unknown File Type", 1, "", "", 0, "", 0);
      m::DragSourceLine = -1;
    }
  });
  // A step of its own, so the song's origin is forgotten also when the drop was refused, was not
  // playable or threw, cases in which OpenFile's own finish may not have run.
  logged("AcceptDroppedFile", 5, [&] {
    m::ClearCurrentSinger();
    m::QueueSourceCount = 0;
    m::RequestSourceCount = 0;
    m::PlaylistSourceIndex = 0;
    m::SongSourceSinger = 0;
    m::SongSourceSong = 0;
    m::MessageDragFlag = 0;
  });
  return taken;
}

void ctlLine::mnuOpen_Click() {
  try {
    const QString path = m::OpenFileDialog(host_->mainForm(), fileFilter(), QStringLiteral("Open File"), 0, QString(),
                                           false, false);
    if (!path.isEmpty()) OpenFile(path);
  } catch (...) {
  }
}

void ctlLine::mnuReopen_Click() {
  if (reopenFile.isEmpty()) return;
  // A copy is needed because OpenFile overwrites reopenFile with the song it replaces. That new
  // value is then cleared as well, so a reopen cannot be used to swap back and forth between two
  // songs.
  const QString file = reopenFile;
  OpenFile(file);
  reopenFile.clear();
  m::SaveSetting(QStringLiteral("Files"), settingKey(" Reopen"), QString());
}

// Finishes what OpenFile began. Each step is guarded separately, so a failure in one still leaves
// the deck usable, and playing comes last, when pitch mode, pan, knobs and buttons are already in
// place.
void ctlLine::Enable(int32_t) {
  LineRecord& r = *rec_;
  // 1.
  logged("Enable", 1, [&] {
    wr(r.loading, 0);
    setEnabled(true);
  });
  // 2.
  logged("Enable", 2, [&] {
    if (rd(r.cdgPackets) > 0) {
      // Takes the first of channels 1 to 15 that the engine reports as a graphics channel. If none
      // answers, cdgChannel keeps the 0 that OpenFile gave it.
      for (int32_t c = 1; c <= 15; ++c)
        if (zelIsKChannel(&r, c) == 1) {
          wr(r.cdgChannel, c);
          break;
        }
    } else if (!isKaraoke() && singerName.isEmpty()) {
      keyFromSinger = 0;
    }
  });
  // 3. A singer that came with the song keeps the key and the credit whatever the song's type (an
  // MP3 or a video sung to); a mode and key the start-up restored stay too.
  logged("Enable", 3, [&] {
    // Without a kept key, karaoke starts in key mode and other songs in tempo or speed mode by the
    // option. Each of these calls also returns the pitch to neutral, which is why they must be
    // skipped when a key was set beforehand.
    if (keyFromSinger == 0 && !pitchRestored) {
      if (isKaraoke()) {
        mnuPadj3_Click();
      } else {
        if (m::Options.PitchMode == 1) mnuPadj2_Click();
        else mnuPadj1_Click();
        singerName.clear();
      }
    }
    // Both marks hold for one song only; left set, they would carry this key over to the next.
    keyFromSinger = 0;
    pitchRestored = false;
  });
  // 4.
  logged("Enable", 4, [&] {
    const QString lower = FileName_.toLower();
    if (iszip(FileName_.toStdU16String().c_str()) > 0 || lower.endsWith(QStringLiteral("mp3"))) {
      mnuID3->setEnabled(true);
      mnuID3->setText(QStringLiteral("View/Edit ID3 Tag..."));
    } else if (lower.endsWith(QStringLiteral("mp4"))) {
      mnuID3->setEnabled(true);
      mnuID3->setText(QStringLiteral("View/Edit MP4 Display Title..."));
    } else {
      mnuID3->setEnabled(false);
    }
  });
  // 5.
  logged("Enable", 5, [&] {
    if (ctlLine* prev = lineAt(PreviousLineIndex()); prev && prev != this) prev->UpdateButtons();
  });
  // 6. A new song starts centred.
  logged("Enable", 6, [&] {
    SetVal(0);
    pan = 0;
    zelSetPan(&r, pan);
  });
  // 7.
  logged("Enable", 7, [&] {
    // The three knobs show bands 0, 2 and 4. Bands 1 and 3 have no knob, being worked out from
    // their neighbours.
    kEQ[0]->setValue(r.eqValues[0]);
    kEQ[1]->setValue(r.eqValues[2]);
    kEQ[2]->setValue(r.eqValues[4]);
    ctlKnob1->setValue(0);
  });
  // 8.
  logged("Enable", 8, [&] {
    SaveCurrentFile();
    zelSetAlbumInfo(&r);
  });
  // 9.
  logged("Enable", 9, [&] { wr(r.fadeTail, m::Options.DefaultTriggerMode); });
  // 10.
  logged("Enable", 10, [&] {
    UpdateButtons();
    UpdateLabel(FileName_);
    tmrDisplay.start();
    idle();
  });
  // 11.
  logged("Enable", 11, [&] {
    if (doStart == 1) {
      // Cleared before playing, so the request starts one song and not the next one too.
      doStart = 0;
      zelPlay(&r, 0);
      UpdateButtons();
    }
  });
}

// Takes three answers: -1 hides the sliders and locks the knobs and modes, 0 allows key mode
// alone, and other values allow all three modes.
void ctlLine::EnablePitch(int32_t yesNo) {
  try {
    const bool shown = yesNo != -1;
    const bool finished = rd(rec_->finished) != 0;
    if (!shown) {
      Slider->hide();
      pSlider->hide();
      lKey->hide();
      for (ctlKnob* k : kEQ) k->setEnabled(false);
      ctlKnob1->setEnabled(false);
      for (QAction* a : {mnuPadj1, mnuPadj2, mnuPadj3}) a->setEnabled(false);
      return;
    }
    // A finished line keeps its sliders hidden; mnuResetLine_Click brings them back.
    if (!finished) {
      Slider->show();
      pSlider->show();
      lKey->show();
      for (ctlKnob* k : kEQ) k->setEnabled(true);
      ctlKnob1->setEnabled(true);
    }
    if (yesNo == 0) {
      mnuPadj1->setEnabled(false);
      mnuPadj2->setEnabled(false);
      mnuPadj3->setEnabled(true);
      // Skipped when key mode is already on, since choosing it again would throw away the singer's
      // key.
      if (rd(rec_->processingMode) != 2) mnuPadj3_Click();
    } else {
      for (QAction* a : {mnuPadj1, mnuPadj2, mnuPadj3}) a->setEnabled(true);
    }
  } catch (...) {
  }
}

// Empties the deck, also as the way back from a failed open. The loading mark is up from the first
// step to the last, so it covers the whole change.
void ctlLine::mnuClear_Click() {
  LineRecord& r = *rec_;
  // 1.
  logged("mnuClear_Click", 1, [&] { wr(r.loading, 1); });
  // 2.
  logged("mnuClear_Click", 2, [&] {
    // Clearing a deck that is already empty keeps the earlier reopen file.
    if (!FileName_.isEmpty()) {
      reopenFile = FileName_;
      m::SaveSetting(QStringLiteral("Files"), settingKey(" Reopen"), reopenFile);
      FileName_.clear();
    }
  });
  // 3.
  logged("mnuClear_Click", 3, [&] {
    m::SaveSetting(QStringLiteral("Files"), settingKey(" Lastfile"), QString());
    m::SaveSetting(QStringLiteral("Settings"), settingKey(" Singer"), QString());
  });
  // 4.
  logged("mnuClear_Click", 4, [&] {
    if (rd(r.state) > 0) zelClose(&r);
  });
  if (rd(r.state) == kZelLineTornDown) return;
  // 5.
  logged("mnuClear_Click", 5, [&] {
    wr(r.stopRequest, 0);
    wr(r.finished, 0);
    // The knob moves first because SetPVal works out pitch and key from where the knob stands.
    setPitchTop(kPitchNeutral);
    wr(r.keyShift, 0);
    SetPVal();
    zelSetPitch(&r, 1000);
  });
  // 6.
  logged("mnuClear_Click", 6, [&] {
    fadingOut = 0;
    singerName.clear();
    UpdateLabel(QString());
  });
  // 7.
  logged("mnuClear_Click", 7, [&] {
    if (ctlLine* prev = lineAt(PreviousLineIndex()); prev && prev != this) prev->UpdateButtons();
    UpdateButtons();
    mnuID3->setEnabled(false);
    SaveCurrentFile();
    EnablePitch(-1);
    // A start asked for by a failed drop must not set off the next song.
    doStart = 0;
    pitchRestored = false;
    m::ClearCurrentSinger();
  });
  // 8.
  logged("mnuClear_Click", 8, [&] {
    wr(r.loading, 0);
    redraw = 1;
    setEnabled(true);
    idle();
  });
}

// Takes the deck out of use for good. The state is written first, since OpenFile,
// AcceptDroppedFile and mnuClear_Click test it and turn back; the engine is not asked to close the
// line. A second call does nothing.
void ctlLine::lineDead() {
  LineRecord& r = *rec_;
  if (rd(r.state) == kZelLineTornDown) return;
  wr(r.state, kZelLineTornDown);
  for (QObject* o : children())
    if (o->isWidgetType()) static_cast<QWidget*>(o)->hide();
  for (QTimer* t : {&tmrCheckTopo, &tmrDisplay, &tmrDrag, &tmrSaveSongSettings, &tmrScrub}) t->stop();
  idle();
  setEnabled(false);
}

void ctlLine::mnuID3_Click() {
  try {
    if (FileName_.isEmpty()) return;
    LineRecord& r = *rec_;
    // Read before the editor opens and used after a save. The callback refers to this method's
    // locals, so it may run only while ShowTagEditor has not yet returned.
    const bool onTv = lineseam::zelAmIOnTV(&r) != 0;
    ShowTagEditor(host_->mainForm(), FileName_, &r, [&] {
      // After a saved change the album block is made again from the new tags, whole.
      r.album.artist[0] = u'\0';
      r.album.albumTitle[0] = u'\0';
      r.album.songTitle[0] = u'\0';
      zelSetAlbumInfo(&r);
      UpdateLabel(FileName_);
      if (onTv) lineseam::zelSetPlayingAlbum(&r, 1);
    });
    idle();
  } catch (...) {
  }
}

void ctlLine::mnuOpenInFolder_Click() {
  try {
    if (FileName_.isEmpty()) return;
    plat::showInFolder(FileName_.toStdString());
  } catch (...) {
  }
}

void ctlLine::UpdateSingerSong() {
  try {
    // Named strings keep the text alive for the call, which receives bare pointers into them.
    const std::u16string name = singerName.toStdU16String(), path = FileName_.toStdU16String();
    sngUpdateSingerSong(name.c_str(), path.c_str(), rd(rec_->keyShift), 1);
  } catch (...) {
  }
}

void ctlLine::updateSingerName() {
  try {
    // The buffers are blank-filled: cut at a NUL when they hold one, else trimmed.
    const QString oldName = m::TrimBlanks(m::TrimAtNul(m::OldSingerName));
    const QString newName = m::TrimBlanks(m::TrimAtNul(m::NewSingerName));
    // The names are compared without regard to case, so only a deck credited to the renamed singer
    // changes.
    if (oldName.toLower() == singerName.toLower()) {
      singerName = newName;
      UpdateLabel(FileName_);
    }
  } catch (...) {
  }
}

// Acts only on a line marked finished: it drops the mark, restores the default trigger mode and
// shows the sliders that EnablePitch leaves hidden for such a line.
void ctlLine::mnuResetLine_Click() {
  try {
    LineRecord& r = *rec_;
    if (rd(r.finished) == 0) return;
    wr(r.finished, 0);
    wr(r.fadeTail, m::Options.DefaultTriggerMode);
    UpdateButtons();
    pSlider->show();
    Slider->show();
    if (ctlLine* prev = lineAt(PreviousLineIndex()); prev && prev != this) prev->UpdateButtons();
  } catch (...) {
  }
}

}  // namespace zel::app
