/*
 * Tests the shared facilities through a real FacilityTable with an opener that records addresses
 * instead of opening them, and open_url_privately with a temporary folder and lambdas as openers.
 * The run helper turns a facility's callback into a value, so a test can check both what was
 * answered and how often.
 */
#include "host/facilities.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace varnel {
namespace {

// calls tells a single answer from none or several; last keeps only the latest.
struct Answers {
  int calls = 0;
  CommandOutcome last;
};

// Empty when the table has no such name. The callback writes to a local, so a facility run here
// must answer before run_facility returns.
std::optional<Answers> run(const FacilityTable& table, std::string_view name, const Json& args) {
  Answers a;
  const bool known = run_facility(table, name, args, [&a](const CommandOutcome& o) {
    ++a.calls;
    a.last = o;
  });
  if (!known) return std::nullopt;
  return a;
}

class SharedFacilities : public ::testing::Test {
 protected:
  SharedFacilities() {
    // opener_works_ is read through this at each call, so a test can make the opener fail after
    // registration.
    register_shared_facilities(table_, [this](std::string_view url) {
      opened_.emplace_back(url);
      return opener_works_;
    });
  }
  FacilityTable table_;
  std::vector<std::string> opened_;
  bool opener_works_ = true;
};

TEST_F(SharedFacilities, VersionIsTheProjectVersion) {
  const auto a = run(table_, "app_version", Json::object());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->calls, 1);
  // The answer is compared as JSON text, so the quotes are part of it; VARNEL_VERSION must be a
  // string literal to join them.
  EXPECT_EQ(to_json_text(*a->last), "\"" VARNEL_VERSION "\"");
}

TEST_F(SharedFacilities, OpenUrlHandsOnlyWebMailAndPhoneAddressesOn) {
  struct Case {
    Json args;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {{{"url", "https://example.org/a"}}, std::nullopt},
      {{{"url", "MAILTO:someone@example.org"}}, std::nullopt},
      {{{"url", "file:///etc/passwd"}}, "only web, mail and phone addresses can be opened"},
      {{{"url", "javascript:alert(1)"}}, "only web, mail and phone addresses can be opened"},
      {Json::object(), "invalid args `url` for command `open_url`: command open_url missing required key url"},
  };
  for (const auto& c : cases) {
    const auto a = run(table_, "open_url", c.args);
    ASSERT_TRUE(a) << c.args.dump();
    EXPECT_EQ(a->calls, 1) << c.args.dump();
    if (c.error) {
      EXPECT_EQ(a->last.error(), *c.error);
    } else {
      EXPECT_TRUE(a->last) << c.args.dump();
    }
  }
  // Refused addresses never reached the opener, and the accepted ones arrive in order and in their
  // own spelling: the scheme is lower-cased for the check alone.
  EXPECT_EQ(opened_, (std::vector<std::string>{"https://example.org/a", "MAILTO:someone@example.org"}));

  opener_works_ = false;
  EXPECT_EQ(run(table_, "open_url", {{"url", "https://example.org"}})->last.error(), "could not open the address");
}

TEST_F(SharedFacilities, UnknownNameAnswersNothingAndHasOneText) {
  EXPECT_FALSE(run(table_, "restart", Json::object()));
  EXPECT_EQ(unknown_facility_text("open_dialog"), "Facility open_dialog not found");
}

TEST_F(SharedFacilities, AShellAddsItsOwnBesideTheShared) {
  table_.add({"restart", [](const FacilityCall& call) { call.respond(Json(std::string(call.name))); }});
  EXPECT_EQ(to_json_text(*run(table_, "restart", Json::object())->last), "\"restart\"");
  EXPECT_TRUE(run(table_, "app_version", Json::object()));
}

// Browser mode's address carries its token; a command line is readable by every user of the
// machine, a page in the user's own folder is not.
TEST(OpenUrlPrivately, HandsOnAPageOnlyTheUserCanReadNeverTheAddress) {
  const auto folder = std::filesystem::temp_directory_path() / ("varnel-launch-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string token(64, 'c');
  // Nothing in this address needs HTML escaping, so the page can be searched for it unchanged.
  const std::string address = "http://127.0.0.1:47830/#token=" + token;
  std::vector<std::string> handed_on;
  const auto page = open_url_privately(address, folder, [&](const std::filesystem::path& file) {
    handed_on.push_back(file.string());
    return true;
  });
  ASSERT_TRUE(page.has_value()) << page.error();
  ASSERT_EQ(handed_on.size(), 1u);
  EXPECT_EQ(handed_on[0], page->string());
  EXPECT_EQ(handed_on[0].find(token), std::string::npos);
  EXPECT_EQ(page->parent_path(), folder);
  std::ifstream in(*page);
  const std::string html((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(html.find("content=\"0;url=" + address + "\""), std::string::npos) << html;
  namespace fs = std::filesystem;
  // Masked to the permission bits and compared for equality, so one extra bit for group or others
  // fails.
  EXPECT_EQ(fs::status(*page).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  EXPECT_FALSE(open_url_privately(address, folder, [](const std::filesystem::path&) { return false; }));
  // This opener would succeed, so the refusal comes from the scheme check.
  EXPECT_FALSE(open_url_privately("file:///etc/passwd", folder, [](const std::filesystem::path&) { return true; }));
  std::filesystem::remove_all(folder);
}

// EXPECT_DEATH runs the block in a child process, which leaves this one alive, and looks for the
// text in its error output. The second registration repeats names the first has already added.
TEST(FacilityTableDeathTest, DuplicateNameAbortsStartUp) {
  EXPECT_DEATH(
      {
        FacilityTable t;
        register_shared_facilities(t, [](std::string_view) { return true; });
        register_shared_facilities(t, [](std::string_view) { return true; });
      },
      "registered twice");
}

}  // namespace
}  // namespace varnel
