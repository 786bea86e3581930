/*
 * Holds each drop's paths in one map under a running handle: add stores them, getFile copies one
 * out by index, and finish must be called to free them.
 */
#include "app/lines/droptable.h"

#include <map>

#include "app/shell/panels.h"

namespace zel::app::droptable {

namespace {

struct Table {
  std::map<intptr_t, QStringList> drops;
  intptr_t next = 1;
};

// UI thread only: drops arrive and are read there.
Table& table() {
  static Table t;
  return t;
}

}  // namespace

intptr_t add(const QStringList& paths) {
  Table& t = table();
  const intptr_t h = t.next++;
  if (t.next <= 0) t.next = 1;
  t.drops[h] = paths;
  return h;
}

int32_t getFile(intptr_t drop, int32_t index, char16_t* buffer, int32_t units) {
  if (!buffer || units <= 0) return -1;
  buffer[0] = u'\0';
  auto it = table().drops.find(drop);
  if (it == table().drops.end() || index < 0 || index >= it->second.size()) return -1;
  const QString& p = it->second.at(index);
  // The buffer must hold units + 1: a path of exactly units characters fits, and its NUL goes
  // after it.
  if (p.size() > units) return -1;
  for (qsizetype i = 0; i < p.size(); ++i) buffer[i] = p.at(i).unicode();
  buffer[p.size()] = u'\0';
  return 0;
}

void finish(intptr_t drop) { table().drops.erase(drop); }

int32_t pending() { return static_cast<int32_t>(table().drops.size()); }

void install() {
  PendingExports& ex = pendingExports();
  // A function the engine already supplied stays in place.
  if (!ex.zelGetDropFile) ex.zelGetDropFile = &getFile;
  if (!ex.DragFinish) ex.DragFinish = &finish;
}

}  // namespace zel::app::droptable
