/*
 * Drives the update facilities the way the page does, by name and with JSON arguments, against a
 * local release host and a program file that is plain text. A test publishes a signed build, calls
 * a facility and looks at the answer, the events and the program file. Workers run inline and
 * main-thread tasks wait in a queue that call() empties, so each call is complete when it returns
 * and no test needs to sleep or lock.
 */
#include "update/update_facilities.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "update/update_test_support.h"

namespace varnel {
namespace {

using namespace testing_support;

// Work runs at once; main-thread tasks wait in a queue until the test drains it, as the event
// loop would run them later.
class UpdateFacilities : public ::testing::Test {
 protected:
  // The feed address and public key come from the fixture's own host and key, so builds signed in
  // publish() are the ones the service accepts. The running version is 1.0.0: 999.0.0 counts as an
  // update and 0.0.1 does not.
  void SetUp() override {
    ASSERT_TRUE(key_.ok());
    write_file(program_, "old build");
    std::filesystem::permissions(program_, std::filesystem::perms(0755));
    UpdaterSettings settings{host_.url("/latest.json"), key_.public_key_setting(), "https://example.org/portable"};
    service_ = register_update_facilities(
        table_, settings, program_, "1.0.0",
        [this](std::string_view url) {
          opened_.emplace_back(url);
          return true;
        },
        UpdateRuntime{
            .run_in_background = [](std::function<void()> work) { work(); },
            .post_to_main = [this](std::function<void()> task) { main_.push_back(std::move(task)); },
            .send_event = [this](const Json& e) { events_.push_back(e); },
        });
  }

  // The outer optional is empty when no answer came, and the inner result tells success from
  // refusal. The callback writes to a local by reference, so the queue has to be drained before
  // returning.
  std::optional<CommandOutcome> call(std::string_view name, const Json& args = Json::object()) {
    std::optional<CommandOutcome> answer;
    EXPECT_TRUE(run_facility(table_, name, args, [&](const CommandOutcome& o) { answer = o; }));
    while (!main_.empty()) {
      // Taken off the queue before it runs, so a task may queue further ones and they are run in
      // the same loop.
      auto task = std::move(main_.front());
      main_.pop_front();
      task();
    }
    return answer;
  }

  // The feed's version and the signed comment are passed separately so that a test can make them
  // disagree. The entry is filed under update_target(), so the feed has a build for whatever
  // system runs the test.
  void publish(const std::string& version, const std::string& bytes, const std::string& comment) {
    const auto file = folder_.path() / "build";
    write_file(file, bytes);
    const std::string signature = to_base64(key_.sign(file, comment));
    host_.put("/build", bytes);
    host_.put(
        "/latest.json",
        Json{{"version", version},
             {"notes", "What changed"},
             {"pub_date", "2026-12-01"},
             {"platforms", {{std::string(update_target()), {{"url", host_.url("/build")}, {"signature", signature}}}}}}
            .dump());
  }

  // folder_ comes first because the key and the program path are built from it.
  TempFolder folder_{"varnel-update-facilities"};
  SigningKey key_{folder_.path(), "release"};
  LocalReleaseHost host_;
  std::filesystem::path program_ = folder_.path() / "varnel";
  FacilityTable table_;
  std::shared_ptr<UpdateService> service_;
  std::deque<std::function<void()>> main_;
  std::vector<Json> events_;
  std::vector<std::string> opened_;
};

TEST_F(UpdateFacilities, ChecksThenInstallsTheCheckedBuildWithEvents) {
  const std::string build(20000, 'b');
  publish("999.0.0", build, "version:999.0.0");
  auto offer = call("update_check");
  ASSERT_TRUE(offer && *offer) << offer->error();
  EXPECT_EQ(Json::parse(to_json_text(**offer)),
            Json::parse(R"({"version":"999.0.0","notes":"What changed","date":"2026-12-01"})"));

  // A version other than the checked one is refused before any download, so the old build is
  // untouched.
  auto wrong = call("update_install", {{"version", "998.0.0"}});
  EXPECT_EQ(wrong->error(), "Check for updates again before installing.");
  EXPECT_EQ(read_file(program_), "old build");

  auto done = call("update_install", {{"version", "999.0.0"}});
  ASSERT_TRUE(done && *done) << done->error();
  EXPECT_EQ(read_file(program_), build);
  // At least one start, one progress and one finish. The number of chunks is left open; only their
  // sum has to match the 20000 bytes of the build.
  ASSERT_GE(events_.size(), 3u);
  EXPECT_EQ(events_.front(), Json::parse(R"({"event":"Started","contentLength":20000})"));
  EXPECT_EQ(events_.back(), Json::parse(R"({"event":"Finished"})"));
  std::uint64_t total = 0;
  for (const auto& e : events_)
    if (e["event"] == "Progress") total += e["chunkLength"].get<std::uint64_t>();
  EXPECT_EQ(total, build.size());
}

TEST_F(UpdateFacilities, AnswersNothingNewAndPassesRefusalsOn) {
  publish("0.0.1", "old", "version:0.0.1");
  auto none = call("update_check");
  ASSERT_TRUE(none && *none);
  EXPECT_EQ(to_json_text(**none), "null");
  // The feed does list 0.0.1, but the check stored no offer for it, and the version alone is not
  // enough to install.
  EXPECT_EQ(call("update_install", {{"version", "0.0.1"}})->error(), "Check for updates again before installing.");

  // The feed promises 999.0.0 while the signature names 998.0.0. The check does not look at the
  // signature and still offers the build; the install is what refuses it.
  publish("999.0.0", "new", "version:998.0.0");
  ASSERT_TRUE(*call("update_check"));
  EXPECT_EQ(call("update_install", {{"version", "999.0.0"}})->error(),
            "The update was refused: its signature does not name version 999.0.0. Nothing was installed.");
  EXPECT_EQ(read_file(program_), "old build");

  host_.put("/latest.json", "<html>gone</html>");
  EXPECT_EQ(call("update_check")->error(), "Could not fetch a valid release JSON from the remote");
  // The failed check kept the 999.0.0 offer, yet the missing argument is reported because it is
  // tested before the offer.
  EXPECT_EQ(call("update_install", Json::object())->error(), "invalid args `version` for command `update_install`");
}

TEST_F(UpdateFacilities, OpensThePortableDownloadLocation) {
  auto opened = call("update_open_portable");
  ASSERT_TRUE(opened && *opened);
  // The address is the one from the settings; the call passes none.
  EXPECT_EQ(opened_, std::vector<std::string>{"https://example.org/portable"});
}

}  // namespace
}  // namespace varnel
