// Folding for the search, and the whole-tag rule.

#include "storage/text_fold.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(FoldText, LowersAndStripsLatinAccentsOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"Weekly GROCERIES", "weekly groceries"},
      {"Café", "cafe"},
      {"CAFÉ", "cafe"},
      {"Crème Brûlée", "creme brulee"},
      {"Ñandú", "nandu"},
      {"Straße", "strasse"},
      {"Æsir Œuvre", "aesir oeuvre"},
      {"Łódź Škoda Ğ ı İ", "lodz skoda g i i"},
      {"ſ ÿ Ÿ Ž", "s y y z"},
      // Decomposed text: the combining accents go, their letters stay.
      {"Cafe\xCC\x81", "cafe"},
      // Not letters: kept.
      {"2 × 3 ÷ 1 %_'\\", "2 × 3 ÷ 1 %_'\\"},
      // Other scripts pass through unchanged.
      {"किराना Ωμέγα", "किराना Ωμέγα"},
      // Broken UTF-8 passes through byte for byte.
      {"a\xC3", "a\xC3"},
      {"\xC3(", "\xC3("},
      {"\xFF\xFE", "\xFF\xFE"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(fold_text(in), out) << in;
}

// Indian names in transliteration are written with the dots and bars of Latin Extended
// Additional (U+1E00 to U+1EFF); Romanian with the commas below of ș and ț.
TEST(FoldText, FoldsLatinExtendedAdditionalAndTheCommaBelow) {
  const std::pair<const char*, const char*> cases[] = {
      {"Gaṇeśa", "ganesa"},
      {"GAṆEŚA", "ganesa"},
      {"Kṛṣṇa Ṛṣi", "krsna rsi"},
      {"Saṃskṛtam ḥ Ḥ", "samskrtam h h"},
      {"ṭ ḍ ṅ ñ ḷ ḻ ṁ", "t d n n l l m"},
      {"Ḁ ḁ ỿ Ỿ", "a a y y"},
      {"Việt Nam Đà Nẵng", "viet nam da nang"},
      {"ẞ ẛ", "ss s"},
      {"Ș ș Ț ț", "s s t t"},
      // The block's neighbours are not letters of it: kept.
      {"\xE1\xB7\xBF \xE1\xBC\x80", "\xE1\xB7\xBF \xE1\xBC\x80"},
      // A sequence cut short passes through byte for byte.
      {"a\xE1\xB8", "a\xE1\xB8"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(fold_text(in), out) << in;
}

TEST(HasTag, MatchesOneWholeTagFolded) {
  struct Case {
    const char* name;
    const char* tags;
    const char* tag;
    bool held;
  };
  const Case cases[] = {
      {"the only tag", "food", "food", true},
      {"among others, spaced", "food; weekly ;rent", "weekly", true},
      {"last, trailing separator", "food;weekly;", "weekly", true},
      {"case and accents ignored", "Café; Weekly", "cafe", true},
      {"the asked tag is trimmed", "food", "  food ", true},
      {"a tag of several words", "weekly shop; rent", "weekly shop", true},
      {"part of a longer tag", "foodie; weekly", "food", false},
      {"a longer asked tag", "food", "foods", false},
      {"a word inside a tag", "weekly shop", "shop", false},
      {"an empty asked tag", "food;;", "", false},
      {"an empty field", "", "food", false},
      {"wildcards are plain letters", "50%; a_b", "5%", false},
      {"wildcards are matched as written", "50%; a_b", "a_b", true},
      // The page trims a tag as JavaScript's trim does; the same blanks are trimmed here.
      {"no-break and ideographic spaces trimmed", "\xC2\xA0" "food\xE3\x80\x80; rent", "food", true},
      {"a no-break space inside a tag stays", "weekly\xC2\xA0" "shop", "weekly shop", false},
  };
  for (const Case& c : cases) EXPECT_EQ(has_tag(c.tags, c.tag), c.held) << c.name;
}

// The key of each part of a tags field, in its place: what the page groups tags by, so a report's
// line and its drill-down (has_tag) can never disagree.
TEST(TagKeys, KeysEachPartAsHasTagComparesIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"Café; cafe ;CAFE", "cafe;cafe;cafe"},
      {"Goa trip;;\xC2\xA0" "home\xE2\x80\x83", "goa trip;;home"},
      {"", ""},
      {";", ";"},
      {"Łódź", "lodz"},
  };
  for (const auto& [tags, keys] : cases) EXPECT_EQ(tag_keys(tags), keys) << tags;
  // Every part's key is what has_tag compares: the part is held under its own key.
  for (const char* tags : {"Café; cafe", "\xC2\xA0" "Déjà vu ; x"}) {
    std::string_view rest = tags;
    for (std::size_t i = 0;; ++i) {
      const std::size_t end = rest.find(';');
      const std::string part(rest.substr(0, end));
      EXPECT_EQ(tag_key(part), fold_text(tag_key(part))) << "a key is already folded";
      EXPECT_TRUE(has_tag(tags, part)) << tags << " part " << i;
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
}

}  // namespace
}  // namespace varnel
