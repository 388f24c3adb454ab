//! The tiny user crate of the build-time comparison, on the runtime alone, with its `derive` feature.
use tarnvec::ule::RawBytesULE;
use tarnvec::ULE;

#[derive(ULE, Copy, Clone)]
#[repr(C, packed)]
pub struct Record {
    pub id: RawBytesULE<4>,
    pub kind: u8,
    pub flag: bool,
    pub code: RawBytesULE<2>,
}
