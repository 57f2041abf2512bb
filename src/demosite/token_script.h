#pragma once

#include <QString>

namespace vantuo::demo {

// The request token script of a game page, the way the site writes it: a block
// that begins "var  g" with a few variables and defines "function  acc()",
// which computes a text token from them. The page continues after it with its
// own end marker (for the parking home page "function _bodyonload()").
// token is what acc() returns, worked out here without running the script, so
// the site can check the "acc" a client sends.
struct TokenScript {
  QString script;
  QString token;
};

// The same seed gives the same script; different seeds give different
// variables and a different chain of loops and string operations. The script
// needs a plain JavaScript engine only (no page, no DOM).
TokenScript MakeTokenScript(quint32 seed);

}  // namespace vantuo::demo
