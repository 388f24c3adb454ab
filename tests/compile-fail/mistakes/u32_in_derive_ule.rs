//@ rendered
// `u32` is not itself a byte form: a packed struct holds its `ULE` type.
use tarnvec_derive::ULE;

#[derive(ULE, Copy, Clone)]
#[repr(C, packed)]
pub struct Header {
    pub flag: u8,
    pub length: u32,
}
