// A package without an edition is read as 2015, which lexes as 2018 does.
macro_rules! ignore { ($($t:tt)*) => {}; }
ignore!(#kind# c"two tokens");

#[derive(ULE, Clone, Copy)]
#[repr(transparent)]
pub struct Tag(u8);
