// An enum parses as a derive input, so the rejection comes from the
// expansions themselves: the repr check is the first one they make.
#[derive(tarnvec_derive::ULE)]
#[repr(u8)]
enum Letter {
    A = 0,
}

#[derive(tarnvec_derive::VarULE)]
#[repr(u8)]
enum Digit {
    Zero = 0,
}
