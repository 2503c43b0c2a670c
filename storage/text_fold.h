#pragma once
// What the transaction search compares: text with its Latin letters lower-cased and stripped of
// their accents ("Café" and "CAFE" both read "cafe", "Gaṇeśa" reads "ganesa"), so a search finds
// a word however it was typed. Folded: Latin-1, Latin Extended-A, ș ț and Latin Extended
// Additional, in one pass over the text. Letters of other scripts pass through as they are.
// Pure: no database here.

#include <string>
#include <string_view>

namespace varnel {

// The folded text. Never fails: bytes that are not valid UTF-8 pass through unchanged.
std::string fold_text(std::string_view utf8);

// What two spellings of one tag share: the tag trimmed of the blanks the page's trim removes
// (JavaScript's white space), then folded.
std::string tag_key(std::string_view tag);

// The key of each ";"-separated part of a `tags` field, in place and joined by ";" (an empty
// part keeps an empty key), so the page groups tags by the very keys has_tag compares.
std::string tag_keys(std::string_view tags);

// Whether the `tags` field holds `tag` as one whole tag: a part whose key is the tag's. An empty
// tag is never held.
bool has_tag(std::string_view tags, std::string_view tag);

}  // namespace varnel
