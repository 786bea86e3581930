/*
 * Turns a line display template and a song's texts into one title row. templateDataOf copies the
 * texts out of the line record's fixed-size fields, templateText does the same for a stored
 * template, and ExpandLineTemplate then works on these copies alone, walking the template one
 * character or % code at a time.
 */
#include "app/lines/linetemplates.h"

#include <cstring>

#include "app/shell/mdlapi.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

constexpr int kUndefinedGenre = 126;

// A text that fills its field has no NUL, so the length is bounded by the field size.
QString wideField(const char16_t* f, size_t units) {
  size_t n = 0;
  while (n < units && f[n] != u'\0') ++n;
  return QString::fromUtf16(f, static_cast<qsizetype>(n));
}

QByteArray byteField(const char* f, size_t bytes) {
  size_t n = 0;
  while (n < bytes && f[n] != '\0') ++n;
  return QByteArray(f, static_cast<qsizetype>(n));
}

// Decides whether a text counts as present by its first character alone: " Abba" counts as
// missing. In the byte version the cast keeps UTF-8 bytes from 0x80 up from comparing as negative.
bool aboveSpace(const QString& s) { return !s.isEmpty() && s.at(0).unicode() > 0x20; }
bool aboveSpace(const QByteArray& s) { return !s.isEmpty() && static_cast<unsigned char>(s.at(0)) > 0x20; }

// The album block's text when it has one, else the tag's.
QString albumOrTag(const QString& album, const QByteArray& tag) {
  if (aboveSpace(album)) return album;
  if (aboveSpace(tag)) return QString::fromUtf8(tag);
  return {};
}

// An empty string is blank too, which lets a code without a value trigger the fallback.
bool blank(const QString& s) {
  for (QChar c : s)
    if (c != u' ') return false;
  return true;
}

}  // namespace

TemplateData templateDataOf(const LineRecord& r, int32_t number) {
  TemplateData d;
  d.number = number;
  d.albumArtist = wideField(r.album.artist, std::size(r.album.artist));
  d.albumTitle = wideField(r.album.songTitle, std::size(r.album.songTitle));
  d.albumAlbum = wideField(r.album.albumTitle, std::size(r.album.albumTitle));
  d.tagTitle = byteField(r.tags.title, sizeof r.tags.title);
  d.tagArtist = byteField(r.tags.artist, sizeof r.tags.artist);
  d.tagAlbum = byteField(r.tags.album, sizeof r.tags.album);
  d.tagComment = byteField(r.tags.comment, sizeof r.tags.comment);
  d.tagGenre = byteField(r.tags.genreText, sizeof r.tags.genreText);
  d.year = r.tags.year;
  d.track = r.tags.track;
  d.genreNumber = r.tags.genreNumber;
  return d;
}

QString templateText(const char* field, size_t width) {
  const void* nul = std::memchr(field, '\0', width);
  const size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : width;
  const QString s = QString::fromUtf8(field, static_cast<qsizetype>(n));
  return nul ? s : m::TrimBlanks(s);
}

QString ExpandLineTemplate(const QString& tagTemplate, const QString& noTagTemplate, const QString& fName,
                           const TemplateData& d, const std::array<QString, 148>& genres) {
  QString t = tagTemplate;
  bool tagSet = true;
  QString r;
  // For "a/b/c.mp3" the parts are a, b and c.mp3: %D1 gives b, %D2 gives a, and %D3 adds nothing
  // because it needs four parts.
  const QStringList parts = fName.split(u'/');
  for (qsizetype i = 0; i < t.size(); ++i) {
    const QChar ch = t.at(i);
    if (ch != u'%') {
      r += ch;
    } else if (i + 1 < t.size()) {
      const QChar c = t.at(++i);
      switch (c.unicode()) {
        case u'%': r += u'%'; break;
        case u'X': r += QString::number(d.number + 1); break;
        case u'A': r += albumOrTag(d.albumArtist, d.tagArtist); break;
        case u'T': r += albumOrTag(d.albumTitle, d.tagTitle); break;
        case u'L': r += albumOrTag(d.albumAlbum, d.tagAlbum); break;
        case u'C':
          if (aboveSpace(d.tagComment)) r += QString::fromUtf8(d.tagComment);
          break;
        case u'G':
          // A bracketed genre text such as "(17)" with number 17 is replaced by genres[17]. The
          // upper limit 147 is the last index of the table; number 126 is excluded and shows its
          // text as it stands.
          if (d.tagGenre.startsWith('(') && d.genreNumber >= 0 && d.genreNumber <= 147 &&
              d.genreNumber != kUndefinedGenre)
            r += genres[static_cast<size_t>(d.genreNumber)];
          else if (!aboveSpace(d.tagGenre))
            r += QStringLiteral("Genre Unknown");
          else
            r += QString::fromUtf8(d.tagGenre);
          break;
        case u'Y':
          // Padded with zeros to four digits, so 987 becomes "0987"; zero or less adds nothing.
          if (d.year > 0) r += QStringLiteral("%1").arg(d.year, 4, 10, QChar(u'0'));
          break;
        case u'N':
          if (d.track > 0) r += QStringLiteral("%1").arg(d.track, 2, 10, QChar(u'0'));
          break;
        case u'F': r += m::StripExtension(m::FileNameOfPath(fName)); break;
        case u'D':
          // The character after D is the folder's distance and is used up whatever it is.
          if (i + 1 < t.size()) {
            const int k = t.at(++i).unicode() - u'0';
            if (k >= 1 && k <= 4 && parts.size() >= k + 1) r += parts.at(parts.size() - 1 - k);
          }
          break;
        default: r += c; break;
      }
    }
    // A trailing "%" adds nothing.
    if (tagSet && blank(r)) {
      tagSet = false;
      t = noTagTemplate;
      r.clear();
      // The loop's increment brings this to 0, the start of the other template.
      i = -1;
    }
  }
  return m::TrimBlanks(r);
}

}  // namespace zel::app
