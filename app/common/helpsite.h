#pragma once
// Where Help goes: the setting "Help Site Address", a web site of help pages (https), or, while it
// is not set, the host's help page that comes with the program ("assets/help.html" beside it),
// opened at the topic's section.
#include <QString>

namespace zel::app {

// The shipped help page as a file address ("file:///.../assets/help.html"); empty when the
// program folder holds none.
QString ShippedHelpPage();

// The page of a help topic. On the help web site: the site's address and `webPath`, the topic's
// path there ("/help/?topic=keep_disks_spinning", "/support"). On a help page file: the page
// with the section `section` ("file:///.../help.html#keep_disks_spinning"). Empty when the
// setting is neither an https address nor an existing page file.
QString HelpPageAddress(const QString& webPath, const QString& section);

// Opens a help page built by HelpPageAddress in the web browser; an empty address (the setting
// names nothing that can be opened) is explained in a box.
void OpenHelpPage(const QString& address);

}  // namespace zel::app
