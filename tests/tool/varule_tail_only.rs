#[derive(VarULE)]
#[repr(transparent)]
struct Text(str);
