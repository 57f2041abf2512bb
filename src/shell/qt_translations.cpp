// Qt's own translations: the catalogue of the user's language, Chinese by default.

#include "shell/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace vantuo {

bool InstallQtTranslations(QCoreApplication& app, const QLocale& locale) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  const bool untranslated = locale.language() == QLocale::C || locale.language() == QLocale::English;
  auto* translator = new QTranslator(&app);
  const bool loaded = (!untranslated && translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder)) ||
                      translator->load(chinese, QStringLiteral("qt"), QStringLiteral("_"), folder);
  if (!loaded) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

}  // namespace vantuo
