//! Items whose fields a `macro_rules!` macro fills in from fragments. The
//! compiler hands a fragment to the macros as one unit (`$n * 16` with
//! `$n = 1 + 1` is 32); what the macros write from it, the user's struct
//! included, must read as that same unit. Each struct is compared with the
//! same struct written without the macros.

use core::mem::{offset_of, size_of};
use std::borrow::Cow;
use tarnvec::ule::{encode_varule_to_box, AsULE, UleError, VarULE, ULE};

// Named like what the validators compute, as a user may name things.
const ZERO: usize = 1;
const SIZE_0: usize = 2;
const OFFSET_1: usize = 3;

macro_rules! long {
    ($name:ident, $n:expr) => {
        #[derive(tarnvec_derive::VarULE)]
        #[repr(C, packed)]
        pub struct $name {
            pub head: [u8; $n * 16],
            pub rest: [u8],
        }
    };
}
long!(Long, 1 + 1);
long!(LongConsts, ZERO + ZERO);

/// Where a parsed value's `rest` starts, and the lengths of its fields.
fn split_of<T: VarULE + ?Sized>(
    bytes: &[u8],
    fields: impl Fn(&T) -> (&[u8], &[u8]),
) -> Result<(usize, usize, usize), UleError> {
    let value = T::parse_bytes(bytes)?;
    let (head, rest) = fields(value);
    let start = value as *const T as *const u8 as usize;
    Ok((rest.as_ptr() as usize - start, head.len(), rest.len()))
}

#[test]
fn derive_varule_splits_where_the_struct_does() {
    // Written without the macros, the head is this long.
    const HEAD: usize = size_of::<[u8; (1 + 1) * 16]>();
    let bytes = [7u8; 40];
    for parse in [
        |b| split_of::<Long>(b, |r| (&r.head, &r.rest)),
        |b| split_of::<LongConsts>(b, |r| (&r.head, &r.rest)),
    ] {
        assert_eq!(parse(&bytes), Ok((HEAD, HEAD, 40 - HEAD)));
        assert_eq!(parse(&bytes[..HEAD]), Ok((HEAD, HEAD, 0)));
        // 17 bytes would do for a head read as `1 + 1 * 16`.
        assert!(parse(&bytes[..17]).is_err());
        assert!(parse(&bytes[..HEAD - 1]).is_err());
    }
}

macro_rules! flagged {
    ($name:ident, $n:expr, $flag:ty) => {
        #[derive(tarnvec_derive::ULE, Copy, Clone)]
        #[repr(C, packed)]
        pub struct $name {
            pub pad: [u8; $n * 2],
            pub flag: $flag,
        }
    };
}
flagged!(Flagged, 1 + 1, bool);
flagged!(FlaggedConsts, SIZE_0 - ZERO + ZERO, <bool as AsULE>::ULE);

#[repr(C, packed)]
pub struct FlaggedPlain {
    pub pad: [u8; (1 + 1) * 2],
    pub flag: bool,
}

#[test]
fn derive_ule_checks_the_byte_the_struct_reads() {
    assert_eq!(size_of::<Flagged>(), size_of::<FlaggedPlain>());
    assert_eq!(offset_of!(Flagged, flag), offset_of!(FlaggedPlain, flag));
    assert_eq!(size_of::<FlaggedConsts>(), 5);
    for validate in [Flagged::validate_bytes, FlaggedConsts::validate_bytes] {
        assert_eq!(validate(&[2, 2, 2, 2, 1]), Ok(()));
        // The flag is byte 4; a validator that read byte 3 would take this.
        assert!(validate(&[0, 0, 0, 0, 2]).is_err());
        assert!(validate(&[0, 0, 0, 0]).is_err());
    }
}

macro_rules! headed {
    ($name:ident, $ule:ident, $n:expr, $t:ty) => {
        #[tarnvec_derive::make_ule($ule)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        #[repr(C)]
        pub struct $name {
            pub head: [u8; $n * 2],
            pub count: $t,
        }
    };
}
headed!(Headed, HeadedULE, 1 + 1, u16);
headed!(HeadedConsts, HeadedConstsULE, OFFSET_1 - ZERO, u16);

#[repr(C)]
pub struct HeadedPlain {
    pub head: [u8; (1 + 1) * 2],
    pub count: u16,
}

#[test]
fn make_ule_keeps_the_users_struct_and_sizes_the_companion_by_it() {
    assert_eq!(size_of::<Headed>(), size_of::<HeadedPlain>());
    assert_eq!(offset_of!(Headed, count), offset_of!(HeadedPlain, count));
    assert_eq!(size_of::<HeadedConsts>(), size_of::<HeadedPlain>());
    assert_eq!(size_of::<HeadedULE>(), 6);
    let value = Headed {
        head: [1, 2, 3, 4],
        count: 0x0506,
    };
    let ule = value.to_unaligned();
    assert_eq!(ULE::slice_as_bytes(&[ule]), [1, 2, 3, 4, 6, 5]);
    assert_eq!(Headed::from_unaligned(ule), value);
    assert_eq!(HeadedULE::validate_bytes(&[0; 5]), Err(UleError::length::<HeadedULE>(5)));
}

macro_rules! named {
    ($name:ident, $ule:ident, $l:lifetime, $n:expr, $text:ty) => {
        #[tarnvec_derive::make_varule($ule)]
        #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct $name<$l> {
            pub id: [u8; $n * 2],
            pub name: $text,
            pub data: &$l [u8],
        }
    };
}
named!(Named, NamedULE, 'a, 1 + 1, Cow<'a, str>);

pub struct NamedPlain<'a> {
    pub id: [u8; (1 + 1) * 2],
    pub name: Cow<'a, str>,
    pub data: &'a [u8],
}

#[test]
fn make_varule_keeps_the_users_struct_and_lifetime_fragments() {
    assert_eq!(size_of::<Named<'static>>(), size_of::<NamedPlain<'static>>());
    let value = Named {
        id: [1, 2, 3, 4],
        name: Cow::Borrowed("tarn"),
        data: &[9, 8],
    };
    let boxed: Box<NamedULE> = encode_varule_to_box(&value);
    let bytes = boxed.as_bytes();
    assert_eq!(bytes[..4], [1, 2, 3, 4]);
    let read = NamedULE::parse_bytes(bytes).expect("own encoding");
    assert_eq!((read.name(), read.data()), ("tarn", &[9u8, 8][..]));
    assert_eq!(Named::from(read), value);
    // Without the four id bytes the tail's header is read from the id.
    assert!(NamedULE::parse_bytes(&bytes[..3]).is_err());
}

// A lifetime fragment in every place the item takes one.
macro_rules! borrowed {
    ($l:lifetime, $name:ident, $ule:ident) => {
        #[tarnvec_derive::make_varule($ule)]
        #[derive(PartialEq, Eq, PartialOrd, Ord)]
        pub struct $name<$l>
        where
            $l: $l,
        {
            pub text: &$l str,
            pub bytes: Cow<$l, [u8]>,
        }
    };
}
borrowed!('x, Borrowed, BorrowedULE);

#[test]
fn lifetime_fragments_are_lifetimes() {
    let value = Borrowed {
        text: "fragment",
        bytes: Cow::Borrowed(&[1, 2, 3]),
    };
    let boxed: Box<BorrowedULE> = encode_varule_to_box(&value);
    let read = BorrowedULE::parse_bytes(boxed.as_bytes()).expect("own encoding");
    assert_eq!((read.text(), read.bytes()), ("fragment", &[1u8, 2, 3][..]));
}

// A whole item as a fragment, its field sized by another fragment.
macro_rules! attach {
    ($item:item) => {
        #[tarnvec_derive::make_ule(WholeULE)]
        $item
    };
}
macro_rules! whole {
    ($n:expr) => {
        attach! {
            #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
            pub struct Whole {
                pub head: [u8; $n * 2],
                pub tail: u8,
            }
        }
    };
}
whole!(1 + 1);

#[test]
fn item_fragments_are_re_emitted_whole() {
    assert_eq!(size_of::<Whole>(), size_of::<[u8; (1 + 1) * 2 + 1]>());
    let value = Whole {
        head: [1, 2, 3, 4],
        tail: 5,
    };
    assert_eq!(ULE::slice_as_bytes(&[value.to_unaligned()]), [1, 2, 3, 4, 5]);
    assert_eq!(Whole::from_unaligned(value.to_unaligned()), value);
}
