//! Byte forms of arrays.

use super::fixed_ints::check_whole_values;
use super::{AsULE, UleError, ULE};

// SAFETY: an array of a ULE type has the alignment of its element (1) and no
// padding between elements, so it is `N * size_of::<T>()` initialised bytes.
// validate_bytes accepts only whole arrays (a zero-sized array only the empty
// input), and then lets T validate every element: the input is a whole
// number of arrays, hence a whole number of elements.
unsafe impl<T: ULE, const N: usize> ULE for [T; N] {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        check_whole_values::<Self>(bytes)?;
        T::validate_bytes(bytes)
    }
}

impl<T: AsULE, const N: usize> AsULE for [T; N] {
    type ULE = [T::ULE; N];
    #[inline]
    fn to_unaligned(self) -> Self::ULE {
        self.map(T::to_unaligned)
    }
    #[inline]
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        unaligned.map(T::from_unaligned)
    }
}
