#pragma once
// The program's intake of the request service's lines (ZM_WEB_REQUEST): songs guests ask for go
// into the request list, guests' messages become message entries, guests' pictures are applied or
// offered for review, and notices of the service are shown. The list panel supplies the views.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "app/shell/programoptions.h"

namespace zel::app {

class RequestIntake {
 public:
  // What the list panel and the rest of the program do around the intake; each may be empty.
  struct Hooks {
    std::function<void(const std::string&)> log;
    std::function<void()> flashNewRequest;                     // the tab strip's new-request arrow
    std::function<void(const std::u16string&)> reviewPicture;  // a guest's picture waits for review
    std::function<void()> singersChanged;                      // a saved singer got a picture
    std::function<void(int32_t at)> requestRowAdded;           // a row at `at` of the request view (-1: end)
    std::function<void()> updateButtons;
    // The reply to a guest goes out with the link's next request; zelSendAction by default.
    std::function<int32_t(const std::string&)> sendAction;
    // A notice of the service (text, footer); a box that does not wait by default, since the
    // name "Server Message" is typed by the guest and the host may be away.
    std::function<void(const std::string& text, const std::string& footer)> notice;
    // The request service's domain, named in the footer of its notices.
    std::function<std::string()> serviceDomain;
    // Whether this run loaded the request list and the saved singers; while one is not loaded
    // nothing is filed into it, since saving it would replace the user's file.
    std::function<bool()> requestListLoaded;
    std::function<bool()> singersLoaded;
    // Whether a path a guest sent is a song of the index (or, while the index answers for none,
    // a file in a folder it indexes); only those are filed as songs.
    std::function<bool(const std::u16string&)> knownSong;
    // Stores the request list; queSave by default.
    std::function<void()> saveRequestList;
  };

  RequestIntake(const ProgramOptions& options, std::string dataFolder, Hooks hooks);

  // One request line: 11 tab-separated fields, taken in at once and saved.
  void addWebRequest(std::string_view line);

  // The lines of a poll arrive one after another: they wait here, in order, and are taken in by
  // takeQueued in slices short enough for the window to go on answering, with one save of the
  // request list once the last is in (saving after each line of a long poll would write the
  // whole list again each time).
  void queueWebRequest(std::string_view line);
  size_t queuedCount() const { return queued_.size(); }
  // Takes queued lines in until none is left, `budget` has passed or `maxLines` are in (at least
  // one line); true while lines are left.
  bool takeQueued(std::chrono::steady_clock::duration budget, size_t maxLines);
  // Saves what queued lines filed so far, when that has not been saved yet (before the list is
  // read again from its file).
  void saveTaken();
  // Takes every queued line in at once, then saves; with `showRows` false the views are not told
  // (the close takes the rest in this way, as the window goes).
  void takeAllQueued(bool showRows = true);

  // Adds to the request list (list 1): 1 when a new song entry was added, else 0. firstLast -1
  // places the entry by the "new requests on top" option and first looks for the same file; 0
  // puts it at the top, any other value at the end, both without the look-up.
  int32_t addRequest(const std::u16string& name, const std::u16string& note,
                     const std::u16string& file, int32_t key, const std::u16string& searchTerms,
                     int32_t timeStamp, const std::u16string& uid, int32_t firstLast);

  bool isAlreadyRequested(const std::u16string& song) const;
  const Hooks& hooks() const { return hooks_; }

  static constexpr std::u16string_view kMessageEntry = u"[Message]";

 private:
  void log(const std::string& line) const;
  void reply(const std::u16string& html, const std::u16string& uid);
  void takePicture(const std::u16string& singer, const std::u16string& fileName);
  void saveRequestList();
  void flash();  // the new-request arrow
  // The first queued line, its save and its buttons left to endSlice.
  void takeNextQueued();
  // The buttons follow what a slice added; the list is saved once the last line is in.
  void endSlice();

  const ProgramOptions& options_;
  std::string dataFolder_;
  Hooks hooks_;
  std::deque<std::string> queued_;
  bool inBatch_ = false;  // a queued line is being taken in: its save and buttons wait
  bool unsaved_ = false;  // queued lines changed the request list since its last save
  bool changed_ = false;  // the slice filed entries: the buttons follow once
  bool flashPending_ = false;
};

}  // namespace zel::app
