#pragma once

// The option names of every built-in game in one namespace, for tests that
// tick options of several games: opt::kPark, opt::kBite, ...

#include "games/bite/bite_module.h"
#include "games/garden/garden_module.h"
#include "games/house/house_state.h"
#include "games/parking/parking_module.h"
#include "games/team/team_module.h"
#include "games/trading/trading_module.h"

#include <QSet>
#include <QStringList>

namespace vantuo::testing {

namespace options {
using namespace vantuo::parking_options;
using namespace vantuo::team_options;
using namespace vantuo::trading_options;
using namespace vantuo::house_options;
using namespace vantuo::garden_options;
using namespace vantuo::bite_options;
}  // namespace options

inline QSet<QString> NameSet(const QStringList& names) { return QSet<QString>(names.begin(), names.end()); }

}  // namespace vantuo::testing
