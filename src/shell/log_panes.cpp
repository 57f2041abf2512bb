// View helpers of the log panes: coloured lines in, recent lines out, the lines read back.

#include "shell/log_panes.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace vantuo {

namespace {

// An empty document still has one block, so blockCount alone would report a line that is not
// there.
int LineCount(const QTextDocument& document) { return document.isEmpty() ? 0 : document.blockCount(); }

// Removes line number (from 0) with one of its line breaks.
void RemoveLine(QTextDocument& document, int number) {
  const QTextBlock block = document.findBlockByNumber(number);
  QTextCursor cursor(&document);
  if (document.blockCount() == 1) {
    // The only line has no break to take along; its text goes and the empty block remains.
    cursor.select(QTextCursor::Document);
  } else if (number > 0) {
    // Takes the break before the line and leaves the one after it. With "ab" and "cd", the second
    // block starts at 3 with length 3, its own break included, so 2 to 5 is removed and "ab"
    // remains.
    cursor.setPosition(block.position() - 1);
    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
  } else {
    // The first line has no break before it, so the one after it goes and the second line moves
    // up.
    cursor.setPosition(block.position());
    cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
  }
  cursor.removeSelectedText();
}

}  // namespace

QColor ColorOfLogValue(LogColor value) {
  // Red is in the lowest byte, so 0x0000FF is pure red, the reverse of the usual RRGGBB order.
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

void AppendRichLine(QTextEdit& pane, const QString& text, LogColor color) {
  QTextDocument& document = *pane.document();
  QTextCursor cursor(&document);
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  format.setForeground(ColorOfLogValue(color));
  // The first text goes into the block an empty document already has; a new block there would
  // leave a blank line on top.
  if (!document.isEmpty()) cursor.insertBlock(QTextBlockFormat(), format);
  cursor.insertText(text, format);

  // From the start of the line, scrolling shows its beginning rather than the end of a long text.
  cursor.movePosition(QTextCursor::StartOfBlock);
  pane.setTextCursor(cursor);
  pane.ensureCursorVisible();
}

void AppendPlainLine(QPlainTextEdit& pane, const QString& text) { pane.appendPlainText(text); }

void RemoveLastPaneLine(QTextEdit& pane) {
  QTextDocument& document = *pane.document();
  const int lines = LineCount(document);
  if (lines > 0) RemoveLine(document, lines - 1);
}

void RemoveRecentPaneLines(QTextEdit& pane, const QString& fragment) {
  QTextDocument& document = *pane.document();
  const int lines = LineCount(document);
  const int first = std::max(0, lines - kRecentLogLines);
  // Going upwards keeps the numbers of the lines still to be tested. The range is fixed before any
  // removal, so older lines do not move into it.
  for (int number = lines - 1; number >= first; --number) {
    if (document.findBlockByNumber(number).text().contains(fragment)) RemoveLine(document, number);
  }
}

QStringList PaneLines(const QTextEdit& pane) {
  const QTextDocument& document = *pane.document();
  QStringList lines;
  // The count test makes an empty pane give no lines instead of one empty string.
  for (QTextBlock block = document.begin(); LineCount(document) > 0 && block.isValid(); block = block.next()) {
    lines.append(block.text());
  }
  return lines;
}

}  // namespace vantuo
