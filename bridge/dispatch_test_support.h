#pragma once
// What the dispatch tests see of a command's reply: how often it ran and with what.

#include "bridge/commands.h"

namespace varnel::test {

struct Answer {
  int calls = 0;
  CommandOutcome outcome;
};

inline bool call(const CommandTable& t, StorageState* s, const char* name, const Json& args, Answer& a) {
  return dispatch_command(t, s, name, args, [&a](const CommandOutcome& o) {
    ++a.calls;
    a.outcome = o;
  });
}

}  // namespace varnel::test
