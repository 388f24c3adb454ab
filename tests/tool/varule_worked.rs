#[derive(VarULE)]
#[repr(C, packed)]
struct Foo {
    a: A,
    b: [u8],
}
