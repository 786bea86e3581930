#pragma once
// The file dialog's custom controls as records: what a caller described before the dialog is
// shown, and what the user left in them after it.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>

namespace zel::app {

enum ControlKind : int {
  KindGroup = 0,        // visual group, its members inside
  KindOkButton = 1,     // drop-down on the open button; without items, the OK button's label
  KindComboBox = 2,
  KindRadioList = 3,
  KindCheckButton = 4,
  KindText = 5,
  KindSeparator = 6,
  KindEditBox = 7,
  KindMenu = 8,
  KindPushButton = 9,
  KindCancelLabel = 10,
  KindFileNameLabel = 11,
};

// Bits of a record's type word.
namespace ctl {
constexpr uint32_t kKindMask = 0xF;
constexpr uint32_t kEnabled = 0x10;
constexpr uint32_t kVisible = 0x20;
constexpr uint32_t kProminent = 0x40;
constexpr uint32_t kItemStates = 0x80;  // the item-state bytes exist
constexpr int kValueShift = 8;          // bits 8-22: selected item, check state, member count
constexpr uint32_t kValueMask = 0x7FFFu << kValueShift;
constexpr uint32_t kHasItems = 0x1000000;      // an open-button drop-down with items
constexpr uint32_t kReadOnlyOption = 0x2000000;
constexpr uint32_t kNoSelection = 0x10000000;  // combo or radio list without a selected item
constexpr uint32_t kInGroup = 0x80000000;
constexpr int kMaxItems = 32767;
constexpr int32_t kMaxControlId = 0xFFFFFFF;
// The records of a custom mode carry these ids (their bits 28-30 are clear, unlike a negated
// caller's id).
constexpr int32_t kCustomOkId = int32_t(0x80000000u);
constexpr int32_t kSelCountGroupId = int32_t(0x80000001u);
constexpr int32_t kModeOkLabelId = int32_t(0x80000002u);
constexpr int32_t kModeFileNameLabelId = int32_t(0x80000003u);
}  // namespace ctl

struct ControlRecord {
  int32_t id = 0;  // the negated ControlID; a custom mode's own ids above
  QString caption;
  QStringList items;      // item captions; for a group its members' ControlIDs as decimal text
  QByteArray itemStates;  // per item: bit 0 enabled, bit 1 visible
  uint32_t type = 0;
  QVariant tag;

  int kind() const { return int(type & ctl::kKindMask); }
  int value() const { return int((type & ctl::kValueMask) >> ctl::kValueShift); }
  void setValue(int v) { type = (type & ~ctl::kValueMask) | ((uint32_t(v) << ctl::kValueShift) & ctl::kValueMask); }
  bool has(uint32_t bit) const { return (type & bit) != 0; }
  void set(uint32_t bit, bool on) { type = on ? (type | bit) : (type & ~bit); }
  bool isModeRecord() const { return (uint32_t(id) & 0x70000000u) == 0; }
  // The caller's id; a mode record's id (INT32_MIN among them) wraps instead of overflowing.
  int controlId() const { return int(0u - uint32_t(id)); }
  bool itemEnabled(int i) const { return !has(ctl::kItemStates) || i >= itemStates.size() || (itemStates[i] & 1); }
  bool itemVisible(int i) const { return !has(ctl::kItemStates) || i >= itemStates.size() || (itemStates[i] & 2); }
};

}  // namespace zel::app
