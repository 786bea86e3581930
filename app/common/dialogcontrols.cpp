// The custom controls, the custom modes, the root folder and the navigation places of the file
// dialog object: the records the caller describes before a show, the widgets they become in the
// dialog, and what is read back from them afterwards.
#include <QButtonGroup>
#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/common/cmndialogex.h"
#include "app/common/cmnfiledialog.h"
#include "app/common/filefilter.h"
#include "app/widgets/captions.h"

namespace zel::app {

namespace {

// A new record starts with both bits on. Testing a record against the whole mask finds one that is
// disabled, hidden or both.
constexpr uint32_t kShownState = ctl::kEnabled | ctl::kVisible;
// The text of the smallest 32-bit integer. Lookups with this key bypass keys_ and go straight to
// position 0 of the records.
const QString kCustomOkKey = QStringLiteral("-2147483648");

bool blank(const QString& s) { return s.trimmed().isEmpty(); }

// A folder given to the root or the places: a path, or a known folder's identifier.
QString folderFromText(const QString& text) {
  // A slash is looked for first, so a text holding one is taken as a path even when it starts with
  // a brace: "/a/../b/" becomes "/b". Any other text gives an empty result, which the callers take
  // as no folder.
  if (text.isEmpty()) return {};
  if (text.contains(u'/')) return QDir::cleanPath(text);
  if (text.startsWith(u'{')) return filedialog::knownFolderPath(text);
  return {};
}

// The kinds whose items are choices with their own state. A group is left out because its items
// are the keys of its members, and an open button counts only when it has a drop-down.
bool isItemKind(const ControlRecord& r) {
  const int k = r.kind();
  return k == KindComboBox || k == KindRadioList || k == KindMenu || (k == KindOkButton && !r.items.isEmpty());
}

}  // namespace

// Gives the position in records_ for a key, or -1. With create, a missing key gets a new record at
// the end, while a known one keeps its position. Growing the list may move the records, so take
// references only after this call.
int CmnDialogEx::ControlIndexByKey(const QString& key, bool create) {
  if (key == kCustomOkKey) return records_.empty() ? -1 : 0;  // the custom OK button has no key
  auto it = keys_.constFind(key);
  if (it != keys_.constEnd()) return it.value();
  if (!create) return -1;
  if (records_.empty()) records_.resize(1);  // position 0 stays for a custom mode's OK button
  records_.emplace_back();
  const int index = int(records_.size() - 1);
  keys_.insert(key, index);
  return index;
}

// The read-only counterpart of ControlIndexByKey: null for an unknown ID. The pointer holds only
// until records are added or cleared.
const ControlRecord* CmnDialogEx::recordFor(int32_t ControlID) const {
  const QString key = QString::number(ControlID);
  if (key == kCustomOkKey) return records_.empty() ? nullptr : &records_[0];
  auto it = keys_.constFind(key);
  return it == keys_.constEnd() ? nullptr : &records_[size_t(it.value())];
}

// Works in two steps: the captions are chosen first, then the records are rebuilt from nothing. An
// unknown mode returns between the two, with nothing changed. A mode can be set once, and not
// after the open button or a control has been claimed.
bool CmnDialogEx::Controls_SetCustomMode(int32_t Mode, const QString& ButtonCaption, const QString& OkCaption,
                                         bool IncludeSelCount, const QString& SelCountCaptionFormat) {
  // The mode's records take the first positions, so it comes before any control.
  if (dialogUp() || customMode() != ModeNone || Version() <= 5 || keys_.contains(QStringLiteral("def")) ||
      anyControls())
    return false;
  const QString button = ButtonCaption.trimmed(), ok = OkCaption.trimmed();
  QString okLabel, fileNameLabel, customOk, countCaption;
  const bool basket = Mode == BasketFiles || Mode == BasketFoldersPicker || Mode == BasketFolders || Mode == BasketAny;
  if (basket) {
    okLabel = button.isEmpty() ? QStringLiteral("&Add...") : button;
    customOk = ok.isEmpty() ? QStringLiteral("OK") : ok;
    if (IncludeSelCount) {
      countCaption = SelCountCaptionFormat.trimmed();
      // The count needs a place in the text: "Files: %S" is kept and becomes "Files: %s", while
      // "Files" or a blank format gives way to the default. The lower-case form matters because
      // applyCustomControls replaces only "%s".
      if (!countCaption.contains(QStringLiteral("%s"), Qt::CaseInsensitive))
        countCaption = QStringLiteral("%s items selected");
      countCaption.replace(QStringLiteral("%S"), QStringLiteral("%s"));
    }
    if (Mode == BasketFoldersPicker) fileNameLabel = QStringLiteral("Folder: ");
  } else if (Mode == SelectFolders) {
    okLabel = button.isEmpty() ? QStringLiteral("Select Folder") : button;
    fileNameLabel = QStringLiteral("Folder: ");
  } else if (Mode == FilesCustomOk) {
    okLabel = button;  // the caller's text, possibly none
  } else if (Mode == SelectAny) {
    okLabel = button.isEmpty() ? QStringLiteral("Select") : button;
  } else {
    return false;
  }

  records_.clear();
  keys_.clear();
  // The mode's records keep their id as given, while those of the caller's controls store it
  // negated. The returned reference is good only until the next add, which may move the records.
  auto add = [this](int32_t id, int kind, const QString& caption) -> ControlRecord& {
    ControlRecord r;
    r.id = id;
    r.caption = caption;
    r.type = uint32_t(kind) | kShownState;
    records_.push_back(r);
    return records_.back();
  };
  if (basket) {
    hasBasket_ = true;
    basket_.clear();
    basketTotal_ = 0;
    // The custom OK button has to be the first record added, since its key always leads to
    // position 0 and it gets no entry in keys_.
    ControlRecord& okButton = add(ctl::kCustomOkId, KindPushButton, customOk);
    if (IncludeSelCount) {
      // Set before the group is added, while the reference still holds. The mark makes
      // applyCustomControls leave the button to its group, so it is not built twice.
      okButton.set(ctl::kInGroup, true);
      ControlRecord& group = add(ctl::kSelCountGroupId, KindGroup, countCaption);
      group.items = {kCustomOkKey};
      group.setValue(1);
      keys_.insert(QString::number(ctl::kSelCountGroupId), int(records_.size() - 1));
    }
  }
  // Without a basket this record takes position 0 itself. The "def" key marks the open button as
  // taken, so that a later open-button control or a read-only drop-down is refused.
  add(ctl::kModeOkLabelId, KindOkButton, okLabel);
  keys_.insert(QStringLiteral("def"), int(records_.size() - 1));
  if (!fileNameLabel.isEmpty()) {
    add(ctl::kModeFileNameLabelId, KindFileNameLabel, fileNameLabel);
    keys_.insert(QString::number(ctl::kModeFileNameLabelId), int(records_.size() - 1));
  }
  // Only the mode bits are replaced; the other flags in state_ stay as they were.
  state_ = (state_ & ~kModeMask) | (uint32_t(Mode) & kModeMask);
  return true;
}

// One control is entered under two keys: its ID, for the property calls, and "ro", by which
// applyCustomControls and readBackCustomControls find it. Only one such option can exist. The
// drop-down form also takes "def", as it occupies the open button.
bool CmnDialogEx::Controls_AddReadOnlyOption(int32_t ControlID, bool AsCheckBox, bool isChecked,
                                             const QString& Caption1, const QString& Caption2) {
  const QString key = QString::number(ControlID);
  if (Version() <= 5 || dialogUp() || ControlID < 1 || ControlID > ctl::kMaxControlId ||
      keys_.contains(QStringLiteral("ro")) || keys_.contains(key) || (!AsCheckBox && keys_.contains(QStringLiteral("def"))))
    return false;
  const int index = ControlIndexByKey(key, true);
  ControlRecord& r = records_[size_t(index)];
  keys_.insert(QStringLiteral("ro"), index);
  r.id = -ControlID;
  if (AsCheckBox) {
    r.type = KindCheckButton | kShownState | ctl::kProminent;
    r.setValue(isChecked ? 1 : 0);
    r.caption = blank(Caption1) ? QStringLiteral("Open as &read-only") : Caption1;
  } else {
    // A drop-down on the open button: its first item opens as the option says, the second the
    // other way.
    keys_.insert(QStringLiteral("def"), index);
    r.type = KindOkButton | kShownState | ctl::kReadOnlyOption;
    // For this record the flag means that the first item opens read-only. It is read with that
    // meaning when the dialog is built and again when the choice is read back.
    if (isChecked) r.type |= ctl::kHasItems;
    r.setValue(0);
    r.items = {blank(Caption1) ? QStringLiteral("Open") : Caption1,
               !blank(Caption2) ? Caption2
               : isChecked      ? QStringLiteral("Open for &write")
                                : QStringLiteral("Open as &read-only")};
  }
  return true;
}

// The IDs select the job: only a container ID makes a new group, only a control ID makes a control
// outside any group, and both put a control into a group that must already exist. Groups and
// controls share one set of keys, so an ID in use by either is refused.
bool CmnDialogEx::Controls_Add(int32_t ContainerID, int32_t ControlID, int32_t ControlType,
                               const QString& CaptionText, const QVariantList& SubItemCaptions) {
  if ((ControlID < 1 && ContainerID < 1) || ControlID > ctl::kMaxControlId || ContainerID > ctl::kMaxControlId ||
      Version() <= 5 || dialogUp())
    return false;

  if (ControlID < 1) {  // a new group
    if (ControlType != KindGroup || keys_.contains(QString::number(ContainerID))) return false;
    const int index = ControlIndexByKey(QString::number(ContainerID), true);
    ControlRecord& g = records_[size_t(index)];
    g.id = -ContainerID;
    g.type = KindGroup | kShownState;
    g.caption = CaptionText;
    return true;
  }

  int container = -1;
  if (ContainerID >= 1) {
    container = ControlIndexByKey(QString::number(ContainerID), false);
    if (container < 0 || records_[size_t(container)].kind() != KindGroup) return false;
  }
  const QString key = QString::number(ControlID);
  if (keys_.contains(key) || ControlType < 1 || ControlType > 11) return false;

  QStringList items;
  const int kind = ControlType;
  if (kind == KindOkButton || kind == KindComboBox || kind == KindRadioList || kind == KindMenu) {
    QVariantList values = SubItemCaptions;
    // The captions may also come as one string list in the first element. That list then replaces
    // all the values, so {{"A", "B"}, "C"} gives A and B only.
    if (!values.isEmpty() && values.first().metaType().id() == QMetaType::QStringList) {
      values.clear();
      for (const QString& s : SubItemCaptions.first().toStringList()) values.append(s);
    }
    for (const QVariant& v : values) {
      // Captions past the limit are dropped without a failure, and they are not checked either.
      if (items.size() >= ctl::kMaxItems) break;
      const int t = v.metaType().id();
      // Numbers and other simple values pass as their text, so 7 becomes "7". No record has been
      // created yet, so this return leaves nothing to undo.
      if (!v.isValid() || t == QMetaType::QVariantList || t == QMetaType::QStringList || t == QMetaType::QVariantMap ||
          !v.canConvert<QString>())
        return false;  // an item that is no text: the control is not added
      items.append(v.toString());
    }
  }
  const bool inGroup = container >= 0;
  switch (kind) {
    case KindOkButton:
      // The dialog has a single open button, so a second claim fails. It needs a caption or at
      // least one item, and it cannot sit in a group because it is no widget of the panel.
      if (keys_.contains(QStringLiteral("def")) || (items.isEmpty() && blank(CaptionText)) || inGroup) return false;
      break;
    case KindComboBox:
    case KindRadioList:
      if (items.isEmpty()) return false;
      break;
    case KindMenu:
      if (items.isEmpty() || blank(CaptionText)) return false;
      break;
    case KindSeparator:
    case KindEditBox:
      break;
    case KindCancelLabel:
      // The "cnx" key does for the cancel button what "def" does for the open button: the first
      // claim holds.
      if (Version() < 7 || blank(CaptionText) || inGroup || keys_.contains(QStringLiteral("cnx"))) return false;
      break;
    case KindFileNameLabel:
      if (blank(CaptionText) || inGroup) return false;
      break;
    default:  // check button, text, push button
      if (blank(CaptionText)) return false;
      break;
  }

  // All refusals are behind this point, so a refused control leaves no half-made record. The
  // container was kept as an index, not a reference, because this call may move the records.
  const int index = ControlIndexByKey(key, true);
  ControlRecord& r = records_[size_t(index)];
  r.id = -ControlID;
  r.caption = CaptionText;
  r.items = items;
  r.type = uint32_t(kind) | kShownState;
  if (kind == KindOkButton && !items.isEmpty()) r.type |= ctl::kHasItems;
  if (inGroup) {
    r.type |= ctl::kInGroup;
    ControlRecord& g = records_[size_t(container)];
    if (g.items.size() < ctl::kMaxItems) {
      g.items.append(key);
      // The value of a group mirrors the number of its members.
      g.setValue(int(g.items.size()));
    }
  }
  if (kind == KindOkButton) keys_.insert(QStringLiteral("def"), index);
  if (kind == KindCancelLabel) keys_.insert(QStringLiteral("cnx"), index);
  return true;
}

// Gives the kind of a control, or -1 when there is none, with its number of items or group members
// in SubItemCount.
int32_t CmnDialogEx::Controls_TypeOf(int32_t ControlID, int32_t& SubItemCount) const {
  SubItemCount = 0;
  if (Version() < 6 || ControlID < 0) return -1;
  // With a count label the result is 5 and the basket's total, for example 12. With a basket but
  // no label the total is not told: the count is 0 for an empty basket and -1 for one that holds
  // something.
  if (ControlID == 0) {  // the custom mode
    if (keys_.contains(QString::number(ctl::kSelCountGroupId))) {
      SubItemCount = basketTotal_;
      return 5;
    }
    if (hasBasket_) {
      SubItemCount = basket_.isEmpty() ? 0 : -1;
      return 5;
    }
    return -1;
  }
  const ControlRecord* r = recordFor(ControlID);
  if (!r) return -1;
  if (r->kind() == KindGroup || isItemKind(*r)) SubItemCount = int32_t(r->items.size());
  return r->kind();
}

// On a group, a sub-index selects a member and not an item. If the group holds controls 7 and 9,
// index 1 sets the property of control 9 itself. To reach an item of control 9, the caller has to
// use its own ID.
void CmnDialogEx::Controls_PropertySet(int32_t ControlID, int32_t propType, const QVariant& Value,
                                       int32_t SubItemlIndex) {
  if (Version() < 6) return;
  int index = ControlIndexByKey(QString::number(ControlID), false);
  if (index < 0) return;
  if (records_[size_t(index)].kind() == KindGroup && SubItemlIndex >= 0) {
    // Property 6 is the ID of a group's member, which can be read but not set.
    if (propType == 6) return;
    const ControlRecord& g = records_[size_t(index)];
    if (SubItemlIndex >= g.items.size()) return;
    index = ControlIndexByKey(g.items[SubItemlIndex], false);
    if (index < 0) return;
    SubItemlIndex = -1;
  }
  propertySet(index, propType, Value, SubItemlIndex);
}

// Selects a member of a group as Controls_PropertySet does. An unknown control or an old version
// gives an invalid value, while a member index past the end gives 0.
QVariant CmnDialogEx::Controls_PropertyGet(int32_t ControlID, int32_t propType, int32_t SubItemlIndex) {
  if (Version() < 6) return {};
  int index = ControlIndexByKey(QString::number(ControlID), false);
  if (index < 0) return {};
  if (records_[size_t(index)].kind() == KindGroup && SubItemlIndex >= 0) {
    const ControlRecord& g = records_[size_t(index)];
    if (SubItemlIndex >= g.items.size()) return 0;
    if (propType == 6) return g.items[SubItemlIndex].toInt();
    index = ControlIndexByKey(g.items[SubItemlIndex], false);
    if (index < 0) return 0;
    SubItemlIndex = -1;
  }
  // While the dialog is shown, values and texts come from the widgets, since the user may have
  // changed them after the record was written.
  return propertyGet(index, propType, SubItemlIndex, dialogShown());
}

// The record is changed in every state of the dialog, and the widget follows only while the dialog
// is shown. That lets the same call work before a show, when buildControl picks the values up from
// the record, and during it. Values that do not fit the kind are ignored.
void CmnDialogEx::propertySet(int index, int32_t propType, const QVariant& Value, int32_t sub) {
  ControlRecord& r = records_[size_t(index)];
  CmnFileDialog::Live* live = nullptr;
  if (dialogShown()) {
    auto it = dialog_->live.find(index);
    if (it != dialog_->live.end()) live = &it.value();
  }
  const int kind = r.kind();
  switch (propType) {
    case 0:  // prominent, before the dialog is built
      // Only these four kinds can be prominent, the same ones applyCustomControls places. The
      // place is decided while the dialog is built, so a later change is not taken.
      if (!dialogUp() && (kind == KindComboBox || kind == KindCheckButton || kind == KindMenu || kind == KindPushButton))
        r.set(ctl::kProminent, Value.toBool());
      break;
    case 1:
    case 2: {
      const bool on = Value.toBool();
      if (sub < 0) {
        // The open button and the file name label are parts of the dialog itself and cannot be
        // disabled or hidden here.
        if (kind == KindOkButton || kind == KindFileNameLabel) break;
        r.set(propType == 1 ? ctl::kEnabled : ctl::kVisible, on);
        if (live && live->widget) {
          if (propType == 1) live->widget->setEnabled(on);
          else live->widget->setVisible(on);
        }
        break;
      }
      if (!isItemKind(r) || sub >= r.items.size()) break;
      if (!r.has(ctl::kItemStates)) {
        // Made at the first change of an item's state. Each byte starts at 3, enabled (1) and
        // visible (2), so changing one item leaves the others as they were.
        r.itemStates = QByteArray(r.items.size(), char(3));
        r.set(ctl::kItemStates, true);
      }
      const char bit = propType == 1 ? 1 : 2;
      // Disabling an item in state 3 leaves 2, still visible; hiding it as well leaves 0. Enabling
      // it again then gives 1, enabled but hidden.
      r.itemStates[sub] = char(on ? (r.itemStates[sub] | bit) : (r.itemStates[sub] & ~bit));
      if (!live) break;
      if (live->combo) {
        // A combo box has no widget for each item: enabling goes through the item of its model,
        // and hiding through the row of its list view.
        if (auto* m = qobject_cast<QStandardItemModel*>(live->combo->model())) {
          if (QStandardItem* item = m->item(sub)) {
            if (propType == 1) item->setEnabled(on);
          }
        }
        if (propType == 2)
          if (auto* v = qobject_cast<QListView*>(live->combo->view())) v->setRowHidden(sub, !on);
      } else if (sub < live->radioButtons.size()) {
        if (propType == 1) live->radioButtons[sub]->setEnabled(on);
        else live->radioButtons[sub]->setVisible(on);
      } else if (sub < live->actions.size()) {
        if (propType == 1) live->actions[sub]->setEnabled(on);
        else live->actions[sub]->setVisible(on);
      }
      break;
    }
    case 3: {
      const QString text = Value.isValid() ? Value.toString() : QString();
      if (kind == KindGroup || kind == KindText || kind == KindPushButton) {
        // Only a group may lose its caption. For a label or a button an empty text is ignored and
        // the old one stays.
        if (text.isEmpty() && kind != KindGroup) break;
        r.caption = text;
        if (live) {
          if (auto* g = qobject_cast<QGroupBox*>(live->widget)) g->setTitle(text);
          else if (auto* l = qobject_cast<QLabel*>(live->widget)) l->setText(text);
          else if (auto* b = qobject_cast<QPushButton*>(live->widget)) b->setText(text);
        }
      } else if (kind == KindOkButton && r.items.isEmpty()) {
        // Reached only without a drop-down. With items, the text that propertyGet reports is that
        // of the first item, and a set of this property is ignored.
        if (text.isEmpty()) break;
        r.caption = text;
        if (dialogShown()) dialog_->setLabelText(QFileDialog::Accept, text);
      } else if (kind == KindEditBox) {
        r.caption = text;
        if (live)
          if (auto* e = qobject_cast<QLineEdit*>(live->widget)) e->setText(text);
      } else if (kind == KindCancelLabel || kind == KindFileNameLabel) {
        if (text.isEmpty()) break;
        r.caption = text;
        if (dialogShown())
          dialog_->setLabelText(kind == KindCancelLabel ? QFileDialog::Reject : QFileDialog::FileName, text);
      }
      break;
    }
    case 4: {
      if (kind == KindComboBox || kind == KindRadioList) {
        bool ok = false;
        const int v = Value.toInt(&ok);
        // A value that is no number changes nothing. With three items, 0 to 2 select one, -1
        // clears the selection before the dialog is up, and 3 or -2 is ignored.
        if (!ok) break;
        if (v == -1) {
          if (!dialogUp()) r.set(ctl::kNoSelection, true);
        } else if (v >= 0 && v < r.items.size()) {
          r.setValue(v);
          r.set(ctl::kNoSelection, false);  // a chosen item is a selection again
          if (live) {
            if (live->combo) live->combo->setCurrentIndex(v);
            else if (v < live->radioButtons.size()) live->radioButtons[v]->setChecked(true);
          }
        }
      } else if (kind == KindCheckButton) {
        const bool on = Value.toBool();
        r.setValue(on ? 1 : 0);
        // The box is wired to toggled, so a change made here can raise DialogCheckBoxChanged as a
        // click does. Combo boxes and radio buttons are wired to signals of user action and stay
        // quiet when set by code.
        if (live)
          if (auto* c = qobject_cast<QCheckBox*>(live->widget)) c->setChecked(on);
      }
      break;
    }
    case 5:
      r.tag = Value;
      break;
    default:
      break;
  }
}

// A live read first copies the widget's state into the record and then answers from it, so the
// last state outlives the dialog. Property -1 asks for that copy alone and refreshes both value
// and text. Other properties and reads of single items use the record, which propertySet keeps
// current.
QVariant CmnDialogEx::propertyGet(int index, int32_t propType, int32_t sub, bool liveRead) {
  ControlRecord& r = records_[size_t(index)];
  const int kind = r.kind();
  if (liveRead && sub < 0 && (propType == 4 || propType == 3 || propType == -1)) {
    CmnFileDialog::Live* live = nullptr;
    auto it = dialog_->live.find(index);
    if (it != dialog_->live.end()) live = &it.value();
    QVariant result = true;
    if (propType != 3) {  // the value
      if (isItemKind(r)) {
        int v = -1;
        if (live) {
          // The three sources agree on -1 for nothing chosen: an empty combo box, a radio list
          // with no button checked, and a menu not used yet.
          if (live->combo) v = live->combo->currentIndex();
          else if (live->radios) v = live->radios->checkedId();
          else v = live->selected;
        }
        if (kind == KindOkButton && v < 0) v = r.value();  // the open button itself: the item as set
        // With no choice, the record keeps its earlier value; a read of property 4 gets -1, and a
        // refresh goes on to the text.
        if (v < 0) {
          if (propType == 4) return -1;
        } else {
          r.setValue(v);
          r.set(ctl::kNoSelection, false);
          result = v;
        }
      } else if (kind == KindCheckButton) {
        if (live)
          if (auto* c = qobject_cast<QCheckBox*>(live->widget)) r.setValue(c->isChecked() ? 1 : 0);
        result = r.value();
      }
      if (propType == 4) return result;
    }
    // The text.
    QString text;
    if (kind == KindEditBox) {
      if (live)
        if (auto* e = qobject_cast<QLineEdit*>(live->widget)) r.caption = e->text();
      text = r.caption;
    } else if (kind == KindOkButton) {
      text = r.items.isEmpty() ? r.caption : r.items.first();
    } else if (kind != KindComboBox && kind != KindRadioList && kind != KindSeparator) {
      text = r.caption;
    }
    if (propType == 3) return text;
    return true;  // a refresh
  }
  switch (propType) {
    case 0: return r.has(ctl::kProminent);
    case 1:
    case 2:
      if (sub < 0) return r.has(propType == 1 ? ctl::kEnabled : ctl::kVisible);
      return propType == 1 ? r.itemEnabled(sub) : r.itemVisible(sub);
    case 3:
      if (sub < 0) return kind == KindOkButton && !r.items.isEmpty() ? r.items.first() : r.caption;
      if (isItemKind(r) && sub < r.items.size()) return r.items[sub];
      return QString();
    case 4:
      if (kind == KindOkButton && !r.items.isEmpty()) return r.value();
      if (kind == KindCheckButton) return r.value();
      // The flag hides the stored value but does not erase it. Choosing an item clears the flag.
      if (kind == KindComboBox || kind == KindRadioList) return r.has(ctl::kNoSelection) ? -1 : r.value();
      return 0;
    case 5: return r.tag;
    default: return 0;
  }
}

// --- the controls in the dialog ---

void CmnDialogEx::applyCustomControls(CmnFileDialog& d) {
  if (keys_.isEmpty() && records_.empty()) return;
  // The first is the control that carries the mark, the second the record whose widget is moved.
  // They differ for a control alone in its group, where the whole box moves.
  int prominent = -1;
  int prominentWidget = -1;
  for (size_t i = 0; i < records_.size(); ++i) {
    const ControlRecord& r = records_[i];
    // A group without members would show as an empty box, so it is not built.
    if (r.kind() == KindGroup && r.items.isEmpty()) continue;
    if (r.isModeRecord() && customMode() == ModeNone) continue;
    // Members are built by their group's branch below, into its row; building them here too would
    // give two widgets for one record.
    if (r.has(ctl::kInGroup)) continue;
    if (r.kind() == KindGroup) {
      QString caption = r.caption;
      // The count goes into a copy, so "%s items selected" shows as "3 items selected" for a total
      // of 3 while the record keeps the placeholder.
      if (r.id == ctl::kSelCountGroupId) caption.replace(QStringLiteral("%s"), QString::number(basketTotal_));
      QVBoxLayout* column = d.panelLayout();
      auto* box = new QGroupBox(caption, d.panel());
      box->setObjectName(r.id == ctl::kSelCountGroupId ? QStringLiteral("dlgSelCount")
                                                       : QStringLiteral("dlgControl_%1").arg(r.controlId()));
      auto* row = new QHBoxLayout(box);
      column->addWidget(box);
      CmnFileDialog::Live g;
      g.widget = box;
      d.live.insert(int(i), g);
      for (const QString& member : r.items) {
        const int m = ControlIndexByKey(member, false);
        if (m < 0) continue;
        buildControl(d, m, row);
        // The first marked control wins. In a group of several it still counts as the first, but
        // prominentWidget stays -1, so nothing is moved, and later marked controls are passed over
        // too.
        if (prominent < 0 && records_[size_t(m)].has(ctl::kProminent)) {
          prominent = m;
          if (r.items.size() == 1) prominentWidget = int(i);  // a group of one goes with its control
        }
      }
      // Qt disables and hides the children together with the box, so the members need no change of
      // their own.
      if ((r.type & kShownState) != kShownState) {
        box->setEnabled(r.has(ctl::kEnabled));
        box->setVisible(r.has(ctl::kVisible));
      }
      continue;
    }
    buildControl(d, int(i), d.panelLayout());
    if (prominent < 0 && r.has(ctl::kProminent)) {
      const int k = r.kind();
      if (k == KindComboBox || k == KindCheckButton || k == KindMenu || k == KindPushButton) {
        prominent = int(i);
        prominentWidget = int(i);
      }
    }
  }
  if (prominent >= 0 && prominentWidget >= 0) {
    const int k = records_[size_t(prominent)].kind();
    // The kind is tested again because the branch for groups accepts the mark without looking at
    // the kind.
    if (k == KindComboBox || k == KindCheckButton || k == KindMenu || k == KindPushButton)
      if (QWidget* w = d.live.value(prominentWidget).widget) d.placeProminent(w);
  }
  // The read-only option starts the platform's read-only flag.
  const int ro = ControlIndexByKey(QStringLiteral("ro"), false);
  if (ro >= 0) {
    const ControlRecord& r = records_[size_t(ro)];
    // No item of the drop-down has been picked yet, so the meaning of its first item decides.
    // readBackCustomControls settles the flag once the user has chosen.
    const bool readOnly = r.kind() == KindCheckButton ? r.value() != 0 : r.has(ctl::kHasItems);
    flags_ = readOnly ? (flags_ | kReadOnly) : (flags_ & ~kReadOnly);
  }
}

// Turns one record into a widget, connects it and files it in d.live under the record's index. The
// handlers capture the index and the ID, not the record, whose address may change. They use the
// dialog as context, so Qt drops the connections when it is destroyed.
void CmnDialogEx::buildControl(CmnFileDialog& d, int index, QLayout* into) {
  ControlRecord& r = records_[size_t(index)];
  const int id = r.controlId();
  const QString name = r.isModeRecord() ? (r.id == ctl::kCustomOkId ? QStringLiteral("dlgCustomOk")
                                                                    : QStringLiteral("dlgMode_%1").arg(r.id & 0xF))
                                        : QStringLiteral("dlgControl_%1").arg(id);
  CmnFileDialog::Live l;
  // The widget that owns the target layout becomes the parent: the group box for a member, the
  // panel for other controls. The dialog itself stands in while the layout belongs to no widget.
  QWidget* parent = into->parentWidget() ? into->parentWidget() : &d;
  switch (r.kind()) {
    case KindOkButton:
      if (!r.items.isEmpty()) {
        // The drop-down beside the open button: an item chosen opens with that choice.
        auto* tb = new QToolButton(&d);
        tb->setObjectName(name);
        tb->setArrowType(Qt::DownArrow);
        tb->setPopupMode(QToolButton::InstantPopup);
        tb->setAccessibleName(QStringLiteral("Open options"));
        auto* menu = new QMenu(tb);
        for (int i = 0; i < r.items.size(); ++i) {
          QAction* a = menu->addAction(r.items[i]);
          a->setEnabled(r.itemEnabled(i));
          a->setVisible(r.itemVisible(i));
          l.actions.append(a);
          connect(a, &QAction::triggered, &d, [this, &d, index, i, id] {
            // The choice is stored before the event goes out, so a handler that reads the control
            // sees the new item. Accepting comes last, for the same reason.
            d.live[index].selected = i;
            records_[size_t(index)].setValue(i);
            if (wantControlEvents()) emit DialogSubItemClicked(id, i);
            // Called by name because accept() is protected in CmnFileDialog.
            QMetaObject::invokeMethod(&d, "accept");
          });
        }
        tb->setMenu(menu);
        connect(menu, &QMenu::aboutToShow, &d, [this, id] {
          if (wantControlEvents()) emit DialogMenuToBeDisplayed(id);
        });
        l.widget = tb;
        l.menu = menu;
        // Qt's own file dialog is laid out as a grid, and this cell is in the row of its buttons.
        // With any other layout the button is left without a place in one.
        if (auto* grid = qobject_cast<QGridLayout*>(d.layout())) grid->addWidget(tb, 2, 3, Qt::AlignTop);
      } else if (!r.caption.isEmpty()) {
        d.setLabelText(QFileDialog::Accept, r.caption);
      }
      break;
    case KindComboBox: {
      auto* c = new QComboBox(parent);
      c->addItems(r.items);
      auto* m = qobject_cast<QStandardItemModel*>(c->model());
      for (int i = 0; i < r.items.size(); ++i) {
        if (m && m->item(i)) m->item(i)->setEnabled(r.itemEnabled(i));
        if (auto* v = qobject_cast<QListView*>(c->view())) v->setRowHidden(i, !r.itemVisible(i));
      }
      // An index past the end is held to the last item: a value of 5 with three items selects item
      // 2. An index of -1 leaves the box without a selection.
      c->setCurrentIndex(r.has(ctl::kNoSelection) ? -1 : qMin(r.value(), int(r.items.size()) - 1));
      // Qt sends activated for a choice by the user, not for setCurrentIndex, so setting the value
      // by code raises no event.
      connect(c, &QComboBox::activated, &d, [this, id](int i) {
        if (wantControlEvents()) emit DialogSubItemClicked(id, i);
      });
      l.widget = c;
      l.combo = c;
      break;
    }
    case KindRadioList: {
      auto* w = new QWidget(parent);
      auto* col = new QVBoxLayout(w);
      col->setContentsMargins(0, 0, 0, 0);
      auto* group = new QButtonGroup(w);
      for (int i = 0; i < r.items.size(); ++i) {
        auto* b = new QRadioButton(r.items[i], w);
        b->setObjectName(name + QStringLiteral("_%1").arg(i));
        b->setEnabled(r.itemEnabled(i));
        b->setVisible(r.itemVisible(i));
        // The button's id in the group is its item index, so checkedId() and idClicked give the
        // item directly.
        group->addButton(b, i);
        col->addWidget(b);
        l.radioButtons.append(b);
      }
      if (!r.has(ctl::kNoSelection) && r.value() < l.radioButtons.size()) l.radioButtons[r.value()]->setChecked(true);
      connect(group, &QButtonGroup::idClicked, &d, [this, id](int i) {
        if (wantControlEvents()) emit DialogSubItemClicked(id, i);
      });
      l.widget = w;
      l.radios = group;
      break;
    }
    case KindCheckButton: {
      auto* c = new QCheckBox(r.caption, parent);
      // Set before toggled is connected, so the initial state raises no event.
      c->setChecked((r.value() & 0xF) != 0);
      connect(c, &QCheckBox::toggled, &d, [this, id](bool on) {
        if (wantControlEvents()) emit DialogCheckBoxChanged(id, on);
      });
      l.widget = c;
      break;
    }
    case KindText: {
      auto* t = new QLabel(r.caption, parent);
      // Without this, Qt would guess the format and could show a caption with tags as rich text.
      t->setTextFormat(Qt::PlainText);
      l.widget = t;
      break;
    }
    case KindSeparator: {
      auto* f = new QFrame(parent);
      f->setFrameShape(QFrame::HLine);
      l.widget = f;
      break;
    }
    case KindEditBox: {
      auto* e = new QLineEdit(r.caption, parent);
      l.widget = e;
      break;
    }
    case KindMenu: {
      auto* tb = new QToolButton(parent);
      tb->setText(r.caption);
      tb->setPopupMode(QToolButton::InstantPopup);
      auto* menu = new QMenu(tb);
      for (int i = 0; i < r.items.size(); ++i) {
        QAction* a = menu->addAction(r.items[i]);
        a->setEnabled(r.itemEnabled(i));
        a->setVisible(r.itemVisible(i));
        l.actions.append(a);
        connect(a, &QAction::triggered, &d, [this, &d, index, i, id] {
          // Unlike the open button's drop-down, a menu choice leaves the dialog open. It is kept
          // here for propertyGet to fetch.
          d.live[index].selected = i;
          if (wantControlEvents()) emit DialogSubItemClicked(id, i);
        });
      }
      tb->setMenu(menu);
      // The event goes out just before the menu appears, so a handler can still change the state
      // of its items.
      connect(menu, &QMenu::aboutToShow, &d, [this, id] {
        if (wantControlEvents()) emit DialogMenuToBeDisplayed(id);
      });
      l.widget = tb;
      l.menu = menu;
      break;
    }
    case KindPushButton: {
      auto* b = new QPushButton(r.caption, parent);
      b->setAutoDefault(false);  // Enter stays with the dialog's own OK button
      if (r.id == ctl::kCustomOkId) {
        // This button skips the ordinary button event; customOkClicked asks through DialogOnFileOk
        // and then ends the dialog.
        connect(b, &QPushButton::clicked, this, &CmnDialogEx::customOkClicked);
      } else {
        connect(b, &QPushButton::clicked, &d, [this, id] {
          if (wantControlEvents()) emit DialogButtonClicked(id);
        });
      }
      l.widget = b;
      break;
    }
    case KindCancelLabel:
      d.setLabelText(QFileDialog::Reject, r.caption);
      break;
    case KindFileNameLabel:
      d.setLabelText(QFileDialog::FileName, r.caption);
      break;
    default:
      break;
  }
  if (l.widget) {
    if (l.widget->objectName().isEmpty()) l.widget->setObjectName(name);
    if (l.widget->accessibleName().isEmpty())
      l.widget->setAccessibleName(widgets::shownCaption(r.caption.isEmpty() ? QStringLiteral("Option") : r.caption));
    // The open button's drop-down already has its place in the dialog's grid; adding it here would
    // take it out and put it in the panel.
    if (r.kind() != KindOkButton) into->addWidget(l.widget);
    if ((r.type & kShownState) != kShownState) {
      l.widget->setEnabled(r.has(ctl::kEnabled));
      l.widget->setVisible(r.has(ctl::kVisible));
    }
  }
  // Labels get an entry as well, with no widget in it, so that readBackCustomControls counts them
  // as built.
  d.live.insert(index, l);
}

void CmnDialogEx::customOkClicked() {
  // The custom OK button of the basket modes ends the dialog with the basket.
  if (wantEvents()) {
    // The handler answers through the reference, so it has to run within the emit. A veto leaves
    // the dialog open with the basket as it is.
    bool cancel = false;
    emit DialogOnFileOk(cancel);
    if (cancel) return;
  }
  CloseDialog(0);
}

// Copies the state of the widgets into the records, so it must run while they still exist.
// Position 0 is skipped because it is reserved or belongs to the mode, and groups hold no state of
// their own.
void CmnDialogEx::readBackCustomControls(CmnFileDialog& d) {
  for (size_t i = 1; i < records_.size(); ++i)
    if (records_[i].kind() != KindGroup && d.live.contains(int(i))) propertyGet(int(i), -1, -1, true);
  const int ro = ControlIndexByKey(QStringLiteral("ro"), false);
  if (ro < 0) return;
  const ControlRecord& r = records_[size_t(ro)];
  bool readOnly;
  // With isChecked given, the flag is on: item 0 gives read-only and item 1 does not. Without it,
  // item 0 opens for writing and item 1 read-only.
  if (r.kind() == KindCheckButton) readOnly = r.value() != 0;
  else readOnly = r.has(ctl::kHasItems) != (r.value() == 1);  // the second item opens the other way
  flags_ = readOnly ? (flags_ | kReadOnly) : (flags_ & ~kReadOnly);
}

// --- root folder and places ---

bool CmnDialogEx::SetRootFolder(const QString& RootFolder) {
  // The root can change only while no dialog is up. A text that gives no folder returns false and
  // also clears a root set earlier.
  if (dialogUp()) return false;
  root_ = folderFromText(RootFolder);
  return !root_.isEmpty();
}

// Replaces the whole list of places. Each place gets an empty alias, since both lists are read by
// the same index. Texts that name no existing folder are skipped, and the result is false when
// none is left.
bool CmnDialogEx::SetNavFolders(bool AtPanelTop, const QStringList& Folders) {
  if (dialogShown() || Folders.isEmpty()) return false;
  places_.clear();
  aliases_.clear();
  for (const QString& f : Folders) {
    const QString path = folderFromText(f);
    if (!path.isEmpty() && QFileInfo(path).isDir()) {
      places_.append(path);
      aliases_.append(QString());
    }
  }
  // The places go where this call says, also back to the bottom after an earlier call.
  state_ = AtPanelTop ? (state_ | kPlacesAtTop) : (state_ & ~kPlacesAtTop);
  return !places_.isEmpty();
}

bool CmnDialogEx::SetNavFoldersEx(bool AtPanelTop, const QStringList& FoldersAndAliases) {
  if (dialogShown() || FoldersAndAliases.isEmpty()) return false;
  QStringList places, aliases;
  // The list is read in pairs, and the last alias may be missing: "/a", "Work", "/b" gives "/a" as
  // "Work" and "/b" with no alias. A folder that is skipped takes its alias with it, so the later
  // pairs stay matched.
  for (qsizetype i = 0; i < FoldersAndAliases.size(); i += 2) {
    const QString path = folderFromText(FoldersAndAliases[i]);
    if (path.isEmpty() || !QFileInfo(path).isDir()) continue;
    places.append(path);
    aliases.append(i + 1 < FoldersAndAliases.size() ? FoldersAndAliases[i + 1] : QString());
  }
  places_ = places;
  aliases_ = aliases;
  state_ = AtPanelTop ? (state_ | kPlacesAtTop) : (state_ & ~kPlacesAtTop);
  return !places_.isEmpty();
}

}  // namespace zel::app
