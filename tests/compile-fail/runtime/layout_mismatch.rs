// The validators' layout helper stops the build when the offset that a
// validator computed for a field is not the compiler's. With field types
// read off the struct, no packed or transparent struct reaches this through
// the macros; the helper is called directly here, with a wrong start.
#[repr(C, packed)]
pub struct Pair {
    pub a: u8,
    pub b: bool,
}

pub const RIGHT: usize =
    tarnvec::ule::field_of(|s: &Pair| s.b, 1, core::mem::offset_of!(Pair, b)).end;

pub const WRONG: usize =
    tarnvec::ule::field_of(|s: &Pair| s.b, 2, core::mem::offset_of!(Pair, b)).end;
