//! `Option` and tuple fields as the sized fields of a `#[make_varule]`
//! struct: stored before the tail, validated, and compared like the struct.

use std::borrow::Cow;

use tarnvec::ule::{encode_varule_to_box, UleError, VarULE};
use tarnvec::VarTarnVec;
use tarnvec_derive::make_varule;

#[make_varule(EntryULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[tarnvec::derive(Debug)]
pub struct Entry<'a> {
    pub rank: Option<u32>,
    pub span: (u16, bool),
    pub name: Cow<'a, str>,
}

fn sample_entries() -> Vec<Entry<'static>> {
    let mut entries = Vec::new();
    for rank in [None, Some(0), Some(1), Some(256), Some(u32::MAX)] {
        for span in [(0, false), (0, true), (1, false), (300, true)] {
            for name in ["", "a", "b"] {
                entries.push(Entry { rank, span, name: Cow::Borrowed(name) });
            }
        }
    }
    entries
}

#[test]
fn sized_option_and_tuple_fields_precede_the_tail() {
    let entry = Entry {
        rank: Some(0x0403_0201),
        span: (0x0201, true),
        name: Cow::Borrowed("ab"),
    };
    let boxed: Box<EntryULE> = encode_varule_to_box(&entry);
    assert_eq!(boxed.as_bytes(), &[1, 1, 2, 3, 4, 1, 2, 1, b'a', b'b']);
    assert_eq!(Entry::from(&*boxed), entry);
    let none = encode_varule_to_box::<_, EntryULE>(&Entry { rank: None, ..entry });
    assert_eq!(&none.as_bytes()[..5], &[0, 0, 0, 0, 0]);
}

#[test]
fn a_bad_tag_or_tuple_element_is_refused_naming_the_field() {
    let cases: [(&[u8], &str); 3] = [
        (&[2, 0, 0, 0, 0, 0, 0, 0, b'x'], "rank"),
        (&[0, 0, 0, 1, 0, 0, 0, 0, b'x'], "rank"),
        (&[0, 0, 0, 0, 0, 0, 0, 2, b'x'], "span"),
    ];
    for (bytes, field) in cases {
        let error = EntryULE::parse_bytes(bytes).unwrap_err();
        assert!(
            matches!(&error, UleError::InField { field: f, .. } if *f == field),
            "{bytes:?}: {error}"
        );
    }
    assert!(EntryULE::parse_bytes(&[0, 0, 0, 0, 0, 0, 0, 1, b'x']).is_ok());
}

#[test]
fn companions_order_and_print_like_the_struct() {
    let entries = sample_entries();
    let vec = VarTarnVec::<EntryULE>::from(&entries[..]);
    let parsed = VarTarnVec::<EntryULE>::parse_bytes(vec.as_bytes()).expect("valid bytes");
    for (i, a) in entries.iter().enumerate() {
        let ua = parsed.get(i).expect("an element per entry");
        assert_eq!(&Entry::from(ua), a);
        assert_eq!(format!("{ua:?}"), format!("{a:?}"));
        for (j, b) in entries.iter().enumerate() {
            let ub = parsed.get(j).expect("an element per entry");
            assert_eq!(ua.cmp(ub), a.cmp(b), "{a:?} against {b:?}");
            assert_eq!(ua == ub, a == b);
        }
    }
}
