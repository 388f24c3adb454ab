use tarnvec_derive::VarULE;

#[derive(VarULE)]
#[repr(C, packed)]
pub struct Unit;

#[derive(VarULE)]
#[repr(C, packed)]
pub struct EmptyBraces {}

#[derive(VarULE)]
#[repr(transparent)]
pub struct EmptyParens();
