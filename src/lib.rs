//! Procedural macros that generate `ULE` and `VarULE` implementations and types for the `tarnvec` runtime library.
extern crate proc_macro;
