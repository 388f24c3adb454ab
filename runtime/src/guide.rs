//! How to use the macros of `tarnvec_derive` with this crate.
//!
//! The four macros write the unsafe byte-form code for your own types:
//!
//! | You have | Use | You get |
//! |---|---|---|
//! | a struct already made of byte forms, `#[repr(C, packed)]` or `#[repr(transparent)]` | [`#[derive(ULE)]`](#deriveule) | its [`ULE`](crate::ule::ULE) implementation |
//! | such a struct whose last field is unsized (`str`, `[T]`, another `VarULE` type) | [`#[derive(VarULE)]`](#derivevarule) | its [`VarULE`](crate::ule::VarULE) implementation |
//! | an ordinary `Copy` struct, or a `#[repr(u8)]` enum without data | [`#[make_ule(FooULE)]`](#make_ule) | a fixed-size byte form `FooULE`, so that `TarnVec<Foo>` works |
//! | a struct with variable-length fields (`Cow<'a, str>`, `Vec<T>`, `&'a [T]`, `TarnVec<'a, T>`, ...) | [`#[make_varule(FooULE)]`](#make_varule) | an unsized byte form `FooULE`, so that `VarTarnVec<FooULE>` works |
//!
//! Sections: [Setting up](#setting-up) · [`derive(ULE)`](#deriveule) ·
//! [`derive(VarULE)`](#derivevarule) · [`make_ule`](#make_ule) ·
//! [`make_varule`](#make_varule) · [Maps](#maps) ·
//! [Option attributes](#option-attributes) ·
//! [Traps](#traps) · [Common mistakes](#common-mistakes) ·
//! [Errors of the macro call itself](#errors-of-the-macro-call-itself)
//!
//! # Setting up
//!
//! One dependency, with the macros re-exported by the `derive` feature:
//!
//! ```toml
//! [dependencies]
//! tarnvec = { path = "<checkout>/runtime", features = ["derive"] }
//! ```
//!
//! and then `use tarnvec::make_ule;`, `#[derive(tarnvec::ULE)]`,
//! `#[tarnvec::make_varule(FooULE)]`, as every example below does. The
//! macros can also come from their own dependency, `tarnvec_derive`, which
//! makes a clean build a little faster; the README ("One dependency or two")
//! shows that setup and what it saves.
//!
//! Either way, the generated code names the runtime from the crate
//! root, as `::tarnvec::ule::ULE`, `::tarnvec::TarnVec`, ...: the runtime is
//! a dependency named `tarnvec`, or is renamed back with
//! `extern crate renamed as tarnvec;` at the crate root. A runtime under
//! another name or re-exported by another crate is named with the option
//! `#[tarnvec(crate = "path::to::tarnvec")]` on the item:
//!
//! ```
//! use tarnvec::ULE;
//!
//! // A crate that re-exports the runtime, here a module.
//! mod platform {
//!     pub mod storage {
//!         pub use ::tarnvec::*;
//!     }
//! }
//!
//! #[derive(ULE, Copy, Clone)]
//! #[tarnvec(crate = "platform::storage")]
//! #[repr(C, packed)]
//! struct Stamp {
//!     flag: bool,
//!     code: u8,
//! }
//!
//! use tarnvec::ule::ULE;
//! assert!(Stamp::validate_bytes(&[1, 7]).is_ok());
//! assert!(Stamp::validate_bytes(&[2, 7]).is_err());
//! ```
//!
//! A local module or import named `tarnvec` never stands in for the runtime
//! (see [Traps](#traps)).
//!
//! Features of this crate that the generated code can need: `serde`, for the
//! serialization support that `#[make_varule]` adds on request.
//!
//! # `derive(ULE)`
//!
//! For a struct whose fields are already byte forms (types that implement
//! [`ULE`](crate::ule::ULE): `u8`, `i8`, `bool`,
//! [`RawBytesULE<N>`](crate::ule::RawBytesULE), [`CharULE`](crate::ule::CharULE),
//! arrays of them, other `ULE` structs) and that has no padding, because it is
//! `#[repr(C, packed)]` or `#[repr(transparent)]`.
//!
//! It generates one item, `unsafe impl tarnvec::ule::ULE for YourType`, whose
//! `validate_bytes` accepts a byte slice when its length is a whole multiple
//! of the struct's size and every field of every element is valid for its own
//! type. The struct must also be `Copy` (a requirement of `ULE`).
//!
//! ```
//! use tarnvec::ule::{RawBytesULE, UleError, ULE};
//! use tarnvec::ULE;
//!
//! /// Four bytes: a kind, a flag and a little-endian length.
//! #[derive(ULE, Copy, Clone)]
//! #[repr(C, packed)]
//! struct Header {
//!     kind: u8,
//!     flag: bool,
//!     length: RawBytesULE<2>,
//! }
//!
//! let bytes = [7, 1, 0x34, 0x12, 9, 0, 0, 1];
//! let headers: &[Header] = Header::parse_bytes_to_slice(&bytes).unwrap();
//! assert_eq!(headers.len(), 2);
//! assert_eq!(headers[0].kind, 7);
//! assert_eq!(headers[0].length.as_unsigned_int(), 0x1234);
//! assert_eq!(Header::slice_as_bytes(headers), &bytes);
//!
//! // 2 is not a bool; 3 bytes are not a whole number of headers.
//! assert!(Header::parse_bytes_to_slice(&[7, 2, 0, 0]).is_err());
//! assert_eq!(Header::validate_bytes(&[7, 1, 0]), Err(UleError::length::<Header>(3)));
//! ```
//!
//! Rules, checked in this order; the first broken one is the only error:
//!
//! | Message | Where | Way out |
//! |---|---|---|
//! | `derive(ULE) must be applied to a #[repr(C, packed)] or #[repr(transparent)] type` | the item | write `#[repr(C, packed)]` (or `#[repr(transparent)]` for one field). On an enum, or on a struct of ordinary values, use [`#[make_ule]`](#make_ule) instead: `derive(ULE)` does not take enums |
//! | `derive(ULE) must be applied to a struct without any generics` | the `<...>` list | one concrete struct per instantiation |
//! | `derive(ULE) must be applied to a struct` | the item | the item is an enum or a union: use `#[make_ule]` on a `#[repr(u8)]` enum |
//! | `derive(ULE) must be applied to a non-empty struct` | the item | add a field |
//! | ``derive(ULE) cannot store `String`: it has no fixed-size byte form. A struct with variable-length fields takes #[make_varule(...)]`` (also `Vec<..>`, `Box<..>`, `Cow<..>`, a reference, `str`, `[T]`) | the field's type | variable-length data has no fixed size: use [`#[make_varule]`](#make_varule) on a struct of ordinary values, or [`derive(VarULE)`](#derivevarule) when the last field is `str` or `[T]` |
//!
//! Two more rules are checked by the compiler, at the derive's name, in
//! every profile:
//!
//! | Message | Way out |
//! |---|---|
//! | `evaluation panicked: derive(ULE) requires a struct without padding and with a size: its size must be the sum of its fields' sizes, and not zero` | the struct's layout is not the one the derive saw (another attribute changed it): derive on the final struct; or it takes no bytes, and values that take none cannot be counted in a byte slice: give it a field with bytes |
//!
//! A field whose type is not a byte form is accepted by the macro and fails
//! where the generated code names it: ``the trait bound `u16: ULE` is not
//! satisfied`` (written ``u16` is not a byte form: it does not implement
//! `ULE``), on the field's type. Use the field type's byte form instead
//! (`RawBytesULE<2>` for `u16`, `CharULE` for `char`: `<T as AsULE>::ULE`),
//! or put `#[make_ule]` on a struct of the value types. A struct that is not
//! `Copy` gives ``the trait bound `YourType: Copy` is not satisfied``.
//!
//! # `derive(VarULE)`
//!
//! For a `#[repr(C, packed)]` or `#[repr(transparent)]` struct whose last
//! field is unsized and implements [`VarULE`](crate::ule::VarULE) (`str`,
//! `[T]` of a `ULE` type, [`TarnSlice<T>`](crate::TarnSlice),
//! [`VarTarnSlice<T>`](crate::VarTarnSlice), another `VarULE` struct) and
//! whose other fields are `ULE` types.
//!
//! It generates a size constant for the sized fields
//! (`__IMPL_VarULE_FOR_YourType_ULE_SIZE`) and
//! `unsafe impl tarnvec::ule::VarULE for YourType`, which validates the sized
//! fields, then the tail as its own type, and builds the reference to the
//! whole struct from the tail's length.
//!
//! ```
//! use tarnvec::ule::VarULE;
//! use tarnvec::{VarTarnVec, VarULE};
//!
//! /// A one-byte priority followed by the text, as bytes.
//! #[derive(VarULE)]
//! #[repr(C, packed)]
//! struct Message {
//!     priority: u8,
//!     text: str,
//! }
//!
//! let message = Message::parse_bytes(b"\x03hello").unwrap();
//! assert_eq!(message.priority, 3);
//! assert_eq!(&message.text, "hello");
//! assert_eq!(message.as_bytes(), b"\x03hello");
//!
//! // Not UTF-8, and too short for the priority byte.
//! assert!(Message::parse_bytes(b"\x03\xff").is_err());
//! assert!(Message::parse_bytes(b"").is_err());
//!
//! // A `VarULE` type is its own encoder, so references to it fill a vector.
//! let other = Message::parse_bytes(b"\x01bye").unwrap();
//! let list: VarTarnVec<Message> = VarTarnVec::from(&[message, other][..]);
//! assert_eq!(&list.get(1).unwrap().text, "bye");
//! ```
//!
//! Rules, in this order:
//!
//! | Message | Where | Way out |
//! |---|---|---|
//! | `derive(VarULE) must be applied to a #[repr(C, packed)] or #[repr(transparent)] type` | the item | write the `repr`; for a struct of ordinary owned or borrowed values use [`#[make_varule]`](#make_varule) |
//! | `derive(VarULE) must be applied to a struct without any generics` | the `<...>` list | a concrete struct |
//! | `derive(VarULE) must be applied to a struct` | the item | enums and unions have no unsized form |
//! | `derive(VarULE) must be applied to a non-empty struct` | the item | the struct needs at least its unsized field |
//!
//! A last field that is not `VarULE` fails in the generated code:
//! ``u32` has no variable-length byte form: it does not implement `VarULE``
//! on the field's type. A
//! sized last field is such a case: the last field is the variable-length
//! part, so it must be a slice, `str` or another `VarULE` type.
//!
//! Reading bytes that are not valid gives an error that names the struct,
//! then the field and its type, then what is wrong with the field's bytes:
//! ``invalid my_crate::Message: field `text` of type str: ...``.
//! [`UleError::root_cause`](crate::ule::UleError::root_cause) is the field's
//! own error.
//!
//! ## Index formats: how large a vector can be
//!
//! A [`VarTarnVec`](crate::VarTarnVec) stores the number of its elements and
//! where each one starts as little-endian integers of one width. Its second
//! type parameter, the index format, says how that width is chosen. You can
//! almost always leave it out:
//!
//! | Format | Index width | Holds |
//! |---|---|---|
//! | [`IndexAuto`](crate::vecs::IndexAuto) (the default) | 1, 2 or 4 bytes, the narrowest that fits, chosen when the vector is built and stored in its first byte | up to `u32::MAX` elements and 4 GiB of data before the last one's start |
//! | [`Index8`](crate::vecs::Index8) | 1 byte | at most 255 elements, each but the last starting within the first 255 bytes |
//! | [`Index16`](crate::vecs::Index16) | 2 bytes | at most 65 535 elements and 65 535 bytes before the last one's start |
//! | [`Index32`](crate::vecs::Index32) | 4 bytes | up to `u32::MAX` of both |
//!
//! The default holds real data and keeps small vectors small: a vector of a
//! few short strings takes one-byte indices, one of a few thousand takes
//! two-byte ones, and it is never more than one byte larger than the same
//! vector in the fixed format of its width. A read looks at the stored
//! width once (per `get`, per map lookup, per `fold` of an iteration; a
//! `for` loop's `next` looks at it at each step) and then runs the same code
//! as that fixed format. Every map's unsized keys and values use
//! it too (the containers that `#[make_varule]` names for its companion,
//! `str`, `[T]`), so a [`TarnMap`](crate::TarnMap) of records holds as many
//! as a vector does.
//!
//! ```
//! use tarnvec::VarTarnVec;
//!
//! let words: Vec<String> = (0..100_000).map(|i| format!("w{i}")).collect();
//! let many: VarTarnVec<str> = VarTarnVec::from(&words[..]);
//! assert_eq!(many.get(99_999), Some("w99999"));
//! assert_eq!(many.as_bytes()[0], 4); // four-byte indices
//!
//! let few = VarTarnVec::<str>::from(&["a", "b"][..]);
//! assert_eq!(few.as_bytes(), [1, 2, 0, 1, b'a', b'b']); // one-byte indices
//! ```
//!
//! A fixed format fits data that must keep one layout whatever its size, or
//! bytes written before `IndexAuto` was the default: those were written in
//! `Index16` and read as `VarTarnVec<T, Index16>`. Opened with the default
//! format, their error says so:
//!
//! ```
//! use tarnvec::vecs::Index16;
//! use tarnvec::VarTarnVec;
//!
//! let old = VarTarnVec::<str, Index16>::from(&["ab", "c"][..]);
//! let error = VarTarnVec::<str>::parse_bytes(old.as_bytes()).unwrap_err();
//! assert!(error.to_string().ends_with(
//!     "the bytes may be in the old default format: they are not a valid IndexAuto \
//!      vector, but laid out as an Index16 one: read them as `VarTarnVec<str, Index16>`"
//! ));
//! assert!(VarTarnVec::<str, Index16>::parse_bytes(old.as_bytes()).is_ok());
//! ```
//!
//! Building a vector that
//! does not fit a fixed format panics (`VarTarnVec::from`, `collect`) or
//! returns an error
//! ([`VarTarnVec::try_from_elements`](crate::VarTarnVec::try_from_elements),
//! [`TarnMap::try_insert`](crate::TarnMap::try_insert)) that says what did
//! not fit and which format holds it:
//!
//! ```
//! use tarnvec::vecs::Index16;
//! use tarnvec::VarTarnVec;
//!
//! let words: Vec<String> = (0..100_000).map(|i| format!("w{i}")).collect();
//! let error = VarTarnVec::<str, Index16>::try_from_elements(&words).unwrap_err();
//! assert!(error.to_string().starts_with(
//!     "cannot store 100000 elements in a VarTarnVec<str, Index16>: its format holds at most \
//!      65535 elements; use `VarTarnVec<str, Index32>` or the default `VarTarnVec<str>`"
//! ));
//! ```
//!
//! Opening bytes that are not a valid vector names the element type and the
//! format that was read, and for a bad element its index and its own error:
//! `invalid VarTarnVec of my_crate::PersonULE (IndexAuto with 4-byte indices):
//! element 9999: ...`.
//!
//! The tail of a `#[make_varule]` struct with several unsized fields has
//! the same layout in a fixed format, `Index16` unless
//! `#[tarnvec::format(...)]` names another: one record's unsized fields
//! together then hold up to 64 KiB before the last one's start.
//!
//! # `make_ule`
//!
//! `#[make_ule(FooULE)]` on an ordinary struct `Foo` (or a `#[repr(u8)]`
//! enum) keeps `Foo` as it is and adds its byte form `FooULE`, so that `Foo`
//! can be stored in a [`TarnVec`](crate::TarnVec) and used as a map key or
//! value. `Foo` must be `Copy` (a requirement of [`AsULE`](crate::ule::AsULE)),
//! and `Ord` unless `#[tarnvec::skip_derive(Ord)]` is given; on a struct,
//! the macro reports a missing one once, at the struct's `#[derive(..)]`
//! list, naming every trait it needs.
//!
//! On a struct it generates:
//!
//! - `impl AsULE for Foo { type ULE = FooULE; ... }`, field by field;
//! - `FooULE`: one field per field of `Foo`, of type `<T as AsULE>::ULE`,
//!   same names and visibilities, `#[repr(C, packed)]` (`transparent` for one
//!   field), deriving `Copy, Clone, PartialEq, Eq`, with `derive(ULE)`'s
//!   validator;
//! - `PartialOrd` and `Ord` on `FooULE` that convert both sides back to `Foo`
//!   and compare them as `Foo` does (unless `skip_derive(Ord)`);
//! - with `#[tarnvec::derive(Hash)]`, `Hash` on `FooULE` (its bytes); with
//!   `#[tarnvec::derive(Debug)]`, `Debug` on `FooULE` (as the `Foo` it holds);
//! - `impl TarnMapKV for Foo` (unless `skip_derive(TarnMapKV)`).
//!
//! Every field type must implement `AsULE`: the primitive numbers, `bool`,
//! `char`, arrays of them, types that have `#[make_ule]` themselves, and
//! `Option<T>` and tuples of two to six elements of such types. `usize` and
//! `isize` have no byte form (their width depends on the platform): store
//! `u32` or `u64`.
//!
//! An `Option<T>` is stored as one tag byte, `1` for `Some` followed by the
//! bytes of `T`, or `0` for `None` followed by as many zeros
//! ([`OptionULE`](crate::ule::OptionULE)); any other tag, or a nonzero byte
//! after `None`, fails validation. A tuple is stored as its elements one
//! after the other ([`Tuple2ULE`](crate::ule::Tuple2ULE) to `Tuple6ULE`).
//! Both compare, order and hash as the values they hold, and the same types
//! serve as the sized fields of `#[make_varule]`.
//!
//! ```
//! use tarnvec::ule::{AsULE, ULE};
//! use tarnvec_derive::make_ule;
//!
//! #[make_ule(SeatULE)]
//! #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
//! struct Seat {
//!     row: (u8, char),
//!     price: Option<u16>,
//! }
//!
//! let seat = Seat { row: (12, 'C'), price: Some(0x0102) };
//! let stored: SeatULE = seat.to_unaligned();
//! assert_eq!(SeatULE::slice_as_bytes(&[stored]), &[12, b'C', 0, 0, 1, 2, 1]);
//! assert_eq!(Seat::from_unaligned(stored), seat);
//! // Tag 2 is neither `None` nor `Some`.
//! assert!(SeatULE::parse_bytes_to_slice(&[12, b'C', 0, 0, 2, 2, 1]).is_err());
//! ```
//!
//! ```
//! use tarnvec::ule::{AsULE, ULE};
//! use tarnvec::{make_ule, TarnVec};
//!
//! #[make_ule(DateULE)]
//! #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
//! #[tarnvec::derive(Debug, Hash)]
//! struct Date {
//!     year: i16,
//!     month: u8,
//!     day: u8,
//! }
//!
//! let dates = [
//!     Date { year: 2024, month: 2, day: 29 },
//!     Date { year: -44, month: 3, day: 15 },
//! ];
//! let packed: TarnVec<Date> = TarnVec::from_slice(&dates);
//! assert_eq!(packed.as_bytes().len(), 8); // 4 bytes per date, no padding
//!
//! let bytes = packed.as_bytes().to_vec();
//! let read = TarnVec::<Date>::parse_bytes(&bytes).unwrap(); // borrows `bytes`
//! assert_eq!(read.get(1), Some(dates[1]));
//! println!("read back: {:?}", read.iter().collect::<Vec<_>>());
//!
//! // The byte form orders as `Date` does (by year first, sign included),
//! // which its little-endian bytes would not.
//! let (leap, ides): (DateULE, DateULE) = (dates[0].to_unaligned(), dates[1].to_unaligned());
//! assert!(ides < leap);
//! assert_eq!(format!("{leap:?}"), "Date { year: 2024, month: 2, day: 29 }");
//! assert_eq!(DateULE::slice_as_bytes(&[leap]), &[0xe8, 0x07, 2, 29]);
//! ```
//!
//! On an enum, the enum must be `#[repr(u8)]`, every variant without data
//! and with an explicit discriminant from 0 to 255. `FooULE` is one byte,
//! valid only for the discriminants; the enum gets
//! `pub(crate) fn new_from_u8(u8) -> Option<Self>`. The companion derives
//! `Ord` and `PartialOrd` (by the byte's value) unless `skip_derive(Ord)`;
//! `derive(Hash)` is accepted for enums but adds nothing.
//!
//! ```
//! use tarnvec::{make_ule, TarnVec};
//!
//! #[make_ule(LevelULE)]
//! #[repr(u8)]
//! #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
//! enum Level {
//!     Low = 0,
//!     Mid = 5,
//!     High = 9,
//! }
//!
//! assert_eq!(Level::new_from_u8(5), Some(Level::Mid));
//! assert_eq!(Level::new_from_u8(1), None);
//! let levels = TarnVec::<Level>::parse_bytes(&[9, 0]).unwrap();
//! assert_eq!(levels.get(0), Some(Level::High));
//! assert!(TarnVec::<Level>::parse_bytes(&[9, 1]).is_err()); // 1 is no Level
//! ```
//!
//! Rules, in this order. The first four rows replace the whole output (the
//! item disappears, so later errors about its name may follow, but the
//! names it uses still count as used, so its imports do not warn; not so
//! for a union or a field type that names `Self`); from the fifth on the
//! item is kept and the error stands in place of the generated byte form:
//!
//! | Message | Where | Way out |
//! |---|---|---|
//! | `#[make_ule] must be applied to a struct without any generics` (also for enums) | the `<...>` list | a concrete type; lifetimes are not allowed either |
//! | an [option attribute](#option-attributes) error | the attribute or word | see that table |
//! | `#[make_ule] must be applied to a struct` | the item | the item is a union |
//! | `#[make_ule] does not support #[cfg] on a field: the item must be configured as a whole` (or `on a variant`, or `a #[cfg_attr] that applies #[cfg] or a tarnvec option on ...`) | the attribute | the macro sees every member before the compiler removes the configured-out ones: put the `#[cfg]` on the whole item (two items under opposite conditions if need be). A `cfg_attr` that applies other attributes, such as `serde(borrow)`, is fine |
//! | `#[make_ule] must be applied to a non-empty struct` | the item | add a field |
//! | ``#[make_ule] cannot store `String`: it has no fixed-size byte form. A struct with variable-length fields takes #[make_varule(FooULE)]`` (also `Vec<..>`, `Box<..>`, `Cow<..>`, a reference, `str`, `[T]`) | the field's type | variable-length data has no fixed size: use [`#[make_varule(FooULE)]`](#make_varule) on the struct |
//! | `#[make_ule] can only be applied to #[repr(u8)] enums` | the item | add `#[repr(u8)]` (`u16` and others are not supported) |
//! | `#[make_ule] cannot be applied to empty enums` | the item | add a variant |
//! | `#[make_ule] can only be applied to enums with dataless variants` | the variant | move the data out, or use a struct |
//! | `#[make_ule] must be applied to enums with explicit discriminants` | the variant | write `= 0`, `= 1`, ... on every variant |
//! | `#[make_ule] must be applied to enums with explicit integer discriminants` | the expression | a plain integer or byte literal (`7`, `0x07u8`, `b'a'`): not a constant, not `1 + 1`, not `-1` |
//! | `#[make_ule] only supports discriminants from 0 to 255` | the variant | a value that fits in a byte |
//!
//! Errors from the compiler in the generated code:
//!
//! - ``#[make_ule] needs `Foo` to derive `Copy, Clone, PartialEq, Eq,
//!   PartialOrd, Ord` ``, at the struct's derive list: derive them, or add
//!   `#[tarnvec::skip_derive(Ord)]`, after which `Copy, Clone` are enough
//!   (an enum needs only those, and its message names only them).
//! - ``Bar` has no fixed-size byte form: it does not implement `AsULE``, at
//!   the field: the field's type has no byte form. Give that type one
//!   (`#[make_ule(BarULE)]` on it) or store a type that has one: `u32` or
//!   `u64` for `usize`, a `#[make_ule]` struct for a tuple of more than six
//!   elements, `#[make_varule]` on the struct for variable-length data. For
//!   `Option<Bar>` or `(u8, Bar)` the error names `Bar`. When the field's
//!   type is not `Copy` either (a `#[make_varule]` record), the compiler's
//!   own error about `Foo`'s `derive(Copy)` follows; the same change fixes
//!   both.
//! - ``the name `FooULE` is defined multiple times``, at the second
//!   `#[make_ule(FooULE)]`, followed by conflicting implementations for
//!   `FooULE` and fields missing from it: two items chose the same companion
//!   name. Give each its own.
//!
//! Beside an error that stands in place of the byte form, the map binding
//! (`TarnMapKV` for `Foo`) is still emitted, but holds only where `Foo` has
//! a byte form, so it adds no error of its own.
//!
//! # `make_varule`
//!
//! `#[make_varule(FooULE)]` on a struct whose trailing fields hold
//! variable-length data keeps the struct and adds the unsized byte form
//! `FooULE`, stored in a [`VarTarnVec`](crate::VarTarnVec) or a map as one
//! validated byte string per value, and read back without copying.
//!
//! The unsized fields are recognised by their type, written with its last
//! path segment only (`Cow`, not `std::borrow::Cow`):
//!
//! | Field type | Stored as | Read back by borrowing |
//! |---|---|---|
//! | `Cow<'a, str>`, `&'a str`, `VarTarnCow<'a, str>` | `str` | yes |
//! | `Cow<'a, [T]>`, `&'a [T]`, `VarTarnCow<'a, [T]>` | `[T]` | yes |
//! | `TarnVec<'a, T>` | [`TarnSlice<T>`](crate::TarnSlice) | yes |
//! | `VarTarnVec<'a, T>` | [`VarTarnSlice<T>`](crate::VarTarnSlice) | yes |
//! | any type with `#[tarnvec::varule(BarULE)]` on the field | `BarULE` | yes (the type must implement `TarnFrom<'a, BarULE>`) |
//! | `String`, `Box<str>` | `str` | no |
//! | `Vec<T>`, `Box<[T]>` | `[T]` | no |
//!
//! Every other field is a sized field and must implement `AsULE`. With one
//! unsized field, `FooULE` ends in that field's stored type; with several,
//! they share one [`MultiFieldsULE`](crate::ule::MultiFieldsULE) tail (in the
//! index format of `#[tarnvec::format(...)]`) and `FooULE` gets one getter
//! method per unsized field, named like the field (`field_1`, ... in a tuple
//! struct). In a struct with named fields the unsized fields may stand
//! anywhere; in a tuple struct they must come last.
//!
//! It generates, after the struct:
//!
//! - `FooULE` (`#[repr(C, packed)]`, or `transparent` for a one-field struct)
//!   with its `VarULE` implementation;
//! - the getters of a multi-field tail;
//! - `EncodeAsVarULE<FooULE>` for `Foo` and `&Foo`, so values encode into
//!   vectors and boxes;
//! - `TarnFrom<'a, FooULE> for Foo<'a>` (build a `Foo` that borrows from a
//!   `FooULE`) and `From<&'a FooULE> for Foo<'a>` (unless
//!   `skip_derive(From)`); only when every unsized field can be read back by
//!   borrowing, and then the struct needs its lifetime;
//! - `PartialOrd` and `Ord` on `FooULE` through `Foo`'s `Ord` (unless
//!   `skip_derive(Ord)`), `PartialEq` and `Eq` on its bytes;
//! - `TarnMapKV` for `FooULE` (unless `skip_derive(TarnMapKV)`);
//! - with `derive(Serialize)` / `derive(Deserialize)`: serialization (see below);
//! - with `derive(Debug)`: `Debug` on `FooULE` through `Foo`'s `Debug`;
//! - `ToOwned` for `FooULE` with `Box<FooULE>` as the owned form (unless
//!   `skip_derive(ToOwned)`);
//! - with `derive(Hash)`: `Hash` on `FooULE` (its bytes).
//!
//! ```
//! use std::borrow::Cow;
//! use tarnvec::ule::{encode_varule_to_box, VarULE};
//! use tarnvec::{make_varule, VarTarnVec};
//!
//! #[make_varule(PersonULE)]
//! #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
//! #[tarnvec::derive(Debug)]
//! struct Person<'a> {
//!     age: u8,
//!     name: Cow<'a, str>,
//! }
//!
//! let people = [
//!     Person { age: 36, name: Cow::Borrowed("Ada") },
//!     Person { age: 7, name: Cow::Owned("Bo".to_string()) },
//! ];
//! let list: VarTarnVec<PersonULE> = VarTarnVec::from(&people[..]);
//! let bytes = list.as_bytes().to_vec();
//!
//! // Read back from the bytes: `bo.name` borrows from `bytes`.
//! let read = VarTarnVec::<PersonULE>::parse_bytes(&bytes).unwrap();
//! let bo = Person::from(read.get(1).unwrap());
//! assert!(matches!(bo.name, Cow::Borrowed("Bo")));
//! assert_eq!(bo, people[1]);
//! println!("read back: {:?}", read.iter().map(Person::from).collect::<Vec<_>>());
//!
//! // One value on its own, in a box; ordered as `Person` orders.
//! let ada: Box<PersonULE> = encode_varule_to_box(&people[0]);
//! assert_eq!(&ada.name, "Ada");
//! assert!(*read.get(1).unwrap() < *ada);
//! ```
//!
//! ## Reading a companion in place
//!
//! `FooULE` holds each sized field in its byte form and the variable-length
//! data after them:
//!
//! - A sized field is a field of `FooULE` of type `<T as AsULE>::ULE`:
//!   read it with `T::from_unaligned(foo.field)`, which needs
//!   [`AsULE`](crate::ule::AsULE) in scope.
//! - With **one** unsized field, that field is a field of `FooULE` too, of
//!   its stored type (`&foo.name` is a `&str`), as `ada.name` above.
//! - With **several** unsized fields they share one tail, and `FooULE` has a
//!   getter method for each instead (`foo.name()`, `foo.codes()`), as in
//!   the next example. Adding a second unsized field turns `foo.name` into
//!   `foo.name()`.
//! - Or convert the whole value: `Foo::from(&*foo)` borrows its unsized
//!   fields from the bytes.
//!
//! ```
//! use std::borrow::Cow;
//! use tarnvec::ule::{encode_varule_to_box, AsULE};
//! use tarnvec::make_varule;
//!
//! #[make_varule(ItemULE)]
//! #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
//! struct Item<'a> {
//!     price: u32,
//!     name: Cow<'a, str>,
//! }
//!
//! let tea: Box<ItemULE> = encode_varule_to_box(&Item { price: 1250, name: "tea".into() });
//! assert_eq!(u32::from_unaligned(tea.price), 1250); // a sized field
//! assert_eq!(&tea.name, "tea"); // the one unsized field
//! assert_eq!(Item::from(&*tea).price, 1250); // the whole value
//! ```
//!
//! ## Sorting and rebuilding a vector
//!
//! A [`VarTarnVec`](crate::VarTarnVec) is one validated byte string: it is
//! not changed in place. To sort, filter or extend one, collect references
//! to its elements (or the values themselves), work on that list, and build
//! a new vector from it; `&FooULE` encodes as `FooULE`:
//!
//! ```
//! use std::borrow::Cow;
//! use tarnvec::{make_varule, VarTarnVec};
//!
//! #[make_varule(ItemULE)]
//! #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
//! struct Item<'a> {
//!     price: u32,
//!     name: Cow<'a, str>,
//! }
//!
//! let items = [
//!     Item { price: 900, name: "milk".into() },
//!     Item { price: 300, name: "salt".into() },
//! ];
//! let list: VarTarnVec<ItemULE> = VarTarnVec::from(&items[..]);
//!
//! // Sorted: `ItemULE` orders as `Item` does.
//! let mut sorted: Vec<&ItemULE> = list.iter().collect();
//! sorted.sort();
//! let sorted: VarTarnVec<ItemULE> = VarTarnVec::from(&sorted[..]);
//! assert_eq!(&sorted.get(0).unwrap().name, "salt");
//!
//! // Rebuilt with one more value, from the values.
//! let mut values: Vec<Item> = list.iter().map(Item::from).collect();
//! values.push(Item { price: 50, name: "tea".into() });
//! let longer: VarTarnVec<ItemULE> = VarTarnVec::from(&values[..]);
//! assert_eq!(longer.len(), 3);
//! ```
//!
//! Several unsized fields, a narrower index format and the getters:
//!
//! ```
//! use std::borrow::Cow;
//! use tarnvec::ule::encode_varule_to_box;
//! use tarnvec::{make_varule, TarnVec};
//!
//! #[make_varule(EntryULE)]
//! #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
//! #[tarnvec::format(tarnvec::vecs::Index8)]
//! struct Entry<'a> {
//!     id: u32,
//!     key: Cow<'a, str>,
//!     codes: TarnVec<'a, u16>,
//! }
//!
//! let entry = Entry {
//!     id: 9,
//!     key: Cow::Borrowed("alpha"),
//!     codes: TarnVec::from_slice(&[1, 500]),
//! };
//! let stored: Box<EntryULE> = encode_varule_to_box(&entry);
//! assert_eq!(stored.key(), "alpha");
//! assert_eq!(stored.codes().get(1), Some(500));
//! assert_eq!(Entry::from(&*stored), entry);
//! ```
//!
//! Rules, in this order; each error replaces the whole output (the names
//! the struct uses still count as used, so its imports do not warn; not so
//! when a field type names `Self` or is a macro call):
//!
//! | Message | Where | Way out |
//! |---|---|---|
//! | `#[make_varule] must be applied to a struct without any type or const parameters and at most one lifetime` | the `<...>` list | one lifetime at most, no type or const parameters |
//! | an [option attribute](#option-attributes) error | the attribute or word | see that table |
//! | `#[make_varule] must be applied to a struct without lifetime bounds` | the `<...>` list | write `<'a>`, not `<'a: 'b>` or `<'a:>` |
//! | `#[make_varule] must be applied to a struct` | the item | enums and unions are not supported |
//! | `#[make_varule] must be applied to a struct with at least one field` | the item | add the fields |
//! | `Found multiple #[tarnvec::varule()] on one field` | the second name | one name per field |
//! | `Found unusable #[tarnvec::] attrs on field, only #[tarnvec::varule()] supported` | the attribute | move `derive`, `skip_derive` and `format` to the struct |
//! | one of the field-type messages below, when no field is unsized | the last field | make the variable-length field one of the types of the table above (and the last field, for a tuple struct) |
//! | `#[make_varule] requires its unsized fields to be at the end for tuple structs` | the first unsized field | move the unsized fields to the end, or name the fields |
//! | ``#[make_varule] cannot convert the companion back into a struct with a `&mut` field: ...`` | the `&mut` field's type | a mutable reference cannot be made from the companion's shared bytes: write `&'a str`, `&'a [T]` or `Cow<'a, ..>`, or leave out what converts back (the message names it: `skip_derive(Ord, From)`, no `Debug` or `Serialize` in `derive(...)`) |
//! | `` #[tarnvec::format(..)] cannot hold `Self`: the struct and its companion both use the format, and `Self` means a different type in each; write out the type it stands for `` (or `cannot hold a macro call`) | the `Self`, or the macro call | write the format type itself |
//! | `` #[make_varule] cannot copy `Self` in the type of an unsized field: the struct and its companion both use this type, and `Self` means a different type in each; write out the type it stands for `` (or `cannot copy a macro call`) | the `Self`, or the macro call | write the type out: `Foo<'a>` for the struct's own type; a macro call could expand to `Self`, so expand it by hand or name a type alias |
//! | `` #[make_varule] keeps the unsized fields in the companion's field `unsized_fields`, and this sized field has that name: rename it `` | the field's name | rename the sized field (the companion keeps `unsized_fields` for the tail of two or more unsized fields) |
//!
//! The field-type messages say why the last field is not unsized:
//!
//! | Message | The type is | Way out |
//! |---|---|---|
//! | `Can only automatically detect corresponding VarULE types for path types that are Cow, TarnVec, VarTarnVec, Box, String, or Vec` | another name, or one of these with a lifetime where there is none (`Vec<'a, T>`) or without one where it is needed (`Cow<str>`) | use a type of the table, or `#[tarnvec::varule(BarULE)]` |
//! | `Can only automatically detect corresponding VarULE types for path types with a single path segment` | `std::borrow::Cow<'a, str>` | import it and write `Cow<'a, str>` |
//! | `Can only automatically detect corresponding VarULE types for path types with none or angle bracketed generics` | `Foo(A) -> B` | a type of the table |
//! | `Can only automatically detect corresponding VarULE types for path types with at most one lifetime and at most one generic parameter. VarTarnVecFormat` (then, on the next line) `types are not currently supported` | `Cow<'a, 'b, str>`, `VarTarnVec<'a, str, Index8>`, `Cow<'a>` | one lifetime and one type argument; a vector's own index format cannot be chosen here |
//! | `Can only automatically detect corresponding VarULE types for path and reference types` | `[u8; 4]`, a tuple, a slice without `&` | a type of the table |
//! | `Cannot automatically detect corresponding VarULE type for non-str path type inside a Cow` (or `VarTarnCow`, `Box`, `reference`) | `Cow<'a, Foo>`, `&'a Foo` | `str` or a slice inside, or `#[tarnvec::varule(...)]` on a path type |
//! | `Cannot automatically detect corresponding VarULE type for non-slice/path type inside a Cow` (or `VarTarnCow`, `Box`, `reference`) | `Box<(u8, u8)>`, `&'a [u8; 2]` | a slice `[T]` inside |
//!
//! One error stands among the generated items instead of replacing them:
//!
//! | Message | Where | Way out |
//! |---|---|---|
//! | `Can only generate TarnFrom impls for types with lifetimes` | the item | every unsized field borrows (`Cow`, `&`, ...), so the struct needs a lifetime parameter: `struct Foo<'a> { name: Cow<'a, str> }` |
//!
//! ## Serialization
//!
//! With the `serde` feature of this crate, `#[tarnvec::derive(Serialize)]`
//! and `#[tarnvec::derive(Deserialize)]` make `FooULE` serializable:
//! human-readable formats (JSON, ...) see `Foo`'s own serialized form, so
//! `Foo` must implement `Serialize` / `Deserialize`; compact formats see the
//! bytes of `FooULE`, and `&FooULE` deserializes from them without copying.
//! `Box<FooULE>` deserializes from both, and from compact input that cannot
//! be borrowed (a reader) by copying it; `&FooULE` from a human-readable
//! format fails with `&FooULE can only deserialize in zero-copy ways`.
//! These two words are an error under `#[make_ule]`, and without the `serde`
//! feature: ``#[tarnvec::derive(Serialize)] needs the `serde` feature of the
//! runtime: ...``, at the word, naming `features = ["serde"]`.
//!
// The example needs the `serde` feature; without it, it is only shown.
#![cfg_attr(feature = "serde", doc = "```")]
#![cfg_attr(not(feature = "serde"), doc = "```ignore")]
//! use std::borrow::Cow;
//! use serde::{Deserialize, Serialize};
//! use tarnvec::ule::{encode_varule_to_box, VarULE};
//! use tarnvec::make_varule;
//!
//! #[make_varule(CityULE)]
//! #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Serialize, Deserialize)]
//! #[tarnvec::derive(Serialize, Deserialize, Debug)]
//! struct City<'a> {
//!     population: u32,
//!     #[serde(borrow)]
//!     name: Cow<'a, str>,
//! }
//!
//! let city = City { population: 3_700_000, name: Cow::Borrowed("Berlin") };
//! let stored: Box<CityULE> = encode_varule_to_box(&city);
//!
//! // Human-readable formats see `City`'s own form.
//! let json = serde_json::to_string(&*stored).unwrap();
//! assert_eq!(json, r#"{"population":3700000,"name":"Berlin"}"#);
//! let back: Box<CityULE> = serde_json::from_str(&json).unwrap();
//! assert_eq!(back, stored);
//! let error = serde_json::from_str::<&CityULE>(&json).unwrap_err();
//! assert!(error.to_string().contains("&CityULE can only deserialize in zero-copy ways"));
//!
//! // Compact formats see the bytes, and `&CityULE` borrows them.
//! let bytes = bincode::serialize(&*stored).unwrap();
//! let borrowed: &CityULE = bincode::deserialize(&bytes).unwrap();
//! assert_eq!(borrowed.as_bytes(), stored.as_bytes());
//! ```
//!
//! # Maps
//!
//! Every `#[make_ule]` type and every `#[make_varule]` companion implements
//! [`TarnMapKV`](crate::maps::TarnMapKV) (unless
//! `#[tarnvec::skip_derive(TarnMapKV)]`), which makes it a key or a value of
//! [`TarnMap`](crate::TarnMap), a sorted map that opens from bytes without
//! copying. A table of events by date, built, written, opened and looked up:
//!
//! ```
//! use std::borrow::Cow;
//! use tarnvec::ule::AsULE;
//! use tarnvec::{make_ule, make_varule, TarnMap};
//!
//! #[make_ule(DateULE)]
//! #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
//! struct Date {
//!     year: u16,
//!     month: u8,
//!     day: u8,
//! }
//!
//! #[make_varule(EventULE)]
//! #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
//! struct Event<'a> {
//!     attendees: u32,
//!     title: Cow<'a, str>,
//! }
//!
//! let date = |year, month, day| Date { year, month, day };
//! let event = |attendees, title| Event { attendees, title: Cow::Borrowed(title) };
//!
//! // Built from pairs: any encoder of the value will do (`Event`, `&EventULE`,
//! // `Box<EventULE>`); the pairs are sorted by key.
//! let map: TarnMap<Date, EventULE> = [
//!     (date(2025, 3, 1), event(40, "launch")),
//!     (date(1999, 12, 31), event(2000, "party")),
//! ]
//! .into_iter()
//! .collect();
//!
//! // Written to one buffer (a file, a static) ...
//! let bytes: Vec<u8> = map.to_bytes();
//!
//! // ... and opened again: validated in one pass, borrowed, not copied.
//! let opened = TarnMap::<Date, EventULE>::parse_bytes(&bytes).expect("valid map");
//! let found: &EventULE = opened.get(&date(1999, 12, 31)).expect("present");
//! assert_eq!(Event::from(found), event(2000, "party"));
//! assert!(opened.get(&date(2000, 1, 1)).is_none());
//!
//! // Keys come out in `Date`'s order.
//! // Keys and values come out in their stored forms (`&DateULE`).
//! let years: Vec<u16> = opened.keys().map(|key| Date::from_unaligned(*key).year).collect();
//! assert_eq!(years, [1999, 2025]);
//! ```
//!
//! Lookups take the key as you hold it (`&Date`, `&str`, `&u32`) and return
//! the stored form of the value (`&EventULE`, `&str`, or the byte form of a
//! fixed-size value, which [`get_copied`](crate::TarnMap::get_copied) turns
//! back into the value). Changing a map ([`insert`](crate::TarnMap::insert),
//! [`remove`](crate::TarnMap::remove)) moves the tail of its containers;
//! build large maps from pairs.
//!
//! A map names the stored form of its keys and values, not the type you
//! insert: `TarnMap<'a, u32, str>` for strings (insert `&str` or `String`),
//! `[T]` for vectors, `FooULE` for a `#[make_varule(FooULE)]` struct.
//! `TarnMap<'a, u32, String>` is refused with ``String` cannot be a key or
//! value of a `TarnMap``, at the type and again where a map of it is made;
//! so is `VarTarnVec<'a, String>` (write `VarTarnVec<'a, str>`), at its
//! first use.
//! `Option` and tuple values are not map keys or values.
//!
//! ## Sort order
//!
//! The keys are sorted by the key type's own `Ord`, and a lookup compares
//! with it:
//!
//! - a fixed-size key (a primitive, `char`, a `#[make_ule]` type) by the
//!   `Ord` of its value type: a `Date` by its derived `Ord`, year first,
//!   although the stored bytes begin with the low byte of the year; a `u32`
//!   by value, although `256` is stored as `00 01 00 00`;
//! - an unsized key (`str`, `[u8]`, a `#[make_varule]` companion) by the
//!   `Ord` of its byte form: `str`'s order, or the companion's generated
//!   `Ord`, which converts both sides back to the struct and compares with
//!   the struct's `Ord` (so the struct needs one, unless
//!   `#[tarnvec::skip_derive(Ord)]`, which then also rules out the companion
//!   as a key).
//!
//! Opening checks the order with the same `Ord`, so keys that are out of
//! it (bytes written by a build whose `Ord` differed: a reordered field, a
//! new hand-written `Ord`) are refused rather than searched wrongly.
//!
//! For a `#[make_ule]` enum the companion `FooULE` derives its `Ord` from
//! its byte, the discriminant, while the map sorts by the enum's `Ord`. A
//! derived `Ord` on the enum orders by discriminant too, so both agree; an
//! enum with a hand-written `Ord` (for example by a rank) is sorted by that
//! `Ord`, and comparing the stored `FooULE` keys of such a map with each
//! other does not follow the map's order.
//!
//! ## Bytes and serialization
//!
//! The byte form is `keys_len: u32 LE | keys | values`, each part the byte
//! form of its container; the [`maps`](crate::maps) module documents it.
//! With the `serde` feature a human-readable format sees an ordinary map
//! (`{"key": value}`, from the key and value types' own `Serialize`), and a
//! compact format sees the byte form, which a `TarnMap<'de, K, V>` borrows
//! from input that lends it out. To own a deserialized map, vector or
//! sequence (reading from a stream, or in a config struct that must be
//! `DeserializeOwned`), use [`serde_owned`](crate::serde_owned).
//!
//! # Option attributes
//!
//! Written after the macro's attribute, on the item (`field` rows: on a
//! field). The macro removes them from the item, so the compiler never sees
//! them; `derive(ULE)` and `derive(VarULE)` take only the last one,
//! `#[tarnvec(crate = ...)]`, which all four macros take.
//!
//! | Attribute | Word | `make_ule` | `make_varule` | Effect |
//! |---|---|---|---|---|
//! | `#[tarnvec::derive(...)]` | `Debug` | yes | yes | adds `Debug` for `FooULE`, printing the `Foo` it holds (needs `Foo: Debug`) |
//! | | `Hash` | yes (structs; nothing for enums) | yes | adds `Hash` for `FooULE`, over its bytes |
//! | | `Serialize` | no | yes | adds `serde::Serialize` for `FooULE` (needs the `serde` feature and `Foo: Serialize`) |
//! | | `Deserialize` | no | yes | adds `serde::Deserialize` for `Box<FooULE>` and `&FooULE` (needs the `serde` feature and `Foo: Deserialize`) |
//! | `#[tarnvec::skip_derive(...)]` | `Ord` | yes | yes | removes `PartialOrd` and `Ord` of `FooULE` (so `Foo` need not be `Ord`) |
//! | | `TarnMapKV` | yes | yes | removes the map binding (`TarnMapKV` for `Foo`, or for `FooULE` under `make_varule`) |
//! | | `ToOwned` | no | yes | removes `ToOwned` for `FooULE` |
//! | | `From` | no | yes | removes `From<&FooULE> for Foo` (the `TarnFrom` conversion stays) |
//! | `#[tarnvec::format(F)]` | an index format | no | yes | the index format of a tail of two or more unsized fields (below) |
//! | field: `#[tarnvec::varule(BarULE)]` | a type name | no | yes | stores the field as `BarULE`, for any path type |
//! | `#[tarnvec(crate = "path")]` | a path as a string | yes | yes | generated code names the runtime as `path` instead of `::tarnvec` (also under both derives) |
//!
//! Several `derive` and `skip_derive` attributes add up; words are
//! case-sensitive and repeating one is harmless.
//!
//! ## Index formats of `format(...)`
//!
//! A tail of several unsized fields stores their count and the start offset
//! of each field as little-endian integers of one width, the index format
//! `F` of [`MultiFieldsULE<N, F>`](crate::ule::MultiFieldsULE). The tokens
//! are used as written, so give a path that resolves where the struct is
//! (`tarnvec::vecs::Index8`, or a name you imported):
//!
//! | Format | Index width | Limits | Overhead for `N` fields |
//! |---|---|---|---|
//! | [`tarnvec::vecs::Index8`](crate::vecs::Index8) | 1 byte | at most 255 fields; every field but the last starts within the first 255 bytes of the data | `N + 1` bytes |
//! | [`tarnvec::vecs::Index16`](crate::vecs::Index16) (the default) | 2 bytes | offsets up to 65 535 | `2 (N + 1)` bytes |
//! | [`tarnvec::vecs::Index32`](crate::vecs::Index32) | 4 bytes | offsets up to `u32::MAX` | `4 (N + 1)` bytes |
//!
//! A value whose fields do not fit cannot be encoded:
//! [`encode_varule_to_box`](crate::ule::encode_varule_to_box) panics naming
//! the limit (`cannot encode the value as FooULE: it needs a count or offset
//! above 255, the most that its index format stores`),
//! [`try_encode_varule_to_box`](crate::ule::try_encode_varule_to_box)
//! returns that as [`UleError::TooLarge`](crate::ule::UleError::TooLarge),
//! and deserializing a `Box<FooULE>` from a human-readable format reports it
//! as a deserialization error. With one unsized
//! field the format is not used. The format of a map's or vector's own
//! index is the container's type parameter, not this option.
//!
//! ## Option attribute errors
//!
//! `$macro` is `make_ule` or `make_varule`:
//!
//! | Message | Where | Way out |
//! |---|---|---|
//! | `#[tarnvec::derive(..)] takes in a comma separated list of identifiers` (also `skip_derive`, `format`, `varule`) | the attribute | plain words in parentheses: `#[tarnvec::derive(Debug, Hash)]`, not `#[tarnvec::derive]` or `serde::Serialize` |
//! | `Can only specify a single VarTarnVecFormat via #[tarnvec::format(..)]` | the second `format` | keep one |
//! | `Found unknown or duplicate attribute for #[$macro]` | the attribute | `tarnvec::` attributes are `derive`, `skip_derive` and `format` on the item; `varule` belongs on a field |
//! | `Found unknown derive attribute for #[$macro]: #[tarnvec::derive(Word)]` | the word | the words of the table above; `Clone`, `PartialEq` and so on go in the ordinary `#[derive(...)]` of `Foo` |
//! | `Found unknown derive attribute for #[$macro]: #[tarnvec::skip_derive(Word)]` | the word | likewise; `ToOwned` and `From` exist only under `make_varule` |
//! | `Found unknown derive attribute for #[make_ule]: #[tarnvec::format(...)]` | the tokens | a fixed-size type has no index format: remove it |
//! | `#[make_ule] does not support #[tarnvec::derive(Serialize, Deserialize)]` | the item | serialize `Foo` itself, or the containers (`serde` feature) |
//! | `#[tarnvec::format(..)] needs the index type of the container format, such as #[tarnvec::format(tarnvec::vecs::Index32)]` | the attribute | name the format, or remove the attribute for the default `Index16` |
//! | `#[tarnvec(..)] takes the runtime's path as a string: #[tarnvec(crate = "path::to::tarnvec")]` | the attribute, or the value that is not a string | `crate = "..."` and nothing else; also under both derives |
//! | `#[tarnvec(crate = "..")] needs a path such as "path::to::tarnvec" or "::renamed", without generic arguments` | the string | identifiers joined by `::`, optionally starting with `::`, `crate`, `self` or `super` |
//! | `#[tarnvec(crate = "..")] is given more than once: keep one` | the second `crate` | keep one |
//! | `#[tarnvec(crate = "..")] belongs on the item, not on a field or variant` | the attribute | move it to the struct or enum |
//!
//! # Traps
//!
//! - **An owned field and the default ordering.** Under `#[make_varule]`, a
//!   `String`, `Vec<T>` or `Box<...>` field cannot be read back by borrowing,
//!   so no `TarnFrom` (and no `From`) is generated. The default `Ord` of
//!   `FooULE`, `derive(Debug)` and the human-readable serialization are
//!   written through that conversion, so they fail to compile
//!   (``Foo` cannot be built by borrowing from `FooULE`: it does not
//!   implement `TarnFrom<'_, FooULE>``). Add
//!   `#[tarnvec::skip_derive(Ord)]` (and leave out `derive(Debug)`), write
//!   `impl<'a> TarnFrom<'a, FooULE> for Foo` by hand, or use
//!   `Cow<'a, str>` / `Cow<'a, [T]>` instead, which borrow when read back
//!   and own when built. A `&mut` field is refused by the macro itself, at
//!   the field, unless `skip_derive(Ord, From)` leaves out every item that
//!   converts back (and `derive(...)` asks for neither `Debug` nor
//!   `Serialize`).
//! - **The runtime's name.** The generated code names `::tarnvec::...`, from
//!   the crate root, so without the option the runtime must be a dependency
//!   called `tarnvec` in the crate that uses the macros, or be renamed back
//!   with `extern crate renamed as tarnvec;` at that crate's root. Otherwise
//!   every generated path fails with
//!   ``cannot find `tarnvec` in the crate root`` (rustc 1.95). For a
//!   runtime renamed with `package = ...` or re-exported by another crate, write
//!   `#[tarnvec(crate = "renamed")]` or `#[tarnvec(crate = "other::tarnvec")]`
//!   on the item. The path must name the runtime itself or a re-export of
//!   all of it: the generated `unsafe` code trusts the traits it finds
//!   there, as it trusts `::tarnvec` without the option.
//!
//!   This changed: the generated paths used to be `tarnvec::...` without
//!   the leading `::`, so `use renamed as tarnvec;` (or a module named
//!   `tarnvec`) in the module of the item redirected them. That import no
//!   longer does, which also means a module of the user's crate can no
//!   longer stand in for the runtime under generated `unsafe` code. Replace
//!   the import with `#[tarnvec(crate = "renamed")]` on each item, or with
//!   `extern crate renamed as tarnvec;` at the crate root.
//! - **`#![forbid(unsafe_code)]` does not see the macros' `unsafe impl`s.**
//!   The lint does not fire for code that a procedural macro writes, so a
//!   crate that forbids unsafe code still compiles with these macros, and the
//!   generated unsafe implementations are the crate's to trust. Review them
//!   with `tarnvec-expand` (see CONTRIBUTING.md) if that matters to you.
//! - **Options go after the macro.** `#[tarnvec::derive(Debug)]` above
//!   `#[make_ule(FooULE)]` is not an option of the macro: the compiler looks
//!   for an attribute macro `derive` in `tarnvec` and reports
//!   ``cannot find `derive` in `tarnvec` ``. Write the options below it.
//! - **Zero-sized elements.** A `TarnVec`, `TarnSlice` or
//!   `parse_bytes_to_slice` of a type whose byte form takes no bytes (such
//!   as `[u8; 0]`) does not compile: ``evaluation panicked: a ULE type must
//!   not be zero-sized``, reported in the runtime's source when the function
//!   is instantiated (`cargo build`, not `cargo check`). Its values could not
//!   be counted from the bytes that store them.
//! - **Sequences compare their values.** `VarTarnVec<T>` and
//!   `VarTarnSlice<T>` are equal, ordered and hashed as their values are,
//!   like `Vec<Box<T>>`, so they are `Eq` and `Hash` only when `T` is. A
//!   vector of `TarnSlice<f32>` is `PartialEq` but not `Eq`: `-0.0` equals
//!   `0.0` and `NaN` equals nothing, as for `f32` itself.
//! - **An encoder asks a field once per write.** A field type that the macro
//!   recognises by name (`String`, `Vec`, `Box`, `Cow`) is encoded through
//!   its `Deref`; a user type of that name whose `Deref` answers differently
//!   from one call to the next makes encoding panic ("the values' encoded
//!   lengths changed", or a length check of the write), never store bytes
//!   that disagree with their header. Every encoding is also validated
//!   before it becomes a value, except a copy of values that are valid
//!   already (`to_owned` of a companion, a vector built from `&str`s or
//!   from companions it borrows).
//! - **Lookups return the byte form.** `TarnVec<Foo>::get` returns a `Foo`;
//!   `VarTarnVec<FooULE>::get` returns `&FooULE`. Turn it into a `Foo` with
//!   `Foo::from(x)` (its unsized fields borrow from `x`), or read its fields
//!   and getters in place.
//!
//! # Common mistakes
//!
//! Each example below fails to compile; the text says how to fix it.
//!
//! `derive(ULE)` on an enum says that the `repr` must be `C, packed` or
//! `transparent`; the way out is `#[make_ule]` on the `#[repr(u8)]` enum:
//!
//! ```compile_fail
//! use tarnvec::ULE;
//!
//! #[derive(ULE, Copy, Clone)]
//! #[repr(u8)]
//! enum Kind {
//!     A = 0,
//!     B = 1,
//! }
//! ```
//!
//! A field of a value type in `derive(ULE)`: `u16` is not a byte form
//! (``u16` is not a byte form: it does not implement `ULE``). Write
//! `RawBytesULE<2>`, or `#[make_ule]` on a struct that holds a `u16`:
//!
//! ```compile_fail,E0277
//! use tarnvec::ULE;
//!
//! #[derive(ULE, Copy, Clone)]
//! #[repr(C, packed)]
//! struct Sample {
//!     channel: u8,
//!     value: u16,
//! }
//! ```
//!
//! `#[make_ule]` on a struct without `Ord`: the companion's ordering needs
//! it. Derive `Ord` or add `#[tarnvec::skip_derive(Ord)]`:
//!
//! ```compile_fail,E0277
//! use tarnvec::make_ule;
//!
//! #[make_ule(PointULE)]
//! #[derive(Copy, Clone, PartialEq, Eq)]
//! struct Point {
//!     x: u16,
//!     y: u16,
//! }
//! ```
//!
//! which compiles as:
//!
//! ```
//! use tarnvec::make_ule;
//!
//! #[make_ule(PointULE)]
//! #[derive(Copy, Clone, PartialEq, Eq)]
//! #[tarnvec::skip_derive(Ord)]
//! struct Point {
//!     x: u16,
//!     y: u16,
//! }
//! ```
//!
//! A field without a fixed-size byte form under `#[make_ule]`, here a
//! `String`
//! (``#[make_ule] cannot store `String`: it has no fixed-size byte form. A struct with variable-length fields takes #[make_varule(TagULE)]``):
//!
//! ```compile_fail
//! use tarnvec::make_ule;
//!
//! #[make_ule(TagULE)]
//! #[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
//! struct Tag {
//!     id: u8,
//!     name: String,
//! }
//! ```
//!
//! Variable-length data belongs in `#[make_varule]`. A misspelt option word
//! near an accepted one is named in the error: `#[tarnvec::derive(Serialise)]`
//! gives ``... #[tarnvec::derive(Serialise)] (did you mean `Serialize`?)``.
//!
//! An option word that the macro does not know, here `Clone`
//! (`Found unknown derive attribute for #[make_ule]: #[tarnvec::derive(Clone)]`);
//! `Clone` goes in the ordinary `#[derive(...)]`:
//!
//! ```compile_fail
//! use tarnvec::make_ule;
//!
//! #[make_ule(PointULE)]
//! #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
//! #[tarnvec::derive(Clone)]
//! struct Point {
//!     x: u16,
//! }
//! ```
//!
//! An option above the macro attribute
//! (``cannot find `derive` in `tarnvec` ``); move it below `#[make_ule]`:
//!
//! ```compile_fail,E0433
//! use tarnvec::make_ule;
//!
//! #[tarnvec::derive(Debug)]
//! #[make_ule(PointULE)]
//! #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
//! struct Point {
//!     x: u16,
//! }
//! ```
//!
//! An enum without explicit discriminants
//! (`#[make_ule] must be applied to enums with explicit discriminants`):
//!
//! ```compile_fail
//! use tarnvec::make_ule;
//!
//! #[make_ule(ShapeULE)]
//! #[repr(u8)]
//! #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
//! enum Shape {
//!     Circle,
//!     Square,
//! }
//! ```
//!
//! A `#[make_varule]` struct with an owned `String` and the default
//! ordering (see [Traps](#traps)); `#[tarnvec::skip_derive(Ord)]` or
//! `Cow<'a, str>` fixes it:
//!
//! ```compile_fail,E0277
//! use tarnvec::make_varule;
//!
//! #[make_varule(NoteULE)]
//! #[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
//! struct Note {
//!     id: u16,
//!     text: String,
//! }
//! ```
//!
//! With the ordering left out it compiles; the struct still encodes, and a
//! stored value reads its fields in place:
//!
//! ```
//! use tarnvec::ule::encode_varule_to_box;
//! use tarnvec::make_varule;
//!
//! #[make_varule(NoteULE)]
//! #[derive(Clone, PartialEq, Eq)]
//! #[tarnvec::skip_derive(Ord)]
//! struct Note {
//!     id: u16,
//!     text: String,
//! }
//!
//! let note: Box<NoteULE> = encode_varule_to_box(&Note { id: 1, text: "hi".into() });
//! assert_eq!(&note.text, "hi");
//! ```
//!
//! A borrowed field in a struct without a lifetime
//! (`Can only generate TarnFrom impls for types with lifetimes`):
//!
//! ```compile_fail
//! use std::borrow::Cow;
//! use tarnvec::make_varule;
//!
//! #[make_varule(LabelULE)]
//! #[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
//! struct Label {
//!     text: Cow<'static, str>,
//! }
//! ```
//!
//! # Errors of the macro call itself
//!
//! | Message | Cause | Way out |
//! |---|---|---|
//! | `unexpected end of input, expected identifier` | `#[make_ule]` or `#[make_ule()]` | name the byte form: `#[make_ule(FooULE)]` |
//! | `unexpected token` | `#[make_ule(Foo, Bar)]`, `#[make_ule(a::FooULE)]` | one plain name |
//! | ``expected identifier, found keyword `struct` `` | a keyword as the name | another name |
//! | ``expected `struct`, `enum`, or `union` `` | the attribute stands on a function, an `impl`, ... | put it on the type |
//!
//! With any of these the annotated item is not emitted, so errors about its
//! name elsewhere in the crate follow; fix the first error first. Except on
//! something that is no type, the names the item uses still count as used.
