// C strings and raw lifetimes are tokens; guarded strings are still `#` and
// a string.
c"x" cr"y" cr#"z"# 'r#a r#a b"x"#
#"s"# ##"t"## ## x # # #[a] #!b
