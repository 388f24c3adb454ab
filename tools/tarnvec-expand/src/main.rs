//! The program is the C++ tool next to this crate: its `main` comes from
//! the objects that `build.rs` compiles and links in.
#![no_main]
