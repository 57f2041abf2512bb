/*
 * Checks that the generated token script and the page parser agree. Each script is placed in a
 * small page, ComputeAccToken works out the token from that page, and the result must equal the
 * token delivered with the script.
 */
#include "demosite/token_script.h"

#include <gtest/gtest.h>

#include <QSet>

#include "session/page_script.h"

namespace vantuo::demo {
namespace {

const QString kEndMarker = QStringLiteral("function _bodyonload()");

// The token script where the parking home page has it: after another script
// variable and before the page's load function.
QString PageHolding(const TokenScript& script) {
  // The end marker has to follow the script directly, since the parser is given it as the place
  // where the script stops.
  return QStringLiteral("<html><head><script type=\"text/javascript\">\nvar g_verify = \"v1\";\n") + script.script +
         kEndMarker + QStringLiteral(" {\n  document.title = 'x';\n}\n</script></head></html>");
}

TEST(DemoTokenScript, ThePageScriptComputesTheTokenTheSiteExpects) {
  QSet<QString> tokens;
  QSet<QString> scripts;
  // Many seeds are tried because the script differs with each one; the seed and script are printed
  // on a mismatch.
  for (quint32 seed = 1; seed <= 150; ++seed) {
    const TokenScript script = MakeTokenScript(seed);
    ASSERT_TRUE(script.script.startsWith(QStringLiteral("var  g"))) << seed;
    ASSERT_FALSE(script.token.isEmpty()) << seed;
    const AccToken computed = ComputeAccToken(PageHolding(script), kEndMarker);
    ASSERT_TRUE(computed.found) << seed;
    ASSERT_EQ(computed.token, script.token) << "seed " << seed << "\n" << script.script.toStdString();
    tokens.insert(script.token);
    scripts.insert(script.script);
  }
  // Different seeds give different scripts and tokens.
  EXPECT_EQ(scripts.size(), 150);
  EXPECT_EQ(tokens.size(), 150);
}

TEST(DemoTokenScript, TheSameSeedGivesTheSameScript) {
  const TokenScript a = MakeTokenScript(77);
  const TokenScript b = MakeTokenScript(77);
  EXPECT_EQ(a.script, b.script);
  EXPECT_EQ(a.token, b.token);
}

TEST(DemoTokenScript, ExtremeSeeds) {
  // Zero, the largest 32-bit value and the one with just the top bit set.
  for (const quint32 seed : {0u, 0xFFFFFFFFu, 0x80000000u}) {
    const TokenScript script = MakeTokenScript(seed);
    EXPECT_EQ(ComputeAccToken(PageHolding(script), kEndMarker).token, script.token) << seed;
  }
}

}  // namespace
}  // namespace vantuo::demo
