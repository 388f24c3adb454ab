//! Sequences of variable-length values stored in one validated buffer.

pub(crate) mod layout;
mod slice;
mod vec;

pub use slice::{VarTarnSlice, VarTarnSliceIter};
pub use vec::VarTarnVec;
