// The expansion accepts any field type; a type without a byte form fails
// where the generated validator names it.
use tarnvec_derive::ULE;

#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
pub struct HasChar {
    pub a: u8,
    pub c: char,
}
