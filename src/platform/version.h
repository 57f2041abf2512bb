#pragma once

// The version both programs print for --version.

#include <QString>

namespace vantuo {

// "vantuo X.Y.Z", and the git description in brackets when the program was
// built from a checkout: "vantuo 0.1.0 (git 1a2b3c4)".
QString VersionText();

}  // namespace vantuo
