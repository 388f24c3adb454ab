// Before 2021 unknown prefixes, C strings and raw lifetimes are an
// identifier or a lifetime followed by the rest; guarded strings are `#`
// and a string.
kind#x k#raw f"x" b"x"# foo'a' c"x" cr"y" cr#"z"# 'r#a 'b#c r#a
#"s"# ##"t"## ## x # # #[a] #!b
