//! The items of the library, whose generated code names the runtime through
//! `#[tarnvec(crate = ...)]`, work as with the runtime under its own name.

use tarnvec_renamed_runtime::{Person, PersonULE, Pixel, Point, Run, Shade, Tagged, TaggedULE};
use tv::ule::{encode_varule_to_box, AsULE, UleError, VarULE, ULE};
use tv::{TarnVec, VarTarnVec};

#[test]
fn sized_types_validate_and_round_trip() {
    assert!(Pixel::validate_bytes(&[1, 9, 0, 3]).is_ok());
    assert_eq!(
        Pixel::validate_bytes(&[2, 9]),
        Err(UleError::in_field::<Pixel, bool>(
            "on",
            UleError::parse::<bool>()
        ))
    );
    let points = [Point { x: 1, y: -2 }, Point { x: 300, y: 7 }];
    let stored = TarnVec::from_slice(&points);
    assert_eq!(
        TarnVec::<Point>::parse_bytes(stored.as_bytes())
            .unwrap()
            .to_vec(),
        points
    );
    assert_eq!(
        Shade::from_unaligned(Shade::Light.to_unaligned()),
        Shade::Light
    );
    assert!(TarnVec::<Shade>::parse_bytes(&[0, 7]).is_ok());
    assert!(TarnVec::<Shade>::parse_bytes(&[1]).is_err());
}

#[test]
fn unsized_types_validate_and_round_trip() {
    assert_eq!(&Run::parse_bytes(&[1, b'h', b'i']).unwrap().text, "hi");
    assert!(Run::parse_bytes(&[2, b'h', b'i']).is_err());

    let ada = Person {
        age: 36,
        name: "Ada".into(),
        scores: TarnVec::from_slice(&[3, 1]),
        points: TarnVec::from_slice(&[Point { x: 4, y: 5 }]),
    };
    let boxed: Box<PersonULE> = encode_varule_to_box(&ada);
    let read = PersonULE::parse_bytes(boxed.as_bytes()).unwrap();
    assert_eq!(read.name(), "Ada");
    assert_eq!(Person::from(read), ada);
    let people: VarTarnVec<PersonULE> = VarTarnVec::from(&[ada.clone()][..]);
    assert_eq!(format!("{:?}", people.get(0).unwrap()), format!("{ada:?}"));

    let tagged = Tagged {
        tag: 3,
        values: TarnVec::from_slice(&[7, 8]),
        text: "t".into(),
    };
    let boxed: Box<TaggedULE> = encode_varule_to_box(&tagged);
    assert_eq!(Tagged::from(&*boxed), tagged);
}
