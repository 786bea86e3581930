#include "app/lines/linepictures.h"

#include <QHash>

// The pictures are built into the library; a static library's resources are registered by hand.
static void initDeckPictures() { Q_INIT_RESOURCE(deckpictures); }

namespace zel::app {

QPixmap deckPicture(const QString& name) {
  static const bool registered = (initDeckPictures(), true);
  (void)registered;
  static QHash<QString, QPixmap> cache;
  auto it = cache.find(name);
  if (it == cache.end()) it = cache.insert(name, QPixmap(QStringLiteral(":/deck/") + name + QStringLiteral(".png")));
  return *it;
}

}  // namespace zel::app
