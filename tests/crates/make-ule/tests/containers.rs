//! Generated types inside the runtime's containers and map binding.

mod common;

use common::{sample_dates, Color, ColorULE, Date, DateULE};
use tarnvec::maps::TarnMapKV;
use tarnvec::{TarnSlice, TarnVec};
use tarnvec_make_ule::assert_same_type;

#[test]
fn map_binding_names_the_containers_and_companions() {
    assert_same_type::<<Date as TarnMapKV<'static>>::Container, TarnVec<'static, Date>>();
    assert_same_type::<<Date as TarnMapKV<'static>>::Slice, TarnSlice<Date>>();
    assert_same_type::<<Date as TarnMapKV<'static>>::GetType, DateULE>();
    assert_same_type::<<Date as TarnMapKV<'static>>::OwnedType, Date>();
    assert_same_type::<<Color as TarnMapKV<'static>>::Container, TarnVec<'static, Color>>();
    assert_same_type::<<Color as TarnMapKV<'static>>::Slice, TarnSlice<Color>>();
    assert_same_type::<<Color as TarnMapKV<'static>>::GetType, ColorULE>();
    assert_same_type::<<Color as TarnMapKV<'static>>::OwnedType, Color>();
}

#[test]
fn struct_round_trip_through_a_vector() {
    let dates = sample_dates();
    let owned: TarnVec<'static, Date> = TarnVec::from_slice(&dates);
    let bytes = owned.as_bytes().to_vec();
    assert_eq!(bytes.len(), dates.len() * 4);

    let borrowed = TarnVec::<Date>::parse_bytes(&bytes).expect("valid bytes");
    assert_eq!(borrowed.len(), dates.len());
    for (i, date) in dates.iter().enumerate() {
        assert_eq!(borrowed.get(i), Some(*date));
    }
    assert_eq!(borrowed.get(dates.len()), None);
    assert_eq!(borrowed.iter().collect::<Vec<_>>(), dates);
    assert_eq!(borrowed.as_bytes(), bytes.as_slice());
    assert!(TarnVec::<Date>::parse_bytes(&bytes[..bytes.len() - 1]).is_err());
}

#[test]
fn enum_round_trip_through_a_vector() {
    let colors = [Color::Blue, Color::Red, Color::Green, Color::Blue];
    let owned: TarnVec<'static, Color> = TarnVec::from_slice(&colors);
    assert_eq!(owned.as_bytes(), &[4, 0, 1, 4]);
    let bytes = owned.as_bytes().to_vec();
    let borrowed = TarnVec::<Color>::parse_bytes(&bytes).expect("valid bytes");
    assert_eq!(borrowed.iter().collect::<Vec<_>>(), colors);
    assert_eq!(borrowed.get(0), Some(Color::Blue));
    assert_eq!(borrowed.get(4), None);
    assert!(TarnVec::<Color>::parse_bytes(&[0, 1, 3]).is_err());
    assert!(TarnSlice::<Color>::parse_bytes(&[4, 4]).is_ok());
}
