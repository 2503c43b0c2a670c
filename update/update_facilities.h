#pragma once
// The self-updater as shell facilities for the page:
//   update_check          -> null, or {version, notes, date} of a newer build (kept for install)
//   update_install        {version} -> null once the checked build is verified and in place;
//                         meanwhile "update" events {event: "Started", contentLength} /
//                         {event: "Progress", chunkLength} / {event: "Finished"}
//   update_open_portable  opens the portable download location in the default browser
// The network work runs off the main thread; answers and events come back on it. The page
// never names the address to download: install takes only the build the last check found.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bridge/facility_table.h"
#include "update/updater.h"

namespace varnel {

struct UpdateRuntime {
  // Runs `work` on a worker thread.
  std::function<void(std::function<void()> work)> run_in_background;
  // Runs `task` on the main thread, later.
  std::function<void(std::function<void()> task)> post_to_main;
  // Hands one event to the page (called on the main thread).
  std::function<void(const Json& event)> send_event;
};

class UpdateService;

// Registers the three facilities for the program file `program` running at `running_version`;
// the returned handle stops a running download (call it before the shell goes away).
std::shared_ptr<UpdateService> register_update_facilities(FacilityTable& table, UpdaterSettings settings,
                                                          std::filesystem::path program, std::string running_version,
                                                          UrlOpener open, UpdateRuntime runtime);

// Asks a running download to stop and waits for its worker.
void stop_update_service(UpdateService& service);

}  // namespace varnel
