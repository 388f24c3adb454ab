//! A tour of the generated code: values packed into a `TarnVec` through the
//! byte forms that `#[make_ule]` and `#[derive(ULE)]` generate, records with
//! variable-length fields in a `VarTarnVec` through `#[make_varule]`, read
//! back without copying, and bad bytes refused by the generated validators.

use std::borrow::Cow;
use tarnvec::ule::{encode_varule_to_box, AsULE, RawBytesULE, UleError, VarULE, ULE};
use tarnvec::{make_ule, make_varule, TarnVec, VarTarnVec, ULE};

/// A point on a grid; its byte form `PointULE` takes 6 bytes.
#[make_ule(PointULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Point {
    x: u16,
    y: i32,
}

/// A colour; its byte form `ColorULE` is one byte that must be 0, 1 or 2.
#[make_ule(ColorULE)]
#[repr(u8)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
enum Color {
    Red = 0,
    Green = 1,
    Blue = 2,
}

/// A record that is already in byte form: a flag, then a 2-byte code.
#[derive(ULE, Copy, Clone, Debug, PartialEq, Eq)]
#[repr(C, packed)]
struct Stamp {
    flag: bool,
    code: RawBytesULE<2>,
}

/// A city; its unsized byte form `CityULE` holds the population, then the
/// name and the districts' sizes in one tail.
#[make_varule(CityULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[tarnvec::derive(Debug)]
struct City<'a> {
    population: u32,
    name: Cow<'a, str>,
    districts: TarnVec<'a, u16>,
}

fn show(label: &str, result: Result<impl core::fmt::Debug, UleError>) {
    match result {
        Ok(value) => println!("  {label}: ok {value:?}"),
        Err(error) => println!("  {label}: rejected: {error}"),
    }
}

fn main() {
    let points = [Point { x: 1, y: -2 }, Point { x: 300, y: 70_000 }];
    let packed: TarnVec<Point> = TarnVec::from_slice(&points);
    println!(
        "packed {} points into {} bytes: {:02x?}",
        packed.len(),
        packed.as_bytes().len(),
        packed.as_bytes()
    );

    // Parsing borrows the bytes; elements are decoded as they are read.
    let bytes = packed.as_bytes().to_vec();
    let borrowed = TarnVec::<Point>::parse_bytes(&bytes).expect("valid bytes");
    println!("read back without copying: {:?}", borrowed.get(1));
    for (i, point) in borrowed.iter().enumerate() {
        println!("  point {i}: {point:?}");
    }
    assert_eq!(borrowed.iter().collect::<Vec<_>>(), points);

    let colors: TarnVec<Color> = TarnVec::from_slice(&[Color::Blue, Color::Green, Color::Red]);
    println!("colours as bytes: {:?}", colors.as_bytes());
    println!("validating colour bytes:");
    show("[2, 0, 1]", TarnVec::<Color>::parse_bytes(&[2, 0, 1]));
    show("[1, 7]", TarnVec::<Color>::parse_bytes(&[1, 7]));

    println!("validating point bytes:");
    show("5 bytes", TarnVec::<Point>::parse_bytes(&[0; 5]));

    println!("validating stamp bytes (flag must be 0 or 1):");
    show(
        "[1, 0x34, 0x12]",
        Stamp::parse_bytes_to_slice(&[1, 0x34, 0x12]),
    );
    show(
        "[2, 0x34, 0x12]",
        Stamp::parse_bytes_to_slice(&[2, 0x34, 0x12]),
    );
    show("[1, 0x34]", Stamp::parse_bytes_to_slice(&[1, 0x34]));

    // The companion converts both ways.
    let ule = Point { x: 7, y: 8 }.to_unaligned();
    println!("PointULE round trip: {:?}", Point::from_unaligned(ule));

    let cities = [
        City { population: 3_700_000, name: "Berlin".into(), districts: TarnVec::from_slice(&[12, 96]) },
        City { population: 2_100_000, name: "Paris".into(), districts: TarnVec::from_slice(&[20]) },
    ];
    let stored: VarTarnVec<CityULE> = VarTarnVec::from(&cities[..]);
    println!("{} cities in {} bytes", stored.len(), stored.as_bytes().len());
    let read = VarTarnVec::<CityULE>::parse_bytes(stored.as_bytes()).expect("valid bytes");
    for (city, original) in read.iter().zip(&cities) {
        // The getters read the tail in place; `City::from` borrows the name
        // from the bytes; `Debug` of the companion prints the city.
        println!("  {} ({} districts): {city:?}", city.name(), city.districts().len());
        assert_eq!(&City::from(city), original);
    }
    let one = encode_varule_to_box::<_, CityULE>(&cities[1]);
    let mut damaged = one.as_bytes().to_vec();
    damaged.truncate(damaged.len() - 1);
    match CityULE::parse_bytes(&damaged) {
        Ok(_) => println!("a city cut short: accepted"),
        Err(error) => println!("a city cut short: rejected: {error}"),
    }
}
