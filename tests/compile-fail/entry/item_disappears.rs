// A failed #[make_ule] replaces the item with its error: code that names the
// struct afterwards is left without it.
use tarnvec_derive::make_ule;

#[make_ule(Bad, Name)]
struct Gone {
    a: u8,
}

pub fn make_one() -> Gone {
    Gone { a: 1 }
}
