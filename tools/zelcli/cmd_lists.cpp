// Show list and saved singer commands: the three lists and their files, M3U playlists, the
// saved singers and their songs, and the repair of singers' song paths.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "platform/window/window.h"
#include "tools/zelcli/zelcli.h"

namespace zelcli {

namespace {

// Carries out the queue, singers and m3u commands on the lists and singers kept in the data
// folder. Arguments are mostly checked first; openStore then starts the engine and loads the lists
// and singers, and the command works on them through the que and sng calls. Changes made by the
// queue command are written with queSave before success is printed, while the calls for singers
// and imports report a failed save themselves. File names are made absolute first, so they do not
// depend on the caller's folder. The path repair reports through window messages, which fixPaths
// pumps until the end is announced.
std::string absolute(const std::string& p) {
  if (!p.empty() && p[0] == '/') return p;
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return p;
  return std::string(cwd) + "/" + p;
}

// The whole text must be a number that fits 32 bits: "12x" and an empty text are refused. A value
// too long for strtoll comes back as its largest or smallest result, which the range check also
// refuses. *out is written only on success.
bool parseInt(const std::string& s, int32_t* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (*end != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// The range is checked after the number has been stored, so *list may hold a refused value such as
// 7 when the result is false.
bool parseList(const std::string& s, int32_t* list) {
  return parseInt(s, list) && *list >= 0 && *list <= 2;
}

std::string narrow(const char16_t* s, size_t max) { return plat::utf16ToUtf8(plat::u16view(s, max)); }

// The engine on the data folder, with the song index when the folder has one (for titles), and
// the three lists as their files hold them. A command that changes them holds the data folder
// from before they are read.
bool openStore(Context& ctx, bool write) {
  if (write ? !ctx.startWriting() : !ctx.startEngine()) return false;
  ctx.eventWindow();
  // Without a song index the command still goes on, and the result of opening one is not checked.
  if (plat::fileExists(plat::joinPath(ctx.dataFolder, "songlist.db"))) sqlInitialize();
  // All three lists are loaded whichever one the command names. The save verb depends on this,
  // since it writes all of them back.
  for (int32_t l = 0; l < 3; ++l) queLoad(l);
  sngLoad(nullptr);
  return true;
}

void printList(int32_t list) {
  int32_t n = queGetCount(list);
  for (int32_t i = 0; i < n; ++i) {
    // The buffers are cleared for each entry, so a field that is not filled in prints as empty and
    // not as the text of the entry before.
    char16_t path[kZelQueuePathUnits] = {}, title[kZelQueuePathUnits] = {};
    char16_t singer[kZelQueueSingerUnits] = {}, message[kZelQueueMessageUnits] = {};
    int32_t length = 0, added = 0;
    int16_t key = 0, type = 0;
    char16_t uid[kZelQueueUidUnits + 1] = {};
    queGetSong(list, i, path, title, singer, message, &length, &key, &type, &added, uid, nullptr);
    std::printf("%d\t%s\t%s\t%s\tkey %d\tlength %d\ttype %d\tflags %d", i,
                narrow(singer, kZelQueueSingerUnits).c_str(),
                narrow(title, kZelQueuePathUnits).c_str(), narrow(path, kZelQueuePathUnits).c_str(),
                key, length, type, queGetFlags(list, i));
    if (uid[0]) std::printf("\tuid %s", narrow(uid, kZelQueueUidUnits).c_str());
    if (message[0]) std::printf("\tmessage %s", narrow(message, kZelQueueMessageUnits).c_str());
    std::printf("\n");
  }
}

int cmdQueue(Context& ctx, const Args& in) {
  Args args = in;
  std::string singer, keyText, uid, message;
  takeOption(args, "--singer", &singer);
  takeOption(args, "--key", &keyText);
  // Whether the option was given is kept apart from its text: an empty --uid is an error, while a
  // missing one is passed on as null.
  const bool hasUid = takeOption(args, "--uid", &uid);
  const bool hasMessage = takeOption(args, "--message", &message);
  const char* usage =
      "usage: queue add LIST FILE [--singer NAME] [--key K] [--uid UID] [--message TEXT] | "
      "queue list LIST | queue move LIST FROM TO | queue remove LIST INDEX | queue save";
  if (args.empty()) return fail(usage);
  const std::string& verb = args[0];
  int32_t list = 0, a = 0, b = 0, key = 0;
  if (verb == "save" && args.size() == 1) {
    if (!openStore(ctx, true)) return 1;
    for (int32_t l = 0; l < 3; ++l) {
      // The lists are written one after another, so when one fails those before it have already
      // been saved.
      if (queSave(l) != 0) return failStore("cannot write list " + std::to_string(l));
      std::printf("list %d: %d entries saved\n", l, queGetCount(l));
    }
    return 0;
  }
  // The remaining verbs all name a list, so its number is checked once here.
  if (args.size() < 2 || !parseList(args[1], &list)) return fail(usage);
  if (verb == "list" && args.size() == 2) {
    if (!openStore(ctx, false)) return 1;
    printList(list);
    return 0;
  }
  if (verb == "add" && args.size() == 3) {
    // A bad key is refused before the store is opened. Without --key the value stays 0.
    if (!keyText.empty() && !parseInt(keyText, &key)) return fail("the key is a number");
    if (!openStore(ctx, true)) return 1;
    std::u16string path = plat::utf8ToUtf16(absolute(args[2]));
    std::u16string name = plat::utf8ToUtf16(singer);
    // A guest's request id and message, as the request service's entries carry them.
    std::u16string requestUid = plat::utf8ToUtf16(uid), text = plat::utf8ToUtf16(message);
    // The length is counted in UTF-16 units and must stay below kZelQueueUidUnits, which leaves
    // room for the terminator.
    if (hasUid && (uid.empty() || requestUid.size() >= static_cast<size_t>(kZelQueueUidUnits)))
      return fail("the uid has 1 to 15 characters");
    int32_t r = queAddSong(list, path.c_str(), name.c_str(), hasMessage ? text.c_str() : nullptr, key, 0, -1,
                           hasUid ? requestUid.c_str() : nullptr, nullptr);
    // -2 has a message of its own, so it must be tested before the check for negative results in
    // general.
    if (r == -2) return fail("a list file adds nothing to list " + std::to_string(list));
    if (r < 0) return fail("the entry was refused");
    if (queSave(list) != 0) return failStore("cannot write the list");
    std::printf("added at %d\n", r);
    return 0;
  }
  // The numbers are parsed as part of the condition, so a position that is not a number falls
  // through to the usage text.
  if (verb == "move" && args.size() == 4 && parseInt(args[2], &a) && parseInt(args[3], &b)) {
    if (!openStore(ctx, true)) return 1;
    // Only the source position is checked here. The target goes to queMoveSong as given, and the
    // position printed is the one it returns.
    if (a < 0 || a >= queGetCount(list)) return fail("no entry " + args[2]);
    int32_t r = queMoveSong(list, a, b);
    if (queSave(list) != 0) return failStore("cannot write the list");
    std::printf("moved to %d\n", r);
    return 0;
  }
  if (verb == "remove" && args.size() == 3 && parseInt(args[2], &a)) {
    if (!openStore(ctx, true)) return 1;
    // The index is not checked beforehand: a negative result means there was no such entry, and
    // any other is the number of entries left.
    int32_t r = queDeleteSong(list, a);
    if (r < 0) return fail("no entry " + args[2]);
    if (queSave(list) != 0) return failStore("cannot write the list");
    std::printf("%d entries left\n", r);
    return 0;
  }
  return fail(usage);
}

int singerIndex(const std::string& name) {
  std::u16string n = plat::utf8ToUtf16(name);
  return sngGetSingerID(n.c_str());
}

// Follows the repair through its request record and the messages to its window.
int fixPaths(Context& ctx, int32_t singer, bool remove) {
  // The handler captures nothing, so it reaches the request and the flag because they are static.
  // The request must also stay in place while the repair works on it.
  static FixPathsRequest request{};
  static std::atomic<bool> finished{false};
  ZelWindow window = plat::registerWindow([](const plat::WindowEvent& ev) -> intptr_t {
    if (ev.msg != ZM_FIXPATHS_PROGRESS) return 0;
    // The repair updates these counters while it runs, so they are read atomically.
    auto field = [](int32_t& f) { return std::atomic_ref<int32_t>(f).load(); };
    // A payload carries the name of the singer now being worked on. Without one, lParam 1
    // announces the end and anything else is progress within the current singer.
    if (!ev.payload.empty()) {
      std::printf("singer %d of %d: %s (%d songs)\n", field(request.currentSinger),
                  field(request.singersToDo), plat::utf16ToUtf8(ev.payloadWide()).c_str(),
                  field(request.songs));
    } else if (ev.lParam == 1) {
      finished = true;
    } else {
      std::printf("  %d of %d songs done, %d checked, %d found\n", field(request.songsDone),
                  field(request.songs), field(request.missingChecked), field(request.found));
    }
    std::fflush(stdout);
    return 0;
  });
  // The record is static, so it is cleared before it is filled. The window is registered earlier
  // because the request has to carry its handle.
  request = FixPathsRequest{};
  request.window = window;
  request.singer = singer;
  request.reportAndRemove = remove ? 1 : 0;
  if (sngFixPaths(&request) != 0) return fail("the repair did not start");
  while (!finished.load()) ctx.pumpEvents(100);
  std::printf("checked %d, found %d\n", request.missingChecked, request.found);
  plat::unregisterWindow(window);
  // Finding songs and saving the new paths can fail separately, so the store is asked for an error
  // even after a finished repair.
  if (zelGetStoreError(nullptr, 0) > 0) return failStore("what the repair found could not all be saved");
  return 0;
}

int cmdSingers(Context& ctx, const Args& in) {
  Args args = in;
  // The flag is taken out for every verb, though only fix-paths uses it, so that the argument
  // counts below see just the verb and its operands.
  bool remove = takeFlag(args, "--remove");
  const char* usage =
      "usage: singers add NAME | singers list | singers songs NAME | singers add-song NAME FILE | "
      "singers save | singers fix-paths [NAME] [--remove] | singers notes NAME";
  if (args.empty()) return fail(usage);
  const std::string& verb = args[0];
  if (verb == "list" && args.size() == 1) {
    if (!openStore(ctx, false)) return 1;
    for (int32_t i = 0; i < sngGetSingerCount(); ++i) {
      char16_t name[kZelSingerNameUnits] = {};
      int32_t pinned = 0;
      // The result is the number of the singer's songs; the name and the pinned mark come back
      // through the arguments.
      int32_t songs = sngGetSinger(i, name, &pinned, 0);
      std::printf("%d\t%s\t%d songs%s%s\n", i, narrow(name, kZelSingerNameUnits).c_str(), songs,
                  pinned ? "\tpinned" : "", sngIsSingerPic(i, 0) == 1 ? "\tpicture" : "");
    }
    return 0;
  }
  if (verb == "save" && args.size() == 1) {
    if (!openStore(ctx, true)) return 1;
    for (int32_t i = 0; i < sngGetSingerCount(); ++i) sngLoadSingerSongs(i, 1);
    if (sngSave(nullptr, 1) != 0) return failStore("cannot write the singers");
    std::printf("%d singers saved\n", sngGetSingerCount());
    return 0;
  }
  if (verb == "fix-paths" && args.size() <= 2) {
    if (!openStore(ctx, true)) return 1;
    // -1 stays in place when no name was given, and the repair then is not limited to one singer.
    // A name that is not found must stop here, because its negative index would otherwise look the
    // same.
    int32_t singer = -1;
    if (args.size() == 2 && (singer = singerIndex(args[1])) < 0) return fail("no singer " + args[1]);
    return fixPaths(ctx, singer, remove);
  }
  if (args.size() < 2) return fail(usage);
  std::u16string name = plat::utf8ToUtf16(args[1]);
  if (verb == "add" && args.size() == 2) {
    if (!openStore(ctx, true)) return 1;
    std::u16string checked = name;
    // The check gets a writable copy of at least kZelSingerNameUnits units, filled up with zeros.
    // The size plus one keeps a terminator even on a longer name. The singer is then added under
    // the unchanged name.
    checked.resize(std::max<size_t>(checked.size() + 1, kZelSingerNameUnits));
    if (sngValidateSingerName(checked.data(), 0, 1) != 0)
      return fail("the name is not a valid singer name: " + args[1]);
    int32_t r = sngAddSinger(name.c_str());
    if (r < 0) return failStore("the singer could not be saved");
    std::printf("singer %d\n", r);
    return 0;
  }
  if (verb == "songs" && args.size() == 2) {
    if (!openStore(ctx, false)) return 1;
    int32_t s = singerIndex(args[1]);
    if (s < 0) return fail("no singer " + args[1]);
    int32_t n = sngLoadSingerSongs(s, 0);
    for (int32_t i = 0; i < n; ++i) {
      char16_t path[kZelSongTextUnits] = {}, shown[kZelSongTextUnits] = {};
      char16_t last[kZelDateTextUnits] = {};
      int32_t type = 0, times = 0;
      int16_t key = 0;
      // The state is used for the remark at the end of the line: 2 prints "missing", 3 prints
      // "unreadable", and other values print nothing.
      int32_t state = sngGetSong(s, i, path, shown, &type, &key);
      sngGetLastPerformed(s, i, nullptr, last, &times);
      std::printf("%d\t%s\t%s\tkey %d\tplayed %d\tlast %s%s\n", i,
                  narrow(shown, kZelSongTextUnits).c_str(), narrow(path, kZelSongTextUnits).c_str(),
                  key, times, narrow(last, kZelDateTextUnits).c_str(),
                  state == 2 ? "\tmissing" : state == 3 ? "\tunreadable" : "");
    }
    return 0;
  }
  if (verb == "notes" && args.size() == 2) {
    if (!openStore(ctx, false)) return 1;
    int32_t s = singerIndex(args[1]);
    if (s < 0) return fail("no singer " + args[1]);
    std::u16string notes(kZelSingerNotesUnits, u'\0');
    int32_t n = sngGetNotes(s, notes.data());
    if (n < 0) return fail("the notes of " + args[1] + " cannot be read");
    // The length is limited to one unit less than the buffer, so a longer reported length cannot
    // make the text grow. The resize also removes the unused zeros before printing.
    notes.resize(static_cast<size_t>(std::min<int32_t>(n, kZelSingerNotesUnits - 1)));
    std::printf("%s\n", plat::utf16ToUtf8(notes).c_str());
    return 0;
  }
  if (verb == "add-song" && args.size() == 3) {
    if (!openStore(ctx, true)) return 1;
    int32_t s = singerIndex(args[1]);
    if (s < 0) return fail("no singer " + args[1]);
    std::u16string path = plat::utf8ToUtf16(absolute(args[2]));
    int32_t r = sngAddSong(s, -1, path.c_str(), 0);
    // A song that the singer already has counts as success, so the command can be repeated without
    // an error.
    if (r == -2) {
      std::printf("song already saved\n");
      return 0;
    }
    // Both failures give a negative result, and only the store's error tells them apart. It must
    // be asked first, or a failed save would be reported as a refused song.
    if (r < 0 && zelGetStoreError(nullptr, 0) > 0) return failStore("the song could not be saved");
    if (r < 0) return fail("the song was refused (missing, unreadable or a playlist)");
    std::printf("song %d\n", r);
    return 0;
  }
  return fail(usage);
}

int cmdM3u(Context& ctx, const Args& args) {
  int32_t list = 0;
  if (args.size() != 3 || (args[0] != "import" && args[0] != "export") || !parseList(args[1], &list))
    return fail("usage: m3u import LIST FILE.m3u | m3u export LIST FILE.m3u");
  // Only an import changes the store, so an export opens it just for reading.
  if (!openStore(ctx, args[0] == "import")) return 1;
  std::u16string file = plat::utf8ToUtf16(absolute(args[2]));
  if (args[0] == "export") {
    if (queSaveToM3U(list, file.c_str()) != 0) return fail("the list is empty or the file cannot be written");
    std::printf("%d entries written\n", queGetCount(list));
    return 0;
  }
  // Imported songs always go to the playlist.
  if (list != 2) return fail("songs of a playlist file are imported into list 2");
  int32_t n = queLoadM3U(file.c_str(), -1);
  // -2 means that the songs were read but not saved, so it has to be told apart before other
  // negative results are reported as an unreadable file.
  if (n == -2) return failStore("the songs were read but the playlist could not be saved");
  if (n < 0) return fail("cannot read " + args[2]);
  std::printf("%d entries added\n", n);
  return 0;
}

// The list numbers are explained only in this help text; parseList accepts exactly these three.
Register rQueue("queue",
                "queue add LIST FILE [--singer NAME] [--key K] [--uid UID] [--message TEXT] | list LIST | "
                "move LIST FROM TO | "
                "remove LIST INDEX | save   (LIST 0 queue, 1 requests, 2 playlist)",
                cmdQueue);
Register rSingers("singers",
                  "singers add NAME | list | songs NAME | add-song NAME FILE | save | "
                  "fix-paths [NAME] [--remove] | notes NAME",
                  cmdSingers);
Register rM3u("m3u", "m3u import 2 FILE.m3u | m3u export LIST FILE.m3u", cmdM3u);

}  // namespace

}  // namespace zelcli
