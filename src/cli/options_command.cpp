#include "cli/options_command.h"

#include "cli/option_names.h"

namespace vantuo::cli {
namespace {

constexpr RunKind kCycles[] = {RunKind::Parking, RunKind::House};

void PrintText(const GameRegistry& games, QTextStream& out) {
  for (const RunKind kind : kCycles) {
    out << RunKindName(kind) << " options (vantuo-cli " << RunKindName(kind) << " --options NAME,NAME... or one "
        << "digit each, in this order):\n";
    for (const NamedOption& option : NamedOptions(games, kind)) {
      out << QStringLiteral("  %1  %2 %3").arg(option.position, 2).arg(option.word, -22).arg(option.caption);
      if (option.tickedByDefault) out << "  (ticked by default)";
      out << '\n';
    }
  }
}

void PrintTsv(const GameRegistry& games, QTextStream& out) {
  out << "cycle\tposition\tname\tfull_name\tcaption\tdefault\n";
  for (const RunKind kind : kCycles) {
    for (const NamedOption& option : NamedOptions(games, kind)) {
      out << QStringList{RunKindName(kind), QString::number(option.position), option.word, option.name,
                         option.caption, option.tickedByDefault ? QStringLiteral("1") : QStringLiteral("0")}
                 .join(QLatin1Char('\t'))
          << '\n';
    }
  }
}

}  // namespace

bool IsOptionsCommand(const QString& name) { return name == QLatin1String("options"); }

int RunOptionsCommand(const QStringList& words, const GameRegistry& games, LogFormat format, QTextStream& out,
                      QTextStream& err) {
  if (words.size() != 1) {
    err << "vantuo-cli: options takes no arguments\n";
    err.flush();
    return 2;
  }
  if (format == LogFormat::Tsv) {
    PrintTsv(games, out);
  } else {
    PrintText(games, out);
  }
  out.flush();
  return 0;
}

}  // namespace vantuo::cli
