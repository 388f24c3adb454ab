// Tokens that the attribute macros hand back to the compiler unchanged: raw
// identifiers, lifetimes, every kind of literal, joint punctuation and the
// invisible groups of macro_rules! fragments all survive the trip through
// the engine, so this compiles cleanly.
use tarnvec_derive::{make_ule, ULE};

/// A doc comment with "quotes", a \ backslash, a tab	and é.
#[make_ule(PointULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
pub struct Point {
    pub r#type: u32,
    pub b: [u8; 0x2 + ('a' as usize - 97) + (-1i8 + 1) as usize + b"x".len() - 1],
}

const _: () = assert!(core::mem::size_of::<PointULE>() == 6);
const _: () = assert!(1.5e0 > 1.0 && r#"raw"#.len() == 3 && b'\n' == 10);

pub fn type_of<'a>(point: &'a Point) -> &'a u32 {
    match point {
        Point { r#type, .. } => r#type,
    }
}

macro_rules! declare {
    ($name:ident, $ule:ident, $vis:vis, $ty:ty) => {
        #[make_ule($ule)]
        #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
        pub struct $name {
            $vis value: $ty,
        }
    };
}
declare!(Wrapped, WrappedULE, pub, u16);

const _: () = assert!(core::mem::size_of::<WrappedULE>() == 2);

#[derive(ULE, Copy, Clone, PartialEq, Eq)]
#[repr(C, packed)]
pub struct Raw {
    pub a: <u16 as tarnvec::ule::AsULE>::ULE,
    pub b: PointULE,
}

macro_rules! letters {
    ($a:expr, $b:literal) => {
        #[make_ule(LetterULE)]
        #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
        #[repr(u8)]
        pub enum Letter {
            A = $a,
            B = $b,
        }
    };
}
letters!(3, 0x10);

const _: () = assert!(Letter::A as u8 == 3 && Letter::B as u8 == 16);
const _: () = assert!(core::mem::size_of::<LetterULE>() == 1);
