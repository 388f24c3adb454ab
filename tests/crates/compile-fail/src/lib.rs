//! Holds no code: the integration test `compile_fail` builds the cases under
//! `tests/compile-fail/` against this crate's dependencies.
