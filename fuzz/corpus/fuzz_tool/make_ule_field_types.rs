// Field types of every kind under make_ule: each gives tokens or an error.
use tarnvec_derive::make_ule;

#[make_ule(BoundsULE)]
struct Bounds {
    a: u8 +,
    b: dyn Tr + Send,
    c: fn(u8),
    d: Fn(u8) -> u8,
    e: *const u8,
    f: !,
    g: _,
    h: m!(),
    i: (Local),
    j: [Local; 2],
    k: <Local as Tr>::X,
    l: (u8, Local),
}
