//! The binding between a type and the containers that store it.

use crate::fixed::{TarnSlice, TarnVec};
use crate::ule::AsULE;

/// Names the container types that store values of `Self` as map keys or
/// values.
///
/// `#[make_ule]` and `#[make_varule]` implement this for the types they are
/// applied to, and it is implemented here for the primitive fixed-size types.
/// A fixed-size type `T` uses `TarnVec<'a, T>` and `TarnSlice<T>`; an unsized
/// byte form `U` uses the variable-length containers of `U`.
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
