// Finding the accepted word that a mistyped one was probably meant to be.
#include <cstddef>

#include "utils.h"

namespace tarnvec::utils {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The edit distance (insertions, deletions, substitutions) between `a` and
// `b`, ignoring ASCII case, or `limit + 1` once it is known to exceed `limit`.
std::size_t distance_within(Str a, Str b, std::size_t limit) {
  std::size_t longer = a.size() > b.size() ? a.size() : b.size();
  std::size_t shorter = a.size() + b.size() - longer;
  if (longer - shorter > limit) return limit + 1;
  // Option words are short; a word longer than this is nobody's typo.
  constexpr std::size_t kMax = 32;
  if (b.size() >= kMax) return limit + 1;
  std::size_t row[kMax + 1];
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    std::size_t row_min = row[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      std::size_t substitute =
          diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1);
      std::size_t best =
          above + 1 < row[j - 1] + 1 ? above + 1 : row[j - 1] + 1;
      row[j] = substitute < best ? substitute : best;
      diagonal = above;
      if (row[j] < row_min) row_min = row[j];
    }
    if (row_min > limit) return limit + 1;
  }
  return row[b.size()];
}

}  // namespace

Optional<Str> closest_word(Str word, const Str* accepted, std::size_t count) {
  constexpr std::size_t kLimit = 2;
  Optional<Str> best;
  std::size_t best_distance = kLimit + 1;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t d = distance_within(word, accepted[i], kLimit);
    if (d < best_distance) {
      best_distance = d;
      best = accepted[i];
    }
  }
  return best;
}

}  // namespace tarnvec::utils
