//! Nothing here: the test in `tests/` is the crate's point.
