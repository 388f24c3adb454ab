//! Safe user code that once reached undefined behaviour or a wrong result
//! through what the macros generated, each with only the one user item that
//! caused it. (A `#[cfg]` on a variant is now a compile error: see the
//! compile-fail cases under make_ule/.)

use tarnvec::ule::{UleError, VarULE, ULE};
use tarnvec::TarnVec;

mod user_err {
    use tarnvec_derive::VarULE;

    /// A validator's `return Err(..)` that reached this would succeed.
    #[allow(non_snake_case, dead_code)]
    pub fn Err(_: tarnvec::ule::UleError) -> Result<(), tarnvec::ule::UleError> {
        Ok(())
    }

    #[derive(VarULE)]
    #[repr(C, packed)]
    pub struct Prefixed {
        pub len: <u32 as tarnvec::ule::AsULE>::ULE,
        pub rest: [u8],
    }
}

#[test]
fn a_user_err_function_does_not_accept_a_short_prefix() {
    use user_err::Prefixed;
    // Accepting these would let from_bytes_unchecked read past the input.
    for len in 0..4 {
        assert_eq!(
            Prefixed::parse_bytes(&[1, 0, 0, 0][..len]).map(|p| p.rest.len()),
            Err(UleError::parse::<Prefixed>()),
            "{len} bytes"
        );
    }
    assert_eq!(Prefixed::parse_bytes(&[1, 0, 0, 0, 9]).unwrap().rest, [9]);
}

mod user_zero {
    use tarnvec_derive::ULE;

    pub const ZERO: usize = 1;

    #[derive(ULE, Clone, Copy)]
    #[repr(C, packed)]
    pub struct Flags {
        pub flags: [bool; ZERO],
    }
}

#[test]
fn a_user_zero_constant_keeps_its_value_in_field_types() {
    use user_zero::Flags;
    assert_eq!(
        Flags::validate_bytes(&[5]).map_err(|e| e.root_cause().clone()),
        Err(UleError::parse::<bool>())
    );
    assert_eq!(Flags::parse_bytes_to_slice(&[1, 0]).unwrap().len(), 2);
}

mod user_size {
    use tarnvec_derive::make_ule;

    pub const SIZE: usize = 4;

    // The companion is 5 bytes: a size constant of the validator's own that
    // took this name would make the array 5 bytes long.
    #[make_ule(WordULE)]
    #[derive(Clone, Copy, Debug, PartialEq, Eq, PartialOrd, Ord)]
    pub struct Word {
        pub bytes: [u8; SIZE],
        pub last: bool,
    }
}

#[test]
fn make_ule_accepts_its_own_encoding_with_a_user_size_constant() {
    use user_size::Word;
    let words = [
        Word {
            bytes: [1, 2, 3, 4],
            last: true,
        },
        Word {
            bytes: [5, 6, 7, 8],
            last: false,
        },
    ];
    let bytes = TarnVec::from_slice(&words).as_bytes().to_vec();
    assert_eq!(bytes, [1, 2, 3, 4, 1, 5, 6, 7, 8, 0]);
    assert_eq!(
        TarnVec::<Word>::parse_bytes(&bytes).unwrap().to_vec(),
        words
    );
}

mod user_runtime_module {
    use std::borrow::Cow;
    use tarnvec_derive::{make_varule, VarULE};

    /// Everything of the runtime, but a safe `ULE` of its own that accepts
    /// any bytes: generated code that found the runtime through this module
    /// would put its `unsafe impl VarULE` on top of this validator.
    #[allow(unused_imports, dead_code, reason = "only generated code could use it")]
    mod tarnvec {
        pub use ::tarnvec::*;
        pub mod ule {
            pub use ::tarnvec::ule::*;
            #[allow(clippy::upper_case_acronyms, reason = "named as the trait it stands in for")]
            pub trait ULE: ::tarnvec::ule::ULE {
                fn validate_bytes(_: &[u8]) -> Result<(), UleError> {
                    Ok(())
                }
                fn slice_as_bytes(slice: &[Self]) -> &[u8] {
                    <Self as ::tarnvec::ule::ULE>::slice_as_bytes(slice)
                }
            }
            impl<T: ::tarnvec::ule::ULE> ULE for T {}
        }
    }

    #[derive(VarULE)]
    #[repr(C, packed)]
    pub struct Msg {
        pub flag: bool,
        pub text: str,
    }

    #[make_varule(NoteULE)]
    #[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
    pub struct Note<'a> {
        pub flag: bool,
        pub text: Cow<'a, str>,
    }
}

#[test]
fn a_user_module_named_tarnvec_does_not_replace_the_validators() {
    use user_runtime_module::{Msg, NoteULE};
    let forged = [2, b'h', b'i'];
    // The error comes from the runtime's own `bool` validator.
    assert_eq!(
        Msg::parse_bytes(&forged)
            .map(|m| m.text.len())
            .map_err(|e| e.root_cause().clone()),
        Err(UleError::parse::<bool>())
    );
    assert_eq!(
        NoteULE::parse_bytes(&forged)
            .map(|n| n.text.len())
            .map_err(|e| e.root_cause().clone()),
        Err(UleError::parse::<bool>())
    );
    let good = [1, b'h', b'i'];
    assert_eq!(&Msg::parse_bytes(&good).unwrap().text, "hi");
    assert_eq!(&NoteULE::parse_bytes(&good).unwrap().text, "hi");
}

mod user_binding_names {
    #![allow(non_upper_case_globals, dead_code)]
    use std::borrow::Cow;
    use tarnvec::ule::UleError;
    use tarnvec_derive::{make_varule, VarULE, ULE};

    // Named like the bindings of the validators' `if let` and `let else`
    // patterns, which a constant in scope turns into comparisons: an error
    // other than this one would no longer be returned, and only a tail
    // equal to this one would be read. (A constant named like a parameter,
    // `bytes`, is a compile error instead: a parameter's pattern cannot be
    // refutable.)
    pub const cause: UleError = UleError::ParseError { ty: "nothing" };
    pub const last_field_bytes: &[u8] = b"";

    #[derive(ULE, Clone, Copy)]
    #[repr(C, packed)]
    pub struct Flag {
        pub flag: bool,
    }

    #[derive(VarULE)]
    #[repr(C, packed)]
    pub struct Text {
        pub flag: bool,
        pub text: str,
    }

    #[make_varule(PairULE)]
    #[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
    pub struct Pair<'a> {
        pub flag: bool,
        pub first: Cow<'a, str>,
        pub second: Cow<'a, str>,
    }
}

#[test]
fn user_constants_named_like_pattern_bindings_change_no_verdict() {
    use tarnvec::ule::encode_varule_to_box;
    use user_binding_names::{Flag, Pair, PairULE, Text};
    assert!(Flag::validate_bytes(&[2]).is_err());
    assert!(Flag::validate_bytes(&[0]).is_ok());
    assert!(Text::validate_bytes(&[2]).is_err());
    assert!(Text::validate_bytes(&[0, 0xff]).is_err());
    assert_eq!(&Text::parse_bytes(b"\x01hi").unwrap().text, "hi");
    let pair = Pair {
        flag: true,
        first: "a".into(),
        second: "bc".into(),
    };
    let stored = encode_varule_to_box::<_, PairULE>(&pair);
    let mut forged = stored.as_bytes().to_vec();
    assert!(PairULE::parse_bytes(&forged).is_ok());
    // Not UTF-8 in the second string.
    *forged.last_mut().unwrap() = 0xff;
    assert!(PairULE::parse_bytes(&forged).is_err());
    forged[0] = 2;
    assert!(PairULE::parse_bytes(&forged).is_err());
}
