// Items inside inline modules are expanded too, at any depth.
pub mod outer {
    use tarnvec_derive::{make_ule, ULE};

    pub mod inner {
        #[tarnvec_derive::make_ule(ColorULE)]
        #[repr(u8)]
        #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
        pub enum Color {
            Red = 0,
            Blue = 2,
        }
    }

    #[derive(ULE, Copy, Clone)]
    #[repr(transparent)]
    pub struct Byte(pub u8);

    fn not_scanned() {
        // Function bodies are left as they are.
        #[derive(ULE)]
        struct Local(u8);
    }
}
