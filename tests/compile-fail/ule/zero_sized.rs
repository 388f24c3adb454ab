//@ build-fail
// A zero-sized type has no bytes to count its values by.
use tarnvec_derive::ULE;

#[derive(ULE, Clone, Copy)]
#[repr(transparent)]
pub struct Nothing([u8; 0]);

#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
pub struct Empties {
    a: [u8; 0],
    b: [bool; 0],
}
