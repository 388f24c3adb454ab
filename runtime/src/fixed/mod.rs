//! Containers of fixed-size values stored as their byte forms.

mod slice;
mod vec;

pub use slice::{TarnSlice, TarnSliceIter};
pub use vec::TarnVec;
#[cfg(feature = "serde")]
mod serde_impls;
