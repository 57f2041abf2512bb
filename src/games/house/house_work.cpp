/*
 * Fetches the job list, takes both the request token and a pet id from that one page, and posts
 * them together.
 */
#include "games/house/house_work.h"

#include "session/scraping.h"

namespace vantuo {
namespace {

// The value of the last pet radio button of the job list; empty without one.
QString LastPet(QString jobs) {
  const QString petMark = QStringLiteral("<div class=\"l\"><input name=\"petid\" type=\"radio\" value=\"");
  QString pet;
  while (true) {
    const qsizetype at = jobs.indexOf(petMark);
    if (at < 0) break;
    pet = ExtractBetween(jobs, petMark, QStringLiteral("\""));
    // Cutting two characters into the mark just read breaks it, so the next search finds a later
    // one and the loop ends with the last pet.
    jobs.remove(0, at + 2);
  }
  return pet;
}

}  // namespace

WorkResult DoHouseWork(HousePlay& play) {
  const std::optional<QString> jobs = play.session.Get(QStringLiteral("/app/app.php?aid=1062&url=jobslist.php"));
  if (!jobs) return WorkResult::Failed;
  const QString token = ExtractBetween(*jobs, QStringLiteral("g_verify = \""), QStringLiteral("\";"));
  const QString pet = LastPet(*jobs);
  if (pet.isEmpty()) return WorkResult::NoPet;
  const QStringList form = {QStringLiteral("verify=") + token, QStringLiteral("petid=") + pet};
  // Only the success of the post is tested; the reply is not examined here.
  return play.session.PostForm(QStringLiteral("/house/dojob.php"), form) ? WorkResult::Sent : WorkResult::Failed;
}

}  // namespace vantuo
