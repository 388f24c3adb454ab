//! Sequences of variable-length values stored in one validated buffer.

pub(crate) mod layout;
pub(crate) mod reads;
#[cfg(feature = "serde")]
mod serde_impls;
mod slice;
mod vec;

pub use slice::{VarTarnSlice, VarTarnSliceIter};
pub use vec::VarTarnVec;
