#include "syntax/quote.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "syntax/array.h"
#include "syntax/error.h"
#include "syntax/lexer.h"
#include "syntax/moves.h"
#include "syntax/raw_buffer.h"
#include "syntax/str.h"

namespace tarnvec {
namespace {

bool is_hole_at(const TokenStream& tokens, std::size_t i) {
  return i + 1 < tokens.size() && tokens[i].is_punct('$') &&
         tokens[i + 1].is_ident() && !tokens[i + 1].raw;
}

// The lexer makes a punct joint when `$` follows it, but `$` and the name
// go away: the punct must not glue to what the hole holds (`<$ty` with a
// type that starts with `<` would otherwise read as `<<`).
void detach_holes(TokenStream& tokens) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    Token& token = tokens[i];
    if (token.is_group()) {
      detach_holes(token.children);
    } else if (token.kind == TokenKind::Punct && is_hole_at(tokens, i + 1)) {
      token.spacing = Spacing::Alone;
    }
  }
}

// How often each hole name occurs in a template.
struct HoleUse {
  String name;
  int count = 0;
};

void count_holes(const TokenStream& tokens, Array<HoleUse>& uses) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].is_group()) {
      count_holes(tokens[i].children, uses);
    } else if (is_hole_at(tokens, i)) {
      Str name = tokens[++i].text;
      HoleUse* use = nullptr;
      for (HoleUse& u : uses) {
        if (u.name == name) use = &u;
      }
      if (use == nullptr) use = &uses.emplace_back(HoleUse{String(name), 0});
      ++use->count;
    }
  }
}

// A template compiled into steps: runs of tokens copied as they are (a
// hole-free group shares its tokens with the template), holes, and groups
// that hold a hole, rebuilt around the steps that follow them up to `end`.
// One flat list in that order, on malloc rather than a std::vector of its
// own: each container instantiation shows in the engine's compile time.
struct Step {
  enum Kind : std::uint8_t { Copy, Hole, Group };
  Kind kind = Copy;
  bool hole_used_once = false;   // Hole: may move an owned stream
  const Token* first = nullptr;  // Copy: the run; Group: the group
  const Token* last = nullptr;   // Copy only
  Str name;                      // Hole only
  std::size_t end = 0;           // Group: the step after its own
};

class StepList {
 public:
  StepList() = default;
  StepList(StepList&& other) noexcept
      : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  StepList& operator=(StepList&& other) noexcept {
    if (this != &other) {
      std::free(data_);
      data_ = other.data_;
      size_ = other.size_;
      capacity_ = other.capacity_;
      other.data_ = nullptr;
      other.size_ = other.capacity_ = 0;
    }
    return *this;
  }
  ~StepList() { std::free(data_); }

  void push_back(const Step& step) {
    if (size_ == capacity_) {
      data_ = static_cast<Step*>(
          grow_raw_buffer(data_, capacity_, size_ + 1, sizeof(Step), 16));
    }
    data_[size_++] = step;
  }
  std::size_t size() const { return size_; }
  const Step* data() const { return data_; }
  Step& operator[](std::size_t i) { return data_[i]; }

 private:
  Step* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

struct CachedTemplate {
  // The template literal itself, as plain members: every quote scans the
  // cache by them, and Str's accessors are calls in an unoptimised build.
  const char* key_data = nullptr;
  std::size_t key_size = 0;
  String text;  // its contents, compared too
  // The steps point into `tokens`, whose storage never moves once lexed.
  TokenStream tokens;
  Array<HoleUse> uses;
  StepList steps;
};

bool used_once(const Array<HoleUse>& uses, Str name) {
  for (const HoleUse& use : uses) {
    if (use.name == name) return use.count == 1;
  }
  return false;
}

bool holds_hole(const TokenStream& tokens) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (is_hole_at(tokens, i)) return true;
    if (tokens[i].is_group() && holds_hole(tokens[i].children)) return true;
  }
  return false;
}

void add_copy(StepList& steps, const Token*& run, const Token* end) {
  if (run == nullptr) return;
  Step step;
  step.first = run;
  step.last = end;
  steps.push_back(step);
  run = nullptr;
}

void compile_steps(const TokenStream& tokens, CachedTemplate& compiled) {
  StepList& steps = compiled.steps;
  const Token* run = nullptr;
  const Token* base = tokens.begin();
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token* token = base + i;
    if (is_hole_at(tokens, i)) {
      add_copy(steps, run, token);
      Step step;
      step.kind = Step::Hole;
      step.name = tokens[i + 1].text.view();
      step.hole_used_once = used_once(compiled.uses, step.name);
      steps.push_back(step);
      ++i;
    } else if (token->is_group() && holds_hole(token->children)) {
      add_copy(steps, run, token);
      Step step;
      step.kind = Step::Group;
      step.first = token;
      const std::size_t at = steps.size();
      steps.push_back(step);
      compile_steps(token->children, compiled);
      steps[at].end = steps.size();
    } else if (run == nullptr) {
      run = token;
    }
  }
  add_copy(steps, run, base + tokens.size());
}

CachedTemplate compile_template(Str tmpl) {
  CachedTemplate compiled{tmpl.data(),  tmpl.size(),
                          String(tmpl), lex_with_span(tmpl, kCallSite),
                          {},           {}};
  detach_holes(compiled.tokens);
  count_holes(compiled.tokens, compiled.uses);
  compile_steps(compiled.tokens, compiled);
  return compiled;
}

// Templates are string literals, so their address identifies them; the text
// is compared as well, so a template built at run time that reuses an address
// is never served stale tokens. The cache belongs to the calling thread, so
// it needs no lock (and no <mutex>, which is costly to compile); the compiler
// may run macros on several threads, each then fills its own. The returned
// reference is valid until the next call on the same thread.
constexpr std::size_t kMaxCachedTemplates = 4096;

const CachedTemplate& lexed_template(Str tmpl) {
  thread_local Array<CachedTemplate> cache;
  const char* data = tmpl.data();
  const std::size_t size = tmpl.size();
  const CachedTemplate* end = cache.data() + cache.size();
  for (const CachedTemplate* entry = cache.data(); entry != end; ++entry) {
    if (entry->key_data == data && entry->key_size == size &&
        entry->text == tmpl) {
      return *entry;
    }
  }
  if (cache.size() >= kMaxCachedTemplates) {
    // Beyond the cap a template is compiled for this one use.
    thread_local CachedTemplate uncached;
    uncached = compile_template(tmpl);
    return uncached;
  }
  cache.push_back(compile_template(tmpl));
  return cache.back();
}

// Fills in steps [from, to) of `steps`.
void substitute(TokenStream& out, const Step* steps, std::size_t from,
                std::size_t to, std::initializer_list<Hole> holes) {
  while (from != to) {
    const Step& step = steps[from++];
    switch (step.kind) {
      case Step::Copy:
        out.insert(out.end(), step.first, step.last);
        break;
      case Step::Hole: {
        const Hole* hole = find_hole(holes, step.name);
        if (hole == nullptr)
          internal_error("template hole `$" + step.name + "` is not bound");
        const bool filled = hole->size() != 0;
        if (hole->token() != nullptr) {
          out.push_back(*hole->token());
        } else if (hole->owned() && step.hole_used_once) {
          append(out, tarnvec::move(hole->owned_tokens()));
        } else {
          append(out, hole->tokens());
        }
        // Tokens cut from the input keep the spacing they had there: a type
        // `Vec<u8>` taken from `Vec<u8>,` ends in a joint `>`, which must
        // not glue to the template's next punct (`>=` in `$ty = ...`).
        if (filled) {
          Token& last = out.back();  // once: back() is calls unoptimised
          if (last.kind == TokenKind::Punct) last.spacing = Spacing::Alone;
        }
        break;
      }
      case Step::Group: {
        Token group;
        group.kind = TokenKind::Group;
        group.span = step.first->span;
        group.delimiter = step.first->delimiter;
        group.children.reserve(step.first->children.size());
        substitute(group.children, steps, from, step.end, holes);
        from = step.end;
        out.push_back(tarnvec::move(group));
        break;
      }
    }
  }
}

}  // namespace

const Hole* find_hole(std::initializer_list<Hole> holes, Str name) {
  // Compared through the members: every template hole asks, and Str's
  // operators are calls in an unoptimised build.
  const char* text = name.data();
  const std::size_t size = name.size();
  const Hole* end = holes.end();
  for (const Hole* hole = holes.begin(); hole != end; ++hole) {
    if (hole->name_size_ == size &&
        (size == 0 || std::memcmp(hole->name_, text, size) == 0)) {
      return hole;
    }
  }
  return nullptr;
}

TokenStream quote(Str tmpl, std::initializer_list<Hole> holes) {
  TokenStream out;
  quote_into(out, tmpl, holes);
  return out;
}

namespace {

// `::tarnvec:`, the start of a path to the runtime as templates write it.
bool starts_runtime_root(const TokenStream& tokens, std::size_t i) {
  return i + 3 < tokens.size() && tokens[i].is_punct(':') &&
         tokens[i + 1].is_punct(':') && tokens[i + 2].is_ident("tarnvec") &&
         tokens[i + 3].is_punct(':') && tokens[i].span == kCallSite &&
         tokens[i + 1].span == kCallSite && tokens[i + 2].span == kCallSite &&
         tokens[i + 3].span == kCallSite;
}

// The root of a runtime path keeps the call-site span: that is how the
// runtime path option tells the roots the expansion wrote from the user's.
void respan_call_site(TokenStream& tokens, SpanId span) {
  std::size_t i = 0;
  while (i < tokens.size()) {
    if (starts_runtime_root(tokens, i)) {
      i += 4;
      continue;
    }
    Token& token = tokens[i];
    if (token.span == kCallSite) token.span = span;
    if (token.is_group()) respan_call_site(token.children, span);
    ++i;
  }
}

}  // namespace

TokenStream quote_at(SpanId span, Str tmpl, std::initializer_list<Hole> holes) {
  TokenStream out = quote(tmpl, holes);
  if (span != kCallSite) respan_call_site(out, span);
  return out;
}

void quote_into(TokenStream& out, Str tmpl, std::initializer_list<Hole> holes) {
  const CachedTemplate& compiled = lexed_template(tmpl);
  // Room for the template's top level and each hole once, so that the
  // output is not moved token by token while it grows.
  std::size_t room = out.size() + compiled.tokens.size();
  for (const Hole& hole : holes) room += hole.size();
  // Growing to exactly that would move a long output again for each
  // template appended to it, so grow geometrically.
  if (room > out.capacity()) {
    out.reserve(room < 2 * out.capacity() ? 2 * out.capacity() : room);
  }
  substitute(out, compiled.steps.data(), 0, compiled.steps.size(), holes);
}

}  // namespace tarnvec
