/*
 * Builds the dark palette and lays it over a widget without overruling colours the widget was
 * given. darkPalette sets the same roles in all three colour groups; darkenUnsetColours then
 * copies a brush only where that palette has one and the widget's does not.
 */
#include "app/widgets/darkpalette.h"

#include <QColor>
#include <QWidget>

namespace widgets {

namespace {
QColor rgb(unsigned v) { return QColor::fromRgb(v | 0xFF000000u); }
}  // namespace

QPalette darkPalette(unsigned back) {
  QPalette p;
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Window, rgb(back));
    p.setColor(group, QPalette::WindowText, Qt::white);
    p.setColor(group, QPalette::Base, rgb(0x404040));
    p.setColor(group, QPalette::Text, Qt::white);
    p.setColor(group, QPalette::Button, rgb(0x404040));
    p.setColor(group, QPalette::ButtonText, Qt::white);
    p.setColor(group, QPalette::Highlight, rgb(0x3A6EA5));
    p.setColor(group, QPalette::HighlightedText, Qt::white);
  }
  // These come after the loop because it has just set the same roles to white for the disabled
  // group as well.
  p.setColor(QPalette::Disabled, QPalette::WindowText, rgb(0x808080));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, rgb(0x808080));
  p.setColor(QPalette::Disabled, QPalette::Text, rgb(0x808080));
  return p;
}

void darkenUnsetColours(QWidget* w, const QPalette& dark) {
  if (!w) return;
  QPalette p = w->palette();
  bool changed = false;
  for (int g = 0; g < QPalette::NColorGroups; ++g) {
    const auto group = static_cast<QPalette::ColorGroup>(g);
    for (int r = 0; r < QPalette::NColorRoles; ++r) {
      const auto role = static_cast<QPalette::ColorRole>(r);
      // Only the roles the dark palette gives, and only where the widget has none of its own.
      if (!dark.isBrushSet(group, role) || p.isBrushSet(group, role)) continue;
      p.setBrush(group, role, dark.brush(group, role));
      changed = true;
    }
  }
  // Skipping an unchanged palette spares the widget a needless palette change event and repaint.
  if (changed) w->setPalette(p);
}

}  // namespace widgets
