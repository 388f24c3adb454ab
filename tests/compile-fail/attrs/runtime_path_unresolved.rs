// A runtime path that names nothing is reported by the compiler at the
// option's string, where the path was written.
use tarnvec_derive::ULE;

#[derive(ULE, Clone, Copy)]
#[tarnvec(crate = "runtime")]
#[repr(C, packed)]
struct Missing {
    a: u8,
}
