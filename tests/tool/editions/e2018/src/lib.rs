// Read as the 2018 edition of its package: `#kind#`, `c"..."` and `'r#a` are
// tokens a macro of a 2018 crate may take, and the expansion still happens.
macro_rules! ignore { ($($t:tt)*) => {}; }
ignore!(#kind# c"two tokens" 'r#a);

#[derive(ULE, Clone, Copy)]
#[repr(transparent)]
pub struct Tag(u8);
