//! The runtime renamed back at the crate root with `extern crate`: generated
//! code that names `::tarnvec` finds it without the option.

extern crate tv as tarnvec;

use std::borrow::Cow;
use tarnvec::ule::{encode_varule_to_box, UleError, VarULE, ULE};
use tarnvec::{TarnVec, VarTarnVec};
use tarnvec_derive::{make_ule, make_varule, VarULE, ULE};

#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
struct Pixel {
    on: bool,
    level: u8,
}

#[derive(VarULE)]
#[repr(C, packed)]
struct Run {
    on: bool,
    text: str,
}

#[make_ule(PointULE)]
#[derive(Clone, Copy, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Point {
    x: u16,
    y: i32,
}

#[make_varule(PersonULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[tarnvec::derive(Debug)]
struct Person<'a> {
    age: u8,
    name: Cow<'a, str>,
    points: TarnVec<'a, Point>,
}

#[test]
fn every_macro_finds_the_aliased_runtime() {
    assert!(Pixel::validate_bytes(&[1, 9]).is_ok());
    assert_eq!(
        Pixel::validate_bytes(&[2, 9]).map_err(|e| e.root_cause().clone()),
        Err(UleError::parse::<bool>())
    );
    assert_eq!(&Run::parse_bytes(&[0, b'o', b'k']).unwrap().text, "ok");
    assert!(Run::parse_bytes(&[2, b'o', b'k']).is_err());

    let points = [Point { x: 1, y: -2 }];
    let stored = TarnVec::from_slice(&points);
    assert_eq!(stored.to_vec(), points);

    let ada = Person {
        age: 36,
        name: "Ada".into(),
        points: TarnVec::from_slice(&points),
    };
    let boxed: Box<PersonULE> = encode_varule_to_box(&ada);
    assert_eq!(Person::from(&*boxed), ada);
    let people: VarTarnVec<PersonULE> = VarTarnVec::from(&[ada.clone()][..]);
    assert_eq!(Person::from(people.get(0).unwrap()), ada);
}
