#pragma once

class QLineEdit;

namespace vantuo {

// Makes box a password box that shows each character as "*".
void MakePasswordBox(QLineEdit& box);

}  // namespace vantuo
