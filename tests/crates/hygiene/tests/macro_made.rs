//! Items that a `macro_rules!` macro writes, field types included: the paths
//! that generated code writes at a field's type carry that type's span, which
//! here comes from inside the macro, and must resolve all the same.

use std::borrow::Cow;
use tarnvec::ule::{encode_varule_to_box, AsULE, VarULE, ULE};
use tarnvec::TarnVec;

macro_rules! declare {
    ($point:ident, $point_ule:ident, $entry:ident, $entry_ule:ident, $raw:ident, $tail:ident) => {
        #[tarnvec_derive::make_ule($point_ule)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct $point {
            pub x: u16,
            pub y: i32,
        }

        #[tarnvec_derive::make_varule($entry_ule)]
        #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct $entry<'a> {
            pub at: $point,
            pub name: Cow<'a, str>,
            pub values: TarnVec<'a, u32>,
        }

        #[derive(tarnvec_derive::ULE, Copy, Clone)]
        #[repr(C, packed)]
        pub struct $raw {
            pub flag: bool,
            pub code: <u16 as AsULE>::ULE,
        }

        #[derive(tarnvec_derive::VarULE)]
        #[repr(C, packed)]
        pub struct $tail {
            pub flag: bool,
            pub rest: [u8],
        }
    };
}

declare!(Point, PointULE, Entry, EntryULE, Raw, Tail);

#[test]
fn macro_made_items_round_trip_and_validate() {
    let point = Point { x: 300, y: -7 };
    assert_eq!(Point::from_unaligned(point.to_unaligned()), point);

    let entry = Entry {
        at: point,
        name: "here".into(),
        values: TarnVec::from_slice(&[1, 2]),
    };
    let stored = encode_varule_to_box::<_, EntryULE>(&entry);
    let read = EntryULE::parse_bytes(stored.as_bytes()).unwrap();
    assert_eq!(Entry::from(read), entry);

    assert!(Raw::validate_bytes(&[1, 0x34, 0x12]).is_ok());
    assert!(Raw::validate_bytes(&[2, 0x34, 0x12]).is_err());
    assert_eq!(Tail::parse_bytes(&[1, 9, 8]).unwrap().rest, [9, 8]);
    assert!(Tail::parse_bytes(&[3]).is_err());
}
