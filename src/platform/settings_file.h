#pragma once

// Reads "vantuo.ini" as the user wrote it: every value is the text after its
// "=", so ";" and "," stay part of it. QSettings' own INI reader would take
// ";" for a comment and "a,b" for a list, and hand back an empty text for
// both: the exempt names ";张三;李四;" or two maker accounts read as nothing.

#include <QString>
#include <QVector>

#include <optional>

namespace vantuo {

// One "key=value" line of the file.
struct SettingsFileEntry {
  QString key;      // "group/key": the section, "/", then the key ("\" written for "/" too)
  QString value;    // what the program reads (see ReadSettingsText)
  QString written;  // the text after "=" as it stands, blanks around it removed
  int line = 0;     // from 1
  bool quoted = false;
};

struct SettingsFileText {
  QVector<SettingsFileEntry> entries;  // in file order; a key written twice is here twice
  QVector<int> strayLines;             // lines that are no section, entry, comment or blank
};

// The lines of an INI text. Blank lines and lines whose first character that is
// no blank is ";" or "#" are comments; "[group]" opens a section ("[General]"
// or none: keys without a group); "key=value" is an entry. A value is the text
// after the first "=", blanks around it removed; when it is wrapped in double
// quotes it is what stands between them, with \" for a quote and \\ for a
// backslash inside, as QSettings reads a quoted value.
SettingsFileText ReadSettingsText(const QString& text);

// The same for a file read as UTF-8 (a byte-order mark ignored); nothing when
// it cannot be read. A missing file is an empty text.
std::optional<SettingsFileText> ReadSettingsFile(const QString& path);

}  // namespace vantuo
