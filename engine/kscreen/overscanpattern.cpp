// The overscan test screen: what the host lines up against the edges of the TV.
#include <QPainter>

#include "engine/kscreen/karaokescreen.h"
#include "engine/kscreen/screenrules.h"
#include "engine/kscreen/screensurface.h"
#include "platform/gfx/fontnames.h"

namespace zel {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kTextShadow = 0x080808;
constexpr uint32_t kInside = 0x010101;
constexpr int kBarLength = 32, kBarThickness = 5;
constexpr char16_t kInstructions[] =
    u"Adjust the Overscan %\nUntil All Four Corner\nArrows are at least Partly\nVisible, And as "
    u"close to\nThe Edges of The External\nMonitor or TV Screen\nAs Possible";

}  // namespace

void drawOverscanTestScreen(plat::Surface& layer, int s) {
  clearRect(layer, layer.rect());
  const int w = kScreenGridWidth * s, h = kScreenGridHeight * s;
  const int length = kBarLength * s, thick = kBarThickness * s;
  // Colours of the top-left, top-right, bottom-left and bottom-right corners.
  const uint32_t colours[4] = {0x0000C0, 0x00C000, 0xC00000, 0xC0C000};
  for (int corner = 0; corner < 4; ++corner) {
    const bool right = corner == 1 || corner == 3, bottom = corner >= 2;
    auto put = [&](int x, int y, uint32_t rgb) {
      const int px = right ? w - 1 - x : x, py = bottom ? h - 1 - y : y;
      if (px >= 0 && py >= 0 && px < w && py < h) layer.row(py)[px] = kOpaque | rgb;
    };
    // Each bar slants inwards: every row (column) across it starts one pixel further from the
    // corner. Its edges across and its far end are white.
    for (int across = 0; across < thick; ++across) {
      const bool edge = across < s || across >= thick - s;
      for (int along = 0; along < length; ++along) {
        const uint32_t rgb = edge || along >= length - s ? kWhite : colours[corner];
        put(across + along, across, rgb);  // along the top or bottom edge
        put(across, across + along, rgb);  // along the side edge
      }
    }
  }
  {
    QPainter p(&layer.image());
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor::fromRgb(kWhite), 3.0 * s));
    p.setBrush(QColor::fromRgb(kInside));
    p.drawEllipse(QRectF(115.0 * s, 10.0 * s, 250.0 * s, 250.0 * s));
  }
  plat::FontStyle font = plat::fontInPoints(u"MS Sans-Serif", 12.0 * s, true);
  font.antialias = true;
  const uint32_t flags = plat::kTextWordBreak | plat::kTextCenter;
  const QRect frame(0, 0, w, h);
  const QRect need = plat::Surface::measureText(frame, kInstructions, font, flags);
  const QRect at(0, (h - need.height()) / 2, w, need.height());
  layer.drawText(at, kInstructions, font, kTextShadow, flags);
  layer.drawText(at.translated(-s, -s), kInstructions, font, kWhite, flags);
}

}  // namespace zel
