//! Procedural macros that generate `ULE` and `VarULE` implementations and types for the `tarnvec` runtime library.

// The expansions run in a C++ engine compiled by `build.rs`. This file only
// converts token streams to and from the engine's flat wire buffer and
// calls it through its C interface.
extern crate proc_macro;

use core::ffi::c_int;
use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

/// Implements `tarnvec::ule::ULE` for a packed or transparent struct; see the documentation of `tarnvec` (its `guide` module) for details.
#[proc_macro_derive(ULE, attributes(tarnvec))]
pub fn ule_derive(input: TokenStream) -> TokenStream {
    expand(MACRO_ULE, TokenStream::new(), input)
}

/// Implements `tarnvec::ule::VarULE` for a packed or transparent struct with an unsized last field; see the documentation of `tarnvec` (its `guide` module) for details.
#[proc_macro_derive(VarULE, attributes(tarnvec))]
pub fn varule_derive(input: TokenStream) -> TokenStream {
    expand(MACRO_VARULE, TokenStream::new(), input)
}

/// Generates the named fixed-size `ULE` companion type of a struct or enum; see the documentation of `tarnvec` (its `guide` module) for details.
#[proc_macro_attribute]
pub fn make_ule(attr: TokenStream, item: TokenStream) -> TokenStream {
    expand(MACRO_MAKE_ULE, attr, item)
}

/// Generates the named unsized `VarULE` companion type of a struct; see the documentation of `tarnvec` (its `guide` module) for details.
#[proc_macro_attribute]
pub fn make_varule(attr: TokenStream, item: TokenStream) -> TokenStream {
    expand(MACRO_MAKE_VARULE, attr, item)
}

// Macro kinds and statuses of src/ffi.h.
const MACRO_ULE: u32 = 1;
const MACRO_VARULE: u32 = 2;
const MACRO_MAKE_ULE: u32 = 3;
const MACRO_MAKE_VARULE: u32 = 4;
const STATUS_TOKENS: c_int = 0;
const STATUS_INTERNAL_ERROR: c_int = 1;

// Record tags of src/syntax/wire.h.
const TAG_IDENT: u8 = 0;
const TAG_PUNCT: u8 = 1;
const TAG_LITERAL: u8 = 2;
const TAG_OPEN: u8 = 3;
const TAG_CLOSE: u8 = 4;
const TAG_TEXT: u8 = 5;

extern "C" {
    fn tarnvec_expand(
        macro_kind: u32,
        attr: *const u8,
        attr_len: usize,
        item: *const u8,
        item_len: usize,
        span_count: u32,
        out: *mut *mut u8,
        out_len: *mut usize,
    ) -> c_int;
    fn tarnvec_free(data: *mut u8, len: usize);
}

fn expand(kind: u32, attr: TokenStream, item: TokenStream) -> TokenStream {
    // Room for a typical item, so that neither grows while it is read.
    let mut spans = Vec::with_capacity(256);
    spans.push(Span::call_site());
    let attr_bytes = encode(attr, &mut spans);
    let item_bytes = encode(item, &mut spans);
    let span_count = u32::try_from(spans.len())
        .unwrap_or_else(|_| panic!("internal error: too many tokens for the span table"));

    let mut out: *mut u8 = core::ptr::null_mut();
    let mut out_len: usize = 0;
    // SAFETY: both input pointers and lengths come from live `Vec<u8>`s that
    // outlive the call, and `out` / `out_len` point to locals the engine
    // writes exactly once. The engine catches every C++ exception itself.
    let status = unsafe {
        tarnvec_expand(
            kind,
            attr_bytes.as_ptr(),
            attr_bytes.len(),
            item_bytes.as_ptr(),
            item_bytes.len(),
            span_count,
            &mut out,
            &mut out_len,
        )
    };
    let answer = Answer {
        data: out,
        len: out_len,
    };
    let bytes = answer.bytes();
    match status {
        STATUS_TOKENS => decode(bytes, &spans),
        STATUS_INTERNAL_ERROR => {
            if bytes.is_empty() {
                panic!("internal error: the expansion failed without a message");
            }
            panic!("{}", String::from_utf8_lossy(bytes));
        }
        other => panic!("internal error: unknown status {other} from the expansion engine"),
    }
}

/// The engine's output buffer, freed when dropped (also while a panic about
/// its contents unwinds).
struct Answer {
    data: *mut u8,
    len: usize,
}

impl Answer {
    fn bytes(&self) -> &[u8] {
        if self.data.is_null() || self.len == 0 {
            return &[];
        }
        // SAFETY: the engine stored a buffer of `len` bytes at `data` that
        // nothing touches until `tarnvec_free` in `drop`, and the returned
        // slice borrows `self`, so it cannot outlive that.
        unsafe { core::slice::from_raw_parts(self.data, self.len) }
    }
}

impl Drop for Answer {
    fn drop(&mut self) {
        // SAFETY: `data` and `len` are exactly what `tarnvec_expand` handed
        // out (a null pointer is accepted), and this is the only place that
        // frees them.
        unsafe { tarnvec_free(self.data, self.len) };
    }
}

/// Flattens `stream` into wire records, pushing every token's span onto
/// `spans` so its id is its index there. Walks groups with an explicit stack.
fn encode(stream: TokenStream, spans: &mut Vec<Span>) -> Vec<u8> {
    let mut out = Vec::with_capacity(4096);
    let mut stack = vec![stream.into_iter()];
    while let Some(iter) = stack.last_mut() {
        let Some(tree) = iter.next() else {
            stack.pop();
            if !stack.is_empty() {
                out.push(TAG_CLOSE);
            }
            continue;
        };
        let id = (spans.len() as u32).to_le_bytes();
        spans.push(tree.span());
        // Fixed fields go in a few at a time: without optimisation every
        // push is a call.
        match tree {
            TokenTree::Ident(ident) => {
                let text = ident.to_string();
                let raw = text.starts_with("r#");
                let name = if raw { &text[2..] } else { &text[..] };
                let [n0, n1, n2, n3] = text_len(name).to_le_bytes();
                let [i0, i1, i2, i3] = id;
                out.extend_from_slice(&[TAG_IDENT, i0, i1, i2, i3, raw as u8, n0, n1, n2, n3]);
                out.extend_from_slice(name.as_bytes());
            }
            TokenTree::Punct(punct) => {
                let spacing = match punct.spacing() {
                    Spacing::Alone => 0,
                    Spacing::Joint => 1,
                };
                // Punct characters are always ASCII.
                let ch = punct.as_char() as u8;
                out.extend_from_slice(&[TAG_PUNCT, id[0], id[1], id[2], id[3], ch, spacing]);
            }
            TokenTree::Literal(literal) => {
                let text = literal.to_string();
                let [n0, n1, n2, n3] = text_len(&text).to_le_bytes();
                let [i0, i1, i2, i3] = id;
                out.extend_from_slice(&[TAG_LITERAL, i0, i1, i2, i3, n0, n1, n2, n3]);
                out.extend_from_slice(text.as_bytes());
            }
            TokenTree::Group(group) => {
                let delimiter = match group.delimiter() {
                    Delimiter::Parenthesis => 0,
                    Delimiter::Brace => 1,
                    Delimiter::Bracket => 2,
                    Delimiter::None => 3,
                };
                out.extend_from_slice(&[TAG_OPEN, id[0], id[1], id[2], id[3], delimiter]);
                stack.push(group.stream().into_iter());
            }
        }
    }
    out
}

fn text_len(text: &str) -> u32 {
    u32::try_from(text.len())
        .unwrap_or_else(|_| panic!("internal error: a token longer than 4 GiB"))
}

/// Rebuilds the engine's output. Any malformed record is an engine bug, so
/// it panics rather than guessing.
///
/// A proc-macro crate is built without optimisation, where every helper
/// call stays a call, and every call into the compiler costs about as much
/// as building a few tokens. So one pass checks the records' layout and
/// builds each group when its Close is reached, innermost first; the trees
/// of a group between two Text records then go from the buffer to the
/// compiler in one `collect` of a `Run`, with no vector of trees between,
/// and the groups already built inside them are taken as they come.
fn decode(bytes: &[u8], spans: &[Span]) -> TokenStream {
    let mut records = Records {
        bytes,
        pos: 0,
        end: 0,
        spans,
        groups: Vec::new(),
        next_group: 0,
        pieces: Vec::new(),
    };
    // Each open group: where its Open record is, and how many groups were
    // built before it, which its own children follow.
    let mut open: Vec<(usize, usize)> = Vec::new();
    let len = bytes.len();
    let mut at = 0;
    while at < len {
        let left = len - at;
        match bytes[at] {
            TAG_IDENT => {
                if left < 10 {
                    truncated();
                }
                at = text_end(bytes, at + 6);
            }
            TAG_PUNCT => {
                if left < 7 {
                    truncated();
                }
                if bytes[at + 6] > 1 {
                    let other = bytes[at + 6];
                    panic!("internal error: invalid punct spacing {other} in the expansion");
                }
                at += 7;
            }
            TAG_LITERAL => {
                if left < 9 {
                    truncated();
                }
                at = text_end(bytes, at + 5);
            }
            TAG_TEXT => {
                if left < 5 {
                    truncated();
                }
                at = text_end(bytes, at + 1);
            }
            TAG_OPEN => {
                if left < 6 {
                    truncated();
                }
                if bytes[at + 5] > 3 {
                    let other = bytes[at + 5];
                    panic!("internal error: invalid delimiter {other} in the expansion");
                }
                open.push((at, records.groups.len()));
                at += 6;
            }
            TAG_CLOSE => {
                let Some((start, first_child)) = open.pop() else {
                    panic!("internal error: unbalanced group close in the expansion");
                };
                let delimiter = match bytes[start + 5] {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    _ => Delimiter::None,
                };
                let span = records.span(start + 1);
                let stream = records.level(start + 6, at, first_child);
                let mut group = Group::new(delimiter, stream);
                group.set_span(span);
                records.groups.truncate(first_child);
                at += 1;
                records.groups.push((Some(TokenTree::Group(group)), at));
            }
            other => panic!("internal error: invalid token tag {other} in the expansion"),
        }
    }
    if !open.is_empty() {
        panic!("internal error: unclosed group in the expansion");
    }
    records.level(0, len, 0)
}

fn truncated() -> ! {
    panic!("internal error: truncated token buffer from the expansion");
}

// The small readers below are `inline(always)`, which holds at opt-level 0
// too, where a proc-macro is built by default: they run for every record.
#[inline(always)]
fn u32_at(bytes: &[u8], at: usize) -> u32 {
    bytes[at] as u32
        | (bytes[at + 1] as u32) << 8
        | (bytes[at + 2] as u32) << 16
        | (bytes[at + 3] as u32) << 24
}

/// Where the text field whose length is at `at` ends, checked against the
/// buffer's end.
#[inline(always)]
fn text_end(bytes: &[u8], at: usize) -> usize {
    let len = u32_at(bytes, at) as usize;
    if bytes.len() - at - 4 < len {
        truncated();
    }
    at + 4 + len
}

/// Builds token streams from records whose layout `decode` has checked.
struct Records<'a> {
    bytes: &'a [u8],
    pos: usize,
    /// Where the group being built ends.
    end: usize,
    spans: &'a [Span],
    /// The groups built and not yet taken into their parent, in order, each
    /// with the position after its Close.
    groups: Vec<(Option<TokenTree>, usize)>,
    /// The next of `groups` to take.
    next_group: usize,
    /// The streams of the group being built: one group is built at a time,
    /// so one vector serves them all.
    pieces: Vec<TokenStream>,
}

impl<'a> Records<'a> {
    /// The contents of the records from `start` to `end`, whose groups are
    /// built already and are `groups[first_group..]`.
    fn level(&mut self, start: usize, end: usize, first_group: usize) -> TokenStream {
        self.pos = start;
        self.end = end;
        self.next_group = first_group;
        while self.pos < end {
            if self.bytes[self.pos] == TAG_TEXT {
                // Call-site tokens as source: the compiler lexes them in one
                // call, and every token it makes has the call-site span.
                let text = self.text(self.pos + 1);
                let stream: TokenStream = text.parse().unwrap_or_else(|_| {
                    panic!(
                        "internal error: the expansion produced source that does not lex: `{text}`"
                    )
                });
                self.pieces.push(stream);
            } else {
                let run: TokenStream = Run { records: self }.collect();
                self.pieces.push(run);
            }
        }
        match self.pieces.len() {
            0 => TokenStream::new(),
            1 => self.pieces.pop().unwrap_or_default(),
            _ => self.pieces.drain(..).collect(),
        }
    }

    /// The tree at `pos`, read; `None` at the group's end or before a Text
    /// record.
    fn tree(&mut self) -> Option<TokenTree> {
        let bytes = self.bytes;
        let at = self.pos;
        if at >= self.end {
            return None;
        }
        match bytes[at] {
            TAG_PUNCT => {
                let spacing = if bytes[at + 6] == 0 {
                    Spacing::Alone
                } else {
                    Spacing::Joint
                };
                let mut punct = Punct::new(bytes[at + 5] as char, spacing);
                punct.set_span(self.span(at + 1));
                self.pos = at + 7;
                Some(TokenTree::Punct(punct))
            }
            TAG_IDENT => {
                let span = self.span(at + 1);
                let text = self.text(at + 6);
                Some(TokenTree::Ident(if bytes[at + 5] != 0 {
                    Ident::new_raw(text, span)
                } else {
                    Ident::new(text, span)
                }))
            }
            TAG_LITERAL => {
                let span = self.span(at + 1);
                let text = self.text(at + 5);
                let mut literal = match plain_integer(text) {
                    Some(value) => Literal::u64_unsuffixed(value),
                    None => text.parse().unwrap_or_else(|_| {
                        panic!("internal error: the expansion produced an invalid literal `{text}`")
                    }),
                };
                literal.set_span(span);
                Some(TokenTree::Literal(literal))
            }
            TAG_OPEN => {
                let (tree, after) = &mut self.groups[self.next_group];
                self.pos = *after;
                self.next_group += 1;
                tree.take()
            }
            TAG_TEXT => None,
            other => panic!("internal error: invalid token tag {other} in the expansion"),
        }
    }

    /// The span whose id is at `at`; an id past the table is the call site.
    #[inline(always)]
    fn span(&self, at: usize) -> Span {
        let id = u32_at(self.bytes, at) as usize;
        if id < self.spans.len() {
            self.spans[id]
        } else {
            Span::call_site()
        }
    }

    /// The UTF-8 text whose length is at `at`; `pos` moves past it.
    fn text(&mut self, at: usize) -> &'a str {
        let bytes = self.bytes;
        let end = at + 4 + u32_at(bytes, at) as usize;
        self.pos = end;
        match core::str::from_utf8(&bytes[at + 4..end]) {
            Ok(text) => text,
            Err(_) => panic!("internal error: token text from the expansion is not UTF-8"),
        }
    }
}

/// The value of a literal written as plain decimal digits without a
/// suffix, such as a length or an array size: the compiler makes the same
/// literal from the number without lexing its text, which costs a call
/// into the compiler.
fn plain_integer(text: &str) -> Option<u64> {
    let digits = text.as_bytes();
    // Up to 19 digits fit in a u64, and a leading zero would not be kept.
    if digits.is_empty() || digits.len() > 19 || (digits[0] == b'0' && digits.len() > 1) {
        return None;
    }
    let mut value = 0u64;
    let mut i = 0;
    while i < digits.len() {
        let digit = digits[i];
        if !digit.is_ascii_digit() {
            return None;
        }
        value = value * 10 + (digit - b'0') as u64;
        i += 1;
    }
    Some(value)
}

/// The trees from the reader's position up to the group's end or the next
/// Text record. `collect` drives it through `fold`, one call per tree.
struct Run<'r, 'a> {
    records: &'r mut Records<'a>,
}

impl Iterator for Run<'_, '_> {
    type Item = TokenTree;

    fn next(&mut self) -> Option<TokenTree> {
        self.records.tree()
    }

    fn fold<B, F: FnMut(B, TokenTree) -> B>(self, init: B, mut f: F) -> B {
        let mut acc = init;
        while let Some(tree) = self.records.tree() {
            acc = f(acc, tree);
        }
        acc
    }
}
