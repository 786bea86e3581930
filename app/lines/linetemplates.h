#pragma once
// The expansion of the line display templates into a deck's title rows: each row tries its
// template of the set for files with tags and falls back, at most once, to the row's template of
// the set for files without tags while what it has built is still blank.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

#include "engine/zel_types.h"

namespace zel::app {

// What a row may show of a loaded song: the album block's texts (the engine fills them from the
// tags, its song database or the file name) and the tag record's own texts (UTF-8).
struct TemplateData {
  int32_t number = 0;  // the deck's index; "%X" shows number + 1
  QString albumArtist, albumTitle, albumAlbum;
  QByteArray tagTitle, tagArtist, tagAlbum, tagComment, tagGenre;
  int32_t year = 0, track = 0, genreNumber = -1;
};

TemplateData templateDataOf(const LineRecord& record, int32_t number);

// One row: `tagTemplate` first, `noTagTemplate` when the row is still blank after a character or
// code of the tag template. `fName` is the loaded file's path ("/" separated).
QString ExpandLineTemplate(const QString& tagTemplate, const QString& noTagTemplate, const QString& fName,
                           const TemplateData& data, const std::array<QString, 148>& genres);

// A fixed 20-character template field as the row uses it (cut at a NUL, else trimmed).
QString templateText(const char* field, size_t width);

}  // namespace zel::app
