//! Zero-copy vectors and maps whose elements are stored as validated
//! little-endian bytes.
//!
//! A fixed-size type has an unaligned byte form ([`ule::ULE`]) that
//! [`ule::AsULE`] converts to and from; an unsized type has a validated
//! variable-length byte form ([`ule::VarULE`]), filled from ordinary values
//! through [`ule::EncodeAsVarULE`]. The `tarnvec_derive` crate generates these
//! implementations for user types; the [`guide`] explains its four macros and
//! their options.
//!
//! # Features
//!
//! - `derive`: re-exports the macros of `tarnvec_derive` (`tarnvec::ULE`,
//!   `tarnvec::VarULE`, `tarnvec::make_ule`, `tarnvec::make_varule`), so that
//!   a crate needs only this one dependency.
//! - `serde`: serialization of the containers, and the serialization support
//!   that `#[make_varule]` generates on request.

#![no_std]
#![deny(unsafe_op_in_unsafe_fn)]

extern crate alloc;

pub mod ule;

pub mod guide;

#[cfg(feature = "derive")]
pub use tarnvec_derive::{make_ule, make_varule, VarULE, ULE};

/// The README's examples, run as doctests in the one-dependency setup that
/// they show.
#[cfg(all(doctest, feature = "derive", feature = "serde"))]
#[doc = include_str!("../../README.md")]
struct ReadmeExamples;

// ---- fixed-size containers ----
mod fixed;
pub mod maps;
pub use fixed::{TarnSlice, TarnSliceIter, TarnVec};
pub use maps::TarnMap;

// ---- variable-length containers and borrowing conversions ----
mod borrow_from;
mod var_cow;
mod var_vec;
pub mod vecs;

// ---- deserializing containers that outlive their input ----
#[cfg(feature = "serde")]
pub mod serde_owned;
pub use borrow_from::TarnFrom;
pub use var_cow::VarTarnCow;
pub use var_vec::{VarTarnSlice, VarTarnSliceIter, VarTarnVec};

/// `if_serde!({ off.. } on..)`: the items `on..` when this crate has its
/// `serde` feature, `off..` when it has not. `#[make_varule]` wraps its
/// serialization items in it, with a `compile_error!` that names the feature
/// as `off..`: a crate that asks for them without the feature gets that one
/// error instead of the unresolved paths of the items.
#[cfg(feature = "serde")]
#[doc(hidden)]
#[macro_export]
macro_rules! __tarnvec_if_serde {
    ({ $($off:tt)* } $($on:tt)*) => { $($on)* };
}

#[cfg(not(feature = "serde"))]
#[doc(hidden)]
#[macro_export]
macro_rules! __tarnvec_if_serde {
    ({ $($off:tt)* } $($on:tt)*) => { $($off)* };
}

/// The check of the traits that `#[make_ule]` needs of a struct. Not a
/// public interface.
#[path = "derive_check.rs"]
pub mod __tarnvec_derive_check;

/// Items that generated code names by path. Not a public interface.
#[doc(hidden)]
pub mod __tarnvec_internal_reexport {
    pub use crate::__tarnvec_if_serde as if_serde;
    #[cfg(feature = "serde")]
    pub use crate::ule::deserialize_box_from_bytes as deserialize_boxed_varule;
    pub use crate::TarnFrom;
    pub use alloc::borrow;
    pub use alloc::boxed;
    #[cfg(feature = "serde")]
    pub use serde;
}
