//! A macro call in a fixed-size field's type is copied into the companion
//! and into the encoder, and a stateful macro gives each copy another
//! length: the companion's field is 2 bytes where the struct's is 4. The
//! encoder then lays the bytes out for the one and the companion reads them
//! as the other; the encoding must be refused, never handed out.

#![forbid(unsafe_code)]
use std::panic::{catch_unwind, AssertUnwindSafe};
use tarnvec::ule::{encode_varule_to_box, VarULE};
use tarnvec::VarTarnVec;
use tarnvec_attack_rewrite::answers;
use tarnvec_derive::make_varule;

#[make_varule(LengthsULE)]
#[tarnvec::skip_derive(Ord)]
struct Lengths {
    head: [u8; answers!(4usize, 2usize, 4usize)],
    name: String,
    rest: String,
}

#[test]
fn an_encoding_laid_out_for_another_length_is_refused() {
    // The copies disagree: the struct's field is 4 bytes (the value below
    // has the type), the companion's 2 (where its unsized part starts).
    assert_eq!(__IMPL_VarULE_FOR_LengthsULE_ULE_SIZE, 2);
    let value = Lengths { head: [0xff; 4], name: "xy".into(), rest: "é".into() };
    let boxed = catch_unwind(AssertUnwindSafe(|| encode_varule_to_box::<_, LengthsULE>(&value)));
    let vec = catch_unwind(AssertUnwindSafe(|| VarTarnVec::<LengthsULE>::from(&[&value][..])));
    // Whatever is handed out is read as a user would.
    if let Ok(boxed) = &boxed {
        assert_eq!((boxed.name(), boxed.rest()), ("xy", "é"));
    }
    if let Ok(vec) = &vec {
        for one in vec.iter() {
            assert_eq!((one.name(), one.rest()), ("xy", "é"));
        }
    }
    assert!(boxed.is_err() && vec.is_err(), "an encoding for the wrong layout was accepted");
    assert!(LengthsULE::parse_bytes(&[0xff; 2]).is_err());
}
