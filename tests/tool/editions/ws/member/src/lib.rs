// The member inherits 2024 from its workspace, which reserves guarded strings.
macro_rules! ignore { ($($t:tt)*) => {}; }
ignore!(#"guarded"#);

#[derive(ULE, Clone, Copy)]
#[repr(transparent)]
pub struct Tag(u8);
