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

// Whether the `tags` field holds `tag` as one whole tag: the field split on ";", each part
// trimmed, compared folded. An empty tag is never held.
bool has_tag(std::string_view tags, std::string_view tag);

}  // namespace varnel
