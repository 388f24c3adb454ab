//! Field types that resolve only where the item stands: items declared in a
//! function body (one of them hiding a module's item of the same name), and
//! paths through `self`, `super` and `crate`. Each expansion's impls stand in
//! a block of their own and must read these types as the item does.

use std::borrow::Cow;
use tarnvec::ule::{encode_varule_to_box, AsULE, VarULE, ULE};

/// Four bytes; the function below declares a `Digit` of one byte that hides
/// this one.
#[tarnvec_derive::make_ule(DigitULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Digit {
    pub value: u32,
}

pub mod outer {
    #[tarnvec_derive::make_ule(CodeULE)]
    #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
    pub struct Code {
        pub n: u16,
    }

    pub mod inner {
        use std::borrow::Cow;

        #[tarnvec_derive::make_ule(LocalULE)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct Local {
            pub flag: bool,
        }

        #[tarnvec_derive::make_ule(PairULE)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct Pair {
            pub up: super::Code,
            pub here: self::Local,
            pub root: crate::outer::Code,
        }

        #[tarnvec_derive::make_varule(NoteULE)]
        #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct Note<'a> {
            pub code: super::Code,
            pub text: Cow<'a, str>,
        }

        #[derive(tarnvec_derive::ULE, Copy, Clone)]
        #[repr(C, packed)]
        pub struct RawPair {
            pub up: super::CodeULE,
            pub here: self::LocalULE,
        }

        #[derive(tarnvec_derive::VarULE)]
        #[repr(C, packed)]
        pub struct RawNote {
            pub code: crate::outer::CodeULE,
            pub text: str,
        }
    }
}

#[test]
fn paths_through_self_super_and_crate_resolve_as_in_the_item() {
    use outer::inner::{Local, Note, NoteULE, Pair, PairULE, RawNote, RawPair};
    use outer::Code;

    let pair = Pair { up: Code { n: 0x0102 }, here: Local { flag: true }, root: Code { n: 7 } };
    assert_eq!(core::mem::size_of::<PairULE>(), 5);
    assert_eq!(Pair::from_unaligned(pair.to_unaligned()), pair);

    let note = Note { code: Code { n: 9 }, text: Cow::Borrowed("nine") };
    let boxed = encode_varule_to_box::<_, NoteULE>(&note);
    assert_eq!(Note::from(&*boxed), note);

    assert!(RawPair::validate_bytes(&[1, 2, 1]).is_ok());
    assert!(RawPair::validate_bytes(&[1, 2, 2]).is_err(), "a bool byte of 2 was accepted");
    let raw = RawNote::parse_bytes(&[9, 0, b'h', b'i']).expect("valid bytes");
    assert_eq!(&raw.text, "hi");
}

#[test]
fn items_of_a_function_body_are_field_types() {
    /// Hides the module's four-byte `Digit`.
    #[tarnvec_derive::make_ule(DigitULE)]
    #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
    struct Digit {
        value: u8,
    }

    #[tarnvec_derive::make_ule(NumberULE)]
    #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
    struct Number {
        high: Digit,
        low: Digit,
    }

    #[tarnvec_derive::make_varule(EntryULE)]
    #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
    struct Entry<'a> {
        digit: Digit,
        name: Cow<'a, str>,
    }

    #[derive(tarnvec_derive::ULE, Copy, Clone)]
    #[repr(C, packed)]
    struct RawDigits {
        first: DigitULE,
        second: DigitULE,
    }

    #[derive(tarnvec_derive::VarULE)]
    #[repr(C, packed)]
    struct RawEntry {
        digit: DigitULE,
        rest: [u8],
    }

    // Sizes of the one-byte `Digit`: the module's would make them 8 and 4.
    assert_eq!(core::mem::size_of::<NumberULE>(), 2);
    assert_eq!(core::mem::size_of::<RawDigits>(), 2);
    let number = Number { high: Digit { value: 4 }, low: Digit { value: 2 } };
    assert_eq!(Number::from_unaligned(number.to_unaligned()), number);
    assert_eq!(<Number as AsULE>::ULE::slice_as_bytes(&[number.to_unaligned()]), &[4, 2]);

    let entry = Entry { digit: Digit { value: 5 }, name: Cow::Borrowed("five") };
    let boxed = encode_varule_to_box::<_, EntryULE>(&entry);
    assert_eq!(boxed.as_bytes(), b"\x05five");
    assert_eq!(Entry::from(&*boxed), entry);

    assert!(RawDigits::validate_bytes(&[1, 2, 3, 4]).is_ok());
    assert!(RawDigits::validate_bytes(&[1, 2, 3]).is_err());
    let raw = RawEntry::parse_bytes(&[3, 1, 2]).expect("valid bytes");
    assert_eq!(&raw.rest, &[1, 2]);
    // The module's `Digit` is still the four-byte one.
    assert_eq!(core::mem::size_of::<crate::DigitULE>(), 4);
}
