#pragma once

// Notice templates: a text with named fields ({event}, {account}, {reason},
// ...) filled from a notice and escaped for the body it stands in (a JSON
// string, a form value, plain text). A field is a name of lower-case letters
// and "_" in braces; any other brace stays as written, so a JSON template's
// own braces need no escaping.

#include "run/notice.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vantuo {

enum class BodyFormat { Json, Form, Text };

// "json", "form", "text"; empty when the text names none.
std::optional<BodyFormat> BodyFormatNamed(const QString& name);

// Every field a template may name, in the order the README lists them.
const QStringList& TemplateFieldNames();

// The names in braces that are no field, each once, in order of appearance.
QStringList UnknownTemplateFields(const QString& text);

// The value of one field for a notice (empty for an unknown name). Times are
// ISO 8601 in UTC in {time}, the computer's local time in {local_time}.
QString NoticeField(const Notice& notice, const QString& name);

// The title people see: "万拓网助手：" and the reason.
QString NoticeTitle(const Notice& notice);
// The lines people read: the reason, the account, the run kind, the local
// time, the run's figures or the digest's lines.
QString NoticeSummary(const Notice& notice);

// The template with each field replaced by its value, escaped for format;
// an unknown field is left as written (refused before any sending).
QByteArray FillTemplate(const QString& text, const Notice& notice, BodyFormat format);

// A JSON string's inside, without the quotes.
QString JsonEscaped(const QString& text);

}  // namespace vantuo
