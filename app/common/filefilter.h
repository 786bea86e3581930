#pragma once
// The file dialog's texts that need no dialog: the filter syntax ("label|patterns|label|patterns|",
// patterns separated by ";") as it is stored and read back, its conversion into the dialog's name
// filters, the folders named by identifier, and the client identifiers.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace zel::app::filedialog {

// Written filter -> stored form: "|" becomes NUL and one NUL is appended; blanks store nothing; a
// lone NUL is kept as it is.
QString storeFilter(const QString& written);
// Stored form -> what `Filter` reads: up to the last pair of NULs, NUL back to "|". A stored text
// without such a pair (written without a final "|") reads back as it was written.
QString readFilter(const QString& stored);

struct FileType {
  QString label;
  QStringList patterns;
};
// The label and pattern pairs of a stored filter; the one "All Files (*.*)" entry when it is empty.
QList<FileType> fileTypes(const QString& stored);
// "label (p1 p2)" for the dialog: "*.*" becomes "*", and a label that ends in its own "(...)" gets
// the converted list in its place. The dialog matches the patterns without regard to case.
QString nameFilter(const FileType& t);
QStringList nameFilters(const QList<FileType>& types);

// The folder of one of the identifiers of the desktop, documents, downloads, music, pictures and
// videos folders ("{FDD39AD0-238F-46AF-ADB4-6C85480369C7}" and the rest), from the XDG user
// folders; "" for any other text.
QString knownFolderPath(const QString& id);

// A client identifier as given to a show member: 36 characters are put in braces, 38 characters
// in braces are taken as they are, anything else gives "".
QString clientGuidArgument(const QString& text);
// The register of a CRC-32 (reflected polynomial 0xEDB88320, starting at all ones, not inverted at
// the end) over the text's UTF-16LE bytes.
uint32_t textHash(const QString& text);
// The identifier of (dialog, application, client), as text in braces.
QString clientDataGuid(const QString& DialogID, const QString& AppID, const QString& ClientID);

}  // namespace zel::app::filedialog
