#pragma once

// Qt's own texts (message box buttons, the context menu of text boxes, the
// standard dialogs) in the language of the program's user.

#include <QLocale>

class QCoreApplication;

namespace vantuo {

// Installs Qt's translation for locale: its own language when Qt has one
// for it, else Chinese (zh_CN), as the program's own texts are Chinese. A
// locale of English or of none ("C") means Chinese too: Qt's English texts
// are its untranslated ones. False when no translation could be loaded.
bool InstallQtTranslations(QCoreApplication& app, const QLocale& locale = QLocale::system());

}  // namespace vantuo
