/*
 * Connects the page's update commands to the updater. A command arrives on the main thread, the
 * network and file work goes to a worker through in_background, and the result is posted back to
 * the main thread, where the service's state changes and the page is answered. A check stores its
 * offer in the service, and an install works only from that stored offer, so a check has to come
 * first. Workers are counted so that stop_update_service can set the cancel flag and wait until
 * none is left.
 */
#include "update/update_facilities.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

namespace varnel {

// Shared by the facility handlers and the workers. The settings are const, so workers read them
// without a lock; `cancel` is atomic because a stop sets it while workers look at it.
class UpdateService {
 public:
  UpdateService(UpdaterSettings settings, std::filesystem::path program, std::string running_version,
                UpdateRuntime runtime)
      : settings(std::move(settings)),
        program(std::move(program)),
        running_version(std::move(running_version)),
        runtime(std::move(runtime)) {}

  const UpdaterSettings settings;
  const std::filesystem::path program;
  const std::string running_version;
  const UpdateRuntime runtime;
  std::atomic<bool> cancel{false};
  // Touched on the main thread only.
  std::optional<ReleaseOffer> checked;
  bool installing = false;
  // Workers, so a stop can wait for them.
  std::mutex workers_mutex;
  int workers = 0;
  std::condition_variable workers_done;
};

namespace {

Json describe_offer(const ReleaseOffer& offer) {
  return {{"version", offer.version},
          {"notes", offer.notes ? Json(*offer.notes) : Json(nullptr)},
          {"date", offer.date ? Json(*offer.date) : Json(nullptr)}};
}

// `length` means the full size for a start and the size of one chunk for progress. The finished
// case leaves the switch, so the function returns a value on every path.
Json describe_event(const DownloadEvent& e) {
  switch (e.kind) {
    case DownloadEvent::Kind::started:
      return {{"event", "Started"}, {"contentLength", e.length}};
    case DownloadEvent::Kind::progress:
      return {{"event", "Progress"}, {"chunkLength", e.length}};
    case DownloadEvent::Kind::finished:
      break;
  }
  return {{"event", "Finished"}};
}

// Runs `work` off the main thread, counted so a stop can wait for it.
void in_background(const std::shared_ptr<UpdateService>& service, std::function<void()> work) {
  {
    std::lock_guard lock(service->workers_mutex);
    // Counted before the work is handed over, so a stop cannot see zero while it is still queued.
    // The lock is released first because a runner may do the work at once on this thread, and the
    // closure takes the same mutex.
    ++service->workers;
  }
  service->runtime.run_in_background([service, work = std::move(work)] {
    work();
    std::lock_guard lock(service->workers_mutex);
    --service->workers;
    service->workers_done.notify_all();
  });
}

void check(const std::shared_ptr<UpdateService>& service, const FacilityCall& call) {
  in_background(service, [service, respond = call.respond] {
    auto found = check_for_update(service->settings, service->running_version, &service->cancel);
    service->runtime.post_to_main([service, respond, found = std::move(found)] {
      if (!found) return respond(std::unexpected(found.error()));
      // A check that finds nothing newer clears an earlier offer. A failed check has returned
      // above and leaves the earlier one installable.
      service->checked = *found;
      respond(*found ? describe_offer(**found) : Json(nullptr));
    });
  });
}

void install(const std::shared_ptr<UpdateService>& service, const FacilityCall& call) {
  const auto version = call.args.find("version");
  if (version == call.args.end() || !version->is_string()) {
    return call.respond(std::unexpected(std::string("invalid args `version` for command `update_install`")));
  }
  // The version only confirms which offer the page means. If the last check found 999.0.0, a
  // request for 998.0.0 is refused.
  if (!service->checked || service->checked->version != version->get<std::string>()) {
    return call.respond(std::unexpected(std::string("Check for updates again before installing.")));
  }
  if (service->installing) return call.respond(std::unexpected(std::string("The update is already being installed.")));
  service->installing = true;
  // The offer is copied, so a check that finishes during the download cannot change what is being
  // installed.
  in_background(service, [service, offer = *service->checked, respond = call.respond] {
    const DownloadListener listen = [service](const DownloadEvent& e) {
      // The listener is called during the work on the worker, so each event is turned into JSON
      // there and sent from the main thread.
      service->runtime.post_to_main([service, event = describe_event(e)] { service->runtime.send_event(event); });
    };
    auto installed = download_and_install(service->settings, offer, service->running_version, service->program, listen,
                                          &service->cancel);
    service->runtime.post_to_main([service, respond, installed = std::move(installed)] {
      // Cleared on success and failure alike, and before the answer, so the page can try again
      // straight away.
      service->installing = false;
      if (!installed) return respond(std::unexpected(installed.error()));
      respond(Json(nullptr));
    });
  });
}

}  // namespace

std::shared_ptr<UpdateService> register_update_facilities(FacilityTable& table, UpdaterSettings settings,
                                                          std::filesystem::path program, std::string running_version,
                                                          UrlOpener open, UpdateRuntime runtime) {
  auto service = std::make_shared<UpdateService>(std::move(settings), std::move(program), std::move(running_version),
                                                 std::move(runtime));
  // Each handler holds a share of the service, which keeps it alive as long as the table keeps the
  // handlers.
  table.add({"update_check", [service](const FacilityCall& call) { check(service, call); }});
  table.add({"update_install", [service](const FacilityCall& call) { install(service, call); }});
  table.add({"update_open_portable", [service, open = std::move(open)](const FacilityCall& call) {
               if (!open(service->settings.portable_url)) {
                 return call.respond(std::unexpected(std::string("could not open the address")));
               }
               call.respond(Json(nullptr));
             }});
  return service;
}

// Workers only post to the main thread and never wait for it, so the main thread may block here.
// Answers already posted may still be waiting to run on return. The flag is not reset, so later
// work starts out cancelled.
void stop_update_service(UpdateService& service) {
  service.cancel = true;
  std::unique_lock lock(service.workers_mutex);
  service.workers_done.wait(lock, [&] { return service.workers == 0; });
}

}  // namespace varnel
