//! The validators read each field's type and offset off the struct that is
//! stored, not off a copy of the field's tokens, which the compiler may read
//! differently where it is pasted: a `macro_rules!` fragment loses its
//! grouping, `stringify!` its spacing, and a constant may be shadowed. Each
//! struct here once had a validator that checked another layout or another
//! type than the one read back.

mod common;

use common::{check_every_byte, check_short_prefixes_refused, is_bool};
use core::mem::{offset_of, size_of};
use tarnvec::ule::{AsULE, UleError, VarULE, ULE};
use tarnvec::{TarnVec, VarTarnVec};

/// `Pick<3>` is `bool`, `Pick<5>` is `u8`.
pub trait Picked {
    type T;
}
pub struct Pick<const N: usize>;
impl Picked for Pick<3> {
    type T = bool;
}
impl Picked for Pick<5> {
    type T = u8;
}

mod fragments {
    use super::{Pick, Picked};
    use std::borrow::Cow;
    use tarnvec_derive::{make_ule, make_varule, VarULE, ULE};

    /// Named like the constants that validators once declared.
    pub const ZERO: usize = 2;
    pub const SIZE_0: usize = 3;
    pub const OFFSET_1: usize = 4;

    macro_rules! records {
        ($n:expr, $t:ty) => {
            // The head is `($n) * 16` bytes; a copy of the tokens that
            // loses the fragment's grouping reads `1 + 1 * 16`.
            #[derive(VarULE)]
            #[repr(C, packed)]
            pub struct Long {
                pub head: [u8; $n * 16],
                pub flag: $t,
                pub rest: [u8],
            }

            #[derive(ULE, Clone, Copy)]
            #[repr(C, packed)]
            pub struct Short {
                pub head: [u8; $n * 2],
                pub flag: $t,
            }

            #[make_ule(SizedULE)]
            #[derive(Clone, Copy, Debug, PartialEq, Eq, PartialOrd, Ord)]
            pub struct Sized {
                pub a: [u8; ZERO],
                pub b: [u8; SIZE_0],
                pub flag: $t,
                pub c: [u8; OFFSET_1],
            }

            #[make_varule(NamedULE)]
            #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
            pub struct Named<'a> {
                pub a: [u8; ZERO],
                pub flag: $t,
                pub name: Cow<'a, str>,
            }
        };
    }
    records!(1 + 1, bool);

    // The struct reads `x+y` (3 characters, a `bool`), a copy of its
    // tokens `x + y` (5, a `u8`); rustfmt would add the spaces.
    #[rustfmt::skip]
    #[derive(ULE, Clone, Copy)]
    #[repr(C, packed)]
    pub struct Spaced {
        pub flag: <Pick<{ stringify!(x+y).len() }> as Picked>::T,
    }

    #[rustfmt::skip]
    #[derive(VarULE)]
    #[repr(C, packed)]
    pub struct SpacedTail {
        pub flag: <Pick<{ stringify!(x+y).len() }> as Picked>::T,
        pub rest: str,
    }

    /// A tail that is itself a derived struct: its metadata is the one the
    /// whole struct is rebuilt with.
    #[derive(VarULE)]
    #[repr(C, packed)]
    pub struct Nested {
        pub tag: [u8; ZERO],
        pub inner: SpacedTail,
    }
}

#[test]
fn fragment_sizes_are_those_of_the_struct() {
    use fragments::{Long, Short, Sized, SizedULE};
    assert_eq!(size_of::<Short>(), 5);
    assert_eq!(offset_of!(Sized, c), 6);
    assert_eq!(size_of::<SizedULE>(), 10);

    // 32 bytes of head, the flag, then the rest.
    let mut bytes = vec![7; 40];
    bytes[32] = 1;
    let long = Long::parse_bytes(&bytes).expect("a whole head and a flag");
    assert_eq!(long.rest.len(), 7);
    assert_eq!(long.as_bytes().len(), 40);
    check_short_prefixes_refused(&bytes, 33, |b| Long::parse_bytes(b).is_ok());
    check_every_byte(&bytes, &[32], is_bool, |b| Long::validate_bytes(b).is_ok());

    check_every_byte(&[0, 0, 0, 0, 1], &[4], is_bool, |b| {
        Short::validate_bytes(b).is_ok()
    });
    let short = Short::parse_bytes_to_slice(&[1, 2, 3, 4, 1, 5, 6, 7, 8, 0]).unwrap();
    assert_eq!(short.len(), 2);
    assert_eq!({ short[1].head }, [5, 6, 7, 8]);
}

#[test]
fn attribute_macros_keep_the_constants_and_fragments_of_the_struct() {
    use fragments::{Named, NamedULE, Sized, SizedULE};
    let sized = [
        Sized {
            a: [1, 2],
            b: [3, 4, 5],
            flag: true,
            c: [6, 7, 8, 9],
        },
        Sized {
            a: [0; 2],
            b: [0; 3],
            flag: false,
            c: [0; 4],
        },
    ];
    let stored = TarnVec::from_slice(&sized);
    let bytes = stored.as_bytes();
    assert_eq!(&bytes[..10], [1, 2, 3, 4, 5, 1, 6, 7, 8, 9]);
    assert_eq!(
        TarnVec::<Sized>::parse_bytes(bytes).unwrap().to_vec(),
        sized
    );
    check_every_byte(&bytes[..10], &[5], is_bool, |b| {
        SizedULE::validate_bytes(b).is_ok()
    });
    assert_eq!(Sized::from_unaligned(sized[0].to_unaligned()), sized[0]);

    let named = [Named {
        a: [1, 2],
        flag: true,
        name: "hi".into(),
    }];
    let stored: VarTarnVec<NamedULE> = VarTarnVec::from(&named[..]);
    let first = stored.get(0).expect("one element");
    assert_eq!(first.as_bytes(), [1, 2, 1, b'h', b'i']);
    assert_eq!(Named::from(first), named[0]);
    check_every_byte(first.as_bytes(), &[2], is_bool, |b| {
        NamedULE::validate_bytes(b).is_ok()
    });
    check_short_prefixes_refused(first.as_bytes(), 3, |b| NamedULE::parse_bytes(b).is_ok());
}

#[test]
fn a_field_type_is_validated_as_the_type_that_is_stored() {
    use fragments::{Spaced, SpacedTail};
    // The field is a `bool`: its copy `Pick<5>` would take any byte. The
    // error names the type that is stored too.
    assert_eq!(
        Spaced::validate_bytes(&[2]),
        Err(UleError::in_field::<Spaced, bool>(
            "flag",
            UleError::parse::<bool>()
        ))
    );
    check_every_byte(&[1], &[0], is_bool, |b| Spaced::validate_bytes(b).is_ok());
    check_every_byte(b"\x01hi", &[0], is_bool, |b| {
        SpacedTail::validate_bytes(b).is_ok()
    });
    assert_eq!(&SpacedTail::parse_bytes(b"\x00hi").unwrap().rest, "hi");
}

#[test]
fn a_derived_tail_rebuilds_the_whole_struct() {
    use fragments::Nested;
    let nested = Nested::parse_bytes(b"ab\x01xyz").expect("valid");
    assert_eq!(nested.tag, *b"ab");
    assert_eq!(&nested.inner.rest, "xyz");
    assert_eq!(core::mem::size_of_val(nested), 6);
    check_every_byte(b"ab\x01xyz", &[2], is_bool, |b| {
        Nested::validate_bytes(b).is_ok()
    });
    check_short_prefixes_refused(b"ab\x01", 3, |b| Nested::parse_bytes(b).is_ok());
    assert!(Nested::parse_bytes(b"ab\x01\xff").is_err());
}
