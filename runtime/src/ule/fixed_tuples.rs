//! Byte forms of tuples of two to six values.

use super::fixed_ints::check_whole_values;
use super::{AsULE, UleError, ULE};
use core::mem::size_of;

/// Declares `$name`, the byte form of a tuple of `$count` values: the
/// fields' byte forms one after the other, with no tag and no padding.
macro_rules! tuple_ule {
    ($($name:ident $count:literal => $($ty:ident $field:tt),+;)*) => {$(
        #[doc = concat!("The byte form of a tuple of ", stringify!($count), " values: the byte forms")]
        /// of its elements, one after the other, in the tuple's order.
        ///
        /// A tuple `(A, B, ..)` of types with byte forms has the byte form
        /// `(A::ULE, B::ULE, ..)` in this shape; it takes the sum of their
        /// sizes. Equality, ordering and hashing compare the elements' byte
        /// forms in order, as a tuple does; ordering exists when every
        /// element's byte form is ordered.
        #[repr(C)]
        #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Hash, Debug)]
        pub struct $name<$($ty),+>($(pub $ty),+);

        // SAFETY: a repr(C) struct of fields that all have alignment 1
        // (they are ULE) has alignment 1 and no padding: its size is the sum
        // of theirs, and every byte belongs to a field without padding.
        // validate_bytes accepts only whole values (a zero-sized tuple only
        // the empty input) in which every field's bytes, at the field's
        // offset, are accepted by the field's own type.
        unsafe impl<$($ty: ULE),+> ULE for $name<$($ty),+> {
            fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
                check_whole_values::<Self>(bytes)?;
                if size_of::<Self>() == 0 {
                    return Ok(());
                }
                for value in bytes.chunks_exact(size_of::<Self>()) {
                    let rest = value;
                    $(
                        let (field, rest) = rest.split_at(size_of::<$ty>());
                        <$ty as ULE>::validate_bytes(field)
                            .map_err(|cause| UleError::in_field::<Self, $ty>(stringify!($field), cause))?;
                    )+
                    debug_assert!(rest.is_empty());
                }
                Ok(())
            }
        }

        impl<$($ty: AsULE),+> AsULE for ($($ty,)+) {
            type ULE = $name<$($ty::ULE),+>;
            #[inline]
            fn to_unaligned(self) -> Self::ULE {
                $name($(self.$field.to_unaligned()),+)
            }
            #[inline]
            fn from_unaligned(unaligned: Self::ULE) -> Self {
                ($($ty::from_unaligned(unaligned.$field),)+)
            }
        }
    )*};
}

tuple_ule! {
    Tuple2ULE 2 => A 0, B 1;
    Tuple3ULE 3 => A 0, B 1, C 2;
    Tuple4ULE 4 => A 0, B 1, C 2, D 3;
    Tuple5ULE 5 => A 0, B 1, C 2, D 3, E 4;
    Tuple6ULE 6 => A 0, B 1, C 2, D 3, E 4, F 5;
}
