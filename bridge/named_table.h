#pragma once
// A table of named entries (commands, shell facilities), filled once at start-up.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace varnel {

// `Entry` has a std::string `name`; `kind` names what the entries are in the start-up fault.
template <class Entry, const char* kind>
class NamedTable {
 public:
  // Adding a name twice is a programming error and aborts start-up.
  void add(Entry entry) {
    if (entries_.contains(entry.name)) {
      std::fprintf(stderr, "%s %s registered twice\n", kind, entry.name.c_str());
      std::abort();
    }
    std::string name = entry.name;
    entries_.emplace(std::move(name), std::move(entry));
  }
  const Entry* find(std::string_view name) const {
    const auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
  }
  std::size_t size() const { return entries_.size(); }

 private:
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace varnel
