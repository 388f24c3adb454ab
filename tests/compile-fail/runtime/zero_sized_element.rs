//@ build-fail
// Zero-sized values take no bytes, so a container of them could not say how
// many it holds once written out. The runtime refuses them where a function
// that needs the count is instantiated; the error stands in the runtime's
// source (0:0 here), once per refusing function.
use tarnvec::ule::ULE;
use tarnvec::{TarnSlice, TarnVec};

pub fn three_empty_arrays() -> usize {
    TarnVec::<[u8; 0]>::from_slice(&[[], [], []]).len()
}

pub fn parse_empty_arrays(bytes: &[u8]) -> bool {
    TarnSlice::<[bool; 0]>::parse_bytes(bytes).is_ok()
}

pub fn parse_raw_empty(bytes: &[u8]) -> usize {
    <[u8; 0] as ULE>::parse_bytes_to_slice(bytes).map_or(0, <[_]>::len)
}
