//! User types written in safe code only, whose answers change from one call
//! to the next. The macros recognise some field types by name, so a user
//! type named `String` is encoded through its `Deref`; if that returns a
//! different string on every call, any encoder that asks twice sees two
//! different lengths. The tests drive these types through every path that
//! turns encoder output into a typed value.
//!
//! An attribute expanded after `derive(ULE)` or `derive(VarULE)` may
//! rewrite the struct they read. The items below compile as long as the
//! rewrite keeps the fields and the alignment:
//!
//! ```
//! use tarnvec_attack_rewrite::rewrite;
//! #[derive(tarnvec_derive::ULE, Clone, Copy)]
//! #[rewrite("b: bool", "b: bool")]
//! #[repr(C, packed)]
//! struct Kept { a: u8, b: bool }
//!
//! #[derive(tarnvec_derive::VarULE)]
//! #[rewrite("packed", "C")]
//! #[repr(C, packed)]
//! struct KeptWithTail { a: u8, rest: [u8] }
//! ```
//!
//! A field added is one the validator never saw; a zero-sized uninhabited
//! one passes every size and offset check, so the derives stop the build
//! instead (the pattern of every field they read does not mention it; the
//! compiler's error code for that differs between releases):
//!
//! ```compile_fail
//! use tarnvec_attack_rewrite::rewrite;
//! #[derive(tarnvec_derive::ULE, Clone, Copy)]
//! #[rewrite("b: bool", "b: bool, never: core::convert::Infallible")]
//! #[repr(C, packed)]
//! struct Added { a: u8, b: bool }
//! ```
//!
//! ```compile_fail
//! use tarnvec_attack_rewrite::rewrite;
//! #[derive(tarnvec_derive::VarULE)]
//! #[rewrite("a: u8", "a: u8, never: core::convert::Infallible")]
//! #[repr(C, packed)]
//! struct AddedBeforeTail { a: u8, rest: str }
//! ```
//!
//! Nor may such an attribute trade `packed` for an alignment: the
//! references handed out would be misaligned, and a variable-length one
//! would end in padding past its bytes (E0080, the layout check fails):
//!
//! ```compile_fail,E0080
//! use tarnvec_attack_rewrite::rewrite;
//! #[derive(tarnvec_derive::ULE, Clone, Copy)]
//! #[rewrite("packed", "align(2)")]
//! #[repr(C, packed)]
//! struct Aligned { a: u8, b: u8 }
//! ```
//!
//! ```compile_fail,E0080
//! use tarnvec_attack_rewrite::rewrite;
//! #[derive(tarnvec_derive::VarULE)]
//! #[rewrite("packed", "align(2)")]
//! #[repr(C, packed)]
//! struct AlignedWithTail { a: u8, rest: [u8] }
//! ```

use std::cell::Cell;
use tarnvec_derive::make_varule;

thread_local! {
    /// The answers still to give: bit `pos % len` of `bits` picks the next
    /// string.
    static SCRIPT: Cell<Script> = const { Cell::new(Script { bits: 0, len: 1, pos: 0 }) };
}

#[derive(Clone, Copy)]
struct Script {
    bits: u32,
    len: u32,
    pos: u32,
}

/// The two answers: one byte, or two bytes that are one character.
pub const ANSWERS: [&str; 2] = ["x", "é"];

/// Runs `f` with every `Deref` of [`String`] answering from a script of
/// `len` calls taken from the low bits of `bits`, repeated.
pub fn with_script<R>(bits: u32, len: u32, f: impl FnOnce() -> R) -> R {
    SCRIPT.with(|script| script.set(Script { bits, len, pos: 0 }));
    f()
}

/// The number of `Deref` calls of [`String`] since the last
/// [`with_script`].
pub fn calls() -> u32 {
    SCRIPT.with(|script| script.get().pos)
}

/// Every script of one to `max_len` calls.
pub fn scripts(max_len: u32) -> impl Iterator<Item = (u32, u32)> {
    (1..=max_len).flat_map(|len| (0..1u32 << len).map(move |bits| (bits, len)))
}

/// Not the standard `String`: a `Deref` to a `str` that the current script
/// chooses, different from one call to the next.
#[derive(Default)]
pub struct String;

impl std::ops::Deref for String {
    type Target = str;
    fn deref(&self) -> &str {
        SCRIPT.with(|cell| {
            let mut script = cell.get();
            let bit = (script.bits >> (script.pos % script.len)) & 1;
            script.pos = script.pos.wrapping_add(1);
            cell.set(script);
            ANSWERS[bit as usize]
        })
    }
}

/// A single unsized field.
#[make_varule(OneULE)]
#[tarnvec::skip_derive(Ord)]
#[derive(Default)]
pub struct One {
    pub s: String,
}

/// A sized prefix and a tail of two unsized fields.
#[make_varule(PairULE)]
#[tarnvec::skip_derive(Ord)]
#[derive(Default)]
pub struct Pair {
    pub n: u16,
    pub a: String,
    pub b: String,
}

/// The same trick for a field that the macro reads as `Vec<T>`.
pub mod vec_field {
    use super::String;
    use std::marker::PhantomData;
    use tarnvec_derive::make_varule;

    /// Not the standard `Vec`: a `Deref` to the bytes of the answer that
    /// the script chooses.
    #[derive(Default)]
    pub struct Vec<T>(PhantomData<T>);

    impl std::ops::Deref for Vec<u8> {
        type Target = [u8];
        fn deref(&self) -> &[u8] {
            let text: &str = &String;
            text.as_bytes()
        }
    }

    /// A string and a byte list after a sized field.
    #[make_varule(MixedULE)]
    #[tarnvec::skip_derive(Ord)]
    #[derive(Default)]
    pub struct Mixed {
        pub n: u8,
        pub text: String,
        pub bytes: Vec<u8>,
    }
}
