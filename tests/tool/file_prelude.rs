#!/usr/bin/env run-cargo-script
//! A script file: its byte order mark and shebang line stay, and so do
//! comments, blank lines and the layout of what is not expanded.

use tarnvec_derive::ULE;

/* A block comment
   over two lines. */
fn   untouched( ) -> u8 { 0 }   // odd spacing kept

mod nested {
    // Expanded in place, indented like the item.
    #[derive(ULE)]
    #[repr(transparent)]
    pub struct Id(u8); // the item keeps its comment
}
