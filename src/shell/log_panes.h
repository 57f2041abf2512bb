#pragma once

// View helpers of the log panes: appending a coloured line, removing recent lines, reading the lines back.

#include "run/log_colors.h"

#include <QColor>
#include <QStringList>

class QPlainTextEdit;
class QTextEdit;

namespace vantuo {

inline constexpr int kRecentLogLines = 5;

// A 0x00BBGGRR value as a colour.
QColor ColorOfLogValue(LogColor value);

// One line appended in its colour, the pane scrolled to its last line.
void AppendRichLine(QTextEdit& pane, const QString& text, LogColor color);
void AppendPlainLine(QPlainTextEdit& pane, const QString& text);

// The last line, when the pane has one.
void RemoveLastPaneLine(QTextEdit& pane);
// Among the last five lines, from the last one upwards, every line that
// contains fragment.
void RemoveRecentPaneLines(QTextEdit& pane, const QString& fragment);

QStringList PaneLines(const QTextEdit& pane);

}  // namespace vantuo
