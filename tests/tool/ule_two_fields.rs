#[derive(ULE)]
#[repr(C, packed)]
struct S {
    a: A,
    b: B,
}
