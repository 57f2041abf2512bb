#pragma once

// Where Qt's own messages (qWarning and the like, from Qt itself or from the
// libraries the program uses) go: as "qt| " lines of a log file, or nowhere,
// never to the user's terminal between the program's own lines. Qt takes a
// plain function for this, so the one log file the messages go to is kept
// in this unit for the process.

namespace vantuo {

class LogFile;

// From now on Qt's messages go to file, or nowhere when it is null, until
// the next call; a log file routed to calls this with null as it goes.
void RouteQtMessagesTo(LogFile* file);
// Routes to null only while file is the one routed to.
void StopRoutingQtMessagesTo(const LogFile* file);

}  // namespace vantuo
