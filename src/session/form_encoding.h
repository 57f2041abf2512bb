#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vantuo {

// The site's own form encoding: in each line only the text after the first "="
// is escaped, and only space, control characters, "*#%<> []" and characters
// above U+20AC, as "%XX" bytes of their UTF-8. Characters that travel unescaped
// go as their UTF-8 bytes. Lines are joined with "&".
QByteArray EncodeFormLine(const QString& line);
QByteArray EncodeForm(const QStringList& lines);

}  // namespace vantuo
