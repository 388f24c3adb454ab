//! The tiny user crate of the build-time comparison, on the syn derive.
use syn_derive_bench::Marker;
use tarnvec::ule::RawBytesULE;

pub trait Marker {}

#[derive(Marker, Copy, Clone)]
#[repr(C, packed)]
pub struct Record {
    pub id: RawBytesULE<4>,
    pub kind: u8,
    pub flag: bool,
    pub code: RawBytesULE<2>,
}
