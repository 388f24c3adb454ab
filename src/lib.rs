//! Procedural macros that generate `ULE` and `VarULE` implementations and types for the `tarnvec` runtime library.

// The expansions run in a C++ engine compiled by `build.rs`. This file only
// converts token streams to and from the engine's flat wire buffer and
// calls it through its C interface.
extern crate proc_macro;

use core::ffi::c_int;
use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

/// Implements `tarnvec::ule::ULE` for a packed or transparent struct; see the documentation of `tarnvec` (its `guide` module) for details.
#[proc_macro_derive(ULE)]
pub fn ule_derive(input: TokenStream) -> TokenStream {
    expand(MACRO_ULE, TokenStream::new(), input)
}

/// Implements `tarnvec::ule::VarULE` for a packed or transparent struct with an unsized last field; see the documentation of `tarnvec` (its `guide` module) for details.
#[proc_macro_derive(VarULE)]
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
        let span_id = spans.len() as u32;
        spans.push(tree.span());
        match tree {
            TokenTree::Ident(ident) => {
                let text = ident.to_string();
                let (raw, name) = match text.strip_prefix("r#") {
                    Some(name) => (1u8, name.to_owned()),
                    None => (0u8, text),
                };
                out.push(TAG_IDENT);
                push_u32(&mut out, span_id);
                out.push(raw);
                push_text(&mut out, &name);
            }
            TokenTree::Punct(punct) => {
                out.push(TAG_PUNCT);
                push_u32(&mut out, span_id);
                // Punct characters are always ASCII.
                out.push(punct.as_char() as u8);
                out.push(match punct.spacing() {
                    Spacing::Alone => 0,
                    Spacing::Joint => 1,
                });
            }
            TokenTree::Literal(literal) => {
                out.push(TAG_LITERAL);
                push_u32(&mut out, span_id);
                push_text(&mut out, &literal.to_string());
            }
            TokenTree::Group(group) => {
                out.push(TAG_OPEN);
                push_u32(&mut out, span_id);
                out.push(match group.delimiter() {
                    Delimiter::Parenthesis => 0,
                    Delimiter::Brace => 1,
                    Delimiter::Bracket => 2,
                    Delimiter::None => 3,
                });
                stack.push(group.stream().into_iter());
            }
        }
    }
    out
}

fn push_u32(out: &mut Vec<u8>, value: u32) {
    out.extend_from_slice(&value.to_le_bytes());
}

fn push_text(out: &mut Vec<u8>, text: &str) {
    let len = u32::try_from(text.len())
        .unwrap_or_else(|_| panic!("internal error: a token longer than 4 GiB"));
    push_u32(out, len);
    out.extend_from_slice(text.as_bytes());
}

/// Rebuilds the engine's output. Any malformed record is an engine bug, so
/// it panics rather than guessing.
fn decode(bytes: &[u8], spans: &[Span]) -> TokenStream {
    let mut reader = Reader { bytes, pos: 0 };
    // Each open group keeps its delimiter, span and the level of its parent.
    let mut open: Vec<(Delimiter, Span, Level)> = Vec::new();
    let mut current = Level::default();
    let span_at = |id: u32| {
        spans
            .get(id as usize)
            .copied()
            .unwrap_or_else(Span::call_site)
    };
    while !reader.at_end() {
        match reader.u8() {
            TAG_IDENT => {
                let span = span_at(reader.u32());
                let raw = reader.u8() != 0;
                let text = reader.text();
                let ident = if raw {
                    Ident::new_raw(text, span)
                } else {
                    Ident::new(text, span)
                };
                current.trees.push(TokenTree::Ident(ident));
            }
            TAG_PUNCT => {
                let span = span_at(reader.u32());
                let ch = reader.u8() as char;
                let spacing = match reader.u8() {
                    0 => Spacing::Alone,
                    1 => Spacing::Joint,
                    other => {
                        panic!("internal error: invalid punct spacing {other} in the expansion")
                    }
                };
                let mut punct = Punct::new(ch, spacing);
                punct.set_span(span);
                current.trees.push(TokenTree::Punct(punct));
            }
            TAG_LITERAL => {
                let span = span_at(reader.u32());
                let text = reader.text();
                let mut literal: Literal = text.parse().unwrap_or_else(|_| {
                    panic!("internal error: the expansion produced an invalid literal `{text}`")
                });
                literal.set_span(span);
                current.trees.push(TokenTree::Literal(literal));
            }
            TAG_TEXT => {
                // Call-site tokens as source: the compiler lexes them in one
                // call, and every token it makes has the call-site span.
                let text = reader.text();
                let stream: TokenStream = text.parse().unwrap_or_else(|_| {
                    panic!(
                        "internal error: the expansion produced source that does not lex: `{text}`"
                    )
                });
                current.push_stream(stream);
            }
            TAG_OPEN => {
                let span = span_at(reader.u32());
                let delimiter = match reader.u8() {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    3 => Delimiter::None,
                    other => panic!("internal error: invalid delimiter {other} in the expansion"),
                };
                open.push((delimiter, span, core::mem::take(&mut current)));
            }
            TAG_CLOSE => {
                let Some((delimiter, span, parent)) = open.pop() else {
                    panic!("internal error: unbalanced group close in the expansion");
                };
                let children = core::mem::replace(&mut current, parent);
                let mut group = Group::new(delimiter, children.finish());
                group.set_span(span);
                current.trees.push(TokenTree::Group(group));
            }
            other => panic!("internal error: invalid token tag {other} in the expansion"),
        }
    }
    if !open.is_empty() {
        panic!("internal error: unclosed group in the expansion");
    }
    current.finish()
}

/// The contents of one group (or of the whole output) while it is read: the
/// streams finished so far, in order, and the single trees after them.
#[derive(Default)]
struct Level {
    pieces: Vec<TokenStream>,
    trees: Vec<TokenTree>,
}

impl Level {
    fn push_stream(&mut self, stream: TokenStream) {
        self.flush_trees();
        self.pieces.push(stream);
    }

    fn flush_trees(&mut self) {
        if !self.trees.is_empty() {
            let trees = core::mem::take(&mut self.trees);
            self.pieces.push(trees.into_iter().collect());
        }
    }

    fn finish(mut self) -> TokenStream {
        self.flush_trees();
        if self.pieces.len() == 1 {
            return self.pieces.pop().unwrap_or_default();
        }
        self.pieces.into_iter().collect()
    }
}

/// Reads the engine's records; `pos` never passes the end.
struct Reader<'a> {
    bytes: &'a [u8],
    pos: usize,
}

fn truncated() -> ! {
    panic!("internal error: truncated token buffer from the expansion");
}

impl<'a> Reader<'a> {
    fn at_end(&self) -> bool {
        self.pos >= self.bytes.len()
    }

    // Plain comparisons and indexing: a proc-macro crate is built without
    // optimisation, where every helper call stays a call.
    fn has(&self, n: usize) -> bool {
        self.bytes.len() - self.pos >= n
    }

    fn take(&mut self, n: usize) -> &'a [u8] {
        if !self.has(n) {
            truncated();
        }
        let slice = &self.bytes[self.pos..self.pos + n];
        self.pos += n;
        slice
    }

    fn u8(&mut self) -> u8 {
        if !self.has(1) {
            truncated();
        }
        let byte = self.bytes[self.pos];
        self.pos += 1;
        byte
    }

    fn u32(&mut self) -> u32 {
        if !self.has(4) {
            truncated();
        }
        let (b, p) = (self.bytes, self.pos);
        self.pos += 4;
        b[p] as u32 | (b[p + 1] as u32) << 8 | (b[p + 2] as u32) << 16 | (b[p + 3] as u32) << 24
    }

    fn text(&mut self) -> &'a str {
        let len = self.u32() as usize;
        core::str::from_utf8(self.take(len)).unwrap_or_else(|_| {
            panic!("internal error: token text from the expansion is not UTF-8")
        })
    }
}
