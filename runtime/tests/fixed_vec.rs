//! TarnVec and TarnSlice over primitives and over companion types written
//! the way `#[make_ule]` generates them, and the TarnMapKV binding.

use proptest::prelude::*;
use std::collections::hash_map::DefaultHasher;
use std::fmt::Debug;
use std::hash::{Hash, Hasher};
use tarnvec::maps::TarnMapKV;
use tarnvec::ule::{AsULE, UleError, ULE};
use tarnvec::{TarnSlice, TarnVec};

// ---- companion fixtures, shaped like the output of #[make_ule] ----

#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Point {
    x: i32,
    tag: char,
}

#[repr(C, packed)]
#[derive(Copy, Clone, PartialEq, Eq)]
struct PointULE {
    x: <i32 as AsULE>::ULE,
    tag: <char as AsULE>::ULE,
}

// SAFETY: repr(C, packed) over byte forms, so alignment 1 and no padding;
// every field of every element is validated by its own type.
unsafe impl ULE for PointULE {
    fn validate_bytes(bytes_all: &[u8]) -> Result<(), UleError> {
        const SIZE: usize = core::mem::size_of::<PointULE>();
        if bytes_all.len() % SIZE != 0 {
            return Err(UleError::length::<Self>(bytes_all.len()));
        }
        for bytes_one in bytes_all.chunks_exact(SIZE) {
            <<i32 as AsULE>::ULE as ULE>::validate_bytes(&bytes_one[..4])?;
            <<char as AsULE>::ULE as ULE>::validate_bytes(&bytes_one[4..])?;
        }
        Ok(())
    }
}

impl AsULE for Point {
    type ULE = PointULE;
    fn to_unaligned(self) -> Self::ULE {
        PointULE {
            x: self.x.to_unaligned(),
            tag: self.tag.to_unaligned(),
        }
    }
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        Self {
            x: i32::from_unaligned(unaligned.x),
            tag: char::from_unaligned(unaligned.tag),
        }
    }
}

impl<'a> tarnvec::maps::TarnMapKV<'a> for Point {
    type Container = tarnvec::TarnVec<'a, Point>;
    type Slice = tarnvec::TarnSlice<Point>;
    type GetType = PointULE;
    type OwnedType = Point;
}

#[repr(u8)]
#[derive(Copy, Clone, Debug, PartialEq, Eq)]
enum Colour {
    Red = 1,
    Green = 4,
}

#[repr(transparent)]
#[derive(Copy, Clone, PartialEq, Eq)]
struct ColourULE(u8);

// SAFETY: one byte, and only the discriminants of Colour are accepted.
unsafe impl ULE for ColourULE {
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        for byte in bytes {
            match *byte {
                1u8 | 4u8 => {}
                _ => return Err(UleError::parse::<Self>()),
            }
        }
        Ok(())
    }
}

impl AsULE for Colour {
    type ULE = ColourULE;
    fn to_unaligned(self) -> Self::ULE {
        ColourULE(self as u8)
    }
    fn from_unaligned(other: Self::ULE) -> Self {
        // SAFETY: a ColourULE holds a validated discriminant of Colour.
        unsafe { core::mem::transmute::<u8, Self>(other.0) }
    }
}

impl<'a> tarnvec::maps::TarnMapKV<'a> for Colour {
    type Container = tarnvec::TarnVec<'a, Colour>;
    type Slice = tarnvec::TarnSlice<Colour>;
    type GetType = ColourULE;
    type OwnedType = Colour;
}

// ---- round trips ----

/// Builds an owned vector from `values`, checks its bytes against `expected`,
/// parses them back into a borrowed vector and reads it in every way.
fn check_round_trip<T>(values: &[T], same: fn(&T, &T) -> bool) -> Result<(), TestCaseError>
where
    T: AsULE + Debug + 'static,
{
    let owned = TarnVec::from_slice(values);
    prop_assert!(owned.is_owned());
    let expected: Vec<u8> = values
        .iter()
        .flat_map(|v| T::ULE::slice_as_bytes(&[v.to_unaligned()]).to_vec())
        .collect();
    prop_assert_eq!(owned.as_bytes(), &expected[..]);

    let bytes = owned.as_bytes().to_vec();
    let parsed = TarnVec::<T>::parse_bytes(&bytes).expect("own bytes parse");
    prop_assert!(!parsed.is_owned());
    prop_assert_eq!(
        parsed.as_bytes().as_ptr(),
        bytes.as_ptr(),
        "parsing must not copy"
    );

    let same_all =
        |got: &[T]| got.len() == values.len() && got.iter().zip(values).all(|(a, b)| same(a, b));
    prop_assert!(
        same_all(&parsed.to_vec()),
        "{:?} != {:?}",
        parsed.to_vec(),
        values
    );
    prop_assert!(same_all(&parsed.iter().collect::<Vec<_>>()));
    let mut reversed: Vec<T> = parsed.iter().rev().collect();
    reversed.reverse();
    prop_assert!(same_all(&reversed));
    prop_assert_eq!(parsed.iter().len(), values.len());
    prop_assert_eq!(parsed.len(), values.len());
    prop_assert_eq!(parsed.is_empty(), values.is_empty());
    for (index, value) in values.iter().enumerate() {
        prop_assert!(same(&parsed.get(index).unwrap(), value));
        let mut rest = parsed.iter();
        prop_assert!(same(&rest.nth(index).unwrap(), value));
        prop_assert_eq!(rest.len(), values.len() - index - 1);
    }
    prop_assert!(parsed.get(values.len()).is_none());
    prop_assert_eq!(parsed.first().is_some(), !values.is_empty());
    if let (Some(first), Some(last)) = (values.first(), values.last()) {
        prop_assert!(same(&parsed.first().unwrap(), first));
        prop_assert!(same(&parsed.last().unwrap(), last));
    }
    prop_assert!(same_all(&parsed.into_owned().to_vec()));
    Ok(())
}

fn eq<T: PartialEq>(a: &T, b: &T) -> bool {
    a == b
}

fn same_bits(a: &f64, b: &f64) -> bool {
    a.to_bits() == b.to_bits()
}

fn any_point() -> impl Strategy<Value = Point> {
    (any::<i32>(), any::<char>()).prop_map(|(x, tag)| Point { x, tag })
}

fn any_colour() -> impl Strategy<Value = Colour> {
    prop_oneof![Just(Colour::Red), Just(Colour::Green)]
}

proptest! {
    #[test]
    fn values_round_trip_through_bytes(
        u16s in prop::collection::vec(any::<u16>(), 0..20),
        i64s in prop::collection::vec(any::<i64>(), 0..20),
        chars in prop::collection::vec(any::<char>(), 0..20),
        bools in prop::collection::vec(any::<bool>(), 0..20),
        f64s in prop::collection::vec(any::<u64>().prop_map(f64::from_bits), 0..20),
        arrays in prop::collection::vec(any::<[u32; 3]>(), 0..10),
        points in prop::collection::vec(any_point(), 0..20),
        colours in prop::collection::vec(any_colour(), 0..20),
    ) {
        check_round_trip(&u16s, eq)?;
        check_round_trip(&i64s, eq)?;
        check_round_trip(&chars, eq)?;
        check_round_trip(&bools, eq)?;
        check_round_trip(&f64s, same_bits)?;
        check_round_trip(&arrays, eq)?;
        check_round_trip(&points, eq)?;
        check_round_trip(&colours, eq)?;
    }

    #[test]
    fn order_and_binary_search_follow_values(
        mut a in prop::collection::vec(any::<i32>(), 0..12),
        b in prop::collection::vec(any::<i32>(), 0..12),
        probe in any::<i32>(),
    ) {
        // Negative numbers make byte order and value order differ.
        let (va, vb) = (TarnVec::from_slice(&a), TarnVec::from_slice(&b));
        prop_assert_eq!(va.cmp(&vb), a.cmp(&b));
        prop_assert_eq!(va == vb, a == b);
        a.sort();
        let sorted = TarnVec::from_slice(&a);
        match (sorted.binary_search(&probe), a.binary_search(&probe)) {
            (Ok(found), Ok(_)) => prop_assert_eq!(a[found], probe),
            (got, want) => prop_assert_eq!(got, want),
        }
    }
}

#[test]
fn parse_rejects_bad_input_with_the_element_error() {
    assert_eq!(
        TarnVec::<u32>::parse_bytes(&[0; 7]).unwrap_err(),
        UleError::length::<<u32 as AsULE>::ULE>(7)
    );
    let mut bytes = TarnVec::from_slice(&['a', 'b']).as_bytes().to_vec();
    bytes[4] = 0xD8; // second char becomes the surrogate 0xD862
    assert_eq!(
        TarnSlice::<char>::parse_bytes(&bytes).unwrap_err(),
        UleError::parse::<<char as AsULE>::ULE>()
    );
    assert_eq!(
        TarnVec::<Colour>::parse_bytes(&[1, 4, 2]).unwrap_err(),
        UleError::parse::<ColourULE>()
    );
    assert_eq!(
        TarnVec::<Colour>::parse_bytes(&[4, 1]).unwrap().to_vec(),
        [Colour::Green, Colour::Red]
    );
    assert_eq!(
        TarnVec::<Point>::parse_bytes(&[0; 9]).unwrap_err(),
        UleError::length::<PointULE>(9)
    );
}

fn hash_of<T: Hash + ?Sized>(value: &T) -> u64 {
    let mut hasher = DefaultHasher::new();
    value.hash(&mut hasher);
    hasher.finish()
}

#[test]
fn comparisons_use_values_not_storage_or_bytes() {
    let owned = TarnVec::from_slice(&[3u16, 500, 7]);
    let bytes = owned.as_bytes().to_vec();
    let borrowed = TarnVec::<u16>::parse_bytes(&bytes).unwrap();
    assert_eq!(owned, borrowed);
    assert_eq!(hash_of(&owned), hash_of(&borrowed));
    assert_eq!(hash_of(&owned), hash_of(owned.as_slice()));
    assert_ne!(owned, TarnVec::from_slice(&[3u16, 500]));
    assert_ne!(
        hash_of(&owned),
        hash_of(&TarnVec::from_slice(&[3u16, 500, 8]))
    );

    // Floats compare like f64: -0.0 equals 0.0 though the bytes differ, and
    // NaN equals nothing though the bytes are identical.
    assert_eq!(
        TarnVec::from_slice(&[0.0f64]),
        TarnVec::from_slice(&[-0.0f64])
    );
    let nan = TarnVec::from_slice(&[f64::NAN]);
    assert_ne!(nan, nan.clone());
}

#[test]
fn debug_lists_the_values() {
    let chars = TarnVec::from_slice(&['a', '\u{10FFFF}']);
    assert_eq!(format!("{chars:?}"), "['a', '\\u{10ffff}']");
    assert_eq!(format!("{:?}", chars.as_slice()), format!("{chars:?}"));
    let points = TarnVec::from_slice(&[Point { x: -1, tag: 'z' }]);
    assert_eq!(format!("{points:?}"), "[Point { x: -1, tag: 'z' }]");
    assert_eq!(format!("{:?}", TarnVec::<Colour>::new()), "[]");
}

#[test]
fn constructors_agree() {
    let values = vec![Colour::Green, Colour::Red, Colour::Green];
    let from_vec = TarnVec::from(values.clone());
    let collected: TarnVec<Colour> = values.iter().copied().collect();
    let from_ule = TarnVec::<Colour>::new_owned(values.iter().map(|c| c.to_unaligned()).collect());
    let borrowed = TarnVec::from(from_vec.as_slice());
    for vec in [&from_vec, &collected, &from_ule, &borrowed] {
        assert_eq!(vec.to_vec(), values);
        assert_eq!(vec.as_bytes(), [4, 1, 4]);
    }
    assert!(!borrowed.is_owned());
    assert!(TarnSlice::<Colour>::from_ule_slice(from_ule.as_ule_slice()) == from_vec.as_slice());

    let empty_slice: &TarnSlice<u64> = Default::default();
    let empties = [
        TarnVec::new(),
        TarnVec::default(),
        TarnVec::from(empty_slice),
        TarnVec::from(Vec::<u64>::new()),
    ];
    for empty in empties {
        assert!(empty.is_empty());
        assert!(empty.as_bytes().is_empty());
        assert_eq!(empty.iter().next(), None);
    }
    assert!(!TarnVec::<u64>::new().is_owned(), "new() must not allocate");
}

#[test]
fn owning_copies_borrowed_data_and_leaves_the_source_alone() {
    let bytes = vec![1u8, 0, 2, 0];
    let mut vec = TarnVec::<u16>::parse_bytes(&bytes).unwrap();
    let copy = vec.clone();
    vec.to_mut().push(3u16.to_unaligned());
    vec.to_mut()[0] = 9u16.to_unaligned();
    assert!(vec.is_owned());
    assert_eq!(vec.to_vec(), [9, 2, 3]);
    assert_eq!(copy.to_vec(), [1, 2]);
    assert!(!copy.is_owned());

    let owned: TarnVec<'static, u16> = copy.into_owned();
    drop(bytes);
    assert_eq!(owned.to_vec(), [1, 2]);
    assert_eq!(shorten(owned).into_ule_vec().len(), 2);
}

/// Compiles only while a vector can stand in for one of a shorter lifetime,
/// which borrowing conversions between lifetimes rely on.
fn shorten<'short>(vec: TarnVec<'static, u16>) -> TarnVec<'short, u16> {
    vec
}

// ---- the map binding ----

/// Compiles only if `K` is bound to the fixed-size containers of `K`.
fn fixed_binding<'a, K>(values: &[K]) -> usize
where
    K: AsULE
        + 'static
        + TarnMapKV<
            'a,
            Container = TarnVec<'a, K>,
            Slice = TarnSlice<K>,
            GetType = K::ULE,
            OwnedType = K,
        >,
{
    let container: K::Container = TarnVec::from_slice(values);
    let slice: &K::Slice = container.as_slice();
    let first: Option<&K::GetType> = slice.get_ule_ref(0);
    let owned: Option<K::OwnedType> = first.map(|u| K::from_unaligned(*u));
    assert_eq!(owned.is_some(), !values.is_empty());
    slice.len()
}

#[test]
fn primitives_and_companions_bind_to_fixed_containers() {
    let lengths = [
        fixed_binding(&[1u8]),
        fixed_binding(&[1u16]),
        fixed_binding(&[1u32]),
        fixed_binding(&[1u64]),
        fixed_binding(&[1u128]),
        fixed_binding(&[1i8]),
        fixed_binding(&[1i16]),
        fixed_binding(&[1i32]),
        fixed_binding(&[1i64]),
        fixed_binding(&[1i128]),
        fixed_binding(&[true]),
        fixed_binding(&['x']),
        fixed_binding(&[1f32]),
        fixed_binding(&[1f64]),
        fixed_binding(&[Point { x: 1, tag: 'p' }]),
        fixed_binding(&[Colour::Red]),
    ];
    assert_eq!(lengths, [1; 16]);
}
