#pragma once

// One account's bite pass in the house run: accepting requests, resting when
// the stamina is spent, shielding a protected account, biting the friends that
// may still be bitten today (priority friends first), and resting in a
// friend's room (rest-first friends first).

#include "run/account_play.h"
#include "storage/list_stores.h"

namespace vantuo {

// How a pass ended.
enum class BitePassOutcome {
  Rested,          // the stamina was spent, on arrival or by biting; RestAtFriend was played
  AlreadyResting,  // the account rests in a room: nothing beyond accepting requests
  Shielded,        // shield requests were sent: nobody bitten
  NobodyToBite,    // no friend left to bite
  BitAll,          // every target bitten with stamina left
  Failed,          // a request failed or the site logged the account out: the pass ended there
  Stopped,         // the run was asked to stop
};

enum class RestOutcome {
  Rested,   // a rest request was sent
  NoPlace,  // the restable page offered no friend
  Failed,
};

// The bite lists come from stores: each is loaded from its file (a failed load
// keeps what the store held) and copied under the store's lock. Without stores
// every list is empty. The house options are read from the play when they are
// needed; lines go to the house pane. Never throws.
BitePassOutcome RunBitePass(AccountPlay& play, ListStores* stores);

// The account rests in the room of the first friend of the restable page after
// ordering by restFirst. lastToken is the pass's latest acc token; it is
// updated when the friend's page carries a token script.
RestOutcome RestAtFriend(AccountPlay& play, const QStringList& restFirst, QString& lastToken);

}  // namespace vantuo
