//! Compile-time helpers for the tests of `#[make_ule]`; the generated types
//! themselves live in the test files, next to the checks that use them.

/// Implemented exactly when `Self` and `T` are the same type.
pub trait SameAs<T: ?Sized> {}
impl<T: ?Sized> SameAs<T> for T {}

/// Compiles only when `A` and `B` are the same type.
pub fn assert_same_type<A: ?Sized + SameAs<B>, B: ?Sized>() {}
