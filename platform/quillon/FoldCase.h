#pragma once
#include <string>
#include <string_view>

namespace quillon::utility {

// Simple (one-to-one) case folding of UTF-16 text, for comparing names and
// extensions without regard to letter case: every capital of Basic Latin,
// Latin-1, Latin Extended-A, Latin Extended Additional, Greek, Cyrillic,
// Armenian and the full-width Latin forms is replaced by its simple fold;
// everything else, surrogates included, is kept. The
// length never changes, so positions in the folded text match the original.
std::u16string FoldCase(std::u16string_view text);

}  // namespace quillon::utility
