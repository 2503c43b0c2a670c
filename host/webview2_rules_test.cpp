/*
 * Checks the window's decisions as plain function calls, with no web view running. Most tests walk
 * a table of inputs and expected results and print the input when a row fails. Page files are
 * compared with the program's own embedded assets, so those checks follow the page when it
 * changes. Sentences and answers are compared letter by letter, so rewording one means changing
 * its row here.
 */
#include "host/webview2_rules.h"

#include <gtest/gtest.h>

#include "host/assets.h"

namespace varnel {
namespace {

// The rows with a path cover letter case, the written-out default port and a missing slash. The
// rest resemble the origin but differ in host, port or scheme, or carry it in the wrong place.
TEST(WebView2Address, OnlyTheProgramsOwnOriginNamesAPageFile) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"https://app.varnel.example/", "/"},
      {"https://app.varnel.example", "/"},
      {"HTTPS://App.Varnel.Example/Reports", "/Reports"},
      {"https://app.varnel.example:443/assets/x.js", "/assets/x.js"},
      {"https://app.varnel.example/settings/books?x=1", "/settings/books?x=1"},
      {"https://app.varnel.example?x=1", "/?x=1"},
      {"https://app.varnel.example.net/", std::nullopt},
      {"https://app.varnel.example:8443/", std::nullopt},
      {"https://app.varnel.example@evil.example/", std::nullopt},
      {"http://app.varnel.example/", std::nullopt},
      {"https://evil.example/https://app.varnel.example/", std::nullopt},
      {"", std::nullopt},
  };
  // The failing address is printed, since the paths alone would not tell the rows apart.
  for (const auto& [address, path] : cases) EXPECT_EQ(app_request_path(address), path) << address;
}

TEST(WebView2Address, PageFilesComeWithTheirTypeAndTheSecurityHeaders) {
  // The expected body is unpacked from the same table the answer is built from, so no page text is
  // repeated here.
  const auto index = decompress_asset(*find_asset("/index.html").asset);
  ASSERT_TRUE(index) << index.error();
  // The root, a route with a fragment and a file that does not exist must all give the page entry,
  // and as HTML even where the address ends in ".js".
  for (const char* address : {"https://app.varnel.example/", "https://app.varnel.example/reports/by-month#top",
                              "https://app.varnel.example/no/such.js"}) {
    const PageFileResponse answer = page_file_response(address);
    EXPECT_EQ(answer.status, 200) << address;
    EXPECT_EQ(answer.reason, "OK");
    EXPECT_EQ(answer.body, *index) << "routes and unknown paths fall back to the page entry: " << address;
    EXPECT_TRUE(answer.headers.starts_with("Content-Type: text/html; charset=utf-8\r\n")) << answer.headers;
    // Looks for whole lines, line ending included, so a header that runs into the next one would
    // fail.
    for (const auto& [name, value] : kSecurityHeaders) {
      EXPECT_NE(answer.headers.find(std::string(name) + ": " + std::string(value) + "\r\n"), std::string::npos) << name;
    }
  }
  // Script names are taken from the table instead of being written here; the first one found is
  // enough.
  for (const auto& asset : embedded_assets()) {
    if (!asset.path.ends_with(".js")) continue;
    const PageFileResponse script = page_file_response("https://app.varnel.example" + std::string(asset.path));
    EXPECT_TRUE(script.headers.starts_with("Content-Type: text/javascript; charset=utf-8\r\n")) << asset.path;
    EXPECT_EQ(script.body, *decompress_asset(asset));
    break;
  }
  // Outside the origin the answer is 404 with an empty body, not the page entry that unknown paths
  // within it receive.
  const PageFileResponse elsewhere = page_file_response("https://evil.example/");
  EXPECT_EQ(elsewhere.status, 404);
  EXPECT_TRUE(elsewhere.body.empty());
}

TEST(WebView2Navigation, KeepsThePageOnItsOriginAndSendsChosenWebAddressesOut) {
  // One address with the result expected from both decisions. The user flag reaches
  // decide_navigation alone, as decide_new_window has no such parameter.
  struct Case {
    std::string address;
    bool user;
    Navigation page;
    Navigation new_window;
  };
  // The two help rows differ just in the user flag: chosen by the user the address opens outside,
  // otherwise it is cancelled, while the new-window result stays the same. The first row shows our
  // own page allowed in place yet sent to the browser when it asks for a new window.
  const std::vector<Case> cases{
      {"https://app.varnel.example/loans", false, Navigation::allow, Navigation::open_outside},
      {"about:blank", false, Navigation::allow, Navigation::cancel},
      {"https://example.com/help", true, Navigation::open_outside, Navigation::open_outside},
      {"HTTP://example.com/", true, Navigation::open_outside, Navigation::open_outside},
      {"https://example.com/help", false, Navigation::cancel, Navigation::open_outside},
      {"file:///C:/Windows/win.ini", true, Navigation::cancel, Navigation::cancel},
      {"javascript:alert(1)", true, Navigation::cancel, Navigation::cancel},
      {"mailto:someone@example.com", true, Navigation::cancel, Navigation::cancel},
      {"ms-settings:privacy", true, Navigation::cancel, Navigation::cancel},
      {"httpx://example.com/", true, Navigation::cancel, Navigation::cancel},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decide_navigation(c.address, c.user), c.page) << c.address;
    EXPECT_EQ(decide_new_window(c.address), c.new_window) << c.address;
  }
}

// A source must pass the same origin test as a page address, so any path on the origin will do.
// "about:blank" is refused here although navigation to it is allowed.
TEST(WebView2Message, OnlyThePagesOwnOriginMayCall) {
  EXPECT_TRUE(is_app_source("https://app.varnel.example/"));
  EXPECT_TRUE(is_app_source("https://app.varnel.example/settings/data"));
  for (const char* source :
       {"https://evil.example/", "https://app.varnel.example.evil.example/", "about:blank", "null", ""}) {
    EXPECT_FALSE(is_app_source(source)) << source;
  }
}

// Separates the two kinds of failure: a call that has an id but is wrong yields an error to send
// back, while text without a usable id yields nothing at all.
TEST(WebView2Message, ReadsNumberedCallsAndNamesWhatIsWrong) {
  auto command = read_web_message(R"({"id":7,"kind":"command","name":"db_select","args":{"sql":"x"}})");
  ASSERT_TRUE(command);
  EXPECT_EQ(command->id, 7);
  ASSERT_TRUE(command->call) << command->call.error();
  EXPECT_EQ(command->call->kind, PageMessage::Kind::command);
  EXPECT_EQ(command->call->name, "db_select");
  EXPECT_EQ(command->call->args, Json::parse(R"({"sql":"x"})"));

  // A call without "args" is still accepted.
  auto shell = read_web_message(R"({"id":8,"kind":"shell","name":"app_version"})");
  ASSERT_TRUE(shell && shell->call);
  EXPECT_EQ(shell->call->kind, PageMessage::Kind::shell);

  // The capital letter makes the kind invalid, as it is matched by case. The id has been read by
  // then, so the page can be told which call failed.
  auto wrong = read_web_message(R"({"id":9,"kind":"Command","name":"db_status"})");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->id, 9);
  ASSERT_FALSE(wrong->call);
  EXPECT_EQ(wrong->call.error(), R"(invalid message: `kind` must be "command" or "shell")");

  // Nothing to answer by: dropped.
  for (const char* text : {"", "{", "[1]", R"("db_status")", R"({"kind":"command","name":"db_status"})",
                           R"({"id":"7","kind":"command","name":"db_status"})", R"({"id":1.5,"kind":"command"})"}) {
    // The texts fail one by one at different steps: not JSON, not an object, no id, an id in
    // quotes, and an id that is no whole number.
    EXPECT_FALSE(read_web_message(text)) << text;
  }
}

// A null result still gets an "ok" member, so the page can tell it from an error.
TEST(WebView2Message, AnswersCarryTheCallsNumber) {
  EXPECT_EQ(web_message_answer(3, CommandValue(Json{{"locked", false}})), R"({"id":3,"ok":{"locked":false}})");
  EXPECT_EQ(web_message_answer(4, CommandValue(Json(nullptr))), R"({"id":4,"ok":null})");
  // JSON that is already text goes out as it is, not wrapped in quotes as a string.
  EXPECT_EQ(web_message_answer(5, CommandValue(RawJson("[1,2]"))), R"({"id":5,"ok":[1,2]})");
  EXPECT_EQ(web_message_answer(6, std::unexpected(std::string("Command db_nothing not found"))),
            R"({"id":6,"error":"Command db_nothing not found"})");
  // Parsed back before comparing, so the test holds the text to its meaning and not to one way of
  // escaping it.
  EXPECT_EQ(Json::parse(web_message_answer(7, std::unexpected(std::string("a \"quoted\" ₹ text"))))["error"],
            "a \"quoted\" ₹ text");
}

// Each mode uses one of the two folders and ignores the other: the roaming path has no part in the
// first result, nor the local one in the second.
TEST(WebView2Folder, CachesNeverRoamAndPortableDataStaysInItsFolder) {
  const std::filesystem::path local = "C:/Users/asha/AppData/Local";
  EXPECT_EQ(webview2_data_folder(false, "C:/Users/asha/AppData/Roaming/app.varnel.desktop", local),
            local / "app.varnel.desktop" / "WebView2");
  EXPECT_EQ(webview2_data_folder(true, "E:/Varnel/data", local), std::filesystem::path("E:/Varnel/data") / "webview");
}

TEST(WebView2Runtime, ReadsTheVersionFromTheRuntimesFolderAndKnowsTooOld) {
  // A trailing separator is accepted, as is a bare version with no folder before it. Three
  // numbers, five numbers, a minus sign and empty text are refused.
  const std::vector<std::pair<std::string, std::optional<std::array<unsigned, 4>>>> cases{
      {R"(C:\Program Files (x86)\Microsoft\EdgeWebView\Application\130.0.2849.80)", {{130, 0, 2849, 80}}},
      {R"(C:\EdgeWebView\Application\130.0.2849.80\)", {{130, 0, 2849, 80}}},
      {"87.0.664.66", {{87, 0, 664, 66}}},
      {R"(C:\EdgeWebView\Application)", std::nullopt},
      {R"(C:\x\130.0.2849)", std::nullopt},
      {R"(C:\x\130.0.2849.80.1)", std::nullopt},
      {R"(C:\x\130.0.-2849.80)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [folder, version] : cases) EXPECT_EQ(runtime_version_of_folder(folder), version) << folder;
  EXPECT_TRUE(runtime_is_new_enough({130, 0, 2849, 80}));
  // The minimum itself is new enough; one build less is not, and the 99 in the last place below
  // does not make up for it.
  EXPECT_TRUE(runtime_is_new_enough({92, 0, kMinimumRuntimeBuild, 0}));
  EXPECT_FALSE(runtime_is_new_enough({91, 0, kMinimumRuntimeBuild - 1, 99}));
}

TEST(WebView2Runtime, FailureCodesBecomeOneSentence) {
  // The last row is a code with no sentence of its own, which gets the general one. The code is
  // shown in eight upper-case digits, so the user can pass it on.
  const std::vector<std::pair<std::uint32_t, std::string>> cases{
      {0x80070002u, "The window could not be shown: the WebView2 Runtime was not found (0x80070002)."},
      {0x80070005u, "The window could not be shown: the web view's data folder cannot be written (0x80070005)."},
      {0x80004002u, "The window could not be shown: the WebView2 Runtime is too old (0x80004002)."},
      {0x8007139Fu,
       "The window could not be shown: another program holds the web view's data folder with other settings "
       "(0x8007139F)."},
      {0x80004005u, "The window could not be shown: the web view could not start (0x80004005)."},
  };
  for (const auto& [code, sentence] : cases) EXPECT_EQ(hresult_sentence(code), sentence);
  for (std::string_view text : {kNoRuntimeText, kOldRuntimeText}) {
    EXPECT_NE(text.find("WebView2 Runtime"), std::string_view::npos);
    EXPECT_NE(text.find("web browser"), std::string_view::npos);
    // A full stop followed by a space would mean a second sentence had begun; the one at the end
    // has no space after it.
    EXPECT_EQ(text.find(". "), std::string_view::npos) << "one sentence: " << text;
  }
}

// Both entries of the "Odd" filter are dropped, one for its semicolon and one for its star. That
// leaves it as empty as "None", and both end as "*.*".
TEST(WebView2Dialog, FileTypesListEachExtensionAndNothingThatWidensThem) {
  const auto types = dialog_file_types({{"CSV files", {"csv"}},
                                        {"Backups", {"varnel", "db"}},
                                        {"All files", {"*"}},
                                        {"Odd", {"csv;*", "x*"}},
                                        {"None", {}}});
  ASSERT_EQ(types.size(), 5u);
  EXPECT_EQ(types[0].name, "CSV files");
  EXPECT_EQ(types[0].spec, "*.csv");
  EXPECT_EQ(types[1].spec, "*.varnel;*.db");
  EXPECT_EQ(types[2].spec, "*.*");
  EXPECT_EQ(types[3].spec, "*.*") << "an extension that would add a pattern is left out";
  EXPECT_EQ(types[4].spec, "*.*");
}

// Besides the opening guard, this looks for a word typical of each script, which pins their order
// as well as their presence.
TEST(WebView2Scripts, EveryScriptRunsInTheTopFrameOnlyAndTheBridgeComesFirst) {
  const auto scripts = windows_page_scripts();
  ASSERT_EQ(scripts.size(), 2u);
  for (const auto& script : scripts) EXPECT_TRUE(script.starts_with("if (window === window.top) {\n")) << script;
  EXPECT_NE(scripts[0].find("chrome.webview"), std::string::npos);
  EXPECT_NE(scripts[0].find("messageHandlers"), std::string::npos);
  EXPECT_NE(scripts[1].find("open_url"), std::string::npos);
}

}  // namespace
}  // namespace varnel
