use tarnvec_derive::ULE;

#[derive(ULE, Clone, Copy)]
#[repr(transparent)]
pub enum Single {
    A(u8),
}

#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
pub union Either {
    pub a: u8,
    pub b: bool,
}
