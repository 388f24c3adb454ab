// The macro sees fields before the compiler applies #[cfg] to them, so a
// field that may be configured away is refused; the struct is configured as
// a whole instead. Other conditional attributes stay as they are.
use std::borrow::Cow;
use tarnvec_derive::make_varule;

#[make_varule(GoneULE)]
struct Gone<'a> {
    a: u8,
    #[cfg(any())]
    b: u16,
    c: Cow<'a, str>,
}

#[make_varule(CfgAttrULE)]
struct CfgAttr<'a> {
    #[cfg_attr(all(), cfg(any()))]
    a: u8,
    c: Cow<'a, str>,
}

#[make_varule(OptionULE)]
struct OptionInCfgAttr<'a> {
    #[cfg_attr(all(), tarnvec::varule(BarULE))]
    a: Cow<'a, str>,
}

// A conditional attribute that applies neither compiles.
#[make_varule(HarmlessULE)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
pub struct Harmless<'a> {
    #[cfg_attr(any(), doc = "never")]
    #[cfg_attr(all(), doc = "always")]
    pub a: u8,
    pub c: Cow<'a, str>,
}

pub fn harmless(value: &Harmless<'_>) -> Box<HarmlessULE> {
    tarnvec::ule::encode_varule_to_box(value)
}
