//! Types named like the generic parameters of the generated methods (`S`
//! of `serialize`, `D` of `deserialize`, `H` of `hash`) keep their meaning
//! inside those methods.
#![allow(dead_code)]

use std::borrow::Cow;
use tarnvec::ule::{encode_varule_to_box, VarULE};
use tarnvec_derive::{make_ule, make_varule};

/// Named like the serializer's parameter.
#[make_varule(SULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[cfg_attr(feature = "serde", derive(serde::Serialize, serde::Deserialize))]
#[tarnvec::derive(Debug)]
#[cfg_attr(feature = "serde", tarnvec::derive(Serialize, Deserialize))]
pub struct S<'a> {
    pub id: u8,
    #[cfg_attr(feature = "serde", serde(borrow))]
    pub text: Cow<'a, str>,
}

/// Named like the deserializer's parameter.
#[make_varule(DULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[cfg_attr(feature = "serde", derive(serde::Serialize, serde::Deserialize))]
#[cfg_attr(feature = "serde", tarnvec::derive(Serialize, Deserialize))]
pub struct D<'a> {
    pub id: u8,
    #[cfg_attr(feature = "serde", serde(borrow))]
    pub text: Cow<'a, str>,
}

/// A companion named like the hasher's parameter.
#[make_varule(H)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[tarnvec::derive(Hash)]
pub struct Hashed<'a> {
    pub text: Cow<'a, str>,
}

/// A fixed-size struct named like the hasher's parameter.
#[make_ule(HULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
#[tarnvec::derive(Hash)]
pub struct HFixed(pub u8);

#[test]
fn companions_named_like_generic_parameters_work() {
    let s: Box<SULE> = encode_varule_to_box(&S {
        id: 1,
        text: "s".into(),
    });
    assert_eq!(
        S::from(&*s),
        S {
            id: 1,
            text: "s".into()
        }
    );
    let d: Box<DULE> = encode_varule_to_box(&D {
        id: 2,
        text: "d".into(),
    });
    assert_eq!(d.as_bytes(), [2, b'd']);
    let h: Box<H> = encode_varule_to_box(&Hashed { text: "h".into() });
    assert_eq!(h.as_bytes(), b"h");
}
