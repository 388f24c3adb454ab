//! Every macro of `tarnvec_derive`, with every option, expanded in modules
//! that define the names generated code must not pick up: functions named
//! `Ok`, `Err` and `Some`, `Result` and `Option` aliases, a module `core`,
//! constants named like the validators' own, a glob import of `Ok`, `Err`
//! and `None` variants, and macros named like those of `core`.
//!
//! The crate builds without a warning under the lints below (and clippy's,
//! with `-D warnings`); the tests check that the generated code behaves as
//! it does without these names.
#![deny(warnings, missing_docs, unused_qualifications, unreachable_pub)]

pub mod bare;
pub mod bindings;
pub mod shadowed;
