// The expansion accepts any tail type; one without a variable-length byte
// form fails where the generated code names it.
use tarnvec_derive::VarULE;

#[derive(VarULE)]
#[repr(C, packed)]
pub struct SizedTail {
    pub a: u8,
    pub b: [char],
}
