//! A zero-copy sorted map, [`TarnMap`], and the binding between a type and
//! the containers that store it, [`TarnMapKV`].
//!
//! A `TarnMap<'a, K, V>` keeps its keys in one container and its values in
//! another, at the same index, with the keys unique and sorted. A lookup is
//! a binary search that reads the stored bytes in place. See [`TarnMap`] for
//! the order of the keys and the cost of each operation.
//!
//! # Byte form
//!
//! [`TarnMap::to_bytes`] writes, and [`TarnMap::parse_bytes`] opens:
//!
//! ```text
//! keys_len: u32, little-endian | keys: keys_len bytes | values: the rest
//! ```
//!
//! `keys` is the byte form of `K::Container` and `values` that of
//! `V::Container`: for a fixed-size type the stored forms of the elements
//! one after the other; for an unsized type the element count, the start
//! offset of each element and the elements' bytes (see
//! [`VarTarnSlice`]). An empty map is four zero bytes.
//!
//! Opening checks everything that lookups rely on: the length prefix fits
//! the input, both containers are valid, they hold the same number of
//! elements, and every key is less than the next one. Any other input is an
//! error; opening never panics and never copies.
//!
//! ```
//! use tarnvec::TarnMap;
//!
//! let map: TarnMap<u16, str> = [(7u16, "seven"), (2, "two")].into_iter().collect();
//! let bytes = map.to_bytes();
//! assert_eq!(bytes[..8], [4, 0, 0, 0, 2, 0, 7, 0]); // keys_len, 2, 7
//! let opened = TarnMap::<u16, str>::parse_bytes(&bytes).expect("valid bytes");
//! assert_eq!(opened.get(&7), Some("seven"));
//! assert_eq!(opened, map);
//!
//! // Keys out of order are refused.
//! let mut swapped = bytes.clone();
//! swapped[4..8].copy_from_slice(&[7, 0, 2, 0]);
//! assert!(TarnMap::<u16, str>::parse_bytes(&swapped).is_err());
//! ```

mod map;
#[cfg(feature = "serde")]
mod serde_impls;
mod store;

pub use map::{TarnMap, TarnMapIter};
#[cfg(feature = "serde")]
pub(crate) use serde_impls::deserialize_entries;
pub use store::{MapEncode, MapStore};

use crate::fixed::{TarnSlice, TarnVec};
use crate::ule::{AsULE, ULE};
use crate::var_vec::{VarTarnSlice, VarTarnVec};
use alloc::boxed::Box;

/// Names the container types that store values of `Self` as map keys or
/// values.
///
/// `#[make_ule]` and `#[make_varule]` implement this for the types they are
/// applied to, and it is implemented here for the primitive fixed-size
/// types, `str` and slices of fixed-size byte forms. A fixed-size type `T`
/// uses `TarnVec<'a, T>` and `TarnSlice<T>`; an unsized byte form `U` uses
/// the variable-length containers of `U`.
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be a key or value of a `TarnMap`: it does not implement `TarnMapKV`",
    label = "not a map key or value",
    note = "a map stores variable-length values in their unsized byte forms: write `str` for strings, `[T]` for vectors or slices of `T`, `FooULE` for a struct `Foo` with `#[make_varule(FooULE)]`, such as `TarnMap<'a, u32, str>`; `insert` still takes `&str` or `String`",
    note = "fixed-size keys and values are the numbers, `bool`, `char` and the types with `#[make_ule]`"
)]
pub trait TarnMapKV<'a> {
    /// The possibly borrowed, growable container that holds many values
    /// (for example `TarnVec<'a, T>`).
    type Container;
    /// The borrowed slice form of `Container` (for example `TarnSlice<T>`).
    type Slice: ?Sized;
    /// What a lookup returns a reference to: the stored byte form of one
    /// value (for example `T::ULE`).
    type GetType: ?Sized;
    /// The owned form of one value that a lookup can be turned into (`T`
    /// itself for a fixed-size type, a box of the byte form for an unsized
    /// one).
    type OwnedType;
}

/// A [`TarnMapKV`] type whose container a [`TarnMap`] can read: one that
/// implements [`MapStore`] for this type, with the binding's stored and
/// owned forms. Every binding that `#[make_ule]` and `#[make_varule]`
/// generate, and those of this crate, are such types; it is implemented
/// for all of them.
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be a key or value of a `TarnMap`: it does not implement `TarnMapKV`",
    label = "not a map key or value",
    note = "a map stores variable-length values in their unsized byte forms: write `str` for strings, `[T]` for vectors or slices of `T`, `FooULE` for a struct `Foo` with `#[make_varule(FooULE)]`, such as `TarnMap<'a, u32, str>`; `insert` still takes `&str` or `String`",
    note = "fixed-size keys and values are the numbers, `bool`, `char` and the types with `#[make_ule]`"
)]
pub trait MapItem<'a>:
    TarnMapKV<
    'a,
    Container: MapStore<
        'a,
        Element = Self,
        Stored = <Self as TarnMapKV<'a>>::GetType,
        Owned = <Self as TarnMapKV<'a>>::OwnedType,
    >,
>
{
}

impl<'a, T> MapItem<'a> for T
where
    T: TarnMapKV<'a> + ?Sized,
    T::Container: MapStore<'a, Element = T, Stored = T::GetType, Owned = T::OwnedType>,
{
}

macro_rules! fixed_kv {
    ($($ty:ty),*) => {$(
        impl<'a> TarnMapKV<'a> for $ty {
            type Container = TarnVec<'a, $ty>;
            type Slice = TarnSlice<$ty>;
            type GetType = <$ty as AsULE>::ULE;
            type OwnedType = $ty;
        }
    )*};
}
fixed_kv!(u8, u16, u32, u64, u128, i8, i16, i32, i64, i128, bool, char, f32, f64);

/// Strings use the default format, as every unsized binding does: a map of
/// strings holds up to `u32::MAX` entries and 4 GiB of text.
impl<'a> TarnMapKV<'a> for str {
    type Container = VarTarnVec<'a, str>;
    type Slice = VarTarnSlice<str>;
    type GetType = str;
    type OwnedType = Box<str>;
}

/// Slices use the default format, as strings do.
impl<'a, T: ULE> TarnMapKV<'a> for [T] {
    type Container = VarTarnVec<'a, [T]>;
    type Slice = VarTarnSlice<[T]>;
    type GetType = [T];
    type OwnedType = Box<[T]>;
}
