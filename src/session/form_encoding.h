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

// A form body built line by line, for forms that carry a value the user typed.
// Line encodes a fixed line as EncodeFormLine does, so such a line may still
// pack several fields joined by "&". TypedLine sends name, "=" and value, where
// "&", "=" and "+" of the value are escaped as well: what the user typed
// arrives as typed and can neither add nor change a field.
class FormBody {
 public:
  FormBody& Line(const QString& line);
  FormBody& TypedLine(const QString& name, const QString& value);
  // The same with a fixed lead between "=" and the typed value: the lead is
  // encoded as Line encodes the text after "=", so its own "+" signs stay.
  FormBody& TypedLine(const QString& name, const QString& fixedLead, const QString& value);
  const QByteArray& bytes() const { return bytes_; }

 private:
  void Separate();

  QByteArray bytes_;
  bool empty_ = true;
};

}  // namespace vantuo
