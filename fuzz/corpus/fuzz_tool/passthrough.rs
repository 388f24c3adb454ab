//! A file without any of this crate's macros comes out as it went in.
#![allow(dead_code)]

use core::fmt::{self, Debug};

/// A plain struct with other derives.
#[derive(Clone, Copy, Debug)]
pub struct Plain<'a, T: Debug, const N: usize> where T: Copy {
    pub name: &'a str,
    values: [T; N],
}

pub(crate) enum Kind { A = 1, B(u8), C { x: i32 } }

impl<'a, T: Debug + Copy, const N: usize> Plain<'a, T, N> {
    pub const fn len(&self) -> usize { N }
    fn pick(&self, i: usize) -> Option<&T> { self.values.get(i) }
}

const LIMIT: Plain<'static, u8, 1> = Plain { name: "x", values: [1] };
static NAMES: [&str; 2] = ["a", r#"b "quoted""#];
type Alias<T> = Option<Box<dyn Fn(T) -> T + Send>>;

macro_rules! twice { ($e:expr) => { $e * 2 }; }
twice!(3);

mod inner {
    #[derive(PartialEq)]
    pub struct Unit;
    pub(super) fn helper() -> impl Iterator<Item = u8> { [1u8, 2].into_iter() }
}

extern "C" { fn abs(x: i32) -> i32; }
extern crate alloc;
