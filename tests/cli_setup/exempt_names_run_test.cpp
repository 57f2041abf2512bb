// The exempt names of vantuo.ini, written as the README writes them, spare
// their owners' cars in a ticketing run of vantuo-cli on the demo site.

#include "cli_setup/cli_setup_rig.h"

#include <gtest/gtest.h>

namespace vantuo::testing {
namespace {

// Account 0's lot holds a car of each of the other three demo accounts; the
// file exempts the first two owners by their names on the site.
TEST(ExemptNamesRun, TheReadmeFormSparesTheNamedOwnersCars) {
  struct Case {
    const char* name;
    QByteArray ini;  // with NAME1 and NAME2 for the owners' names
    bool spared;
  };
  const Case cases[] = {
      {"as the README writes it", "[parking]\nticket_exempt_names=;NAME1;NAME2;\n", true},
      {"quoted, as Qt's reader needed it", "[parking]\nticket_exempt_names=\";NAME1;NAME2;\"\n", true},
      {"no exempt names", "[parking]\n", false},
  };
  for (const Case& c : cases) {
    CliSetupRig rig;
    DemoParkingRig& site = rig.StartSite();
    site.ClearAccount(0);
    const QVector<qint64> lot = site.LotOf(site.Uid(0));
    QStringList cars;
    QStringList names;
    for (int owner = 1; owner <= 3; ++owner) {
      names << site.NameOf(site.Uid(owner));
      cars << site.AddCar(site.Uid(owner), {QStringLiteral("奇瑞QQ"), 255, 4, site.Uid(0), lot[owner - 1], 25 * 60});
    }
    ASSERT_TRUE(rig.StoreSiteAccounts());
    rig.WriteIni(QString::fromUtf8(c.ini).replace(QStringLiteral("NAME1"), names[0]).replace(QStringLiteral("NAME2"), names[1]).toUtf8());

    const CliOutcome run = rig.Cli({QStringLiteral("--pause-scale"), QStringLiteral("0"), QStringLiteral("parking"),
                                    QStringLiteral("--accounts"), QStringLiteral("0"), QStringLiteral("--options"),
                                    QStringLiteral("ticket")});
    ASSERT_EQ(run.exitCode, 0) << c.name << run.err.toStdString();
    // The third owner's car is ticketed whatever the file says.
    EXPECT_TRUE(run.out.contains(QStringLiteral("3号车位:") + names[2] + QLatin1Char(':'))) << c.name << run.out.toStdString();
    EXPECT_FALSE(site.Car(cars[2])->parked()) << c.name;
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(site.Car(cars[i])->parked(), c.spared) << c.name << " car of " << names[i].toStdString();
      EXPECT_EQ(run.out.contains(QStringLiteral("号车位:") + names[i] + QLatin1Char(':')), !c.spared)
          << c.name << run.out.toStdString();
    }
  }
}

}  // namespace
}  // namespace vantuo::testing
